// The city as built: its size, that one seed gives one city, the districts and their glowing
// windows, the streets' markings and walking areas, the boost ramps, and that every level's
// objectives can be reached over the ground, pavements and roads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "content/gameplay/GameplayContent.h"
#include "content/gameplay/GameplayParts.h"
#include "content/world/CityEnvironment.h"
#include "content/world/CityStreets.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameDataAssets.h"
#include "game/gameplay/Collectibles.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"
#include "tests/content/world/CityTestSupport.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {
using engine::NavMesh;
using engine::SceneObject;
using engine::Vector3;

SceneObject* BuildCity(int blocks = content::CityBlocksPerSide()) {
    engine::BuildScope scope;
    return content::BuildCityEnvironment(blocks);
}

// Everything a player could see or bump into, as one number: object names and poses, every drawn
// mesh's vertices and material, every collider and navigation box.
uint64_t Fingerprint(SceneObject* city) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    auto mixV = [&](Vector3 v) { mix(&v, sizeof v); };
    for (engine::Transform* t : city->GetComponentsInChildren<engine::Transform>(true)) {
        mix(t->gameObject()->name().data(), t->gameObject()->name().size());
        mixV(t->position());
        for (auto* f : t->gameObject()->GetComponents<engine::MeshFilter>())
            if (f->sharedMesh)
                for (Vector3 v : f->sharedMesh->vertices()) mixV(v);
        for (auto* r : t->gameObject()->GetComponents<engine::MeshRenderer>())
            if (r->sharedMaterial()) mix(r->sharedMaterial()->name.data(), r->sharedMaterial()->name.size());
        for (auto* b : t->gameObject()->GetComponents<engine::BoxCollider>()) {
            mixV(b->center());
            mixV(b->size());
        }
    }
    const uint64_t nav = content::CityNavigation::Digest(content::CityNavigation::CollectSources(city));
    mix(&nav, sizeof nav);
    return h;
}

// Materials drawn anywhere in the city, by name.
std::map<std::string, const engine::Material*> DrawnMaterials(SceneObject* city) {
    std::map<std::string, const engine::Material*> out;
    for (auto* r : city->GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->sharedMaterial()) out[r->sharedMaterial()->name] = r->sharedMaterial().get();
    return out;
}

TEST(CityEnvironment, TheGameCityIsOverAKilometreASideAndBuiltOutToItsEdges) {
    testing_support::HeadlessWorld world;
    EXPECT_GE(content::CityExtent(content::CityBlocksPerSide()), 1000.0f);
    const traffic::StreetGrid grid = content::CityStreetGrid();
    EXPECT_GE((grid.nodesX - 1) * grid.pitch, 1000.0f);
    EXPECT_GE((grid.nodesZ - 1) * grid.pitch, 1000.0f);
    SceneObject* city = BuildCity();
    // Buildings stand in all four far corners, not only round the plaza.
    const float far = content::CityExtent(content::CityBlocksPerSide()) * 0.5f - 100;
    int corners[4] = {};
    for (auto* box :
         city->transform()->Find("Buildings")->gameObject()->GetComponentsInChildren<engine::BoxCollider>()) {
        const Vector3 c = box->center();
        if (std::abs(c.x) > far && std::abs(c.z) > far) ++corners[(c.x > 0 ? 1 : 0) + (c.z > 0 ? 2 : 0)];
    }
    for (int i = 0; i < 4; ++i) EXPECT_GT(corners[i], 0) << "corner " << i;
}

TEST(CityEnvironment, TheSameSeedBuildsTheSameCity) {
    uint64_t first = 0, second = 0, smaller = 0;
    {
        testing_support::HeadlessWorld world;
        first = Fingerprint(BuildCity());
    }
    {
        testing_support::HeadlessWorld world(1.0f / 60.0f, 999);  // another global seed: the city has its own
        second = Fingerprint(BuildCity());
    }
    {
        testing_support::HeadlessWorld world;
        smaller = Fingerprint(BuildCity(5));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, smaller);
}

