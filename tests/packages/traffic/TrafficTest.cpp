/*
 * Tests the traffic package from the lane graph upward: the shape and connections of the lanes,
 * the choice and loading of vehicle types, and then cars driving in a headless physics world. Most
 * driving tests call Start, which lays the ground, builds the graph from a grid and initialises
 * the system around an anchor, then step frames and read each car's lane, distance along it and
 * speed. Tests that need a particular situation start with no cars and place their own. Signals,
 * population changes, recycling, collisions and repeatability build on the same steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <queue>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/LaneGraph.h"
#include "packages/traffic/TrafficSignals.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace traffic;
using testing_support::HeadlessWorld;
using testing_support::WorldTest;

namespace {

// A plain box car, 4.4 m by 1.9 m, as the city's templates are laid out (root on the road, +z ahead).
SceneObject* BuildTestCar(const char* type) {
    SceneObject* root = SceneObject::Create(std::string("Test_") + type);
    auto* box = root->AddComponent<BoxCollider>();
    box->SetSize({1.9f, 1.4f, 4.4f});
    // Raised so that the 1.4 m high box spans 0.1 to 1.5 m above the root. The root itself stays
    // at road level, where the lanes run.
    box->SetCenter({0, 0.8f, 0});
    root->AddComponent<Rigidbody>()->SetMass(1200);
    auto* v = root->AddComponent<TrafficVehicle>();
    v->vehicleType = type;
    return root;
}

VehiclePool& TestPool() {
    // Built on the first call, which also registers the two templates, and shared from then on.
    // Being static, it outlives the systems that are handed its address.
    static VehiclePool pool = [] {
        RegisterTemplate("Test_Car", [] { return BuildTestCar("Car"); });
        RegisterTemplate("Test_Police", [] { return BuildTestCar("Police"); });
        VehiclePool p;
        // Police has weight 0, so random traffic consists of plain cars and a police car appears
        // only when a test asks for it by name.
        p.vehicles = {{"Car", "Test_Car", 1.0f}, {"Police", "Test_Police", 0.0f}};
        return p;
    }();
    return pool;
}

StreetGrid Grid(int nx, int nz, float pitch) {
    StreetGrid g;
    g.nodesX = nx;
    g.nodesZ = nz;
    g.pitch = pitch;
    // Centres the grid on the world origin. With 8 nodes 84 m apart the first one lies at -(7 *
    // 84) / 2 = -294 and the last at +294.
    g.origin = {-(nx - 1) * pitch * 0.5f, 0, -(nz - 1) * pitch * 0.5f};
    return g;
}

// The city's own layout: 8 x 8 intersections 84 m apart.
StreetGrid CityGrid() {
    return Grid(8, 8, 84.0f);
}

SceneObject* Ground(HeadlessWorld& world, float size) {
    SceneObject* g = world.Make("Ground");
    g->AddComponent<BoxCollider>()->SetSize({size, 1, size});
    // Puts the top face of the 1 m thick slab at y = 0, level with the lanes.
    g->transform()->SetPosition({0, -0.5f, 0});
    return g;
}

TrafficSystem* MakeTraffic(HeadlessWorld& world, const StreetGrid& grid) {
    SceneObject* o = world.Make("Traffic");
    auto* t = o->AddComponent<TrafficSystem>();
    // A fixed seed keeps the tests repeatable. It has to be set before Initialise, which is left
    // to the caller so that the pool and the car count can differ.
    t->seed = 77;
    t->BuildGraph(grid);
    return t;
}

// Oriented rectangles on the ground overlap (separating axes).
bool Overlap(const TrafficVehicle& a, const TrafficVehicle& b) {
    // Lists the four corners in order around the outline. The edge loop depends on that order,
    // since it takes each side as the difference of two neighbours.
    auto corners = [](const TrafficVehicle& v, Vector3 out[4]) {
        Vector3 p = v.transform()->position(), f = v.transform()->forward();
        // Flattened and normalised again, so that a car pitched on its springs or knocked askew is
        // still measured by its footprint.
        f.y = 0;
        f = Vector3::Normalize(f);
        Vector3 r{f.z, 0, -f.x};
        float hl = v.length * 0.5f, hw = v.width * 0.5f;
        out[0] = p + f * hl + r * hw;
        out[1] = p + f * hl - r * hw;
        out[2] = p - f * hl - r * hw;
        out[3] = p - f * hl + r * hw;
    };
    Vector3 ca[4], cb[4];
    corners(a, ca);
    corners(b, cb);
    for (const Vector3* poly : {ca, cb})
        for (int i = 0; i < 4; ++i) {
            Vector3 e = poly[(i + 1) % 4] - poly[i];
            // Perpendicular to the edge and left at its own length: both cars are projected onto
            // the same axis, so the scale does not affect the comparison.
            Vector3 axis{-e.z, 0, e.x};
            float minA = 1e9f, maxA = -1e9f, minB = 1e9f, maxB = -1e9f;
            for (int k = 0; k < 4; ++k) {
                float pa = Vector3::Dot(ca[k], axis), pb = Vector3::Dot(cb[k], axis);
                minA = std::min(minA, pa), maxA = std::max(maxA, pa);
                minB = std::min(minB, pb), maxB = std::max(maxB, pb);
            }
            // One axis with a gap proves the shapes apart. Intervals that just touch count as
            // apart too, so cars side by side without any depth of contact are no overlap.
            if (maxA <= minB || maxB <= minA) return false;
        }
    return true;
}

// ---------------------------------------------------------------- the lane graph

struct GridCase {
    int nx, nz, lanes;
    bool oneNetwork;  // false for a lone block: its two directions are two separate loops
};

class LaneGraphShapes : public ::testing::TestWithParam<GridCase> {};

// Every lane must lead on to another, join it without a gap, and belong to a network in which a
// car can get from any lane to any other. A lane failing this would trap traffic.
TEST_P(LaneGraphShapes, EveryLaneHasASuccessorAndReachesEveryOther) {
    GridCase c = GetParam();
    StreetGrid grid = Grid(c.nx, c.nz, 84.0f);
    grid.lanesPerDirection = c.lanes;
    LaneGraph g;
    g.Build(grid);
    // Counts the stretches between neighbouring nodes in both directions of the grid. For 3 by 5
    // that is 2 * 5 + 4 * 3 = 22, and with two directions of two lanes each 88 street lanes.
    const int segments = (c.nx - 1) * c.nz + (c.nz - 1) * c.nx;
    ASSERT_EQ(static_cast<int>(g.streetLanes().size()), segments * 2 * c.lanes);
    for (int i = 0; i < g.laneCount(); ++i) {
        const Lane& l = g.lane(i);
        ASSERT_FALSE(l.successors.empty()) << "lane " << i << " is a dead end";
        for (int s : l.successors)  // successors start where the lane ends
            EXPECT_LT(Vector3::Distance(l.points.back(), g.lane(s).points.front()), 1e-3f);
        if (l.connector) {
            // A connector begins exactly where its source lane ends and has a single way out.
            // Choices of direction are therefore made on street lanes, not inside a junction.
            EXPECT_EQ(g.lane(l.fromLane).points.back(), l.points.front());
            EXPECT_EQ(l.successors, std::vector<int>{l.toLane});
        }
    }
    // Strongly connected: from one street lane, every lane is reachable, and it reaches back.
    // Around a lone block each direction is a loop of its own, which must hold half the lanes.
    auto reach = [&](int from, bool reversed) {
        // With reversed set, each link is stored at its target, so the same search finds the lanes
        // that can reach the start instead of those reachable from it.
        std::vector<std::vector<int>> edges(static_cast<size_t>(g.laneCount()));
        for (int i = 0; i < g.laneCount(); ++i)
            for (int s : g.lane(i).successors) edges[static_cast<size_t>(reversed ? s : i)].push_back(reversed ? i : s);
        std::vector<bool> seen(static_cast<size_t>(g.laneCount()), false);
        std::queue<int> open;
        open.push(from);
        seen[static_cast<size_t>(from)] = true;
        // The starting lane counts as reached, so a full search returns the number of lanes and
        // not one less.
        int count = 1;
        while (!open.empty()) {
            int l = open.front();
            open.pop();
            for (int s : edges[static_cast<size_t>(l)])
                if (!seen[static_cast<size_t>(s)]) seen[static_cast<size_t>(s)] = true, ++count, open.push(s);
        }
        return count;
    };
    const int expected = c.oneNetwork ? g.laneCount() : g.laneCount() / 2;
    for (int start : {g.streetLanes().front(), g.streetLanes().back()}) {
        // Reaching everything from one lane, and that lane being reached from everything, together
        // mean that any lane leads to any other by way of it. That saves a search from each lane.
        EXPECT_EQ(reach(start, false), expected);
        EXPECT_EQ(reach(start, true), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, LaneGraphShapes,
                         ::testing::Values(GridCase{2, 2, 1, false}, GridCase{2, 2, 2, false}, GridCase{3, 5, 2, true},
                                           GridCase{8, 8, 2, true}, GridCase{13, 13, 2, true}, GridCase{4, 3, 3, true},
                                           GridCase{2, 1, 1, true}));

TEST(LaneGraph, TrafficKeepsRightAndTooSmallGridsHaveNoStreets) {
    LaneGraph g;
    g.Build(Grid(2, 1, 100.0f));  // one street along x at z = 0
    // One street with two directions of two lanes, which is the default number per direction.
    ASSERT_EQ(g.streetLanes().size(), 4u);
    for (int id : g.streetLanes()) {
        LanePose p = g.PoseAt(id, 10);
        // The right-hand side of a level direction. Driving toward +x gives (0, 0, -1), so such a
        // lane must lie more than 1 m on the negative side of z = 0.
        Vector3 right{p.forward.z, 0, -p.forward.x};
        // The centre line is z = 0: a lane lies to the right of its own direction.
        EXPECT_GT(Vector3::Dot(Vector3{0, 0, p.position.z}, right), 1.0f);
    }
    // A single node has no neighbour to connect to. The graph is rebuilt in place, so this also
    // shows that the lanes of the earlier grid are gone.
    g.Build(Grid(1, 1, 100.0f));
    EXPECT_EQ(g.laneCount(), 0);
    EXPECT_EQ(g.NearestStreetLane({0, 0, 0}), -1);
}

TEST(LaneGraph, CrossingConnectorsConflictAndParallelOnesDoNot) {
    LaneGraph g;
    g.Build(Grid(3, 3, 84.0f));
    // In a 3 by 3 grid index 4 is the middle node, the one with streets on all four sides.
    const Intersection& centre = g.intersections()[4];
    ASSERT_EQ(centre.approaches, 4);
    int straightX = -1, straightZ = -1, straightXOther = -1;
    for (int id : centre.connectors) {
        const Lane& c = g.lane(id);
        // Straight crossings are the connectors with just two points; curved turns are passed
        // over.
        if (c.points.size() != 2) continue;
        Vector3 d = c.points.back() - c.points.front();
        // The first lane found heading toward +x is the reference, and the branch below takes
        // another one more than 1 m beside it. That branch gets past d.x > 1 only once straightX
        // is set, so its lane lookup has a valid index.
        if (d.x > 1 && straightX < 0)
            straightX = id;
        else if (d.x > 1 && std::abs(c.points.front().z - g.lane(straightX).points.front().z) > 1)
            straightXOther = id;
        if (d.z > 1 && straightZ < 0) straightZ = id;
    }
    ASSERT_GE(straightX, 0);
    ASSERT_GE(straightZ, 0);
    ASSERT_GE(straightXOther, 0);
    auto conflicts = [&](int a, int b) {
        const auto& list = g.lane(a).conflicts;
        return std::find(list.begin(), list.end(), b) != list.end();
    };
    // Asked both ways round, because a conflict known to just one of the two lanes would let the
    // other one's cars drive in.
    EXPECT_TRUE(conflicts(straightX, straightZ));
    EXPECT_TRUE(conflicts(straightZ, straightX));
    EXPECT_FALSE(conflicts(straightX, straightXOther)) << "side-by-side lanes share the crossing";
}

// ---------------------------------------------------------------- the pool

TEST(VehiclePool, WeightedPicksNeverChooseAZeroWeight) {
    // Weights 3, 1 and 0 add up to 4, so A should come up in three quarters of the picks, C not at
    // all. The seeded generator makes the counts the same on each run.
    VehiclePool pool;
    pool.vehicles = {{"A", "T_A", 3}, {"B", "T_B", 1}, {"C", "T_C", 0}};
    RandomGenerator rng(5);
    int counts[3] = {0, 0, 0};
    // Pick returns a pointer into the pool's own vector, so subtracting the start of its data
    // gives the index of the entry.
    for (int i = 0; i < 4000; ++i) ++counts[pool.Pick(rng) - pool.vehicles.data()];
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[0] / 4000.0, 0.75, 0.04);
    ASSERT_NE(pool.Find("C"), nullptr);
    EXPECT_EQ(pool.Find("D"), nullptr);
    VehiclePool empty;
    EXPECT_EQ(empty.Pick(rng), nullptr);
}

TEST(VehiclePool, ReadsItsEntriesAndRefusesAPoolWithABrokenOne) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // files. Leftovers under the same name are removed first.
    const fs::path root = fs::temp_directory_path() / ("citydrive-traffic-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "Good.json") << R"({"type": "VehiclePool", "fields": {"vehicles": [
        {"type": "Sedan", "template": "Traffic_Sedan", "weight": 2},
        {"type": "Police", "template": "Traffic_Police"}]}})";
    // In turn: a negative weight, no template, no type, an object where the list belongs, and a
    // weight given as text. One bad entry makes the whole pool fail to load.
    const char* broken[] = {
        R"({"type": "VehiclePool", "fields": {"vehicles": [{"type": "Sedan", "template": "T", "weight": -1}]}})",
        R"({"type": "VehiclePool", "fields": {"vehicles": [{"type": "Sedan"}]}})",
        R"({"type": "VehiclePool", "fields": {"vehicles": [{"template": "T"}]}})",
        R"({"type": "VehiclePool", "fields": {"vehicles": {"type": "Sedan", "template": "T"}}})",
        R"({"type": "VehiclePool", "fields": {"vehicles": [{"type": "Sedan", "template": "T", "weight": "heavy"}]}})",
    };
    for (size_t i = 0; i < std::size(broken); ++i)
        std::ofstream(root / ("Broken" + std::to_string(i) + ".json")) << broken[i];
    // The content directory is shared by the whole process, so the old one is kept and put back at
    // the end for the tests that follow.
    const fs::path before = ContentDir();
    SetContentDir(root);
    // Drops assets loaded earlier, so the names below are looked up in the new directory. The
    // second clearing at the end does the same for the pools loaded here.
    ClearDataAssetCacheForTests();
    {
        LogCapture log;
        RegisterVehiclePoolAssetType();
        const VehiclePool* good = LoadDataAsset<VehiclePool>("Good");
        ASSERT_NE(good, nullptr);
        ASSERT_EQ(good->vehicles.size(), 2u);
        EXPECT_EQ(good->vehicles[0].templateName, "Traffic_Sedan");
        EXPECT_FLOAT_EQ(good->vehicles[0].weight, 2);
        EXPECT_FLOAT_EQ(good->vehicles[1].weight, 1) << "weight defaults to 1";
        for (size_t i = 0; i < std::size(broken); ++i)
            EXPECT_EQ(LoadDataAsset<VehiclePool>("Broken" + std::to_string(i)), nullptr) << broken[i];
    }
    SetContentDir(before);
    ClearDataAssetCacheForTests();
    fs::remove_all(root);
}

// ---------------------------------------------------------------- driving

class TrafficTest : public WorldTest {
protected:
    // Both are set by Start or by the test itself, and stay null until then.
    TrafficSystem* traffic = nullptr;
    SceneObject* anchor = nullptr;
    // A count of 0 leaves the streets empty for tests that put their own cars in place. The graph
    // has to exist before Initialise, which spawns the cars onto its lanes. The assert is the
    // reason for the void return type, and on failure it ends this helper, not the calling test.
    void Start(const StreetGrid& grid, int count, Vector3 anchorAt = Vector3::zero) {
        Ground(world, 4000);
        anchor = Make("Anchor");
        anchor->transform()->SetPosition(anchorAt);
        traffic = MakeTraffic(world, grid);
        ASSERT_TRUE(traffic->Initialise(anchor->transform(), count, &TestPool()));
    }
    // A long straight street with no lights: two nodes 300 m apart.
    int LongLane() {
        // The lanes stop short of the 300 m between nodes because the junctions take their share,
        // hence the lower limit. Returns -1 when the graph has none this long, so callers check
        // the result.
        for (int id : traffic->graph().streetLanes())
            if (traffic->graph().lane(id).length() > 250) return id;
        return -1;
    }
    // Distance from bumper to bumper. Positions along the lane refer to a car's middle, so half of
    // each length comes off: 4.4 m cars at 120 and 90 are 25.6 m apart. Both must be on the same
    // lane.
    float FrontGap(TrafficVehicle* follower, TrafficVehicle* leader) {
        auto f = traffic->StateOf(*follower), l = traffic->StateOf(*leader);
        return l.s - f.s - (follower->length + leader->length) * 0.5f;
    }
};

// Three cars close up behind a fixed block. The first has to see a plain collider, the others the
// car ahead, and all must end with the same safe gap.
TEST_F(TrafficTest, FollowersKeepTheSafeGapBehindAStoppedCar) {
    Start(Grid(2, 2, 300.0f), 0);
    int lane = LongLane();
    ASSERT_GE(lane, 0);
    LanePose blockAt = traffic->graph().PoseAt(lane, 200);
    SceneObject* block = Make("Roadblock");
    // Two metres high and raised by one, so it stands on the road. It is 1 m deep along the lane,
    // which puts its near face at 199.5.
    block->AddComponent<BoxCollider>()->SetSize({3, 2, 1});
    block->transform()->SetPositionAndRotation(blockAt.position + Vector3{0, 1, 0},
                                               Quaternion::LookRotation(blockAt.forward));
    TrafficVehicle* leader = traffic->PlaceVehicle("Car", lane, 120);
    TrafficVehicle* second = traffic->PlaceVehicle("Car", lane, 90);
    TrafficVehicle* third = traffic->PlaceVehicle("Car", lane, 60);
    ASSERT_TRUE(leader && second && third);
    StepSeconds(30);
    const float safe = traffic->safeGap;
    // From the near face of the block back to the leader's front bumper, worked out like FrontGap
    // with the half-depth of the block in place of half a car.
    float leaderToBlock = 200 - 0.5f - traffic->StateOf(*leader).s - leader->length * 0.5f;
    EXPECT_NEAR(leaderToBlock, safe, 0.6f);
    EXPECT_NEAR(FrontGap(second, leader), safe, 0.6f);
    EXPECT_NEAR(FrontGap(third, second), safe, 0.6f);
    for (TrafficVehicle* v : {leader, second, third}) EXPECT_LT(traffic->StateOf(*v).speed, 0.1f);
}

TEST_F(TrafficTest, TrafficWellBeyondTheJunctionDoesNotHoldUpACarComingUpToIt) {
    Start(Grid(2, 2, 300.0f), 0);  // corners only: no lights
    // Any long lane will do: each ends at a corner of the single block.
    int lane = LongLane();
    const Lane& l = traffic->graph().lane(lane);
    // Whichever lane round the corner it picks, a car is driving 60 m down it.
    for (int turn : l.successors)
        ASSERT_NE(traffic->PlaceVehicle("Car", traffic->graph().lane(turn).toLane, 60), nullptr);
    TrafficVehicle* car = traffic->PlaceVehicle("Car", lane, l.length() - 60);
    ASSERT_NE(car, nullptr);
    float slowestNearTheCorner = 1e9f;
    // Ends as soon as the car leaves its first lane. The limit of 15 seconds keeps a car that
    // stops at the corner from holding up the test, and the lane check below then fails.
    for (int frame = 0; frame < 60 * 15 && traffic->StateOf(*car).lane == lane; ++frame) {
        Step();
        auto st = traffic->StateOf(*car);
        // Looks at the last 30 m only, where a car wrongly braking for traffic beyond the corner
        // would fall to a crawl.
        if (st.s > l.length() - 30) slowestNearTheCorner = std::min(slowestNearTheCorner, st.speed);
    }
    EXPECT_NE(traffic->StateOf(*car).lane, lane) << "it went round the corner";
    EXPECT_GT(slowestNearTheCorner, 4.0f) << "slowing for the turn only";
}

struct ObstacleCase {
    const char* name;
    int kind;  // 0 static box (a parked car), 1 dynamic body, 2 walking character
};

class ObstacleAhead : public TrafficTest, public ::testing::WithParamInterface<ObstacleCase> {};

// The same approach and stop is expected whether the thing ahead is a static collider, a rigid
// body or a character controller, so drivers must not depend on one kind.
TEST_P(ObstacleAhead, CarStopsForItAndGoesOnWhenItClears) {
    Start(Grid(2, 2, 300.0f), 0);
    int lane = LongLane();
    LanePose at = traffic->graph().PoseAt(lane, 150);
    SceneObject* obstacle = Make("Obstacle");
    obstacle->transform()->SetPosition(at.position);
    switch (GetParam().kind) {
        case 0: {
            auto* b = obstacle->AddComponent<BoxCollider>();
            b->SetSize({1.8f, 1.4f, 4.2f});
            // Half the height of the box, so its underside rests on the road.
            b->SetCenter({0, 0.7f, 0});
            break;
        }
        case 1: {
            auto* b = obstacle->AddComponent<BoxCollider>();
            b->SetSize({1.8f, 1.4f, 4.2f});
            b->SetCenter({0, 0.7f, 0});
            obstacle->AddComponent<Rigidbody>()->SetMass(1300);
            break;
        }
        default: {
            auto* cc = obstacle->AddComponent<CharacterController>();
            cc->SetHeight(1.8f);
            cc->SetRadius(0.35f);
            // Half of the 1.8 m height, which puts the feet at the obstacle's own position on the
            // lane.
            cc->SetCenter({0, 0.9f, 0});
        }
    }
    // 90 m before the obstacle: room to get up to speed, notice it and brake.
    TrafficVehicle* car = traffic->PlaceVehicle("Car", lane, 60);
    ASSERT_NE(car, nullptr);
    StepSeconds(20);
    auto stopped = traffic->StateOf(*car);
    EXPECT_LT(stopped.speed, 0.1f);
    // Position plus half the length is the front bumper, which must stay short of the obstacle's
    // centre at 150. The lower bound below rules out a car that stopped much too early.
    EXPECT_LT(stopped.s + car->length * 0.5f, 150.0f) << "stopped short of it";
    EXPECT_GT(stopped.s, 120.0f) << "but drove up to it";
    EXPECT_TRUE(car->onLane()) << "no contact was made";
    // Takes the obstacle out of the world without destroying it. The car must notice by itself,
    // and passing 160 shows it drove over the place where the obstacle stood.
    obstacle->SetActive(false);
    StepSeconds(5);
    EXPECT_GT(traffic->StateOf(*car).s, 160.0f);
    EXPECT_GT(traffic->StateOf(*car).speed, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObstacleAhead,
                         ::testing::Values(ObstacleCase{"ParkedCar", 0}, ObstacleCase{"LooseBody", 1},
                                           ObstacleCase{"Pedestrian", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, BusyIntersectionsNeverPutTwoCarsInsideEachOther) {
    // Nine small blocks, lights at every inner junction, and a lot of cars for the streets.
    Start(Grid(4, 4, 60.0f), 60);
    // Sixty are asked for, but these short streets need not have room for all. Forty are enough to
    // keep the junctions crowded.
    ASSERT_GE(traffic->VehicleCount(), 40);
    // Taken once and kept for the three simulated minutes, so the indices into lastLane stay
    // matched to the same cars.
    std::vector<TrafficVehicle*> cars = traffic->Vehicles();
    std::vector<int> lastLane(cars.size(), -1);
    int laneChanges = 0, overlaps = 0;
    for (int frame = 0; frame < 60 * 180; ++frame) {
        Step();
        // Looks ten times a second. With sixty cars there are 1770 pairs to compare, too many to
        // be worth doing each frame.
        if (frame % 6) continue;
        for (size_t i = 0; i < cars.size(); ++i) {
            int lane = traffic->StateOf(*cars[i]).lane;
            // lastLane starts at -1, so the first look counts as one change for each car.
            if (lane != lastLane[i]) ++laneChanges, lastLane[i] = lane;
            for (size_t j = i + 1; j < cars.size(); ++j)
                if (Overlap(*cars[i], *cars[j])) {
                    // Reports the first four overlaps in full and merely counts the rest, to keep
                    // a bad run readable.
                    if (++overlaps < 5)
                        ADD_FAILURE() << "overlap at frame " << frame << " lanes " << lane << " / "
                                      << traffic->StateOf(*cars[j]).lane;
                }
        }
    }
    EXPECT_EQ(overlaps, 0);
    // The run is only worth something when traffic flowed: cars crossed many junctions.
    EXPECT_GT(laneChanges, static_cast<int>(cars.size()) * 4);
    for (TrafficVehicle* c : cars) EXPECT_TRUE(c->onLane());
}

TEST_F(TrafficTest, TheFullCityKeepsFlowingWithNoGridlockOverTenMinutes) {
    Start(CityGrid(), 100);
    traffic->recycleDistance = 2000;  // the same hundred cars all the way through
    std::vector<TrafficVehicle*> cars = traffic->Vehicles();
    ASSERT_EQ(cars.size(), 100u);
    // The lane starts at -1, so the first frame already counts as a change and starts the waiting
    // clock at zero.
    std::vector<int> lane(cars.size(), -1), changes(cars.size(), 0);
    std::vector<float> since(cars.size(), 0.0f);
    float longestWait = 0;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 60 * 600; ++frame) {
        Step();
        for (size_t i = 0; i < cars.size(); ++i) {
            int now = traffic->StateOf(*cars[i]).lane;
            if (now != lane[i]) {
                lane[i] = now, ++changes[i], since[i] = 0;
            } else {
                // Time spent on the current lane, moving or not. It restarts at each change, so a
                // car stuck anywhere, even inside a junction, pushes longestWait up.
                since[i] += dt;
                longestWait = std::max(longestWait, since[i]);
            }
        }
    }
    // Street lanes take a few seconds at speed; waiting at a red light takes up to half a minute,
    // a turn across busy oncoming traffic a little more. Anything beyond two minutes is a jam.
    EXPECT_LT(longestWait, 120.0f);
    // Checked car by car, since an average could hide a single one that hardly got anywhere in ten
    // minutes.
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_GT(changes[i], 20) << "car " << i;
}

TEST_F(TrafficTest, LightsNeverShowGreenToBothAxesAndServeEachInTurn) {
    Start(Grid(3, 3, 84.0f), 0);
    const int centre = 4;
    bool sawX = false, sawZ = false;
    // 35 seconds are enough for both streets to get their green at least once with the default
    // timings.
    for (int frame = 0; frame < 60 * 35; ++frame) {
        Step();
        bool x = traffic->IsGreen(centre, Axis::X), z = traffic->IsGreen(centre, Axis::Z);
        EXPECT_FALSE(x && z);
        // Remembers whether each axis was green at any time. Lights stuck on red would satisfy the
        // check above but fail the one after the loop.
        sawX |= x, sawZ |= z;
    }
    EXPECT_TRUE(sawX && sawZ);
    EXPECT_TRUE(traffic->IsGreen(0, Axis::X) && traffic->IsGreen(0, Axis::Z)) << "corners have no lights";
}

// Signal heads on every junction of a grid, both axes, as the city puts them up.
class TrafficSignalsTest : public TrafficTest {
protected:
    TrafficSignals* signals = nullptr;
    void StartSignals(int nx, int nz) {
        Start(Grid(nx, nz, 84.0f), 0);
        signals = Make("Signals")->AddComponent<TrafficSignals>();
        signals->trafficSystem = traffic;
        const int nodes = static_cast<int>(traffic->graph().intersections().size());
        // Heads are added node by node, X before Z. The first entry is therefore node 0 on the X
        // axis, which the corner test relies on.
        for (int n = 0; n < nodes; ++n)
            for (Axis axis : {Axis::X, Axis::Z}) AddHead(n, axis);
    }
    // The node number is taken as it is, so a test can add heads for junctions that do not exist.
    // Both lamps start active, as new objects are.
    void AddHead(int node, Axis axis) {
        TrafficSignals::Head h;
        h.node = node;
        h.axis = axis;
        h.redLamp = Make("Red");
        h.greenLamp = Make("Green");
        signals->heads.push_back(h);
    }
    // Every head with a real junction shows exactly what the lights say now.
    void ExpectHeadsShowTheLights(int frame) {
        const int nodes = static_cast<int>(traffic->graph().intersections().size());
        for (const TrafficSignals::Head& h : signals->heads) {
            // Node numbers outside the graph have no light to compare with; their lamps are
            // checked separately.
            if (h.node < 0 || h.node >= nodes) continue;
            const bool green = traffic->IsGreen(h.node, h.axis);
            // Green and red must be opposites, so a head with both lamps lit or both dark fails
            // one of these two lines.
            ASSERT_EQ(h.greenLamp->activeSelf(), green) << "frame " << frame << " node " << h.node;
            ASSERT_EQ(h.redLamp->activeSelf(), !green) << "frame " << frame << " node " << h.node;
        }
    }
};

TEST_F(TrafficSignalsTest, HeadsFollowEveryChangeOfTheLightsInTheFrameItHappens) {
    StartSignals(4, 3);
    int quietFrames = 0, frames = 60 * 70;  // more than two whole cycles
    for (int frame = 0; frame < frames; ++frame) {
        // Compared after each single step, so a head that changes even one frame late is caught.
        Step();
        ExpectHeadsShowTheLights(frame);
        if (signals->junctionsLookedAtLastUpdate() == 0) ++quietFrames;
    }
    // A junction changes four times a cycle: nearly every frame looks at none of them.
    EXPECT_GT(quietFrames, frames * 9 / 10);
}

TEST_F(TrafficSignalsTest, NewTimingsAndNewHeadsShowFromTheNextFrame) {
    StartSignals(3, 3);
    StepSeconds(5);
    ExpectHeadsShowTheLights(0);
    // The timings change in the middle of a phase. The heads must agree after a single step, even
    // though the next change now falls at another time than before.
    traffic->greenTime = 4;
    traffic->clearanceTime = 1;
    Step();
    ExpectHeadsShowTheLights(1);
    StepSeconds(7);
    ExpectHeadsShowTheLights(2);
    // A head added while the lights are running starts with both lamps lit and must show the right
    // one after one step, not at the junction's next change.
    AddHead(4, Axis::Z);
    Step();
    ExpectHeadsShowTheLights(3);
    StepSeconds(3);
    ExpectHeadsShowTheLights(4);
}

TEST_F(TrafficSignalsTest, CornersShowGreenAndHeadsOfUnknownJunctionsAreLeftAlone) {
    StartSignals(3, 3);
    AddHead(-1, Axis::X);
    AddHead(99, Axis::Z);
    // Long enough for the lights to change several times, so a head that is wrongly switched at
    // some point has the chance to show it.
    StepSeconds(40);
    ExpectHeadsShowTheLights(0);
    const TrafficSignals::Head& corner = signals->heads[0];  // node 0 has two approaches
    EXPECT_TRUE(corner.greenLamp->activeSelf());
    EXPECT_FALSE(corner.redLamp->activeSelf());
    // The two heads with unknown nodes were added last, so they are the final two entries. shown
    // is still -1, and both lamps are as they were created.
    for (size_t i = signals->heads.size() - 2; i < signals->heads.size(); ++i) {
        EXPECT_EQ(signals->heads[i].shown, -1);
        EXPECT_TRUE(signals->heads[i].greenLamp->activeSelf());
        EXPECT_TRUE(signals->heads[i].redLamp->activeSelf());
    }
}

TEST_F(TrafficTest, ACarWaitsAtTheStopLineWhileItsLightIsRedAndGoesOnGreen) {
    Start(Grid(3, 3, 84.0f), 0);
    traffic->greenTime = 30;  // long phases, so the wait is plain to see
    const int centre = 4;
    int lane = -1;
    // Finds a lane that enters the middle junction along x. When several match, the last one wins,
    // and any of them would do.
    for (int id : traffic->graph().streetLanes())
        if (traffic->graph().lane(id).node == centre && traffic->graph().lane(id).axis == Axis::X) lane = id;
    ASSERT_GE(lane, 0);
    // Wait for the start of the cross street's green.
    for (int i = 0; i < 60 * 80 && !(traffic->IsGreen(centre, Axis::Z) && !traffic->IsGreen(centre, Axis::Z, 25)); ++i)
        Step();
    ASSERT_TRUE(traffic->IsGreen(centre, Axis::Z));
    const float length = traffic->graph().lane(lane).length();
    TrafficVehicle* car = traffic->PlaceVehicle("Car", lane, length - 40);
    ASSERT_NE(car, nullptr);
    StepSeconds(15);
    // If the car's own light had turned green during the 15 seconds, the checks on the waiting car
    // would mean nothing, so the test stops here.
    ASSERT_FALSE(traffic->IsGreen(centre, Axis::X));
    auto waiting = traffic->StateOf(*car);
    EXPECT_EQ(waiting.lane, lane) << "it has not entered the junction";
    EXPECT_LT(waiting.speed, 0.1f);
    // The stop line is the end of the lane. The front bumper, half a length ahead of the measured
    // middle, must stand within the last 1.5 m before it.
    float front = waiting.s + car->length * 0.5f;
    EXPECT_LE(front, length + 0.01f);
    EXPECT_GT(front, length - 1.5f) << "it drew up to the line";
    // Runs up to a minute until the light changes, then gives the car four seconds to pull away
    // and leave its lane.
    for (int i = 0; i < 60 * 60 && !traffic->IsGreen(centre, Axis::X); ++i) Step();
    StepSeconds(4);
    EXPECT_NE(traffic->StateOf(*car).lane, lane) << "green: it is through";
}

class DensityCount : public TrafficTest, public ::testing::WithParamInterface<int> {};

TEST_P(DensityCount, AskingForNVehiclesGivesN) {
    const int n = GetParam();
    Start(CityGrid(), n);
    // Checked before the first step: Initialise fills the streets at once.
    EXPECT_EQ(traffic->VehicleCount(), n);
    Step(2);
    int live = 0;
    // Counts the vehicles found in the scene, independently of the system's own number, so a car
    // left over or registered twice would show.
    for (TrafficVehicle* v : FindObjectsOfType<TrafficVehicle>()) live += v->inTraffic() ? 1 : 0;
    EXPECT_EQ(live, n);
    StepSeconds(3);
    EXPECT_EQ(traffic->VehicleCount(), n);
}

INSTANTIATE_TEST_SUITE_P(Presets, DensityCount, ::testing::Values(0, 1, 10, 100));

TEST_F(TrafficTest, ChangingTheDensityAddsOrTakesAwayVehicles) {
    Start(CityGrid(), 100);
    traffic->SetVehicleCount(10);
    EXPECT_EQ(traffic->VehicleCount(), 10);
    // The count drops at once, but the objects leave the scene with the following frames, so the
    // search has to wait for them.
    Step(2);
    EXPECT_EQ(static_cast<int>(FindObjectsOfType<TrafficVehicle>().size()), 10) << "the others are destroyed";
    traffic->SetVehicleCount(40);
    // Growing is given time here, as new cars need free places to appear, while a reduction is
    // expected immediately.
    StepSeconds(2);
    EXPECT_EQ(traffic->VehicleCount(), 40);
    // A negative request counts as zero.
    traffic->SetVehicleCount(-5);
    EXPECT_EQ(traffic->VehicleCount(), 0);
}

TEST_F(TrafficTest, FarVehiclesAreRecycledAroundTheCameraAndTheCountStays) {
    // Eleven gaps of 84 m make 924 m, so the streets run from -462 to 462 and both anchor
    // positions lie within them.
    StreetGrid city = Grid(12, 12, 84.0f);  // about a kilometre across
    Start(city, 30, {-400, 0, -400});
    traffic->spawnRadius = 200;
    // Larger than spawnRadius, so a car that has just been brought near the camera is not at once
    // far enough away to be moved again.
    traffic->recycleDistance = 300;
    anchor->transform()->SetPosition({400, 0, 400});  // across the city, over 1100 m away
    StepSeconds(12);
    EXPECT_EQ(traffic->VehicleCount(), 30);
    int near = 0;
    for (TrafficVehicle* v : traffic->Vehicles()) {
        Vector3 p = v->transform()->position();
        float d = std::hypot(p.x - 400, p.z - 400);
        // With the count unchanged, all 30 within the recycling distance means that the cars were
        // moved along and not just removed.
        near += d < 300 ? 1 : 0;
    }
    EXPECT_EQ(near, 30);
}

TEST_F(TrafficTest, AddingNearAPointCallsBackWithAVehicleOnALaneNearIt) {
    Start(CityGrid(), 5);
    // The street at x = 42 passes 12 m from this point, so a lane within the 20 m checked below
    // exists.
    const Vector3 point{30, 0, 100};
    TrafficVehicle* got = nullptr;
    // Neither a lane number nor the -1 that stands for no lane, so a callback that did not run
    // cannot be mistaken for either.
    int waypoint = -2;
    // There is room here, so the callback runs before AddVehicle returns. It receives the vehicle
    // together with the index of its lane.
    ASSERT_TRUE(traffic->AddVehicle("Police", point, [&](TrafficVehicle* v, int w) {
        got = v;
        waypoint = w;
    }));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(VehicleTypeOf(*got), "Police");
    EXPECT_EQ(traffic->StateOf(*got).lane, waypoint);
    EXPECT_FALSE(traffic->graph().lane(waypoint).connector);
    Vector3 p = got->transform()->position();
    EXPECT_LT(std::hypot(p.x - point.x, p.z - point.z), 20.0f);
    EXPECT_EQ(traffic->VehicleCount(), 6);

    bool called = false;
    // An unknown type is refused straight away: false is returned, the callback is never run, and
    // an error names the type.
    EXPECT_FALSE(traffic->AddVehicle("Tank", point, [&](TrafficVehicle*, int) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "TrafficSystem: the vehicle pool has no vehicle type Tank"));
}

TEST_F(TrafficTest, AddingWhereThereIsNoRoomCallsBackOnceRoomTurnsUp) {
    // One short block: every street lane has room for a single vehicle, and all are taken.
    Start(Grid(2, 2, 40.0f), 0);
    // Puts one car on each of the short lanes, which leaves no free spot for the request below.
    for (int lane : traffic->graph().streetLanes()) ASSERT_NE(traffic->PlaceVehicle("Car", lane, 14.5f), nullptr);
    const int full = traffic->VehicleCount();
    int calls = 0;
    TrafficVehicle* got = nullptr;
    // Returns true although nothing was added yet: the request is accepted and waits. The callback
    // keeps references to calls and got, so both must live until it has run.
    ASSERT_TRUE(traffic->AddVehicle("Car", {0, 0, -20}, [&](TrafficVehicle* v, int) { ++calls, got = v; }));
    EXPECT_EQ(calls, 0) << "no free spot yet";
    EXPECT_EQ(traffic->VehicleCount(), full);
    StepSeconds(6);  // the queue moves off the spots and into the junctions
    // Exactly one call, so a waiting request is dropped once it has been served and does not add a
    // car each time room appears.
    ASSERT_EQ(calls, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(traffic->VehicleCount(), full + 1);
    EXPECT_TRUE(got->onLane());
}

TEST_F(TrafficTest, RemovingAVehicleTakesItOutAndAnnouncesItsColliders) {
    Start(CityGrid(), 8);
    std::vector<int> announced;
    // The listener copies the list, because the test looks at it after the announcement is over.
    traffic->OnCollidersRemoved.AddListener([&](const std::vector<int>& ids) { announced = ids; });
    TrafficVehicle* v = traffic->Vehicles()[3];
    // Read before the removal, so the expected id does not depend on what happens to the car
    // afterwards.
    const int colliderId = v->GetComponent<BoxCollider>()->GetInstanceID();
    // Takes the car out of traffic but leaves its object in the world, which is why v can still be
    // read below.
    ASSERT_TRUE(traffic->RemoveVehicle(v->gameObject()));
    EXPECT_EQ(traffic->VehicleCount(), 7);
    EXPECT_FALSE(v->inTraffic());
    EXPECT_EQ(announced, std::vector<int>{colliderId});
    EXPECT_FALSE(traffic->RemoveVehicle(v->gameObject())) << "already out";
    EXPECT_FALSE(traffic->RemoveVehicle(anchor));
    // The population is the caller's to restore: nothing refills the gap behind its back.
    StepSeconds(3);
    EXPECT_EQ(traffic->VehicleCount(), 7);
    Vector3 p = v->transform()->position();
    StepSeconds(1);
    // Exact equality is intended: a car that nothing drives must not creep even by a rounding
    // error.
    EXPECT_EQ(v->transform()->position(), p) << "nobody drives it any more";
}

// Remembers the contacts its object hears about.
class ContactLog final : public Component {
public:
    std::vector<int> others;
    void OnCollisionEnter(const Collision& c) override {
        // Stores 0 when the contact has no object, so each contact leaves an entry.
        others.push_back(c.gameObject ? c.gameObject->GetInstanceID() : 0);
    }
};

// 14 m/s is well above what a car on its lane shrugs off and 1.5 m/s well below. Both must be
// heard as contacts, but just the first may knock the car loose.
struct HitCase {
    float speed;
    bool knocksOff;
};

class HitByACar : public TrafficTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitByACar, HardHitsTurnTheVehicleDynamicAndBothSidesHearTheContact) {
    Start(Grid(2, 2, 300.0f), 0);
    int lane = LongLane();
    TrafficVehicle* car = traffic->PlaceVehicle("Car", lane, 100);
    ASSERT_NE(car, nullptr);
    Step(3);
    int knocked = 0;
    Vector3 knockedOffVelocity;
    car->OnKnockedOff.AddListener([&](const Collision&) {
        ++knocked;
        // Read inside the callback, at the moment of the change. By the end of the three seconds
        // friction would have eaten up the shove.
        knockedOffVelocity = car->GetComponent<Rigidbody>()->velocity();
    });
    auto* carLog = car->gameObject()->AddComponent<ContactLog>();
    // The player's car comes in from the side, across the lane.
    LanePose at = traffic->graph().PoseAt(lane, traffic->StateOf(*car).s);
    // The lane's right-hand direction. The player starts on that side and drives along -side,
    // straight across the lane.
    Vector3 side{at.forward.z, 0, -at.forward.x};
    SceneObject* player = Make("PlayerCar");
    // The 1.4 m high box is centred at 0.9 and so clears the road by 0.2 m, enough to slide in
    // without touching it.
    player->transform()->SetPosition(at.position + side * 2.4f + Vector3{0, 0.9f, 0});
    player->AddComponent<BoxCollider>()->SetSize({1.9f, 1.4f, 4.4f});
    auto* rb = player->AddComponent<Rigidbody>();
    rb->SetMass(1400);
    rb->SetUseGravity(false);  // skims the road: no ground friction to bleed the slow case's speed
    auto* playerLog = player->AddComponent<ContactLog>();
    rb->SetVelocity(-side * GetParam().speed);
    StepSeconds(3);
    const int carId = car->gameObject()->GetInstanceID();
    auto heard = [](const ContactLog* l, int id) {
        return std::find(l->others.begin(), l->others.end(), id) != l->others.end();
    };
    EXPECT_TRUE(heard(playerLog, carId)) << "the crash reached the player's car";
    EXPECT_TRUE(heard(carLog, player->GetInstanceID())) << "and the traffic car";
    const bool dynamic = !car->GetComponent<Rigidbody>()->isKinematic();
    EXPECT_EQ(dynamic, GetParam().knocksOff);
    EXPECT_EQ(!car->onLane(), GetParam().knocksOff);
    // One notice for a hard hit, however many contacts the crash goes on to produce, and none for
    // a nudge.
    EXPECT_EQ(knocked, GetParam().knocksOff ? 1 : 0);
    if (GetParam().knocksOff) {
        // Shoved the way the player's car was going, and by no more than it brought.
        float shove = Vector3::Dot(knockedOffVelocity, -side);
        EXPECT_GT(shove, 1.0f);
        // The car takes on part of the other's speed: more than 1 m/s the right way, yet less than
        // what hit it.
        EXPECT_LT(shove, GetParam().speed);
    }
    EXPECT_EQ(traffic->VehicleCount(), 1) << "a knocked-off car is still traffic's, for recycling";
}

INSTANTIATE_TEST_SUITE_P(Speeds, HitByACar, ::testing::Values(HitCase{14.0f, true}, HitCase{1.5f, false}));

TEST_F(TrafficTest, AKnockedOffCarLeftFarBehindComesBackOnALaneKinematicAgain) {
    Start(Grid(12, 12, 84.0f), 0, {-400, 0, -400});
    int lane = traffic->graph().NearestStreetLane({-400, 0, -400});
    TrafficVehicle* car = traffic->PlaceVehicle("Car", lane, 30);
    ASSERT_NE(car, nullptr);
    Step(2);
    SceneObject* ram = Make("Ram");
    // Aimed at the place where the car was put two frames ago. It has hardly moved since, so the
    // hit still lands on its side.
    LanePose at = traffic->graph().PoseAt(lane, 30);
    Vector3 side{at.forward.z, 0, -at.forward.x};
    ram->transform()->SetPosition(at.position + side * 2.4f + Vector3{0, 0.9f, 0});
    ram->AddComponent<BoxCollider>()->SetSize({1.9f, 1.4f, 4.4f});
    auto* rb = ram->AddComponent<Rigidbody>();
    rb->SetMass(1500);
    rb->SetUseGravity(false);
    rb->SetVelocity(-side * 15);
    StepSeconds(1);
    ASSERT_FALSE(car->onLane());
    ASSERT_FALSE(car->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(car->gameObject()->layer(), 0) << "off the traffic layer, so other cars' probes see it";
    // Gone before the camera moves away, so the car's return depends on distance alone.
    Destroy(ram);
    // Now over 1100 m from the wreck, far enough for it to be recycled into the streets around the
    // new position.
    anchor->transform()->SetPosition({400, 0, 400});
    StepSeconds(3);
    EXPECT_TRUE(car->onLane());
    EXPECT_TRUE(car->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(car->gameObject()->layer(), traffic->trafficLayer);
    Vector3 p = car->transform()->position();
    EXPECT_LT(std::hypot(p.x - 400, p.z - 400), traffic->spawnRadius + 1);
    const float s0 = traffic->StateOf(*car).s;
    const int lane0 = traffic->StateOf(*car).lane;
    StepSeconds(2);
    // The distance starts again on a new lane, so a car that turned off may show a smaller value
    // than before. Either a different lane or 3 m of progress counts as driving.
    EXPECT_TRUE(traffic->StateOf(*car).lane != lane0 || traffic->StateOf(*car).s > s0 + 3) << "and drives on";
}

// Runs in a world of its own, created and torn down within the call, so runs share nothing but the
// test pool. The positions come in the order in which the system lists its cars.
std::vector<Vector3> RunCity(uint64_t seed) {
    HeadlessWorld world(1.0f / 60.0f, seed);
    Ground(world, 2000);
    SceneObject* a = world.Make("Anchor");
    TrafficSystem* t = MakeTraffic(world, CityGrid());
    t->seed = 0;  // from the engine's generator, seeded like the game
    t->Initialise(a->transform(), 40, &TestPool());
    world.StepSeconds(20);
    std::vector<Vector3> out;
    for (TrafficVehicle* v : t->Vehicles()) out.push_back(v->transform()->position());
    return out;
}

TEST(TrafficDeterminism, SameSeedSameTraffic) {
    std::vector<Vector3> a = RunCity(99), b = RunCity(99), c = RunCity(100);
    ASSERT_EQ(a.size(), 40u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared exactly and not within a tolerance, since the same seed must repeat the same
        // arithmetic step by step.
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].z, b[i].z);
    }
    bool differs = false;
    // The two runs are not required to have the same number of cars, so the loop stops at the
    // shorter list.
    for (size_t i = 0; i < std::min(a.size(), c.size()); ++i) differs |= !(a[i] == c[i]);
    EXPECT_TRUE(differs);
}

TEST_F(TrafficTest, APoolEntryWithoutATemplateIsReportedOnceAndTheOthersStillCome) {
    Ground(world, 2000);
    anchor = Make("Anchor");
    traffic = MakeTraffic(world, CityGrid());
    VehiclePool pool;
    // Ghost has the same weight as Car, so about half of the picks would fall on it. All 30
    // vehicles must still arrive, as cars.
    pool.vehicles = {{"Car", "Test_Car", 1.0f}, {"Ghost", "No_Such_Template", 1.0f}};
    TestPool();  // registers the test templates
    ASSERT_TRUE(traffic->Initialise(anchor->transform(), 30, &pool));
    StepSeconds(3);
    EXPECT_EQ(traffic->VehicleCount(), 30);
    for (TrafficVehicle* v : traffic->Vehicles()) EXPECT_EQ(v->vehicleType, "Car");
    // Initialising and three seconds of driving offer many chances to pick Ghost again, but the
    // missing template is logged a single time.
    EXPECT_EQ(log().Count("TrafficSystem: no vehicle template named No_Such_Template"), 1);
    bool called = false;
    EXPECT_FALSE(traffic->AddVehicle("Ghost", {0, 0, 0}, [&](TrafficVehicle*, int) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(TrafficTest, InitialisingWithoutAPoolFails) {
    Ground(world, 100);
    traffic = MakeTraffic(world, CityGrid());
    // The anchor is null as well, but the message must name the pool. After the refusal the system
    // still counts as not initialised.
    EXPECT_FALSE(traffic->Initialise(nullptr, 10, nullptr));
    EXPECT_FALSE(traffic->IsInitialised());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "TrafficSystem: cannot initialise without a vehicle pool"));
}

}  // namespace
