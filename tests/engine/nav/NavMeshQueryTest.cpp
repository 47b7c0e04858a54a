// Areas, the bake and the mesh queries (nearest point, paths, surface rays, triangulation).
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Random.h"
#include "engine/nav/internal/NavMeshSystem.h"
#include "tests/engine/nav/NavTestWorld.h"

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;
using nav_test::NavWorldTest;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

}  // namespace

// ---------------- areas ----------------

TEST_F(NavWorldTest, AreaNamesAndMasks) {
    struct Case {
        const char* name;
        int index;
        int mask;
    };
    const Case cases[] = {
        {"Walkable", 0, 1}, {"Not Walkable", 1, 2}, {"Jump", 2, 4}, {"Footpath", 3, 8},
        {"Road", 5, 32},    {"Missing", -1, 0},     {"", -1, 0},    {"walkable", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NavMesh::GetAreaFromName(c.name), c.index) << c.name;
        EXPECT_EQ(NavMesh::AreaMask(c.name), c.mask) << c.name;
    }
    EXPECT_EQ(NavMesh::AllAreas, ~0);
    // The top area makes the sign bit of the mask: still exactly one bit.
    ASSERT_TRUE(NavMesh::SetAreaName(31, "Rooftop"));
    EXPECT_EQ(static_cast<uint32_t>(NavMesh::AreaMask("Rooftop")), 0x80000000u);
}

TEST_F(NavWorldTest, SetAreaNameRefusesBadRequests) {
    EXPECT_FALSE(NavMesh::SetAreaName(32, "Park"));
    EXPECT_FALSE(NavMesh::SetAreaName(-1, "Park"));
    EXPECT_FALSE(NavMesh::SetAreaName(0, "Grass"));     // built-in
    EXPECT_FALSE(NavMesh::SetAreaName(7, "Footpath"));  // taken by 3
    EXPECT_TRUE(NavMesh::SetAreaName(3, "Footpath"));   // renaming to itself is fine
    EXPECT_EQ(NavMesh::GetAreaName(0), "Walkable");
    EXPECT_EQ(NavMesh::GetAreaFromName("Grass"), -1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NavMesh: area name 'Footpath' is already used by area 3"));
    ASSERT_TRUE(NavMesh::SetAreaName(3, ""));  // clears the slot
    EXPECT_EQ(NavMesh::GetAreaFromName("Footpath"), -1);
}

// ---------------- bake ----------------

TEST_F(NavWorldTest, BakeReportsProgressUpToOne) {
    MakeWorld();
    std::vector<float> seen;
    engine::NavMeshBuildSettings s;
    s.tileSize = 8;
    s.progress = [&](float p) { seen.push_back(p); };
    ASSERT_TRUE(NavMesh::Build(s));
    ASSERT_GT(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(NavMesh::HasMesh());
}

TEST_F(NavWorldTest, BakeIsTheSameOnAnyNumberOfThreads) {
    MakeWorld();
    engine::NavMeshBuildSettings s;
    s.tileSize = 8;
    s.workerThreads = 1;
    ASSERT_TRUE(NavMesh::Build(s));
    const engine::NavMeshTriangulation one = NavMesh::CalculateTriangulation();
    s.workerThreads = 4;
    ASSERT_TRUE(NavMesh::Build(s));
    const engine::NavMeshTriangulation four = NavMesh::CalculateTriangulation();
    ASSERT_EQ(one.vertices.size(), four.vertices.size());
    for (size_t i = 0; i < one.vertices.size(); ++i)
        EXPECT_TRUE(one.vertices[i].x == four.vertices[i].x && one.vertices[i].y == four.vertices[i].y &&
                    one.vertices[i].z == four.vertices[i].z);
    EXPECT_EQ(one.indices, four.indices);
    EXPECT_EQ(one.areas, four.areas);
}

TEST_F(NavWorldTest, RefusedBakeKeepsThePreviousMesh) {
    BuildWorld();
    engine::NavMeshBuildInput bad;
    bad.AddTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0);
    bad.areas.push_back(0);  // one area too many
    EXPECT_FALSE(NavMesh::Build({}, bad));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NavMesh: bake failed; the previous navigation mesh stays"));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));

    engine::NavMeshBuildInput nothing;
    EXPECT_FALSE(NavMesh::Build({}, nothing));
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
}

TEST_F(NavWorldTest, BadTrianglesAreSkippedAndTheRestBakes) {
    engine::NavMeshBuildInput in;
    in.AddBox(engine::Matrix4x4::Identity(), {0, -0.5f, 0}, {10, 1, 10}, NavMesh::WalkableArea);
    in.AddTriangle({20, 0, 20}, {20, 0, 21}, {21, 0, 20}, 40);  // no such area
    in.indices.insert(in.indices.end(), {0, 1, 999});           // no such vertex
    in.areas.push_back(0);
    ASSERT_TRUE(NavMesh::Build({}, in));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "NavMesh: 2 bad pieces skipped (first: triangle 0 has area 40); areas are 0..31"));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
}

