#include "content/world/CityEnvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/city/StreetProps.h"
#include "content/pedestrians/Pedestrians.h"
#include "content/traffic/CityTraffic.h"
#include "content/traffic/TrafficLights.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/Layers.h"
#include "content/vehicles/CarModels.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/VehiclePool.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {
// The city is laid out on a grid of blocks around a clear plaza at the origin, where levels put
// their objectives. Everything comes from one seed, so every run builds the same streets.
constexpr uint64_t kCitySeed = 20261223;
constexpr int kBlocksPerSide = 7;      // blocks along x and along z
constexpr float kBlockPitch = 84.0f;   // block + road, centre to centre
constexpr float kRoadWidth = 14.0f;
constexpr float kFootpathWidth = 3.0f;
constexpr float kPlazaHalf = 30.0f;    // the clear square around the origin
constexpr int kFootpathArea = 3;
constexpr int kRoadArea = 5;

struct Palette {
    std::shared_ptr<engine::Material> ground, road, footpath, building[4], roof;
};

std::shared_ptr<engine::Material> MakeMaterial(const std::string& name, Color c) {
    auto m = std::make_shared<engine::Material>("Standard", name);
    m->SetColor(c);
    return m;
}

Palette& Materials() {
    static Palette p = [] {
        Palette q;
        q.ground = MakeMaterial("Grass", Color(0.32f, 0.5f, 0.28f));
        q.road = MakeMaterial("Asphalt", Color(0.18f, 0.18f, 0.2f));
        q.footpath = MakeMaterial("Pavement", Color(0.62f, 0.6f, 0.56f));
        q.building[0] = MakeMaterial("BrickRed", Color(0.62f, 0.3f, 0.24f));
        q.building[1] = MakeMaterial("Concrete", Color(0.66f, 0.66f, 0.7f));
        q.building[2] = MakeMaterial("Sandstone", Color(0.8f, 0.72f, 0.52f));
        q.building[3] = MakeMaterial("GlassBlue", Color(0.36f, 0.5f, 0.68f));
        q.roof = MakeMaterial("Roof", Color(0.25f, 0.25f, 0.28f));
        return q;
    }();
    return p;
}

std::shared_ptr<engine::Mesh> Cube() {
    static std::shared_ptr<engine::Mesh> cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    return cube;
}

// A solid box: drawn, collided with, and marked for the navigation bake.
SceneObject* Slab(const std::string& name, engine::Transform* parent, Vector3 center, Vector3 size,
                  const std::shared_ptr<engine::Material>& material, int navArea, bool collider = true) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(center);
    o->transform()->SetLocalScale(size);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = Cube();
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    if (collider) o->AddComponent<engine::BoxCollider>();  // unit box, scaled by the transform
    if (navArea >= 0) o->AddComponent<engine::NavMeshSource>()->SetBox(Vector3::zero, Vector3::one, navArea);
    return o;
}

// Boost pads lie across streets 1 and 5 (both directions), half-way along blocks 1 and 5.
constexpr int kBoostStreets[2] = {1, 5};
constexpr int kBoostBlocks[2] = {1, 5};
bool NearBoostPad(int street, float along, float margin) {
    const float half = kBlocksPerSide * kBlockPitch * 0.5f;
    if (street != kBoostStreets[0] && street != kBoostStreets[1]) return false;
    for (int b : kBoostBlocks)
        if (std::abs(along - (-half + (b + 0.5f) * kBlockPitch)) < margin) return true;
    return false;
}

bool InPlaza(float x, float z, float half) {
    return std::abs(x) < kPlazaHalf + half && std::abs(z) < kPlazaHalf + half;
}
}  // namespace

void RegisterCityNavigationAreas() {
    engine::NavMesh::SetAreaName(kFootpathArea, "Footpath");
    engine::NavMesh::SetAreaName(kRoadArea, "Road");
    engine::NavMesh::SetAreaCost(kRoadArea, 4.0f);  // people prefer the pavement
}

traffic::StreetGrid CityStreetGrid() { return CityStreetGrid(kBlocksPerSide); }

