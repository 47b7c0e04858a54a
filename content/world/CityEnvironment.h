#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Template.h"
#include "engine/math/Vector.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class SceneObject;
}

namespace content {
// The city environment, served as addressable asset 0 and instantiated by the gameplay scene: a
// town of 13 x 13 blocks (over a kilometre a side) on streets with lanes, markings, zebra
// crossings, pavements and lamps; downtown towers and offices, terraces, houses with gardens, a
// park with a pond, boost ramps tagged "Boost", and the navigation areas "Walkable", "Footpath" (3:
// pavements, crossings, park paths) and "Road" (5). A clear 60 x 60 m plaza surrounds the origin.
// Its child "Traffic" runs the city's traffic on the lane graph of CityStreetGrid(). The same seed
// always builds the same city.
// The template also brings the city's navigation mesh (see CityNavigation).
engine::Template CityEnvironmentTemplate();
engine::SceneObject* BuildCityEnvironment();
// The same layout with another number of blocks a side (the game uses CityBlocksPerSide();
// measurements and tests vary it). Geometry only: no navigation mesh is loaded or baked.
engine::SceneObject* BuildCityEnvironment(int blocksPerSide);
int CityBlocksPerSide();
// Side of the street grid in metres, outer street to outer street.
float CityExtent(int blocksPerSide);
void RegisterCityNavigationAreas();
// The street layout the city is built on, as the traffic system's lane graph takes it.
traffic::StreetGrid CityStreetGrid();
traffic::StreetGrid CityStreetGrid(int blocksPerSide);

// A kerbside place for a parked car: on the street's parking strip next to the footpath, facing
// along the street with the traffic of that side, clear of crossings and of the plaza.
struct ParkingSpot {
    engine::Vector3 position;  // on the road surface
    float yaw = 0;             // degrees
    int vehicleIndex = 0;      // which garage car stands there (0..5)
};
// `count` different spots (fewer if the streets run out), the same for the same seed.
std::vector<ParkingSpot> CityParkingSpots(int count, uint64_t seed);
}  // namespace content