TEST_F(NavWorldTest, BoxesAreSolidAndStackedSurfacesTakeTheUpperArea) {
    // A road with, on it: a footpath slab (0.15 m), a walkable plaza (1.5 m) and a building.
    Source("Road", {0, -0.5f, 0}, {30, 1, 30}, nav_test::kRoadArea);
    Source("Footpath", {-8, 0.075f, 0}, {6, 0.15f, 6}, nav_test::kFootpathArea);
    Source("Plaza", {0, 0.75f, 0}, {6, 1.5f, 6}, NavMesh::WalkableArea);
    Source("Building", {8, 2, 0}, {6, 4, 6}, NavMesh::NotWalkableArea);
    ASSERT_TRUE(NavMesh::Build());
    struct Case {
        const char* what;
        Vector3 point;
        float maxDistance;
        bool found;
        int mask;
        float height;
    };
    const int road = NavMesh::AreaMask("Road");
    const Case cases[] = {
        {"road", {0, 0, 10}, 0.3f, true, road, 0},
        {"footpath on the road", {-8, 0.15f, 0}, 0.3f, true, footpath, 0.15f},
        {"plaza top", {0, 1.5f, 0}, 0.3f, true, walkable, 1.5f},
        {"road under the plaza", {0, 0, 0}, 1.0f, false, 0, 0},
        {"inside the building", {8, 0.2f, 0}, 1.0f, false, 0, 0},
        {"building roof", {8, 4, 0}, 1.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, hit, c.maxDistance, NavMesh::AllAreas), c.found) << c.what;
        EXPECT_EQ(hit.mask, c.mask) << c.what;
        if (c.found) {
            EXPECT_NEAR(hit.position.y, c.height, 0.15f) << c.what;
        }
    }
}

TEST_F(NavWorldTest, SixteenAreasAreToldApartAndMoreShareAFilterBit) {
    // Eighteen strips side by side, areas 0 and 3..19: the first sixteen present stay exact.
    engine::NavMeshBuildInput in;
    std::vector<int> areas = {0};
    for (int a = 3; a <= 19; ++a) areas.push_back(a);
    for (size_t i = 0; i < areas.size(); ++i)
        in.AddBox(engine::Matrix4x4::Identity(), {static_cast<float>(i) * 4.0f, -0.5f, 0}, {4, 1, 8}, areas[i]);
    ASSERT_TRUE(NavMesh::Build({}, in));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "NavMesh: 18 walkable areas in one mesh; the mesh tells 16 apart, so areas 18, 19 "
                               "share a filter bit with the 16th"));
    auto found = [](float x, int area) {
        NavMeshHit hit;
        return NavMesh::SamplePosition({x, 0, 0}, hit, 0.5f, static_cast<int>(1u << area));
    };
    EXPECT_TRUE(found(4 * 15.0f, 17));   // strip 15 holds area 17, the 16th present
    EXPECT_FALSE(found(4 * 14.0f, 17));  // its neighbour (area 16) stays out
    EXPECT_FALSE(found(4 * 15.0f, 16));
    EXPECT_TRUE(found(4 * 17.0f, 17)) << "area 19 shares the 16th bit";
}

TEST_F(NavWorldTest, MirroredSourceStillBakesItsTopAsFloor) {
    engine::NavMeshSource* s = Source("Mirrored", {0, -0.5f, 0}, {10, 1, 10}, NavMesh::WalkableArea);
    s->transform()->SetLocalScale({-1, 1, 1});
    ASSERT_TRUE(NavMesh::Build());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.3f, NavMesh::AllAreas));
}

