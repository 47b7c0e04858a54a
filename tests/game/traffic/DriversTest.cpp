// NPC drivers: the seated driver of a traffic vehicle, and the pulled-out driver who runs off the
// road to a footpath over the navigation mesh and keeps jogging along it.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Text.h"
#include "engine/math/Matrix4x4.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/traffic/NPCDriverController.h"
#include "game/traffic/TrafficDriver.h"
#include "game/vehicles/DriverSO.h"
#include "tests/game/traffic/LogText.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using engine::NavMesh;
using engine::SceneObject;
using engine::Vector3;

// Tests the seated and the fleeing driver apart from each other. A seat gets its DriverSO and grip
// points, and the next step makes it pick a model at random, spawn the template of that name and
// announce the grips on the event bus. For the flight, a small navigation mesh of road and
// footpath slabs is baked, an NPC is put on it and StartRunning is called; he first heads for a
// footpath, unless he stands on one, and then jogs along it. The area names must be set before an
// NPC is made, because he looks up his footpath mask on creation.
constexpr int kFootpath = 3;
constexpr int kRoad = 5;

// ---------------------------------------------------------------- the seated driver

class SeatedDriverTest : public testing_support::WorldTest {
protected:
    SeatedDriverTest() {
        // The driver list refers to voices by clip name, so the clips are registered under those
        // names before anyone is seated.
        for (const char* n : {"drv_curse_a", "drv_curse_b"}) {
            engine::synth::Tone t;
            engine::AudioClips::Register(engine::synth::Synth().Add(t).Build(n));
        }
        // The entries have one, two and no clips, so the number of clips a seat ends up with
        // depends on the model picked.
        drivers.drivers = {
            {"SeatNpc_0", {"drv_curse_a"}}, {"SeatNpc_1", {"drv_curse_b", "drv_curse_a"}}, {"SeatNpc_2", {}}};
        // The index is captured by value because the template's function runs later, when the loop
        // is over.
        for (int i = 0; i < 3; ++i)
            engine::RegisterTemplate("SeatNpc_" + std::to_string(i),
                                     [i] { return SceneObject::Create("SeatNpc_" + std::to_string(i)); });
    }
    // The seat stays inactive until the driver data and all four grip points are in place, so
    // TrafficDriver wakes with everything it needs. A null list is allowed and leaves the seat
    // empty.
    TrafficDriver* Seat(const std::string& name, DriverSO* so) {
        SceneObject* seat = SceneObject::Create(name, Vector3{3, 1, 2});
        seat->SetActive(false);
        auto* d = seat->AddComponent<TrafficDriver>();
        d->driverSO = so;
        for (auto* ik :
             {&d->driverIK.leftHandIK, &d->driverIK.rightHandIK, &d->driverIK.leftFootIK, &d->driverIK.rightFootIK})
            *ik = SceneObject::Create("IK", seat->transform())->transform();
        seat->SetActive(true);
        return d;
    }
    DriverSO drivers;
};

TEST_F(SeatedDriverTest, ARandomModelSitsInTheSeatWithItsVoiceAndAsksForTheGripOnTheControls) {
    std::vector<Driveable::Core::OnProvideIK> asked;
    Tovrin::Events::EventBinding<Driveable::Core::OnProvideIK> binding(
        [&](Driveable::Core::OnProvideIK e) { asked.push_back(e); });
    // Registered before the seat is made, because the request goes out while the driver is being
    // seated.
    Tovrin::Events::EventBus<Driveable::Core::OnProvideIK>::Register(&binding);
    TrafficDriver* d = Seat("Seat", &drivers);
    Step();
    // The bus holds the address of a local binding. It is taken off before the first ASSERT, which
    // returns from the test when it fails.
    Tovrin::Events::EventBus<Driveable::Core::OnProvideIK>::Deregister(&binding);
    ASSERT_GE(d->driverIndex, 0);
    ASSERT_LT(d->driverIndex, 3);
    SceneObject* npc = d->driverClone.get();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->name(), "SeatNpc_" + std::to_string(d->driverIndex));
    EXPECT_EQ(npc->transform()->parent(), d->transform());
    EXPECT_LT(Vector3::Distance(npc->transform()->position(), {3, 1, 2}), 1e-4f);
    // The driver is known by the id of his clone's transform, and the grip request carries the
    // same id.
    EXPECT_EQ(d->driverID, npc->transform()->GetInstanceID());
    EXPECT_EQ(d->profanityAudio.audioClips.size(),
              drivers.drivers[static_cast<size_t>(d->driverIndex)].audioclips.size());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].instanceID, d->driverID);
    EXPECT_EQ(asked[0].leftHand.get(), d->driverIK.leftHandIK.get());
    EXPECT_EQ(asked[0].rightFoot.get(), d->driverIK.rightFootIK.get());
    // A traffic driver gets hands and feet placed but no target to look at.
    EXPECT_EQ(asked[0].lookAt.get(), nullptr);
}

