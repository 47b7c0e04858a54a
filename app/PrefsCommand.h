#pragma once
// `citydrive prefs ...`: read and edit the player's preference store from a shell, for support and
// for testing progress by hand.
//
//   citydrive prefs list                          KEY<TAB>TYPE<TAB>VALUE lines, sorted by key
//   citydrive prefs get KEY                       the value alone
//   citydrive prefs set KEY int|float|string VALUE
//   citydrive prefs delete KEY
//   citydrive prefs clear                         deletes every key
//   --data-dir DIR anywhere (default: the game's data folder); "--" ends the options, so a string
//   value may itself start with "--".
//
// Exit codes: 0 done, 1 no such key or the store failed, 2 a bad command line (unknown command,
// wrong argument count, a value that does not parse as its type). Messages go to err, and so do the
// store's own log lines while the command runs, so that out carries only the answer.
#include <iosfwd>
#include <string>
#include <vector>

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
