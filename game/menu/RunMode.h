#pragma once
// How this run was started. A development run (--debug) honours the menu's cheat and data-wipe
// switches, which a normal run ignores; the game's own log lines stay on in development and
// headless runs, where someone reads them.
namespace RunMode {
bool Development();
bool Headless();
void Set(bool development, bool headless);
}  // namespace RunMode