TEST_F(SeatedDriverTest, OnceSeatedTheDriversPoseIsHeldWithoutAnimatingEveryFrame) {
    // Replaces the fixture's plain template with one that has an Animator. The list is then cut
    // down to this model so that the random pick has to take it.
    engine::RegisterTemplate("SeatNpc_1", [] {
        SceneObject* npc = SceneObject::Create("SeatNpc_1");
        npc->AddComponent<engine::Animator>();
        return npc;
    });
    drivers.drivers = {{"SeatNpc_1", {}}};
    TrafficDriver* d = Seat("Seat", &drivers);
    Step();
    auto* anim = d->driverClone->GetComponent<engine::Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->enabled()) << "the pose is taken first";
    // The animator is still running after the first step, so that the sitting pose is taken;
    // within these four it is switched off.
    Step(4);
    EXPECT_FALSE(anim->enabled());
}

TEST_F(SeatedDriverTest, EveryModelOfTheListTurnsUpAndNoneOutsideIt) {
    std::set<int> seen;
    // With equal, independent picks the chance that one of the three models is missing after 24
    // seats is about 0.02 percent.
    for (int i = 0; i < 24; ++i) {
        TrafficDriver* d = Seat("Seat" + std::to_string(i), &drivers);
        Step();
        ASSERT_NE(d->driverClone, nullptr);
        seen.insert(d->driverIndex);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(SeatedDriverTest, WithoutDriverDataOrWithAnEmptyListNobodySits) {
    DriverSO empty;
    TrafficDriver* none = Seat("NoData", nullptr);
    TrafficDriver* blank = Seat("EmptyList", &empty);
    Step();
    EXPECT_EQ(none->driverClone, nullptr);
    EXPECT_EQ(blank->driverClone, nullptr);
    EXPECT_EQ(none->transform()->childCount(), 4);  // only the four grip points
}

// ---------------------------------------------------------------- the fleeing driver

class FleeingDriverTest : public testing_support::WorldTest {
protected:
    FleeingDriverTest() {
        NavMesh::SetAreaName(kFootpath, "Footpath");
        NavMesh::SetAreaName(kRoad, "Road");
    }
    // Takes the middle of the top face, not of the box. With height 0.2 and centre y 0 the box is
    // moved down by 0.1, so the surfaces of all slabs meet at y 0.
    void Slab(engine::NavMeshBuildInput& in, Vector3 centre, Vector3 size, int area) {
        in.AddBox(engine::Matrix4x4::Translate(centre - Vector3{0, size.y * 0.5f, 0}), Vector3::zero, size, area);
    }
    // A road along x with a footpath behind the NPC (z < 0) or only in front of him.
    void Bake(bool footpathBehind) {
        // In both layouts the two slabs share an edge, at z -20 or at z 2, so that a path can
        // cross from the road to the footpath.
        engine::NavMeshBuildInput in;
        if (footpathBehind) {
            Slab(in, {0, 0, 0}, {60, 0.2f, 40}, kRoad);       // z -20 .. 20
            Slab(in, {0, 0, -24}, {60, 0.2f, 8}, kFootpath);  // z -28 .. -20
        } else {
            Slab(in, {0, 0, -6}, {40, 0.2f, 16}, kRoad);    // z -14 .. 2
            Slab(in, {0, 0, 6}, {40, 0.2f, 8}, kFootpath);  // z 2 .. 10
        }
        engine::NavMeshBuildSettings settings;
        settings.workerThreads = 1;
        ASSERT_TRUE(NavMesh::Build(settings, in));
    }
    // Agent and controller are added while the object is inactive, so the controller wakes with
    // its agent already there. The agent starts switched off.
    NPCDriverController* Npc(Vector3 at, Vector3 facing) {
        SceneObject* o = SceneObject::Create("Npc", at);
        o->SetActive(false);
        o->transform()->SetRotation(engine::Quaternion::LookRotation(facing));
        auto* agent = o->AddComponent<engine::NavMeshAgent>();
        agent->SetEnabled(false);
        auto* c = o->AddComponent<NPCDriverController>();
        o->SetActive(true);
        return c;
    }
    // The mask admits the footpath alone and the search reaches 0.3. With the edge at z -20, a
    // point at z -19.5 is 0.5 away and does not count.
    bool OnFootpathArea(Vector3 p) {
        engine::NavMeshHit hit;
        return NavMesh::SamplePosition(p, hit, 0.3f, NavMesh::AreaMask("Footpath"));
    }
};

TEST_F(FleeingDriverTest, PutDownOnTheRoadHeRunsAwayFromTheCarToAFootpathAndJogsOnAlongIt) {
    Bake(true);
    // Dropped beside the car, facing it (+z): the footpath lies behind him.
    NPCDriverController* npc = Npc({0, 0, 0}, {0, 0, 1});
    Step();
    npc->StartRunning();
    EXPECT_TRUE(npc->isRunningToFootpath);
    EXPECT_TRUE(traffic_test::Logged(log(), engine::LogLevel::Info, "Npc: Navigating to footpath point ("));
    EXPECT_TRUE(traffic_test::Logged(log(), ") in backside direction."));
    // The footpath begins at z -20, so this leaves one unit of slack at its edge.
    EXPECT_LT(npc->agent->destination().z, -19.0f);
    // Within about 8 degrees of straight away from the car.
    EXPECT_LT(Vector3::Dot(npc->transform()->forward(), {0, 0, 1}), -0.99f);  // turned away from the car
    StepSeconds(12);
    EXPECT_TRUE(npc->isRunningOnFootpath);
    EXPECT_FALSE(npc->isRunningToFootpath);
    EXPECT_TRUE(OnFootpathArea(npc->transform()->position())) << engine::ToText(npc->transform()->position());
    // Once he has arrived, the agent's mask is narrowed to the footpath, so later paths cannot
    // lead over the road.
    EXPECT_EQ(npc->agent->areaMask, npc->footpathAreaMask);
    // Jogging, never back onto the road.
    for (int i = 0; i < 10; ++i) {
        StepSeconds(1);
        EXPECT_TRUE(OnFootpathArea(npc->transform()->position())) << engine::ToText(npc->transform()->position());
    }
}

TEST_F(FleeingDriverTest, DroppedOntoAFootpathHeStartsJoggingAtOnce) {
    Bake(true);
    // z -24 is the middle of the footpath, so there is nothing to cross and no trip to one is
    // logged.
    NPCDriverController* npc = Npc({0, 0, -24}, {0, 0, 1});
    Step();
    npc->StartRunning();
    EXPECT_TRUE(npc->isRunningOnFootpath);
    EXPECT_FALSE(npc->isRunningToFootpath);
    EXPECT_FALSE(traffic_test::Logged(log(), "Navigating to footpath point"));
}

TEST_F(FleeingDriverTest, WithNoFootpathBehindHeRunsToTheClosestOne) {
    Bake(false);
    // Behind him there is only road down to z -14, while the footpath starts 6 ahead of him at z
    // 2. The search backwards has to fail before the closest point is taken.
    NPCDriverController* npc = Npc({0, 0, -4}, {0, 0, 1});
    Step();
    npc->StartRunning();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "Npc: No valid footpath or walkable point found in backside direction."));
    EXPECT_TRUE(traffic_test::Logged(log(), engine::LogLevel::Warning,
                                     "Npc: No valid footpath in backside direction, navigating to closest point ("));
    EXPECT_GT(npc->agent->destination().z, 1.5f);
    StepSeconds(6);
    EXPECT_TRUE(OnFootpathArea(npc->transform()->position()));
}