TEST_F(NavWorldTest, InactiveAndDisabledSourcesAreLeftOut) {
    Source("Ground", {0, -0.5f, 0}, {10, 1, 10}, NavMesh::WalkableArea);
    engine::NavMeshSource* off = Source("Off", {30, -0.5f, 0}, {10, 1, 10}, NavMesh::WalkableArea);
    off->gameObject()->SetActive(false);
    engine::NavMeshSource* disabled = Source("Disabled", {-30, -0.5f, 0}, {10, 1, 10}, NavMesh::WalkableArea);
    disabled->SetEnabled(false);
    ASSERT_TRUE(NavMesh::Build());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.3f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::SamplePosition({-30, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
}

TEST_F(NavWorldTest, MeshGoesWithTheSceneThatBakedIt) {
    engine().RegisterScene({1, "Other", [] {}});
    world.StartScene(
        0,
        [this] {
            MakeWorld();
            NavMesh::Build();
        },
        "City");
    ASSERT_TRUE(NavMesh::HasMesh());
    engine().LoadScene(1);
    Step(1);
    EXPECT_FALSE(NavMesh::HasMesh());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "NavMesh: cleared with scene 'City'"));
}

// ---------------- nearest point ----------------

TEST_F(NavWorldTest, SamplePositionByAreaMaskAndRadius) {
    BuildWorld();
    struct Case {
        const char* what;
        Vector3 point;
        int mask;
        float maxDistance;
        bool found;
        std::optional<Vector3> where;  // expected point (0.3 m tolerance)
        float distance = -1;           // expected distance when checked (0.3 m tolerance)
        int hitMask = 0;
    };
    const int fp = footpath, wk = walkable, all = NavMesh::AllAreas;
    const Case cases[] = {
        {"on the ground", {0, 0, 0}, all, 0.5f, true, Vector3{0, 0, 0}, 0, wk},
        {"on the footpath", {7, 0.1f, 0}, fp, 0.5f, true, Vector3{7, 0.1f, 0}, 0, fp},
        {"footpath from the ground, in reach", {0, 0, 0}, fp, 10, true, Vector3{6, 0.1f, 0}, 6, fp},
        {"footpath from the ground, out of reach", {0, 0, 0}, fp, 5, false, std::nullopt},
        {"ground from the footpath", {6.5f, 0.1f, 0}, wk, 3, true, Vector3{6, 0, 0}, 0.5f, wk},
        {"no road polygons", {0, 0, 0}, NavMesh::AreaMask("Road"), 50, false, std::nullopt},
        {"empty mask", {0, 0, 0}, 0, 50, false, std::nullopt},
        {"missing area's mask", {0, 0, 0}, NavMesh::AreaMask("Missing"), 50, false, std::nullopt},
        {"above the ground, too high", {0, 1.5f, 0}, all, 1.0f, false, std::nullopt},
        {"above the ground, in reach", {0, 1.5f, 0}, all, 2.0f, true, Vector3{0, 0, 0}, 1.5f, wk},
        {"island", {40, 0, 0}, all, 0.5f, true, Vector3{40, 0, 0}, 0, wk},
        {"inside the not-walkable pad", {-5, 0, -6}, all, 1.0f, false, std::nullopt},
        {"around the not-walkable pad", {-5, 0, -6}, all, 2.5f, true, std::nullopt, 2.0f, wk},
        {"negative radius", {0, 0, 0}, all, -1.0f, false, std::nullopt},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        const bool found = NavMesh::SamplePosition(c.point, hit, c.maxDistance, c.mask);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(hit.hit, c.found) << c.what;
        if (!found) {
            EXPECT_TRUE(std::isinf(hit.position.x)) << c.what;
            EXPECT_EQ(hit.mask, 0) << c.what;
            continue;
        }
        if (c.where) ExpectNear(hit.position, *c.where, 0.3f, c.what);
        if (c.distance >= 0) {
            EXPECT_NEAR(hit.distance, c.distance, 0.3f) << c.what;
        }
        EXPECT_LE(hit.distance, c.maxDistance) << c.what;
        EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, c.point), 1e-4f) << c.what;
        EXPECT_EQ(hit.mask, c.hitMask) << c.what;
    }
}

