/*
 * Builds the city's one set of shared materials on the first request and hands that same set to
 * each later caller. Plain surfaces are just a name and a colour given to model::Paint, while
 * window panes and lamp heads go through Glowing, which adds emission on top. Street building
 * looks materials up here to choose the geometry batch it appends to.
 */
#include "content/world/CityMaterials.h"

#include <string>

#include "content/model/ModelParts.h"
#include "engine/render/Material.h"

namespace content::city {
using engine::Color;

namespace {
// Night glow needs both steps below: the colour to emit and the keyword that ties it to darkness.
// The base colour stays separate from the emitted one.
MaterialPtr Glowing(const std::string& name, Color base, Color emission) {
    MaterialPtr m = model::Paint(name, base);
    m->SetColor("_EmissionColor", emission);
    m->EnableKeyword("_EMISSION_AT_NIGHT");
    return m;
}
}  // namespace

const CityMaterials& Materials() {
    // The lambda runs once, on the first call, even if several threads arrive together. The set is
    // const afterwards, but the materials it points to are not: changing one changes it for
    // everything that uses it.
    static const CityMaterials m = [] {
        CityMaterials q;
        q.grass = model::Paint("Grass", Color(0.32f, 0.5f, 0.28f));
        q.asphalt = model::Paint("Asphalt", Color(0.18f, 0.18f, 0.2f));
        q.marking = model::Paint("RoadMarking", Color(0.92f, 0.92f, 0.88f));
        q.markingYellow = model::Paint("RoadMarkingYellow", Color(0.95f, 0.78f, 0.22f));
        q.pavement = model::Paint("Pavement", Color(0.62f, 0.6f, 0.56f));
        q.kerb = model::Paint("Kerb", Color(0.78f, 0.77f, 0.74f));
        q.plazaStone = model::Paint("PlazaStone", Color(0.72f, 0.67f, 0.58f));
        q.parkPath = model::Paint("ParkPath", Color(0.74f, 0.66f, 0.5f));
        q.water = model::Paint("PondWater", Color(0.2f, 0.42f, 0.62f));
        q.brick = model::Paint("BrickRed", Color(0.62f, 0.3f, 0.24f));
        q.brickDark = model::Paint("BrickDark", Color(0.45f, 0.23f, 0.19f));
        q.concrete = model::Paint("Concrete", Color(0.66f, 0.66f, 0.7f));
        q.concreteWarm = model::Paint("ConcreteWarm", Color(0.76f, 0.72f, 0.64f));
        q.towerFrame = model::Paint("TowerFrame", Color(0.32f, 0.4f, 0.5f));
        q.sandstone = model::Paint("Sandstone", Color(0.8f, 0.72f, 0.52f));
        q.houseWall = model::Paint("HouseWall", Color(0.9f, 0.87f, 0.78f));
        q.houseWallWarm = model::Paint("HouseWallWarm", Color(0.92f, 0.75f, 0.6f));
        q.roofFlat = model::Paint("RoofFlat", Color(0.27f, 0.27f, 0.3f));
        q.roofTile = model::Paint("RoofTile", Color(0.62f, 0.27f, 0.19f));
        q.roofSlate = model::Paint("RoofSlate", Color(0.3f, 0.31f, 0.36f));
        q.trim = model::Paint("FacadeTrim", Color(0.86f, 0.86f, 0.83f));
        q.door = model::Paint("Door", Color(0.36f, 0.21f, 0.12f));
        q.awningRed = model::Paint("AwningRed", Color(0.78f, 0.2f, 0.18f));
        q.awningGreen = model::Paint("AwningGreen", Color(0.2f, 0.55f, 0.32f));
        q.shopSign = model::Paint("ShopSign", Color(0.95f, 0.85f, 0.3f));
        q.window = Glowing("WindowPane", Color(0.24f, 0.31f, 0.4f), Color(1.0f, 0.84f, 0.55f));
        q.lampHead = Glowing("StreetLampHead", Color(0.95f, 0.95f, 0.86f), Color(1.0f, 0.9f, 0.62f));
        q.metal = model::Paint("LampMetal", Color(0.22f, 0.23f, 0.25f));
        q.bark = model::Paint("Bark", Color(0.37f, 0.25f, 0.15f));
        q.leaves = model::Paint("Leaves", Color(0.2f, 0.45f, 0.18f));
        q.leavesLight = model::Paint("LeavesLight", Color(0.36f, 0.56f, 0.2f));
        // Passes "Unlit/Color" rather than going through Glowing, so it gets no emission colour or
        // night keyword here.
        q.boostGlow = model::Paint("BoostGlow", Color(0.2f, 0.95f, 1.0f, 1), "Unlit/Color");
        return q;
    }();
    return m;
}

}  // namespace content::city
