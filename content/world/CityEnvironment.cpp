#include "content/world/CityEnvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/Layers.h"
#include "content/city/StreetProps.h"
#include "content/model/ModelParts.h"
#include "content/pedestrians/Pedestrians.h"
#include "content/traffic/CityTraffic.h"
#include "content/traffic/TrafficGameplay.h"
#include "content/traffic/TrafficLights.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/vehicles/CarModels.h"
#include "content/world/CityBuildings.h"
#include "content/world/CityGeometry.h"
#include "content/world/CityMaterials.h"
#include "content/world/CityNavigation.h"
#include "content/world/CityStreets.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Quaternion.h"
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
constexpr int kBlocksPerSide = 13;    // blocks along x and along z: 13 x 84 m, over a kilometre
constexpr float kBlockPitch = 84.0f;  // block + road, centre to centre
constexpr float kRoadWidth = 14.0f;
constexpr float kFootpathWidth = 3.0f;
constexpr float kPlazaHalf = 30.0f;  // the clear square around the origin
constexpr int kFootpathArea = 3;
constexpr int kRoadArea = 5;
// The buildable square of a block, from its centre: inside the pavements with a small setback.
constexpr float kLotHalf = (kBlockPitch - kRoadWidth - 2 * kFootpathWidth - 4.0f) * 0.5f;

// Boost ramps lie across the streets two blocks either side of the plaza (both directions),
// half-way along the blocks two either side.
int BoostStreet(int blocksPerSide, int k) {
    return blocksPerSide / 2 + (k == 0 ? -2 : 2);
}
int BoostBlock(int blocksPerSide, int k) {
    return blocksPerSide / 2 + (k == 0 ? -2 : 2);
}
bool NearBoostPad(int street, float along, float margin) {
    const float half = kBlocksPerSide * kBlockPitch * 0.5f;
    if (street != BoostStreet(kBlocksPerSide, 0) && street != BoostStreet(kBlocksPerSide, 1)) return false;
    for (int k : {0, 1})
        if (std::abs(along - (-half + (BoostBlock(kBlocksPerSide, k) + 0.5f) * kBlockPitch)) < margin) return true;
    return false;
}

bool InPlaza(float x, float z, float half) {
    return std::abs(x) < kPlazaHalf + half && std::abs(z) < kPlazaHalf + half;
}

city::StreetLayout Layout(int blocksPerSide) {
    city::StreetLayout l;
    l.blocksPerSide = blocksPerSide;
    l.pitch = kBlockPitch;
    l.roadWidth = kRoadWidth;
    l.footpathWidth = kFootpathWidth;
    l.laneWidth = kRoadWidth / 4;
    l.footpathArea = kFootpathArea;
    l.roadArea = kRoadArea;
    return l;
}

// Solid boxes of one group as colliders and "Not Walkable" bake input on one object.
void AddSolids(SceneObject* holder, const std::vector<city::Solid>& solids) {
    for (const city::Solid& s : solids) {
        auto* box = holder->AddComponent<engine::BoxCollider>();
        box->SetCenter(s.center);
        box->SetSize(s.size);
        holder->AddComponent<engine::NavMeshSource>()->SetBox(s.center, s.size, engine::NavMesh::NotWalkableArea);
    }
}

// A tree trunk is solid for cars and people; the crown is not.
void AddTrees(city::MaterialBatches& batches, std::vector<city::Solid>& solids, const std::vector<Vector3>& trees,
              engine::RandomGenerator& rng) {
    for (const Vector3& t : trees) {
        city::AddTree(batches, t, rng.Range(0.8f, 1.25f), rng.Value() < 0.4f);
        solids.push_back({t + Vector3{0, 1.5f, 0}, {0.5f, 3.0f, 0.5f}});
    }
}

