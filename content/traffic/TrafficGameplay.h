#pragma once
// What makes the city's traffic part of the game: every traffic vehicle carries a driver who can
// be taken out of it, health and a wreck for when it is destroyed, smoke and fire as it is damaged,
// crash damage, and (police) blinking lamps and a siren. Each type has a drivable copy the player
// gets when he takes the vehicle ("DriveableTraffic_<type>") and a wreck ("Wreck_<type>": the same
// model darkened, crumpled and without glass). The city calls PlaceRespawnVolumes for the volumes
// that put a player who left the streets back on the road.
#include <string>

#include "engine/core/Component.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class SceneObject;
}

namespace content {

inline constexpr const char* kTrafficDriversPath = "ScriptableObjects/Driver/DriverSO_Traffic";
// Where a traffic vehicle keeps its health and wreck handling.
inline constexpr const char* kTrafficHealthChild = "Health";

std::string DriveableTrafficTemplateName(const std::string& type);
std::string TrafficWreckTemplateName(const std::string& type);
// Gives a freshly built traffic vehicle model of `type` its gameplay components.
void FitOutTrafficVehicle(engine::SceneObject* root, const std::string& type);
// Registers the drivable copies, the wrecks and the traffic drivers' models; safe to repeat.
void RegisterTrafficGameplayTemplates();
// Trigger volumes along the outside of the street grid (past the outer footpaths) and under the
// whole town, which put the player back on the nearest road point.
void PlaceRespawnVolumes(engine::SceneObject* city, const traffic::StreetGrid& grid);

// Bakes the navigation mesh from the loaded city's sources before the first frame when none has
// been loaded, so respawning and fleeing drivers work even without a baked file.
class CityNavMeshGuard final : public engine::Component {
public:
    void OnStart() override;
};

}  // namespace content
