#pragma once
// The menu's screens.
enum class ScreenType { MainMenu, Settings, VehicleSelection, VehicleCustomization, ModeSelection, LevelSelection, Loading, QuitGame, VerticalLoading };