// The park: lawns crossed by paths, a ring path, a pond and trees. Paths are "Footpath", the pond
// is not walkable.
void BuildPark(Vector3 c, engine::Transform* parent, engine::RandomGenerator& rng) {
    const city::CityMaterials& m = city::Materials();
    city::MaterialBatches mb;
    SceneObject* solidsObj = SceneObject::Create("ParkSolids", parent);
    std::vector<city::Solid> solids;
    const float pathTop = 0.05f;
    auto path = [&](Vector3 center, Vector3 size) {
        mb.For(m.parkPath).StandingBox(center, {size.x, pathTop, size.z});
        solidsObj->AddComponent<engine::NavMeshSource>()->SetBox(center + Vector3{0, pathTop * 0.5f, 0},
                                                                 {size.x, pathTop, size.z}, kFootpathArea);
    };
    const float reach = kLotHalf + 2.0f;  // out to the pavements
    path(c, {reach * 2, 0, 3});
    path(c, {3, 0, reach * 2});
    const float ring = 18.0f;
    path(c + Vector3{0, 0, ring}, {ring * 2 + 3, 0, 3});
    path(c + Vector3{0, 0, -ring}, {ring * 2 + 3, 0, 3});
    path(c + Vector3{ring, 0, 0}, {3, 0, ring * 2 - 3});
    path(c + Vector3{-ring, 0, 0}, {3, 0, ring * 2 - 3});

    // The pond in one quarter, with a stone rim.
    const Vector3 pond = c + Vector3{9, 0, 9};
    mb.For(m.kerb).Prism(pond, 6.4f, 6.4f, 0.12f, 10);
    mb.For(m.water).Prism(pond + Vector3{0, 0.12f, 0}, 5.8f, 5.8f, 0.02f, 10);
    solidsObj->AddComponent<engine::NavMeshSource>()->SetBox(pond + Vector3{0, 0.07f, 0}, {12.4f, 0.14f, 12.4f},
                                                             engine::NavMesh::NotWalkableArea);

    std::vector<Vector3> trees;
    for (int attempt = 0; attempt < 200 && trees.size() < 34; ++attempt) {
        const Vector3 p{rng.Range(-kLotHalf + 2, kLotHalf - 2), 0, rng.Range(-kLotHalf + 2, kLotHalf - 2)};
        const bool onPath = std::abs(p.x) < 3.5f || std::abs(p.z) < 3.5f ||
                            (std::max(std::abs(p.x), std::abs(p.z)) > ring - 3.5f &&
                             std::max(std::abs(p.x), std::abs(p.z)) < ring + 3.5f);
        const bool inPond = Vector3::Distance(p, Vector3{9, 0, 9}) < 9.0f;
        bool crowded = false;
        for (const Vector3& t : trees) crowded |= Vector3::Distance(t, c + p) < 4.5f;
        if (!onPath && !inPond && !crowded) trees.push_back(c + p);
    }
    AddTrees(mb, solids, trees, rng);
    AddSolids(solidsObj, solids);
    mb.Flush(parent, "Park");
}

// The plaza: a paved square, left open for the levels' objectives, trees at its corners.
void BuildPlaza(engine::Transform* parent, engine::RandomGenerator& rng) {
    const city::CityMaterials& m = city::Materials();
    city::MaterialBatches mb;
    mb.For(m.plazaStone).StandingBox({0, 0, 0}, {kPlazaHalf * 2, 0.01f, kPlazaHalf * 2});
    std::vector<city::Solid> solids;
    std::vector<Vector3> trees;
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) trees.push_back({x * (kPlazaHalf - 4), 0, z * (kPlazaHalf - 4)});
    AddTrees(mb, solids, trees, rng);
    AddSolids(SceneObject::Create("PlazaSolids", parent), solids);
    mb.Flush(parent, "Plaza");
}