TEST(CityEnvironment, DistrictsMixBuildingStylesMergedIntoOneMeshPerBlockAndMaterial) {
    testing_support::HeadlessWorld world;
    SceneObject* city = BuildCity();
    const auto drawn = DrawnMaterials(city);
    // Towers and offices, brick terraces and shops, houses with tiled roofs.
    for (const char* style : {"TowerFrame", "Concrete", "BrickRed", "BrickDark", "ShopSign", "AwningRed", "HouseWall",
                              "RoofTile", "FacadeTrim", "Door", "WindowPane", "Leaves", "PondWater", "ParkPath"})
        EXPECT_EQ(drawn.count(style), 1u) << style;
    // A block's details share one mesh per material: no block draws a material twice.
    std::set<std::pair<std::string, std::string>> seen;
    for (engine::Transform* block :
         city->transform()->Find("Buildings")->GetComponentsInChildren<engine::Transform>()) {
        auto* r = block->gameObject()->GetComponent<engine::MeshRenderer>();
        if (!r) continue;
        const std::string& name = block->gameObject()->name();
        const std::string prefix = name.substr(0, name.rfind('_'));
        EXPECT_TRUE(seen.insert({prefix, r->sharedMaterial()->name}).second) << name;
        EXPECT_TRUE(block->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh->IsDrawable()) << name;
    }
    EXPECT_GT(seen.size(), 100u);
}

TEST(CityEnvironment, WindowPanesAndLampHeadsAreTheOnlyPartsLitAtNight) {
    testing_support::HeadlessWorld world;
    SceneObject* city = BuildCity(5);
    std::set<std::string> lit;
    for (const auto& [name, m] : DrawnMaterials(city))
        if (m->IsKeywordEnabled("_EMISSION_AT_NIGHT")) {
            lit.insert(name);
            ASSERT_TRUE(m->HasProperty("_EmissionColor")) << name;
            const engine::Color e = m->GetColor("_EmissionColor");
            EXPECT_GT(e.r + e.g + e.b, 1.5f) << name << " glows visibly";
        }
    EXPECT_EQ(lit, (std::set<std::string>{"StreetLampHead", "WindowPane"}));
}

// A small city baked whole: the areas where people walk, cross and must not go.
class CityAreasTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        city = BuildCity(3);
        ASSERT_TRUE(
            NavMesh::Build(content::CityNavigation::BakeSettings(), content::CityNavigation::CollectSources(city)));
    }
    // The area name at a point, "" when no mesh is within 0.3 m.
    std::string AreaAt(Vector3 p) {
        engine::NavMeshHit hit;
        if (!NavMesh::SamplePosition(p, hit, 0.3f, NavMesh::AllAreas)) return "";
        for (const char* n : {"Walkable", "Footpath", "Road"})
            if (hit.mask == NavMesh::AreaMask(n)) return n;
        return "other";
    }
    SceneObject* city = nullptr;
    content::city::StreetLayout layout;
};

