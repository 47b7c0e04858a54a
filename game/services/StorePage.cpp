/*
 * Checks a store address and hands it to the device, logging the reason when it refuses.
 */
#include "game/services/StorePage.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/device/Device.h"

namespace Tovrin::Advertisement {

bool OpenStorePage(std::string_view address, std::string_view who) {
    if (address.empty()) {
        engine::Log::Error(std::string(who) + ": no store page address is set; nothing is opened");
        return false;
    }
    if (address.substr(0, 8) != "https://") {
        engine::Log::Error(std::string(who) + ": the store page address is not an https link; nothing is opened");
        return false;
    }
    return engine::Device::OpenURL(address);
}

}  // namespace Tovrin::Advertisement
