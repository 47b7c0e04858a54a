#pragma once
#include "engine/core/Template.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class SceneObject;
}

namespace content {
// The city environment, served as addressable asset 0 and instantiated by the gameplay scene:
// streets with lanes, footpaths, blocks of buildings with colliders, and the navigation areas
// "Walkable", "Footpath" (3) and "Road" (5). A clear 60 x 60 m plaza surrounds the origin.
// Its child "Traffic" runs the city's traffic on the lane graph of CityStreetGrid().
engine::Template CityEnvironmentTemplate();
engine::SceneObject* BuildCityEnvironment();
// The same layout with another number of blocks a side (the game uses 7; measurements vary it).
engine::SceneObject* BuildCityEnvironment(int blocksPerSide);
void RegisterCityNavigationAreas();
// The street layout the city is built on, as the traffic system's lane graph takes it.
traffic::StreetGrid CityStreetGrid();
traffic::StreetGrid CityStreetGrid(int blocksPerSide);
}  // namespace content