// A boost ramp across the street: up, a glowing top where the boost volume stands, and down again.
void BuildBoostRamp(SceneObject* pad, bool alongX) {
    const city::CityMaterials& m = city::Materials();
    const float rampLength = 5.0f, rise = 0.4f, thickness = 0.3f, width = kRoadWidth - 1;
    const float angle = std::atan2(rise, rampLength) * engine::Mathf::Rad2Deg;
    const Vector3 along = alongX ? Vector3::right : Vector3::forward;
    for (int dir : {-1, 1}) {
        // Tilt about the across axis so the slab rises toward the pad's middle.
        engine::Quaternion tilt =
            alongX ? engine::Quaternion::Euler(0, 0, angle) : engine::Quaternion::Euler(angle, 0, 0);
        if (Vector3::Dot(tilt * (along * static_cast<float>(-dir)), Vector3::up) < 0)
            tilt = alongX ? engine::Quaternion::Euler(0, 0, -angle) : engine::Quaternion::Euler(-angle, 0, 0);
        const float slope = std::sqrt(rampLength * rampLength + rise * rise);
        const Vector3 size = alongX ? Vector3{slope, thickness, width} : Vector3{width, thickness, slope};
        const Vector3 at =
            along * (static_cast<float>(dir) * rampLength * 0.5f) + Vector3{0, rise * 0.5f - thickness * 0.5f, 0};
        SceneObject* half =
            model::MeshPart(dir < 0 ? "RampUp" : "RampDown", pad->transform(),
                            engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube), m.boostGlow, at, size);
        half->transform()->SetLocalRotation(tilt);
        half->AddComponent<engine::BoxCollider>();
        half->SetLayer(layers::kRoad);
    }
    model::MeshPart("Glow", pad->transform(), engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube), m.boostGlow,
                    Vector3{0, rise + 0.01f, 0}, alongX ? Vector3{1.2f, 0.02f, width} : Vector3{width, 0.02f, 1.2f});
}
}  // namespace

void RegisterCityNavigationAreas() {
    engine::NavMesh::SetAreaName(kFootpathArea, "Footpath");
    engine::NavMesh::SetAreaName(kRoadArea, "Road");
    engine::NavMesh::SetAreaCost(kRoadArea, 4.0f);  // people prefer the pavement
}

traffic::StreetGrid CityStreetGrid() {
    return CityStreetGrid(kBlocksPerSide);
}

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

int CityBlocksPerSide() {
    return kBlocksPerSide;
}

float CityExtent(int blocksPerSide) {
    return blocksPerSide * kBlockPitch;
}

engine::SceneObject* BuildCityEnvironment() {
    return BuildCityEnvironment(kBlocksPerSide);
}