traffic::StreetGrid CityStreetGrid(int blocksPerSide) {
    traffic::StreetGrid grid;
    const float half = blocksPerSide * kBlockPitch * 0.5f;
    grid.nodesX = grid.nodesZ = blocksPerSide + 1;  // a street on every block boundary
    grid.pitch = kBlockPitch;
    grid.origin = {-half, 0.02f, -half};
    grid.roadWidth = kRoadWidth;
    grid.lanesPerDirection = 2;
    grid.laneWidth = kRoadWidth / 4;
    return grid;
}

engine::SceneObject* BuildCityEnvironment() { return BuildCityEnvironment(kBlocksPerSide); }

engine::SceneObject* BuildCityEnvironment(int blocksPerSide) {
    RegisterCityNavigationAreas();
    engine::RandomGenerator rng(kCitySeed);
    Palette& mat = Materials();
    const float extent = blocksPerSide * kBlockPitch;
    const float half = extent * 0.5f;

    SceneObject* root = SceneObject::Create("CityEnvironment");
    engine::Transform* city = root->transform();
    Slab("Ground", city, {0, -0.5f, 0}, {extent + kBlockPitch, 1, extent + kBlockPitch}, mat.ground,
         engine::NavMesh::WalkableArea)
        ->SetLayer(layers::kGround);

    SceneObject* roads = SceneObject::Create("Roads", city);
    SceneObject* paths = SceneObject::Create("Footpaths", city);
    // Roads run along the block boundaries in both directions, with a footpath on each side.
    for (int i = 0; i <= blocksPerSide; ++i) {
        float line = -half + i * kBlockPitch;
        std::string n = std::to_string(i);
        Slab("RoadX" + n, roads->transform(), {0, 0.01f, line}, {extent, 0.02f, kRoadWidth}, mat.road, kRoadArea, false);
        Slab("RoadZ" + n, roads->transform(), {line, 0.015f, 0}, {kRoadWidth, 0.02f, extent}, mat.road, kRoadArea, false);
        float off = kRoadWidth * 0.5f + kFootpathWidth * 0.5f;
        for (int side : {-1, 1}) {
            std::string s = side < 0 ? "A" : "B";
            Slab("PathX" + n + s, paths->transform(), {0, 0.05f, line + side * off},
                 {extent, 0.1f, kFootpathWidth}, mat.footpath, kFootpathArea, false);
            Slab("PathZ" + n + s, paths->transform(), {line + side * off, 0.05f, 0},
                 {kFootpathWidth, 0.1f, extent}, mat.footpath, kFootpathArea, false);
        }
    }

    roads->SetLayerRecursively(layers::kRoad);
    paths->SetLayerRecursively(layers::kFootpath);

    SceneObject* buildings = SceneObject::Create("Buildings", city);
    const float lot = kBlockPitch - kRoadWidth - 2 * kFootpathWidth - 4.0f;  // buildable square of a block
    int count = 0;
    for (int bx = 0; bx < blocksPerSide; ++bx) {
        for (int bz = 0; bz < blocksPerSide; ++bz) {
            float cx = -half + (bx + 0.5f) * kBlockPitch, cz = -half + (bz + 0.5f) * kBlockPitch;
            if (InPlaza(cx, cz, lot * 0.5f)) continue;  // the plaza block stays open
            // Two by two lots per block; some stay empty as car parks.
            for (int lx = 0; lx < 2; ++lx)
                for (int lz = 0; lz < 2; ++lz) {
                    if (rng.Value() < 0.15f) continue;
                    float w = lot * 0.5f - 3.0f;
                    float px = cx + (lx - 0.5f) * lot * 0.5f, pz = cz + (lz - 0.5f) * lot * 0.5f;
                    float height = 8.0f + rng.Value() * 42.0f;
                    float sx = w * (0.7f + 0.3f * rng.Value()), sz = w * (0.7f + 0.3f * rng.Value());
                    const auto& m = mat.building[rng.Range(0, 4)];
                    SceneObject* b = Slab("Building" + std::to_string(count++), buildings->transform(),
                                          {px, height * 0.5f, pz}, {sx, height, sz}, m, engine::NavMesh::NotWalkableArea);
                    (void)b;
                }
        }
    }

    // Boost pads: glowing strips across a few long streets, half-way between crossings; a car
    // driving over one gets a burst of power (trigger volumes tagged "Boost").
    SceneObject* boosts = SceneObject::Create("BoostPads", city);
    static const std::shared_ptr<engine::Material> glow = [] {
        auto m = std::make_shared<engine::Material>("Unlit/Color", "BoostGlow");
        m->SetColor(Color(0.2f, 0.95f, 1.0f, 1));
        return m;
    }();
    int pads = 0;
    for (int i : kBoostStreets)
        for (int b : kBoostBlocks)
            for (bool alongX : {true, false}) {
                const float line = -half + i * kBlockPitch;
                const float along = -half + (b + 0.5f) * kBlockPitch;
                Vector3 at = alongX ? Vector3{along, 0.03f, line} : Vector3{line, 0.03f, along};
                Vector3 size = alongX ? Vector3{5, 0.02f, kRoadWidth - 1} : Vector3{kRoadWidth - 1, 0.02f, 5};
                SceneObject* pad = Slab("BoostPad" + std::to_string(pads++), boosts->transform(), at, size, glow, -1,
                                        false);
                pad->SetTag(tags::kBoost);
                pad->SetLayer(layers::kIgnoreRaycast);
                // The volume reaches up through the car, the strip itself stays flat on the road.
                auto* volume = pad->AddComponent<engine::BoxCollider>();
                volume->SetIsTrigger(true);
                volume->SetCenter({0, 40, 0});
                volume->SetSize({1, 80, 1});
            }

    // Traffic drives the streets above; how many cars is the player's stored density.
    RegisterTrafficVehicleTemplates();
    traffic::RegisterVehiclePoolAssetType();
    SceneObject* trafficObj = SceneObject::Create("Traffic", city);
    auto* system = trafficObj->AddComponent<traffic::TrafficSystem>();
    system->BuildGraph(CityStreetGrid(blocksPerSide));
    trafficObj->AddComponent<CityTraffic>()->trafficSystem = system;
    BuildTrafficLights(SceneObject::Create("Signals", city)->transform(), system);
    PlaceStreetProps(city, {blocksPerSide, kBlockPitch, kRoadWidth, kFootpathWidth, kPlazaHalf}, kCitySeed + 1);
    PlaceCityPedestrians(city);
    return root;
}


