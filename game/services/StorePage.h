#pragma once
// Opening the game's store page from the rating prompts: only an https address from our content
// ever reaches the device's link opener.
#include <string_view>

namespace Tovrin::Advertisement {

// Logs a configuration error and opens nothing for an empty or non-https address; `who` names the
// component in that line. Returns whether the device accepted the link.
bool OpenStorePage(std::string_view address, std::string_view who);

}  // namespace Tovrin::Advertisement
