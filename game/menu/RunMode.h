#pragma once
// How this run was started. A development run (--debug) honours the menu's cheat and data-wipe
// switches, which a normal run ignores. The game's own log lines stay on where someone reads them:
// development runs, and runs that are headless, scripted, recorded or asked for their state hash.
namespace RunMode {
bool Development();
bool KeepsLogs();
void Set(bool development, bool keepsLogs);
}  // namespace RunMode