std::vector<ParkingSpot> CityParkingSpots(int count, uint64_t seed) {
    // Candidate slots every 8 m along each side of every street, then a seeded shuffle picks them.
    const float extent = kBlocksPerSide * kBlockPitch;
    const float half = extent * 0.5f;
    const float kerb = kRoadWidth * 0.5f - 1.3f;  // centre of the parking strip from the road's centre line
    const float crossingClear = kRoadWidth * 0.5f + 6.0f;
    std::vector<ParkingSpot> slots;
    for (int i = 0; i <= kBlocksPerSide; ++i) {
        const float line = -half + i * kBlockPitch;
        for (float along = -half + 4.0f; along < half - 4.0f; along += 8.0f) {
            // Keep out of the crossings: the slot must be clear of every crossing street.
            float fromCrossing = std::fmod(along + half, kBlockPitch);
            fromCrossing = std::min(fromCrossing, kBlockPitch - fromCrossing);
            if (fromCrossing < crossingClear || NearBoostPad(i, along, 8.0f)) continue;
            for (int side : {-1, 1}) {
                // Streets along x (z = line) and along z (x = line); right-hand traffic on each side.
                Vector3 alongX{along, 0.02f, line + side * kerb};
                if (!InPlaza(alongX.x, alongX.z, 4.0f)) slots.push_back({alongX, side < 0 ? 90.0f : 270.0f, 0});
                Vector3 alongZ{line + side * kerb, 0.02f, along};
                if (!InPlaza(alongZ.x, alongZ.z, 4.0f)) slots.push_back({alongZ, side < 0 ? 180.0f : 0.0f, 0});
            }
        }
    }
    engine::RandomGenerator rng(seed);
    std::vector<ParkingSpot> picked;
    for (int n = 0; n < count && !slots.empty(); ++n) {
        int k = rng.Range(0, static_cast<int>(slots.size()));
        ParkingSpot spot = slots[static_cast<size_t>(k)];
        spot.vehicleIndex = rng.Range(0, kGarageCarCount);
        picked.push_back(spot);
        slots[static_cast<size_t>(k)] = slots.back();
        slots.pop_back();
    }
    return picked;
}

engine::Template CityEnvironmentTemplate() { return engine::MakeTemplate("CityEnvironment", [] { return BuildCityEnvironment(); }); }


}  // namespace content