TEST_F(NavWorldTest, SamplePositionRefusesPointsOnlyInsideTheSearchBox) {
    BuildWorld();
    // The ground's edge is about 1 m below and 1-1.25 m beside this point: inside a 1.3 m box,
    // but more than 1.3 m away in a straight line.
    const Vector3 p(0, 1.0f, 10.5f);
    auto* sys = engine::NavMeshSystem::Existing();
    ASSERT_NE(sys, nullptr);
    const dtQueryFilter filter = sys->FilterFor(NavMesh::AllAreas);
    const float center[3] = {p.x, p.y, p.z}, extents[3] = {1.3f, 1.3f, 1.3f};
    dtPolyRef ref = 0;
    float nearest[3];
    sys->detourQuery()->findNearestPoly(center, extents, &filter, &ref, nearest);
    ASSERT_NE(ref, 0u) << "the box query alone accepts the point";

    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition(p, hit, 1.3f, NavMesh::AllAreas));
    ASSERT_TRUE(NavMesh::SamplePosition(p, hit, 1.8f, NavMesh::AllAreas));
    EXPECT_GT(hit.distance, 1.3f);
}

TEST_F(NavWorldTest, TiledAndSingleTileBakesAnswerAlike) {
    MakeWorld();
    for (float tile : {0.0f, 8.0f, 32.0f}) {
        engine::NavMeshBuildSettings s;
        s.tileSize = tile;
        ASSERT_TRUE(NavMesh::Build(s)) << tile;
        NavMeshHit hit;
        EXPECT_TRUE(NavMesh::SamplePosition({-8, 0, 8}, hit, 0.2f, NavMesh::AllAreas)) << tile;
        EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, -6}, hit, 1.0f, NavMesh::AllAreas)) << tile;
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 8}, {8.5f, 0, -8}, NavMesh::AllAreas, path)) << tile;
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << tile;
        EXPECT_NEAR(nav_test::PathLength(path.corners), Vector3::Distance({-8, 0, 8}, {8.5f, 0, -8}), 0.3f) << tile;
    }
}

// ---------------- paths ----------------

TEST_F(NavWorldTest, PathStatusCompletePartialInvalid) {
    BuildWorld();
    struct Case {
        const char* what;
        Vector3 from, to;
        int mask;
        bool returns;
        NavMeshPathStatus status;
    };
    const int all = NavMesh::AllAreas;
    const Case cases[] = {
        {"across the ground and the footpath", {-8, 0, 8}, {8.5f, 0, 8}, all, true, NavMeshPathStatus::PathComplete},
        {"along the footpath only", {7, 0.1f, -8}, {7, 0.1f, 8}, footpath, true, NavMeshPathStatus::PathComplete},
        {"to the island", {0, 0, 0}, {40, 0, 0}, all, true, NavMeshPathStatus::PathPartial},
        {"to a point off the walkable edge", {0, 0, 0}, {9.95f, 0, 0}, all, true, NavMeshPathStatus::PathPartial},
        {"across the footpath without it", {0, 0, 0}, {8.5f, 0, 0}, walkable, true, NavMeshPathStatus::PathPartial},
        {"start far from the mesh", {0, 0, 100}, {0, 0, 0}, all, false, NavMeshPathStatus::PathInvalid},
        {"end far from the mesh", {0, 0, 0}, {0, 30, 0}, all, false, NavMeshPathStatus::PathInvalid},
        {"start outside the mask", {0, 0, 0}, {7, 0.1f, 0}, footpath, false, NavMeshPathStatus::PathInvalid},
        {"empty mask", {0, 0, 0}, {1, 0, 1}, 0, false, NavMeshPathStatus::PathInvalid},
    };
    for (const Case& c : cases) {
        NavMeshPath path;
        path.corners.push_back({1, 2, 3});  // a reused path object starts over
        EXPECT_EQ(NavMesh::CalculatePath(c.from, c.to, c.mask, path), c.returns) << c.what;
        EXPECT_EQ(path.status, c.status) << c.what;
        if (!c.returns) {
            EXPECT_TRUE(path.corners.empty()) << c.what;
            continue;
        }
        ASSERT_GE(path.corners.size(), 2u) << c.what;
        ExpectNear(path.corners.front(), c.from, 0.3f, c.what);
        if (c.status == NavMeshPathStatus::PathComplete) ExpectNear(path.corners.back(), c.to, 0.3f, c.what);
    }
}

TEST_F(NavWorldTest, PartialPathEndsAtTheNearestReachablePoint) {
    BuildWorld();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, 0}, {40, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    EXPECT_GT(path.corners.back().x, 9.0f);
    EXPECT_LT(path.corners.back().x, 9.6f);
}

