#pragma once
// Registers every named operation of the gameplay components (buttons, timeline signals, animation
// events and hooks reach them by name). Safe to call more than once.
void RegisterGameplayMethods();
