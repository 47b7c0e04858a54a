/*
 * Shows one rider model out of a list, picked by an index that all instances share. Enabling the
 * component hides the whole list before showing the pick, so a previous rider does not stay
 * visible.
 */
#include "game/vehicles/ActiveDriveableBiker.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void ActiveDriveableBiker::DeactiveAllDrivers() {
    for (auto& d : drivers)
        if (d) d->SetActive(false);
}

void ActiveDriveableBiker::ActiveDriver() {
    if (drivers.empty()) return;
    DeactiveAllDrivers();
    int i = index;
    if (i < 0 || i >= static_cast<int>(drivers.size())) {
        engine::Log::Warning(name() + ": no rider model for character " + std::to_string(i) + ", showing model 0");
        i = 0;
    }
    if (auto* d = drivers[static_cast<size_t>(i)].get()) d->SetActive(true);
}

// Reads the models' own active flags, so a changed index has no effect here until ActiveDriver
// runs again.
engine::SceneObject* ActiveDriveableBiker::activeDriver() const {
    for (auto& d : drivers)
        if (d && d->activeSelf()) return d.get();
    return nullptr;
}

// The rig is shown whenever the bike is mounted: that is the moment the right rider appears.
void ActiveDriveableBiker::OnEnable() {
    ActiveDriver();
}
