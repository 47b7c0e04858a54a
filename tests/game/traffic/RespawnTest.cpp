// World upkeep: the respawn volume that puts the player back on the road, the two distance
// cullers, the reset trigger and the physics toggler.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/math/Matrix4x4.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/traffic/DestroyAtDistance.h"
#include "game/traffic/DestroyAtDistanceManager.h"
#include "game/traffic/DestroyAtDistanceObj.h"
#include "game/traffic/NavMeshTriggerRespawn.h"
#include "game/traffic/Reseter.h"
#include "game/traffic/RigidbodyColliderToggler.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/traffic/TrafficSystem.h"
#include "tests/game/traffic/LogText.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using engine::NavMesh;
using engine::SceneObject;
using engine::Vector3;

// Tests the components that move, remove or switch objects in the world, each in a small scene
// built by the helpers. The player is made known in two ways: Announce raises the event the
// respawn volume listens to, while Control sets the coordinator's active player for the distance
// cullers. For the respawn tests the order matters: road and volume first, then a step, then the
// car, so that the volume is already listening when the player is announced. Components that read
// their fields on start are added to inactive objects and switched on last.
class RespawnTest : public testing_support::WorldTest {
protected:
    // The coordinator keeps static state that outlives a test's world, so it is cleared on both
    // sides of each test.
    RespawnTest() { DriveableEnterExit::ResetForTests(); }
    ~RespawnTest() override { DriveableEnterExit::ResetForTests(); }

    // A road (area 5) along x at z 0..10 and a footpath (area 3) beside it at z 10..13.
    void BakeRoad() {
        NavMesh::SetAreaName(3, "Footpath");
        NavMesh::SetAreaName(5, "Road");
        engine::NavMeshBuildInput in;
        // Each box is 0.2 high and centred at y -0.1, so its top lies at y 0. The footpath is
        // nearer to the volume than the road: a search that ignored the area would answer about z
        // 13 instead of z 10.
        in.AddBox(engine::Matrix4x4::Translate({0, -0.1f, 5}), Vector3::zero, {80, 0.2f, 10}, 5);
        in.AddBox(engine::Matrix4x4::Translate({0, -0.1f, 11.5f}), Vector3::zero, {80, 0.2f, 3}, 3);
        engine::NavMeshBuildSettings s;
        s.workerThreads = 1;
        // A failed ASSERT returns from this helper only; the calling test goes on without a mesh.
        ASSERT_TRUE(NavMesh::Build(s, in));
    }
    SceneObject* Ground() {
        SceneObject* g = Make("Ground");
        auto* b = g->AddComponent<engine::BoxCollider>();
        b->SetSize({400, 1, 400});
        // Half the height below zero puts the top at y 0, flush with the road surface.
        b->SetCenter({0, -0.5f, 0});
        return g;
    }
    // A trigger volume beside the road, at z 30..50.
    NavMeshTriggerRespawn* Volume(float radius = 100) {
        SceneObject* v = Make("Pond");
        v->SetActive(false);
        v->transform()->SetPosition({0, 1, 40});
        auto* box = v->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({20, 4, 20});
        auto* r = v->AddComponent<NavMeshTriggerRespawn>();
        // The radius is set before the volume is switched on. The default of 100 reaches the road
        // from anywhere in the volume; a small one makes the search fail.
        r->searchRadius = radius;
        v->SetActive(true);
        return r;
    }
    // A car-sized dynamic body that the player controls (announced on the event bus).
    SceneObject* PlayerCar(Vector3 at) {
        SceneObject* car = SceneObject::Create("PlayerCar", at);
        car->SetActive(false);
        auto* b = car->AddComponent<engine::BoxCollider>();
        b->SetSize({1.8f, 1.2f, 4});
        car->AddComponent<engine::Rigidbody>()->SetMass(1200);
        car->SetActive(true);
        Announce(car);
        return car;
    }
    // A null player is announced as a null transform.
    void Announce(SceneObject* player) {
        Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Raise(
            Driveable::Core::OnActivePlayer(player ? player->transform() : nullptr));
    }
    // Makes `who` the coordinator's active player (what the distance cullers read).
    void Control(SceneObject* who) {
        // Made on the first call and kept, so a later call changes the player of the same
        // coordinator.
        if (!coordinator) coordinator = Make("Coordinator")->AddComponent<DriveableEnterExit>();
        // On foot: the coordinator names the walker the active player when it starts.
        coordinator->tpsCharacter.tpsCharacterController = who->transform();
        coordinator->activePlayer = who;
    }
    DriveableEnterExit* coordinator = nullptr;
};