TEST_F(FleeingDriverTest, StandingStillHeLooksForTheNextPointAlongHisFacing) {
    Bake(true);
    // Ten units in from the slab's end and facing along it, which leaves 50 units of footpath
    // ahead.
    NPCDriverController* npc = Npc({-20, 0, -24}, {1, 0, 0});
    Step();
    const Vector3 next = npc->GetNextFootpathPoint();
    // The next point must lie more than 9 units along his facing, that is beyond x -11, though he
    // has not moved yet.
    EXPECT_GT(next.x, -20 + 9.0f);
    EXPECT_TRUE(OnFootpathArea(next));
}

TEST_F(FleeingDriverTest, AnUnreachableLastPositionKeepsHimWhereHeIs) {
    Bake(true);
    NPCDriverController* npc = Npc({0, 0, -24}, {1, 0, 0});
    Step();
    // Far outside the baked slabs, which end at x 30 and z 20, so no path can lead there and his
    // own position is returned.
    npc->lastPosition = {500, 0, 500};
    const Vector3 back = npc->GetBacktrackFootpathPoint();
    EXPECT_LT(Vector3::Distance(back, npc->transform()->position()), 1e-4f);
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Warning, "Npc: Last position unreachable, staying at current position."));
}

TEST_F(FleeingDriverTest, AMissingFootpathAreaIsReportedOnCreation) {
    // Takes back the name the fixture gave. The lookup then finds no such area and the mask stays
    // 0; no mesh is baked because the report comes on creation.
    NavMesh::SetAreaName(kFootpath, "");
    NPCDriverController* npc = Npc({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(npc->footpathAreaMask, 0);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Npc: the navigation area \"Footpath\" does not exist"));
    // "Walkable" is built in, so only the one error.
    EXPECT_FALSE(traffic_test::Logged(log(), "\"Walkable\" does not exist"));
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Warning, "Npc: Car object not assigned, relying on DriveableEnterExit."));
}

}  // namespace