TEST_F(CityAreasTest, PavementsAndCrossingsAreFootpathLanesAreRoadAndThePondIsNoWay) {
    layout.blocksPerSide = 3;
    const float junction = layout.line(1);  // streets 1 along x and along z meet here
    const float nextJunction = layout.line(2);
    const float mid = (junction + nextJunction) * 0.5f;
    const float crossing = junction + layout.crossingFromJunction();
    const float pavement = layout.roadWidth * 0.5f + layout.footpathWidth * 0.5f;
    const Vector3 park{-layout.half() + 2.5f * layout.pitch, 0, 0};  // east of the plaza block
    struct Case {
        const char* what;
        Vector3 at;
        const char* area;
    } cases[] = {
        {"lane mid-block", {mid, 0.02f, junction + 3.5f}, "Road"},
        {"lane along z", {junction - 3.5f, 0.02f, mid}, "Road"},
        {"junction", {junction, 0.02f, junction}, "Road"},
        {"pavement", {mid, 0.12f, junction + pavement}, "Footpath"},
        {"pavement along z", {junction - pavement, 0.12f, mid}, "Footpath"},
        {"zebra over the x street", {crossing, 0.12f, junction}, "Footpath"},
        {"zebra over the z street", {junction, 0.12f, crossing}, "Footpath"},
        {"park path", park + Vector3{10, 0.05f, 0}, "Footpath"},
        {"park lawn", park + Vector3{-10, 0, -10}, "Walkable"},
        {"the pond", park + Vector3{9, 0.1f, 9}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AreaAt(c.at), c.area) << c.what;

    // Over the zebra, from pavement to pavement, on footpath alone.
    engine::NavMeshPath path;
    const int footpathOnly = NavMesh::AreaMask("Footpath");
    ASSERT_TRUE(NavMesh::CalculatePath({crossing, 0.12f, junction - pavement}, {crossing, 0.12f, junction + pavement},
                                       footpathOnly, path));
    EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete);
    EXPECT_LT(PathLengthOf(path), layout.roadWidth + 2 * layout.footpathWidth + 1) << "straight over, no detour";
}