TEST_F(RespawnTest, DrivingIntoTheVolumePutsThePlayerOnTheNearestRoadPoint) {
    BakeRoad();
    Ground();
    NavMeshTriggerRespawn* volume = Volume();
    Step();
    // The car's front is at z 22, 8 m short of the volume, so it has to drive in and is not inside
    // from the start.
    SceneObject* car = PlayerCar({0, 1, 20});
    EXPECT_TRUE(log().Contains("Player assigned via EventBus: PlayerCar"));
    car->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 20});
    // The car drives towards higher z, so reaching z 11 or less can only be the respawn. Leaving
    // the loop at that step matters: the log check below compares the exact position, which
    // further steps could change.
    for (int i = 0; i < 60 && car->transform()->position().z > 11; ++i) Step();
    EXPECT_TRUE(log().Contains("Player confirmed entering trigger."));
    const Vector3 p = car->transform()->position();
    // The road's edge is the nearest road point: z 10, on the road surface, level with the car's x.
    EXPECT_NEAR(p.z, 10, 0.6f) << engine::ToText(p);
    EXPECT_NEAR(p.y, 0, 0.3f) << engine::ToText(p);
    EXPECT_TRUE(log().Contains("Player respawned to nearest point at index 5: " + engine::ToText(p)));
    // Put back standing, not still driving into the volume.
    EXPECT_LT(car->GetComponent<engine::Rigidbody>()->velocity().Magnitude(), 0.5f);
    EXPECT_EQ(volume->roadmapAreaMask, 1 << 5);
    EXPECT_TRUE(log().Contains("Roadmap area index: 5 | Area mask: 32"));
}

TEST_F(RespawnTest, OnlyThePlayersOwnColliderCountsAndOtherObjectsAreLeftAlone) {
    BakeRoad();
    Ground();
    Volume();
    Step();
    SceneObject* car = PlayerCar({0, 1, 70});
    // A child collider of the player (a bumper) and a stranger enter the volume.
    car->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    SceneObject* bumper = SceneObject::Create("Bumper", car->transform());
    bumper->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
    SceneObject* stranger = SceneObject::Create("Stranger", Vector3{5, 1, 70});
    stranger->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
    stranger->AddComponent<engine::Rigidbody>()->SetMass(50);
    // Both start at z 70, beyond the volume's end at z 50, and are moved inside together, so the
    // following steps see them enter.
    car->transform()->SetPosition({0, 1, 40});
    stranger->transform()->SetPosition({5, 1, 40});
    Step(3);
    EXPECT_TRUE(log().Contains("Non-player object entered trigger: Bumper"));
    EXPECT_TRUE(log().Contains("Non-player object entered trigger: Stranger"));
    EXPECT_FALSE(log().Contains("Player confirmed entering trigger."));
    // Still in the volume: a respawn would have put the car near z 10.
    EXPECT_GT(car->transform()->position().z, 30);
}

TEST_F(RespawnTest, WithNoRoadWithinTheSearchRadiusThePlayerStaysAndAWarningSaysWhy) {
    BakeRoad();
    Ground();
    // From z 40 the road's edge is 30 m away and even the footpath's is 27 m, both far outside a
    // radius of 10.
    Volume(10);
    Step();
    SceneObject* car = PlayerCar({0, 1, 40});
    Step(3);
    EXPECT_TRUE(traffic_test::Logged(log(), engine::LogLevel::Warning,
                                     "Could not find a valid NavMesh point within 10 units from ("));
    EXPECT_TRUE(log().Contains("No NavMesh point found for area index 5"));
    EXPECT_GT(car->transform()->position().z, 30);
}

