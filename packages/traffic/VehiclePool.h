#pragma once
// The vehicle pool: which traffic vehicle types the city uses, the template each is made from and
// how often it turns up. Loaded as the data asset "YourVehiclePool".
#include <string>
#include <string_view>
#include <vector>

#include "engine/persist/DataAssets.h"

namespace engine {
class RandomGenerator;
}

namespace traffic {

inline constexpr const char* kVehiclePoolPath = "YourVehiclePool";

struct VehiclePoolEntry {
    std::string type;          // e.g. "Sedan", "Police"
    std::string templateName;  // object template, e.g. "Traffic_Sedan"
    float weight = 1.0f;       // share of random picks; 0 = only when asked for by type
};

class VehiclePool final : public engine::DataAsset {
public:
    std::vector<VehiclePoolEntry> vehicles;

    const VehiclePoolEntry* Find(std::string_view type) const;
    // A weighted random entry; nullptr when no entry has a positive weight.
    const VehiclePoolEntry* Pick(engine::RandomGenerator& rng) const;
};

// Registers the "VehiclePool" asset type (entries under "vehicles": type, template, weight). A pool
// with an entry that has no type or template, or a negative weight, is refused as a whole.
void RegisterVehiclePoolAssetType();

}  // namespace traffic