TEST_F(NavWorldTest, PathsGoAroundNotWalkableGeometryAndStayInTheirMask) {
    BuildWorld();
    NavMeshPath around;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, -9}, {-5, 0, -3}, NavMesh::AllAreas, around));
    EXPECT_EQ(around.status, NavMeshPathStatus::PathComplete);
    EXPECT_GT(around.corners.size(), 2u);
    EXPECT_GT(nav_test::PathLength(around.corners), 6.5f);
    for (const Vector3& c : around.corners)
        EXPECT_FALSE(std::fabs(c.x + 5) < 1.9f && std::fabs(c.z + 6) < 1.9f) << c.x << ", " << c.z;

    NavMeshPath along;
    ASSERT_TRUE(NavMesh::CalculatePath({7, 0.1f, -8}, {7.5f, 0.1f, 8}, footpath, along));
    for (const Vector3& c : along.corners) {
        EXPECT_GE(c.x, 5.7f);
        EXPECT_LE(c.x, 8.3f);
    }
}

TEST_F(NavWorldTest, AreaCostSteersPathsAroundExpensiveAreas) {
    // A road square in the middle of open ground: crossed when it costs the same, walked round
    // when it is dear.
    Source("Ground", {0, -0.5f, 0}, {20, 1, 20}, NavMesh::WalkableArea);
    Source("Road", {0, -0.45f, 0}, {6, 1.1f, 6}, nav_test::kRoadArea);
    ASSERT_TRUE(NavMesh::Build());
    const Vector3 from(-8, 0, 0), to(8, 0, 0);
    auto skirtsTheRoad = [](const NavMeshPath& p) {
        return std::all_of(p.corners.begin(), p.corners.end(),
                           [](Vector3 c) { return std::fabs(c.x) > 2.9f || std::fabs(c.z) > 2.9f; }) &&
               p.corners.size() > 2;
    };
    NavMeshPath cheap, dear;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, cheap));
    EXPECT_FALSE(skirtsTheRoad(cheap));
    EXPECT_NEAR(nav_test::PathLength(cheap.corners), 16.0f, 0.1f);

    NavMesh::SetAreaCost(nav_test::kRoadArea, 50);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(nav_test::kRoadArea), 50);
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, dear));
    EXPECT_EQ(dear.status, NavMeshPathStatus::PathComplete);
    EXPECT_TRUE(skirtsTheRoad(dear));

    NavMesh::SetAreaCost(nav_test::kRoadArea, 0.5f);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(nav_test::kRoadArea), 1.0f);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "NavMesh: area cost 0.500000 raised to 1"));
}

// ---------------- surface ray ----------------