TEST_F(RespawnTest, AnAreaIndexOutsideTheRangeIsReported) {
    SceneObject* v = Make("Odd");
    v->SetActive(false);
    auto* r = v->AddComponent<NavMeshTriggerRespawn>();
    // 37 is 32 + 5, so the wrapped shift gives the same mask as area 5. The error is logged, but a
    // mask is still set.
    r->roadmapAreaIndex = 37;
    v->SetActive(true);
    Step();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Invalid area index: 37. Must be between 0-31."));
    EXPECT_EQ(r->roadmapAreaMask, 1 << 5);  // 37 taken modulo 32
    // This test announces nobody, so the missing player is reported too.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Player reference not set in NavMeshTriggerRespawn script!"));
}

TEST_F(RespawnTest, AFarObjectSurvivesTheFirstCheckAndGoesAtTheSecondTellingTraffic) {
    SceneObject* player = Make("Player");
    Control(player);
    auto* traffic = Make("Traffic")->AddComponent<traffic::TrafficSystem>();
    std::vector<int> removed;
    // The subscription is held in a local so that it lasts until the removal is reported.
    auto sub = traffic->OnCollidersRemoved.Subscribe([&](const std::vector<int>& ids) { removed = ids; });
    SceneObject* far = SceneObject::Create("Far", Vector3{200, 0, 0});
    far->SetActive(false);
    // The id is taken now, because the collider is gone by the time the removed ids are compared.
    const int boxId = far->AddComponent<engine::BoxCollider>()->GetInstanceID();
    far->AddComponent<DestroyAtDistance>();
    far->SetActive(true);
    // A Ref turns false once its object is destroyed, where the raw pointer would dangle.
    engine::Ref<SceneObject> alive(far);
    // Still there after 0.3 s and gone by 0.7 s: the two waits lie on either side of the second
    // check.
    StepSeconds(0.3f);
    EXPECT_TRUE(alive);
    StepSeconds(0.4f);
    EXPECT_FALSE(alive);
    EXPECT_EQ(removed, std::vector<int>{boxId});
    // A near one stays.
    SceneObject* near = SceneObject::Create("Near", Vector3{3, 0, 0});
    near->AddComponent<DestroyAtDistance>();
    engine::Ref<SceneObject> nearAlive(near);
    // Well beyond the 0.7 s in which the far object went.
    StepSeconds(2);
    EXPECT_TRUE(nearAlive);
}