engine::SceneObject* BuildCityEnvironment(int blocksPerSide) {
    RegisterCityNavigationAreas();
    engine::RandomGenerator rng(kCitySeed);
    const city::CityMaterials& mat = city::Materials();
    const city::StreetLayout layout = Layout(blocksPerSide);
    const float extent = blocksPerSide * kBlockPitch;
    const float half = extent * 0.5f;
    const int centre = blocksPerSide / 2;

    SceneObject* root = SceneObject::Create("CityEnvironment");
    engine::Transform* city = root->transform();
    SceneObject* ground = SceneObject::Create("Ground", city);
    ground->transform()->SetLocalPosition({0, -0.5f, 0});
    ground->transform()->SetLocalScale({extent + kBlockPitch, 1, extent + kBlockPitch});
    ground->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    ground->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat.grass);
    ground->AddComponent<engine::BoxCollider>();
    ground->AddComponent<engine::NavMeshSource>()->SetBox(Vector3::zero, Vector3::one, engine::NavMesh::WalkableArea);
    ground->SetLayer(layers::kGround);

    // Streets: surfaces merged per street, walking areas and lamp posts on one object per street.
    SceneObject* roads = SceneObject::Create("Roads", city);
    SceneObject* paths = SceneObject::Create("Footpaths", city);
    SceneObject* lamps = SceneObject::Create("StreetLamps", city);
    for (int i = 0; i <= blocksPerSide; ++i)
        for (bool alongX : {true, false}) {
            const std::string n = (alongX ? "X" : "Z") + std::to_string(i);
            city::MaterialBatches mb;
            SceneObject* nav = SceneObject::Create("StreetSurface" + n, paths->transform());
            SceneObject* posts = SceneObject::Create("LampPosts" + n, lamps->transform());
            city::BuildStreet(layout, i, alongX, mb, nav, posts);
            mb.Flush(roads->transform(), "Street" + n);
        }
    roads->SetLayerRecursively(layers::kRoad);
    paths->SetLayerRecursively(layers::kFootpath);
    lamps->SetLayerRecursively(layers::kProps);

    // Blocks: downtown round the plaza, terraces further out, houses at the edge; one block east
    // of the plaza is the park.
    SceneObject* buildings = SceneObject::Create("Buildings", city);
    for (int bx = 0; bx < blocksPerSide; ++bx) {
        for (int bz = 0; bz < blocksPerSide; ++bz) {
            const Vector3 c{-half + (bx + 0.5f) * kBlockPitch, 0, -half + (bz + 0.5f) * kBlockPitch};
            const std::string n = std::to_string(bx) + "_" + std::to_string(bz);
            if (InPlaza(c.x, c.z, kLotHalf)) {
                BuildPlaza(buildings->transform(), rng);
                continue;
            }
            if (bx == centre + 1 && bz == centre) {
                BuildPark(c, buildings->transform(), rng);
                continue;
            }
            const int ring = std::max(std::abs(bx - centre), std::abs(bz - centre));
            const city::District d =
                ring <= 2 ? city::District::Downtown : (ring <= 4 ? city::District::Midtown : city::District::Suburb);
            city::MaterialBatches mb;
            std::vector<city::Solid> solids;
            std::vector<Vector3> trees;
            city::BuildBlock(d, c, kLotHalf, rng, mb, solids, trees);
            AddTrees(mb, solids, trees, rng);
            AddSolids(SceneObject::Create("BlockSolids" + n, buildings->transform()), solids);
            mb.Flush(buildings->transform(), "Block" + n);
        }
    }

    // Boost ramps: a car driving over one gets a burst of power (trigger volumes tagged "Boost").
    SceneObject* boosts = SceneObject::Create("BoostPads", city);
    int pads = 0;
    for (int k : {0, 1})
        for (int b : {0, 1})
            for (bool alongX : {true, false}) {
                const float line = -half + BoostStreet(blocksPerSide, k) * kBlockPitch;
                const float along = -half + (BoostBlock(blocksPerSide, b) + 0.5f) * kBlockPitch;
                SceneObject* pad = SceneObject::Create("BoostPad" + std::to_string(pads++), boosts->transform());
                pad->transform()->SetLocalPosition(alongX ? Vector3{along, 0.03f, line} : Vector3{line, 0.03f, along});
                pad->SetTag(tags::kBoost);
                pad->SetLayer(layers::kIgnoreRaycast);
                // The volume reaches up through the car over the ramp's top.
                auto* volume = pad->AddComponent<engine::BoxCollider>();
                volume->SetIsTrigger(true);
                volume->SetCenter({0, 40, 0});
                volume->SetSize(alongX ? Vector3{5, 80, kRoadWidth - 1} : Vector3{kRoadWidth - 1, 80, 5});
                BuildBoostRamp(pad, alongX);
            }

    // Traffic drives the streets above; how many cars is the player's stored density. The road
    // stretches between junctions are left free of props for the respawn volumes.
    RegisterTrafficVehicleTemplates();
    traffic::RegisterVehiclePoolAssetType();
    SceneObject* trafficObj = SceneObject::Create("Traffic", city);
    auto* system = trafficObj->AddComponent<traffic::TrafficSystem>();
    system->BuildGraph(CityStreetGrid(blocksPerSide));
    trafficObj->AddComponent<CityTraffic>()->trafficSystem = system;
    BuildTrafficLights(SceneObject::Create("Signals", city)->transform(), system);
    PlaceRespawnVolumes(root, CityStreetGrid(blocksPerSide));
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

engine::Template CityEnvironmentTemplate() {
    return engine::MakeTemplate("CityEnvironment", [] {
        SceneObject* city = BuildCityEnvironment();
        // The game's city brings its navigation mesh: the baked file, or a bake behind the panel.
        city->AddComponent<CityNavigation>();
        return city;
    });
}

}  // namespace content