TEST_F(NavWorldTest, RaycastStopsAtEdges) {
    BuildWorld();
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::Raycast({0, 0, 0}, {20, 0, 0}, hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_GT(hit.position.x, 9.0f);
    EXPECT_LT(hit.position.x, 9.6f);
    EXPECT_NEAR(hit.distance, hit.position.x, 0.05f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f);
    EXPECT_EQ(hit.mask, walkable);

    // The footpath boundary is an edge for a walker that may not step on it.
    EXPECT_TRUE(NavMesh::Raycast({0, 0, 0}, {20, 0, 0}, hit, walkable));
    EXPECT_NEAR(hit.position.x, 6.0f, 0.3f);

    EXPECT_FALSE(NavMesh::Raycast({0, 0, 0}, {7, 0, 0}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    EXPECT_NEAR(hit.position.x, 7.0f, 1e-3f);
    EXPECT_NEAR(hit.position.y, 0.1f, 0.15f) << "surface heights are good to about one cell height";
    EXPECT_EQ(hit.mask, footpath);

    EXPECT_TRUE(NavMesh::Raycast({0, 0, 100}, {0, 0, 0}, hit, NavMesh::AllAreas));
    EXPECT_EQ(hit.distance, 0.0f);
    ExpectNear(hit.position, {0, 0, 100}, 0, "a start off the mesh stops at once");
}

// ---------------- triangulation and random points ----------------

TEST_F(NavWorldTest, TriangulationCarriesBothAreas) {
    BuildWorld();
    const engine::NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
    ASSERT_EQ(tri.indices.size(), tri.areas.size() * 3);
    ASSERT_FALSE(tri.areas.empty());
    float areaOf[NavMesh::AreaCount] = {};
    for (size_t t = 0; t < tri.areas.size(); ++t) {
        const int a = tri.areas[t];
        ASSERT_TRUE(a == NavMesh::WalkableArea || a == nav_test::kFootpathArea) << a;
        Vector3 p[3];
        for (int k = 0; k < 3; ++k) {
            const int i = tri.indices[t * 3 + static_cast<size_t>(k)];
            ASSERT_GE(i, 0);
            ASSERT_LT(i, static_cast<int>(tri.vertices.size()));
            p[k] = tri.vertices[static_cast<size_t>(i)];
        }
        const Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
        EXPECT_GE(n.y, 0.0f) << "faces point up";
        areaOf[a] += n.Magnitude() * 0.5f;
        if (a == nav_test::kFootpathArea) {
            const float cx = (p[0].x + p[1].x + p[2].x) / 3;
            EXPECT_GT(cx, 5.7f);
            EXPECT_LT(cx, 8.3f);
        }
    }
    EXPECT_NEAR(areaOf[nav_test::kFootpathArea], 2.0f * 18.8f, 2.5f);
    // Ground minus footpath, pad with its margin, and the island.
    EXPECT_NEAR(areaOf[NavMesh::WalkableArea], 18.8f * 18.8f - 2 * 18.8f - 16.0f + 2.8f * 2.8f, 12.0f);
}

TEST_F(NavWorldTest, AreaBoundsBoxTheAreasTrianglesUntilTheMeshGoes) {
    BuildWorld();
    const engine::NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
    Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (size_t t = 0; t < tri.areas.size(); ++t) {
        if (tri.areas[t] != nav_test::kFootpathArea) continue;
        for (size_t k = 0; k < 3; ++k) {
            const Vector3 v = tri.vertices[static_cast<size_t>(tri.indices[t * 3 + k])];
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
    }
    for (int round = 0; round < 2; ++round) {  // the second answer comes from what was kept
        Vector3 min, max;
        ASSERT_TRUE(NavMesh::AreaBounds(nav_test::kFootpathArea, min, max));
        EXPECT_EQ(min, lo);
        EXPECT_EQ(max, hi);
    }
    Vector3 untouched(1, 2, 3), alsoUntouched(4, 5, 6);
    for (int area : {NavMesh::GetAreaFromName("Road"), -1, NavMesh::AreaCount})
        EXPECT_FALSE(NavMesh::AreaBounds(area, untouched, alsoUntouched)) << area;
    EXPECT_EQ(untouched, Vector3(1, 2, 3));
    EXPECT_EQ(alsoUntouched, Vector3(4, 5, 6));
    NavMesh::Clear();
    EXPECT_FALSE(NavMesh::AreaBounds(nav_test::kFootpathArea, untouched, alsoUntouched)) << "gone with the mesh";
    ASSERT_TRUE(NavMesh::Build());
    Vector3 min, max;
    ASSERT_TRUE(NavMesh::AreaBounds(nav_test::kFootpathArea, min, max)) << "worked out again for the new mesh";
    EXPECT_EQ(min, lo);
}

TEST_F(NavWorldTest, RandomPointsAreSeededAndHonourTheMask) {
    BuildWorld();
    engine::Random::InitState(77);
    NavMeshHit first;
    ASSERT_TRUE(NavMesh::RandomPoint(footpath, first));
    engine::Random::InitState(77);
    NavMeshHit again;
    ASSERT_TRUE(NavMesh::RandomPoint(footpath, again));
    EXPECT_EQ(first.position, again.position);
    for (int i = 0; i < 50; ++i) {
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::RandomPoint(footpath, hit));
        EXPECT_EQ(hit.mask, footpath);
        EXPECT_GE(hit.position.x, 5.7f);
        EXPECT_LE(hit.position.x, 8.3f);
        NavMeshHit on;
        EXPECT_TRUE(NavMesh::SamplePosition(hit.position, on, 0.05f, footpath));
    }
    NavMeshHit none;
    EXPECT_FALSE(NavMesh::RandomPoint(NavMesh::AreaMask("Road"), none));
}

TEST(NavMeshWithoutMesh, QueriesFailCleanly) {
    testing_support::HeadlessWorld world;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 10, NavMesh::AllAreas));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
    Vector3 min, max;
    EXPECT_FALSE(NavMesh::AreaBounds(0, min, max));
    EXPECT_FALSE(NavMesh::HasMesh());
    EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
}
