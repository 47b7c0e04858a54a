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
#include <optional>
#include <string>
#include <variant>
#include <vector>

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The VALUE of `prefs set KEY TYPE VALUE` as the stored type: an int in int range, a finite float,
// or the string as it is. nullopt with `problem` set for an unknown type or a text that does not
// parse whole; nothing is opened or written before this has accepted the value.
using PrefsValue = std::variant<int, float, std::string>;
std::optional<PrefsValue> ParsePrefsValue(const std::string& type, const std::string& text, std::string& problem);