TEST_F(CityAreasTest, BuildingsAreSolidForTheBakeAndForCars) {
    int checked = 0;
    for (auto* box :
         city->transform()->Find("Buildings")->gameObject()->GetComponentsInChildren<engine::BoxCollider>()) {
        if (box->size().y < 5) continue;  // trunks
        const Vector3 c = box->center();
        EXPECT_EQ(AreaAt({c.x, 0, c.z}), "") << "no floor under a building";
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

TEST(CityEnvironment, StreetsCarryZebraCrossingsStopLinesAndLaneDashes) {
    testing_support::HeadlessWorld world;
    SceneObject* city = BuildCity(3);
    content::city::StreetLayout layout;
    layout.blocksPerSide = 3;
    engine::Transform* markings = city->transform()->Find("Roads")->Find("StreetX1_RoadMarking");
    ASSERT_NE(markings, nullptr);
    const auto& v = markings->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh->vertices();
    const float z = layout.line(1);
    auto countIn = [&](float x0, float x1, float z0, float z1) {
        int n = 0;
        for (Vector3 p : v) n += p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1 && p.y > 0.02f;
        return n;
    };
    for (int j = 0; j < 3; ++j) {
        const float a0 = layout.line(j), a1 = layout.line(j + 1);
        const float c = layout.crossingFromJunction(), w = layout.crossingWidth() * 0.5f;
        // A zebra spans the whole road: stripes on both halves at both ends of the block.
        for (float at : {a0 + c, a1 - c}) {
            EXPECT_GT(countIn(at - w, at + w, z - 7, z - 1), 16) << "block " << j;
            EXPECT_GT(countIn(at - w, at + w, z + 1, z + 7), 16) << "block " << j;
        }
        // Stop lines: on the right-hand half (-z for traffic going +x) before the far junction.
        EXPECT_GT(countIn(a1 - c - w - 1.2f, a1 - c - w, z - 7, z - 0.1f), 0) << "block " << j;
        EXPECT_GT(countIn(a0 + c + w, a0 + c + w + 1.2f, z + 0.1f, z + 7), 0) << "block " << j;
        // Lane dashes between the lanes of each direction, mid-block.
        EXPECT_GE(countIn(a0 + 20, a1 - 20, z - 3.6f, z - 3.4f), 16);
        EXPECT_GE(countIn(a0 + 20, a1 - 20, z + 3.4f, z + 3.6f), 16);
    }
}

TEST(CityEnvironment, BoostRampsAreTaggedTriggersWithSolidSlopesOnTheStreets) {
    testing_support::HeadlessWorld world;
    SceneObject* city = BuildCity();
    engine::Transform* pads = city->transform()->Find("BoostPads");
    ASSERT_NE(pads, nullptr);
    ASSERT_EQ(pads->childCount(), 8);
    const float half = content::CityExtent(content::CityBlocksPerSide()) * 0.5f;
    for (int i = 0; i < pads->childCount(); ++i) {
        SceneObject* pad = pads->GetChild(i)->gameObject();
        EXPECT_EQ(pad->tag(), "Boost");
        auto* volume = pad->GetComponent<engine::BoxCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger());
        // On a street's centre line, away from the plaza.
        const Vector3 p = pad->transform()->position();
        const float fromLine =
            std::min(std::abs(std::remainder(p.x + half, 84.0f)), std::abs(std::remainder(p.z + half, 84.0f)));
        EXPECT_LT(fromLine, 0.01f) << i;
        EXPECT_GT(std::max(std::abs(p.x), std::abs(p.z)), 100) << i;
        for (const char* part : {"RampUp", "RampDown"}) {
            engine::Transform* slope = pad->transform()->Find(part);
            ASSERT_NE(slope, nullptr) << part;
            auto* solid = slope->gameObject()->GetComponent<engine::BoxCollider>();
            ASSERT_NE(solid, nullptr);
            EXPECT_FALSE(solid->isTrigger());
            // Tilted so its top rises toward the pad's middle: the top faces the car coming up it,
            // away from the middle.
            const Vector3 up = slope->rotation() * Vector3::up;
            const Vector3 toMiddle = p - slope->position();
            EXPECT_GT(up.y, 0.98f) << part << ": a gentle slope";
            EXPECT_LT(Vector3::Dot(Vector3{up.x, 0, up.z}, Vector3{toMiddle.x, 0, toMiddle.z}), -0.05f) << part;
        }
    }
}

// Every objective of every level (goal gates, win bays, pick-ups) can be walked or driven to from
// the level's spawn over ground, pavements and roads, round the buildings.
TEST(CityEnvironment, EveryLevelsObjectivesAreReachableFromItsSpawn) {
    testing_support::HeadlessWorld world;
    RegisterGameDataAssetTypes();
    SceneObject* city = BuildCity();
    ASSERT_TRUE(NavMesh::Build(content::CityNavigation::BakeSettings(), ClippedSources(city, 130)));
    engine::BuildScope scope;
    const content::gameplay::Player player = content::gameplay::BuildPlayer();
    int objectives = 0;
    for (int mode = 0; mode < content::kGameplayModeCount; ++mode) {
        SceneObject* levels = content::gameplay::BuildModeLevels(mode, player);
        for (int l = 0; l < levels->transform()->childCount(); ++l) {
            SceneObject* level = levels->transform()->GetChild(l)->gameObject();
            const Vector3 spawn = level->transform()->Find("Spawn")->position();
            std::vector<Vector3> goals;
            for (auto* w : level->GetComponentsInChildren<SimpleLevelWin>(true))
                goals.push_back(w->transform()->position());
            for (auto* b : level->GetComponentsInChildren<ParkingCollectibles>(true))
                if (b->parkingType != ParkingType::None) goals.push_back(b->transform()->position());
            for (auto* c : level->GetComponentsInChildren<Collectibles>(true))
                goals.push_back(c->transform()->position());
            EXPECT_FALSE(goals.empty()) << "mode " << mode << " level " << l;
            for (Vector3 g : goals) {
                engine::NavMeshPath path;
                const Vector3 ground{g.x, 0.05f, g.z};
                ASSERT_TRUE(NavMesh::CalculatePath(spawn, ground, NavMesh::AllAreas, path))
                    << "mode " << mode << " level " << l << " goal at " << g.x << "," << g.z;
                EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete)
                    << "mode " << mode << " level " << l << " goal at " << g.x << "," << g.z;
                ++objectives;
            }
        }
    }
    EXPECT_GT(objectives, 10);
}

}  // namespace
}  // namespace city_test
