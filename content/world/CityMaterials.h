#pragma once
// The few shared materials the whole city is drawn with, so the renderer can merge by material.
// Window panes and lamp heads carry "_EmissionColor" and the "_EMISSION_AT_NIGHT" keyword: the
// renderer lights them after dark.
#include <memory>

namespace engine {
class Material;
}

namespace content::city {

using MaterialPtr = std::shared_ptr<engine::Material>;

struct CityMaterials {
    // Ground and streets.
    MaterialPtr grass, asphalt, marking, markingYellow, pavement, kerb, plazaStone, parkPath, water;
    // Facades.
    MaterialPtr brick, brickDark, concrete, concreteWarm, towerFrame, sandstone, houseWall, houseWallWarm;
    MaterialPtr roofFlat, roofTile, roofSlate, trim, door, awningRed, awningGreen, shopSign;
    // Lit at night.
    MaterialPtr window, lampHead;
    // Street furniture and plants.
    MaterialPtr metal, bark, leaves, leavesLight, boostGlow;
};

// Made once per process; every city shares them.
const CityMaterials& Materials();

}  // namespace content::city