TEST_F(RespawnTest, NothingIsCulledWhileNobodyIsInControl) {
    SceneObject* player = Make("Player");
    Control(player);
    Step();
    player->SetActive(false);  // mid-switch: the walker is off, nothing else announced yet
    SceneObject* far = SceneObject::Create("Far", Vector3{200, 0, 0});
    far->AddComponent<DestroyAtDistance>();
    SceneObject* pooled = SceneObject::Create("FarPooled", Vector3{0, 0, 300});
    // The manager comes before the pooled object's component, so there is a list to join.
    Make("Manager")->AddComponent<DestroyAtDistanceManager>();
    pooled->AddComponent<DestroyAtDistanceObj>();
    engine::Ref<SceneObject> a(far), b(pooled);
    // Longer than either culler needs when a player is active, so survival here means the checks
    // were held back.
    StepSeconds(3);
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    player->SetActive(true);
    // The checks were only put off: with the player active again, both objects go within 1.5 s.
    StepSeconds(1.5f);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(RespawnTest, TheManagerChecksItsObjectsOnOneClockAndASecondManagerRemovesItself) {
    SceneObject* player = Make("Player");
    Control(player);
    SceneObject* first = Make("Manager");
    auto* manager = first->AddComponent<DestroyAtDistanceManager>();
    SceneObject* second = Make("Manager2");
    second->AddComponent<DestroyAtDistanceManager>();
    engine::Ref<SceneObject> secondAlive(second);
    Step();
    // The whole second object goes, not just its component, and the first manager remains the
    // instance.
    EXPECT_FALSE(secondAlive);
    EXPECT_EQ(DestroyAtDistanceManager::Instance(), manager);
    std::vector<engine::Ref<SceneObject>> far;
    for (int i = 0; i < 5; ++i) {
        SceneObject* o = SceneObject::Create("Pooled" + std::to_string(i), Vector3{100.0f + i, 0, 0});
        o->AddComponent<DestroyAtDistanceObj>();
        far.emplace_back(o);
    }
    SceneObject* near = SceneObject::Create("PooledNear", Vector3{1, 0, 0});
    near->AddComponent<DestroyAtDistanceObj>();
    // Five far and one near. No step has run since they were made, so each joins the list as its
    // component is added.
    EXPECT_EQ(manager->objects.size(), 6u);
    StepSeconds(1.2f);
    for (auto& o : far) EXPECT_FALSE(o);
    EXPECT_NE(engine::FindObjectByName("PooledNear"), nullptr);
    // Disabled, an object leaves the manager's list.
    near->SetActive(false);
    // The five far ones left the list when they were destroyed, so the near one was the last
    // entry.
    Step();
    EXPECT_TRUE(manager->objects.empty());
}

TEST_F(RespawnTest, TheResetTriggerPutsWhatEntersItAtTheResetPointUpright) {
    Ground();
    SceneObject* trigger = Make("Reset");
    trigger->SetActive(false);
    trigger->transform()->SetPosition({30, 1, 0});
    auto* box = trigger->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({6, 4, 6});
    auto* reset = trigger->AddComponent<Reseter>();
    // The same field later holds what entered: it starts as the trigger's own transform and is the
    // crate's at the end.
    reset->target = trigger->transform();  // armed
    trigger->SetActive(true);
    // The crate is created inside the volume, which spans x 27 to 33 and y -1 to 3, so it enters
    // without having to move.
    SceneObject* crate = SceneObject::Create("Crate", Vector3{30, 1.5f, 0});
    crate->transform()->SetRotation(engine::Quaternion::Euler({0, 45, 30}));
    crate->AddComponent<engine::BoxCollider>();
    crate->AddComponent<engine::Rigidbody>()->SetMass(10);
    Step(2);
    // The reset point is 30 m from the trigger, so the crate cannot get there by falling or
    // rolling. The 0.2 leaves room for a short fall after the move.
    EXPECT_LT(Vector3::Distance(crate->transform()->position(), {0, 2, 0}), 0.2f);
    EXPECT_EQ(reset->target.get(), crate->transform());
}

TEST_F(RespawnTest, TheTogglerFlipsEveryBodyAndColliderOfItsHierarchy) {
    SceneObject* root = Make("Rig");
    auto* toggler = root->AddComponent<RigidbodyColliderToggler>();
    std::vector<engine::Rigidbody*> bodies;
    std::vector<engine::Collider*> colliders;
    for (int i = 0; i < 3; ++i) {
        // The bodies and colliders sit on children and the root has none, so the toggler has to
        // search its hierarchy.
        SceneObject* part = SceneObject::Create("Part" + std::to_string(i), Vector3{i * 2.0f, 5, 0}, root->transform());
        colliders.push_back(part->AddComponent<engine::BoxCollider>());
        bodies.push_back(part->AddComponent<engine::Rigidbody>());
    }
    // Reset gives a known start with each body kinematic; the toggle after it must then free them
    // all.
    toggler->Reset();
    for (auto* b : bodies) EXPECT_TRUE(b->isKinematic());
    toggler->ToggleRigidbodyKinematic();
    for (auto* b : bodies) EXPECT_FALSE(b->isKinematic());
    // Toggled twice, off and on again, to show that it flips the state and does not just switch
    // the colliders off.
    toggler->ToggleColliders();
    for (auto* c : colliders) EXPECT_FALSE(c->enabled());
    toggler->ToggleColliders();
    for (auto* c : colliders) EXPECT_TRUE(c->enabled());
}

}  // namespace
