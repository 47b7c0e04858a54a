/*
 * Finds vehicle types by exact name or by weighted chance, and parses the pool's JSON, where one
 * bad entry fails the whole load.
 */
#include "packages/traffic/VehiclePool.h"

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"

namespace traffic {

const VehiclePoolEntry* VehiclePool::Find(std::string_view type) const {
    for (const VehiclePoolEntry& e : vehicles)
        if (e.type == type) return &e;
    return nullptr;
}

const VehiclePoolEntry* VehiclePool::Pick(engine::RandomGenerator& rng) const {
    float total = 0;
    for (const VehiclePoolEntry& e : vehicles) total += e.weight;
    if (total <= 0) return nullptr;
    // With weights 1, 0 and 3 and a roll of 0.5, r starts at 2, fails 2 < 1, drops to 1 and picks
    // the third entry.
    float r = rng.Value() * total;
    const VehiclePoolEntry* last = nullptr;
    for (const VehiclePoolEntry& e : vehicles) {
        // Skipped so that the fallback below can't return an entry of zero weight.
        if (e.weight <= 0) continue;
        last = &e;
        if (r < e.weight) return &e;
        r -= e.weight;
    }
    return last;  // r landed on the very top of the range
}

void RegisterVehiclePoolAssetType() {
    engine::RegisterDataAssetType<VehiclePool>("VehiclePool", [](const nlohmann::json& f, VehiclePool& out) {
        auto it = f.find("vehicles");
        if (it == f.end()) return true;
        if (!it->is_array()) return false;
        for (const nlohmann::json& v : *it) {
            if (!v.is_object()) return false;
            VehiclePoolEntry e;
            if (!engine::ReadField(v, "type", e.type) || !engine::ReadField(v, "template", e.templateName) ||
                !engine::ReadField(v, "weight", e.weight))
                return false;
            // The negated test also refuses NaN, which weight < 0 would let through.
            if (e.type.empty() || e.templateName.empty() || !(e.weight >= 0)) return false;
            out.vehicles.push_back(std::move(e));
        }
        return true;
    });
}

}  // namespace traffic
