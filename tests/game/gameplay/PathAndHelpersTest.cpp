/*
 * Checks the small helpers around a level: a walker led round a vehicle's waypoints to a door, the
 * guide line that the player uses up while following it, and the camera button, weapon icon and
 * particle effect. The navigation and guide line tests plan or set up first, then step frames and
 * compare positions, because movement and line refreshes happen per frame. Several components act
 * on their settings as soon as they are switched on, so their objects are built inactive, wired
 * and only then activated.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/PrefKeys.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/gameplay/ItemDisplayHelper.h"
#include "game/gameplay/LineRendererPathDrawer.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/gameplay/ParticleWithDelay.h"
#include "packages/character/CharacterParts.h"
#include "packages/character/ThirdPersonCamera.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using testing_support::WorldTest;

// ---------------------------------------------------------------- walking round a vehicle

class NavigateTest : public WorldTest {
protected:
    NavigateToTarget* Mover(std::vector<Vector3> nodes, Vector3 mover, Vector3 destination) {
        SceneObject* car = Make("Car");
        auto* nav = car->AddComponent<NavigateToTarget>();
        for (size_t i = 0; i < nodes.size(); ++i)
            nav->nodes.push_back(SceneObject::Create("N" + std::to_string(i), nodes[i], car->transform())->transform());
        nav->toMove = SceneObject::Create("Walker", mover)->transform();
        nav->destination = SceneObject::Create("Door", destination)->transform();
        arrivals = NavigateToTarget::OnDestinationReachedAction.Subscribe(
            [this](NavigateToTarget* who) { arrived.push_back(who); });
        return nav;
    }
    static std::string PathNames(const NavigateToTarget& nav) {
        std::string s;
        for (auto& t : nav.shortestPath) s += (s.empty() ? "" : ",") + t->gameObject()->name();
        return s;
    }
    std::vector<NavigateToTarget*> arrived;
    engine::Hook<NavigateToTarget*>::Subscription arrivals;
};

// Both ways start at the waypoint nearest to the mover; forwards runs on to the last one,
// backwards to the first, and then comes the leg to the door. In the first case both lengths are 5
// (2 + 3 against 5), so backwards wins. In the third, forwards is 2 + 1 = 3 and backwards 2 + 5 =
// 7.
TEST_F(NavigateTest, TheShorterWayRoundIsChosenAndATieGoesBackwards) {
    struct Case {
        const char* what;
        std::vector<Vector3> nodes;
        Vector3 mover, destination;
        const char* path;
    } cases[] = {
        {"nearest to waypoint 0, equal lengths", {{0, 0, 0}, {2, 0, 0}}, {0, 0, -0.5f}, {5, 0, 0}, "N0"},
        {"backwards is shorter", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {0, 0, -0.5f}, {-1, 0, 0}, "N0"},
        {"forwards is shorter", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {2, 0, -0.3f}, {5, 0, 0}, "N1,N2"},
        {"from the middle, backwards", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {2, 0, -0.3f}, {-1, 0, 0}, "N1,N0"},
        // From N1 this would go forwards (N1,N2); the tie on the nearest waypoint goes to N0.
        {"equidistant waypoints: the earlier one", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {1, 0, -1}, {3.5f, 0, 0}, "N0"},
    };
    for (const Case& c : cases) {
        NavigateToTarget* nav = Mover(c.nodes, c.mover, c.destination);
        nav->FindTheShortestPath();
        EXPECT_EQ(PathNames(*nav), c.path) << c.what;
        EXPECT_TRUE(nav->startMoving) << c.what;
        engine::Destroy(nav->gameObject());
        Step();
    }
}

TEST_F(NavigateTest, WaypointsAlreadyReachedAreSkippedOnePerFrameThenTheMoverWalksToTheDoor) {
    NavigateToTarget* nav = Mover({{0, 0, 0}, {0.1f, 0, 0}, {5, 0, 5}}, {0.05f, 0.5f, 0}, {0.05f, 0, 4});
    nav->moveSpeed = 4;
    nav->finalRotationAtDestination = SceneObject::Create("Seat")->transform();
    nav->finalRotationAtDestination->SetEulerAngles({0, 135, 0});
    Step();
    nav->FindTheShortestPath();
    ASSERT_EQ(PathNames(*nav), "N0") << "the mover sits between waypoints 0 and 1; backwards wins";
    // N0 lies 0.05 m away on the ground and counts as reached, so this frame only moves pathIndex
    // to 1, past the end of the path. What remains is the straight walk to the door.
    Step();
    EXPECT_EQ(nav->pathIndex, 1);
    EXPECT_NEAR(nav->toMove->position().z, 0, 1e-5) << "no movement in the frame that skips";
    // 4 m at 4 m/s takes 1 s: halfway after 0.5 s, arrived by 1.1 s. The exact 4 below shows that
    // the last step is cut short at the door instead of overshooting.
    StepSeconds(0.5f);
    EXPECT_NEAR(nav->toMove->position().z, 2, 0.1);
    EXPECT_TRUE(arrived.empty());
    StepSeconds(0.6f);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], nav) << "the arrival names its mover";
    EXPECT_FALSE(nav->startMoving);
    EXPECT_FLOAT_EQ(nav->toMove->position().z, 4);
    EXPECT_FLOAT_EQ(nav->toMove->position().y, 0.5f) << "the mover keeps its height";
    EXPECT_NEAR(nav->toMove->eulerAngles().y, 135, 0.5);
}

TEST_F(NavigateTest, TheWalkStandsStillWhileTheGameIsPausedAndAZeroSpeedIsAConfigurationError) {
    NavigateToTarget* nav = Mover({{0, 0, 0}}, {0, 0, 0}, {0, 0, 10});
    nav->moveSpeed = 0;
    Step();
    nav->FindTheShortestPath();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "NavigateToTarget: Car has moveSpeed 0; 5 m/s is used"));
    // This frame is spent on skipping the waypoint under the mover, so the pause that follows
    // tests the walk itself.
    Step();
    engine::Time::SetTimeScale(0);
    StepSeconds(1);
    EXPECT_NEAR(nav->toMove->position().z, 0, 1e-5);
    engine::Time::SetTimeScale(1);
    StepSeconds(1);
    EXPECT_NEAR(nav->toMove->position().z, 5, 0.2);
}

TEST_F(NavigateTest, PlanningWithoutAMoverADoorOrWaypointsDoesNothing) {
    int planned = 0;
    auto sub = NavigateToTarget::OnFindShortestPathAction.Subscribe([&] { ++planned; });
    // First there is a mover and a door but no waypoint, then a waypoint but no door. Either gap
    // ends the call before OnFindShortestPathAction is raised or startMoving is set.
    NavigateToTarget* nav = Mover({}, {0, 0, 0}, {0, 0, 3});
    nav->FindTheShortestPath();
    nav->nodes.push_back(SceneObject::Create("N")->transform());
    nav->destination = nullptr;
    nav->FindTheShortestPath();
    EXPECT_EQ(planned, 0);
    EXPECT_FALSE(nav->startMoving);
}

// ---------------------------------------------------------------- guide line

class GuideLineTest : public gameplay_test::GameplayTest {
protected:
    // Points every 4 m along +z, from z = 0.
    LineRendererPathDrawer* Line(int points, bool disableOnEnd = false) {
        SceneObject* o = Make("GuideLine");
        // The drawer settles its player, line size and refresh rate when switched on, so the
        // object stays inactive until the test activates it.
        o->SetActive(false);
        auto* line = o->AddComponent<engine::LineRenderer>();
        auto* drawer = o->AddComponent<LineRendererPathDrawer>();
        drawer->lineRenderer = line;
        drawer->PathHeightOffset = 0.25f;
        drawer->disableOnEnd = disableOnEnd;
        for (int i = 0; i < points; ++i)
            drawer->points_objs.push_back(
                SceneObject::Create("P" + std::to_string(i), Vector3{0, 0, 4.0f * i}, o->transform())->transform());
        // 10 m short of the first point, so that no point counts as reached until the test moves
        // the player.
        player = SceneObject::Create("Player", Vector3{0, 0, -10})->transform();
        drawer->player = player;
        return drawer;
    }
    engine::Transform* player = nullptr;
};

TEST_F(GuideLineTest, ThePointReachedFirstTakesEveryPointBeforeItOntoThePlayer) {
    // Quality 2 gives an updateRate of 1, a refresh in each frame, so that every Step below shows
    // on the line.
    engine::Prefs::SetInt(PrefKeys::kQualitySetting, 2);
    LineRendererPathDrawer* drawer = Line(5);
    drawer->gameObject()->SetActive(true);
    EXPECT_EQ(drawer->updateRate, 1);
    EXPECT_EQ(drawer->lineRenderer->positionCount(), 5);
    Step();
    EXPECT_EQ(drawer->lineRenderer->GetPosition(3), (Vector3{0, 0.25f, 12}));
    // The player is about 0.71 m from the point at z = 8 but 3.5 m from the next one. Points 0 to
    // 2 move onto the player, at ground height; only the drawn line adds the offset of 0.25.
    player->SetPosition({0.5f, 0, 8.5f});  // near the third point only
    Step();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(drawer->points_objs[k]->position(), (Vector3{0.5f, 0, 8.5f})) << k;
    EXPECT_EQ(drawer->lineRenderer->GetPosition(2), (Vector3{0.5f, 0.25f, 8.5f}));
    Step();  // the points drawn before the reached one follow at the next refresh
    for (int k = 0; k < 3; ++k) EXPECT_EQ(drawer->lineRenderer->GetPosition(k), (Vector3{0.5f, 0.25f, 8.5f})) << k;
    EXPECT_EQ(drawer->points_objs[3]->position(), (Vector3{0, 0, 12}));
    EXPECT_EQ(drawer->points_objs[4]->position(), (Vector3{0, 0, 16}));
    EXPECT_TRUE(drawer->gameObject()->activeSelf());
}

TEST_F(GuideLineTest, ReachingTheLastPointCollapsesTheLineAndSwitchesItOff) {
    engine::Prefs::SetInt(PrefKeys::kQualitySetting, 2);
    LineRendererPathDrawer* drawer = Line(3, true);
    drawer->gameObject()->SetActive(true);
    Step();
    // 1 m before the last point, at z = 8, which is close enough to count as reached. All points
    // then collapse onto the player, and disableOnEnd switches off the object.
    player->SetPosition({0, 0, 7});
    Step();
    EXPECT_FALSE(drawer->gameObject()->activeSelf());
    for (auto& p : drawer->points_objs) EXPECT_EQ(p->position(), (Vector3{0, 0, 7}));
}

TEST_F(GuideLineTest, TheStoredQualityPicksHowOftenTheLineIsRefreshed) {
    // A missing setting and an unknown one such as 7 fall back to the slowest rate, a refresh
    // every third frame.
    struct Case {
        int stored;  // -1: never stored
        int rate;
    } cases[] = {{-1, 3}, {0, 3}, {1, 2}, {2, 1}, {7, 3}};
    for (const Case& c : cases) {
        if (c.stored < 0)
            engine::Prefs::DeleteKey(PrefKeys::kQualitySetting);
        else
            engine::Prefs::SetInt(PrefKeys::kQualitySetting, c.stored);
        LineRendererPathDrawer* drawer = Line(2);
        drawer->gameObject()->SetActive(true);
        EXPECT_EQ(drawer->updateRate, c.rate) << c.stored;
        // The line follows a moved point only on the frames the rate allows.
        int refreshed = 0;
        // A new z in each frame keeps an old line position from passing as current. Over six
        // frames, rates 3, 2 and 1 must give 2, 3 and 6 refreshes.
        for (int f = 0; f < 6; ++f) {
            const Vector3 p{0, 0, 100.0f + f};
            drawer->points_objs[1]->SetPosition(p);
            Step();
            if (drawer->lineRenderer->GetPosition(1).z == p.z) ++refreshed;
        }
        EXPECT_EQ(refreshed, 6 / c.rate) << c.stored;
        engine::Destroy(drawer->gameObject());
        Step();
    }
}

TEST_F(GuideLineTest, TheLineBlinksFromWhiteToGreyAndBackEveryTwoHalfCycles) {
    LineRendererPathDrawer* drawer = Line(2);
    drawer->blinkPath = true;
    drawer->pingPongDuration = 1;
    drawer->gameObject()->SetActive(true);
    // The colour falls from 1 to 0.5 as lerp goes from 0 to 1: halfway it is 1 - 0.5 * 0.5 = 0.75.
    // Each way takes pingPongDuration, here 1 s, so white is back after 2 s.
    auto grey = [&] { return drawer->lineRenderer->material()->color().r; };
    EXPECT_NEAR(grey(), 1, 1e-4);
    StepSeconds(0.5f);
    EXPECT_NEAR(drawer->lerp, 0.5, 0.03);
    EXPECT_NEAR(grey(), 0.75, 0.02);
    StepSeconds(0.5f);
    EXPECT_NEAR(grey(), 0.5, 0.02);
    StepSeconds(1.0f);
    EXPECT_NEAR(grey(), 1, 0.02);
    EXPECT_FLOAT_EQ(drawer->lineRenderer->material()->color().a, 1);
    EXPECT_NE(drawer->lineRenderer->sharedMaterial(), nullptr);
}

TEST_F(GuideLineTest, TheLineCanFollowTheSelectedVehicleOrElseStartsAtItsFirstPoint) {
    MakeManagers();
    MakeGame();
    gm->selectedVehicle = SceneObject::Create("Car", Vector3{3, 0, 3});
    LineRendererPathDrawer* drawer = Line(2);
    // With no player, the drawer takes the manager's vehicle if useVehicleTransform is set,
    // otherwise its own first point. The choice is made on activation, as no frame runs before the
    // check.
    drawer->player = nullptr;
    drawer->useVehicleTransform = true;
    drawer->gameObject()->SetActive(true);
    EXPECT_EQ(drawer->player.get(), gm->Vehicle()->transform());

    LineRendererPathDrawer* plain = Line(2);
    plain->player = nullptr;
    plain->gameObject()->SetActive(true);
    EXPECT_EQ(plain->player.get(), plain->points_objs[0].get());

    // This object is active already, so its start-up check runs inside AddComponent, with neither
    // a player nor a point set.
    auto* tovrin = Make("Other")->AddComponent<Tovrin::LineRendererPathDrawer>();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "LineRendererPathDrawer: Other has no player and no first point to start from"));
    (void)tovrin;
}

TEST_F(GuideLineTest, SetUpLineReplacesThePointsAndResizesTheLine) {
    LineRendererPathDrawer* drawer = Line(2);
    drawer->gameObject()->SetActive(true);
    std::vector<engine::Ref<engine::Transform>> route;
    for (int i = 0; i < 4; ++i)
        route.push_back(SceneObject::Create("R" + std::to_string(i), Vector3{1.0f * i, 0, 30})->transform());
    drawer->SetUpLine(route);
    EXPECT_EQ(drawer->lineRenderer->positionCount(), 4);
    // Three frames contain at least one refresh even at the slowest rate of 3; the point count
    // changes at once.
    Step(3);
    EXPECT_EQ(drawer->lineRenderer->GetPosition(3), (Vector3{3, 0.25f, 30}));
}

// ---------------------------------------------------------------- camera button, weapon icon, particles

class HelpersTest : public WorldTest {};

TEST_F(HelpersTest, TheCameraButtonCyclesFarFpsDefault) {
    SceneObject* cam = Make("Camera");
    auto* tpc = cam->AddComponent<character::ThirdPersonCamera>();
    SceneObject* walker = Make("Walker");
    // The changer is given no camera of its own; the input component beside it holds the one to
    // switch.
    walker->AddComponent<character::ThirdPersonInput>()->cameraController = tpc;
    auto* changer = walker->AddComponent<CameraStateChanger>();
    Step();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        changer->ChangeCamera();
        seen.push_back(tpc->currentState());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"FAR", "FPS", "Default", "FAR"}));
    // A count that matches no state is logged and leaves the camera where it was, at FAR.
    changer->cameraSwitchCount = -3;
    changer->ChangeCamera();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, " Invalid Camera State!"));
    EXPECT_EQ(tpc->currentState(), "FAR");
}

TEST_F(HelpersTest, TheWeaponIconFollowsTheEquipmentSlot) {
    SceneObject* o = Make("WeaponIcon");
    // The slot and the listeners are attached before activation, because switching the icon on
    // already raises the first event.
    o->SetActive(false);
    auto* helper = o->AddComponent<ItemDisplayHelper>();
    auto* slot = Make("Equipment")->AddComponent<character::EquipmentDisplay>();
    helper->equipmentDisplay = slot;
    std::vector<std::string> calls;
    helper->OnArmedEvent.AddListener([&] { calls.push_back("armed"); });
    helper->OnUnArmedEvent.AddListener([&] { calls.push_back("unarmed"); });
    o->SetActive(true);
    EXPECT_EQ(calls, std::vector<std::string>{"unarmed"});
    slot->equippedItem = "Pistol";
    helper->UpdateUnArmedIcon();
    EXPECT_EQ(calls, (std::vector<std::string>{"unarmed", "armed"}));
    helper->equipmentDisplay = nullptr;
    helper->UpdateUnArmedIcon();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(HelpersTest, TheParticleEffectPlaysItsDurationThenRestsFifteenSeconds) {
    SceneObject* o = Make("Sparkles");
    o->SetActive(false);
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->main.duration = 2;
    // Off, so that the emission seen below comes from ParticleWithDelay.
    ps->main.playOnAwake = false;
    o->AddComponent<ParticleWithDelay>();
    o->SetActive(true);
    Step();
    EXPECT_TRUE(ps->isEmitting());
    // One cycle is 2 s of play and 15 s of rest, so the next start is due near 17 s. The checks
    // fall at about 2.1, 16.8 and 17.2 s.
    StepSeconds(2.1f);
    EXPECT_FALSE(ps->isEmitting());
    StepSeconds(14.7f);
    EXPECT_FALSE(ps->isEmitting());
    StepSeconds(0.4f);
    EXPECT_TRUE(ps->isEmitting());
}

}  // namespace
