/*
 * Reads the driver list from JSON and turns its stored names into engine objects on request. The
 * loader takes a list whole or not at all, and names are looked up only when Template or Clips is
 * called.
 */
#include "game/vehicles/DriverSO.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

engine::Template DriverSO::DriverRecord::Template() const {
    return engine::FindTemplate(driverTemplate);
}

std::vector<std::shared_ptr<engine::AudioClip>> DriverSO::DriverRecord::Clips() const {
    std::vector<std::shared_ptr<engine::AudioClip>> out;
    // Unknown names are skipped, so positions can shift: with three names and the second unknown,
    // the third clip lands at index 1.
    for (const auto& name : audioclips)
        if (auto clip = engine::AudioClips::Find(name)) out.push_back(clip);
    return out;
}

void RegisterDriverSOType() {
    engine::RegisterDataAssetType<DriverSO>("DriverSO", [](const nlohmann::json& f, DriverSO& o) {
        auto it = f.find("drivers");
        if (it == f.end() || !it->is_array()) return false;
        // Collected in a local list, so a bad record leaves o.drivers untouched.
        std::vector<DriverSO::DriverRecord> drivers;
        for (const auto& d : *it) {
            DriverSO::DriverRecord r;
            if (!d.is_object() || !engine::ReadField(d, "driverTemplate", r.driverTemplate) ||
                !engine::ReadField(d, "audioclips", r.audioclips))
                return false;
            drivers.push_back(std::move(r));
        }
        o.drivers = std::move(drivers);
        return true;
    });
}
