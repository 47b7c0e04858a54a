// Contact and trigger callbacks: enter/stay/exit on both sides, the rigid-body owner of child
// colliders, exits on disable and destroy, which pairs report, layers, ignored pairs, materials.
#include "engine/physics/internal/WorldInternals.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

// Checks which callbacks a pair of colliders sends, to whom, in what order and with what data. The
// tests place objects that carry a ContactLog, step the world and compare the recorded lines,
// reading the log on both sides where both should hear of the event. Events are produced by steps,
// so a change such as a teleport, a disable or a destroy shows up after the next Steps call. Later
// tests cover the rules that decide whether a pair interacts at all: body kinds, layers, ignored
// pairs and materials.
enum class Mover { Kinematic, Dynamic };

class TriggerTest : public PhysicsTest, public ::testing::WithParamInterface<Mover> {};

// Both movers advance 0.2 m per step, one by its transform and one by its velocity, so the same
// counts must hold for each. The path runs from z = -5 to 5, through the zone and well out on the
// far side.
TEST_P(TriggerTest, EnterStayExitReachBothSides) {
    SceneObject* pickup = Box("Pickup", {0, 0, 0}, {2, 2, 2});
    pickup->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* pickupLog = pickup->AddComponent<ContactLog>();
    SceneObject* player = Make("Player", {0, 0, -5});
    player->AddComponent<SphereCollider>();
    auto* playerLog = player->AddComponent<ContactLog>();
    Rigidbody* rb = AddBody(player, 1, false);
    if (GetParam() == Mover::Kinematic)
        rb->SetIsKinematic(true);
    else
        rb->SetVelocity({0, 0, 10});  // 0.2 m per step
    for (int i = 0; i < 50; ++i) {
        // The kinematic player has no velocity of its own and is placed before each step, so the
        // step tests the new position.
        if (GetParam() == Mover::Kinematic)
            player->transform()->SetPosition(player->transform()->position() + Vector3(0, 0, 0.2f));
        Steps(1);
    }
    ASSERT_GT(player->transform()->position().z, 3.0f);
    EXPECT_EQ(playerLog->Folded(),
              (std::vector<std::string>{"TriggerEnter Pickup", "TriggerStay Pickup", "TriggerExit Pickup"}));
    EXPECT_EQ(pickupLog->Folded(),
              (std::vector<std::string>{"TriggerEnter Player", "TriggerStay Player", "TriggerExit Player"}));
    // Overlapping from z = -1.5 to 1.5: about 15 steps, a stay at every one after the enter.
    EXPECT_GE(playerLog->Count("TriggerStay Pickup"), 12);
    // The upper bound catches stays that are sent twice in a step or go on after the exit.
    EXPECT_LE(playerLog->Count("TriggerStay Pickup"), 16);
    EXPECT_EQ(playerLog->Count("TriggerStay Pickup"), pickupLog->Count("TriggerStay Player"));
    // Many stays were recorded, yet this list has one entry: it grows on an enter, not on a stay.
    ASSERT_EQ(pickupLog->triggerOthers.size(), 1u);
    EXPECT_EQ(pickupLog->triggerOthers[0], player->GetComponent<SphereCollider>());
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerTest, ::testing::Values(Mover::Kinematic, Mover::Dynamic),
                         [](const auto& info) { return info.param == Mover::Kinematic ? "Kinematic" : "Dynamic"; });

TEST_F(PhysicsTest, CollisionEnterStayExitCarryTheContact) {
    SceneObject* ground = Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    SceneObject* box = Box("Box", {0, 2, 0});
    auto* boxLog = box->AddComponent<ContactLog>();
    Rigidbody* rb = AddBody(box, 2);
    Steps(60);
    ASSERT_EQ(boxLog->Count("CollisionEnter Ground"), 1);
    EXPECT_EQ(groundLog->Count("CollisionEnter Box"), 1);
    // The fall of 1.5 m takes about 28 steps, which leaves some 32 of the 60 for stays. Raising
    // the box or shortening the run would break this bound.
    EXPECT_GT(boxLog->Count("CollisionStay Ground"), 30);

    // The box's view: the ground is static, pushed us up, and came at us from below.
    const Collision& mine = boxLog->lastCollisionEnter;
    // mine and theirs refer to the logs' own records, which a further enter would overwrite. Read
    // them before causing a new contact.
    EXPECT_EQ(mine.collider, ground->GetComponent<BoxCollider>());
    EXPECT_EQ(mine.rigidbody, nullptr);
    EXPECT_EQ(mine.transform, ground->transform());
    ASSERT_GT(mine.contactCount(), 0);
    EXPECT_GT(mine.GetContact(0).normal.y, 0.99f);
    EXPECT_EQ(mine.GetContact(0).thisCollider, box->GetComponent<BoxCollider>());
    EXPECT_NEAR(mine.GetContact(0).point.y, 0.0f, 0.05f);
    const float impact = std::sqrt(2 * 9.81f * 1.5f);  // fell 1.5 m
    // The relative velocity is the other side's minus one's own: 0 - (-5.42) = +5.42 upward for
    // the box. It must be the speed before the contact was solved, as afterwards it would be near
    // 0.
    EXPECT_NEAR(mine.relativeVelocity.y, impact, 0.3f);
    // Stopping 2 kg at 5.42 m/s takes an impulse of 10.8; half of that is required, since the stop
    // may be spread over more than one step.
    EXPECT_GT(mine.impulse.y, 2 * impact * 0.5f);  // stops (most of) 2 kg at that speed

    // The ground's view mirrors it.
    const Collision& theirs = groundLog->lastCollisionEnter;
    EXPECT_EQ(theirs.collider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(theirs.rigidbody, rb);
    EXPECT_LT(theirs.GetContact(0).normal.y, -0.99f);
    EXPECT_TRUE(theirs.relativeVelocity == -mine.relativeVelocity);

    // Lifting the box out of contact ends the pair at the next step. The five further steps check
    // that the exit is not repeated; the box is still far above the ground by then.
    box->transform()->SetPosition({0, 10, 0});
    Steps(1);
    EXPECT_EQ(boxLog->lines.back(), "CollisionExit Ground");
    EXPECT_EQ(groundLog->lines.back(), "CollisionExit Box");
    size_t n = boxLog->lines.size();
    Steps(5);
    EXPECT_EQ(boxLog->lines.size(), n);
}

TEST_F(PhysicsTest, ASleepingWorldKeepsItsRestingContactsAndWakesOnAnyChange) {
    SceneObject* ground = Ground();
    SceneObject* box = Box("Box", {0, 0.6f, 0});
    auto* boxLog = box->AddComponent<ContactLog>();
    Rigidbody* rb = AddBody(box, 1);
    Steps(400);  // settles and falls asleep: later steps have nothing to simulate
    ASSERT_TRUE(rb->IsSleeping());
    const Vector3 rest = box->transform()->position();
    const int stays = boxLog->Count("CollisionStay Ground");
    Steps(10);
    // A world with nothing to simulate may skip its work, but it still has to send the stays.
    // Exactly one per step is expected, neither lost nor doubled.
    EXPECT_EQ(boxLog->Count("CollisionStay Ground"), stays + 10) << "a resting contact reports every step";
    EXPECT_TRUE(box->transform()->position() == rest);
    // Table of changes that must each bring the world back to life.
    struct Change {
        const char* what;
        std::function<void()> apply;
        std::function<bool()> seen;
    };
    // The lambdas capture locals by reference, so they may run only inside this test. 400 on 1 kg
    // for one step gives 8 m/s upward, and five steps without ground drop the box about 0.06 m;
    // both clear the 0.01 m threshold easily.
    const std::vector<Change> changes = {
        {"a push", [&] { rb->AddForce({0, 400, 0}); }, [&] { return box->transform()->position().y > rest.y + 0.01f; }},
        {"the ground taken away", [&] { ground->SetActive(false); },
         [&] { return box->transform()->position().y < rest.y - 0.01f; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Each change starts again from a sleeping box on active ground. Taking the ground away
        // has to stay last: after it the box falls for these 400 steps and would be far below when
        // the ground returns, so a following case could not settle.
        Steps(400);
        ground->SetActive(true);
        Steps(400);
        ASSERT_TRUE(rb->IsSleeping());
        c.apply();
        Steps(5);
        EXPECT_TRUE(c.seen());
    }
}

enum class Removal { DisableCollider, DestroyComponent, DestroyObject, DeactivateObject };

class RemovalTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

// The crate floats without gravity in the middle of a static trigger and does not move, so the
// exit can come from nothing but the removal. Each way must give the crate exactly one exit.
TEST_P(RemovalTest, RemovingAColliderReportsItsExits) {
    SceneObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    auto* zoneCollider = zone->GetComponent<BoxCollider>();
    zoneCollider->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    SceneObject* crate = Box("Crate", {0, 0, 0});
    auto* crateLog = crate->AddComponent<ContactLog>();
    AddBody(crate, 1, false);
    Steps(3);
    ASSERT_EQ(crateLog->Count("TriggerEnter Zone"), 1);
    switch (GetParam()) {
        case Removal::DisableCollider:
            zoneCollider->SetEnabled(false);
            break;
        case Removal::DestroyComponent:
            Destroy(zoneCollider);
            break;
        case Removal::DestroyObject:
            Destroy(zone);
            break;
        case Removal::DeactivateObject:
            zone->SetActive(false);
            break;
    }
    Steps(1);
    // The extra steps show that the removed pair is forgotten and sends no second exit.
    Steps(5);
    EXPECT_EQ(crateLog->Count("TriggerExit Zone"), 1);
    EXPECT_EQ(crateLog->lines.back(), "TriggerExit Zone");
    // In the other two cases the zone's object is destroyed or inactive. After DestroyObject,
    // zoneLog goes with its object and must not be read.
    if (GetParam() == Removal::DisableCollider || GetParam() == Removal::DestroyComponent) {
        // The zone's object lives on and hears about it too.
        EXPECT_EQ(zoneLog->lines.back(), "TriggerExit Crate");
    }
    if (GetParam() == Removal::DisableCollider) {
        // The crate has not moved, but the pair was closed by its exit, so enabling the collider
        // again counts as a new enter and not as a stay.
        zoneCollider->SetEnabled(true);
        Steps(1);
        EXPECT_EQ(crateLog->lines.back(), "TriggerEnter Zone");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RemovalTest,
                         ::testing::Values(Removal::DisableCollider, Removal::DestroyComponent, Removal::DestroyObject,
                                           Removal::DeactivateObject));

// The pick-up pattern: the collector destroys what it enters, from inside the callback.
class Collector final : public Component {
public:
    int collected = 0;
    int exits = 0;
    // Destroy is called while the world is still delivering this step's callbacks, so the delivery
    // must cope with objects being removed under it.
    void OnTriggerEnter(Collider& other) override {
        if (!other.CompareTag("Coin")) return;
        ++collected;
        Destroy(other.gameObject());
    }
    // The comparison adds 0 or 1. It reads the other collider, so a destroyed coin must still be
    // readable when its exit is delivered.
    void OnTriggerExit(Collider& other) override { exits += other.CompareTag("Coin"); }
};

// The coins stand at z = 2, 3 and 4 and the car covers 12 m, passing them all. They are close
// enough that the car can meet one while the last is still being removed. Three exits mean that
// destroying a coin ends its pair properly.
TEST_F(PhysicsTest, DestroyingTheOtherSideInsideACallbackIsSafe) {
    for (int i = 0; i < 3; ++i) {
        SceneObject* coin = Make("Coin", {0, 0, 2.0f + i});
        coin->AddComponent<SphereCollider>()->SetIsTrigger(true);
    }
    SceneObject* car = Box("Car", {0, 0, 0});
    auto* collector = car->AddComponent<Collector>();
    AddBody(car, 1, false)->SetVelocity({0, 0, 10});
    Steps(60);
    EXPECT_EQ(collector->collected, 3);
    EXPECT_EQ(collector->exits, 3);
}

TEST_F(PhysicsTest, RigidBodyOwnerOfChildCollidersGetsTheirCallbacks) {
    SceneObject* ground = Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    // A trigger beside the car that only the car's sensor (a child trigger) reaches.
    Box("Checkpoint", {3, 0, 0}, {1, 1, 1})->GetComponent<BoxCollider>()->SetIsTrigger(true);
    SceneObject* car = Make("Car", {0, 2, 0});
    auto* carLog = car->AddComponent<ContactLog>();
    // The body is added before its child colliders, so colliders that appear later must join it as
    // well.
    Rigidbody* rb = AddBody(car, 50);
    SceneObject* shell = Make("Shell", {0, 0, 0}, car->transform());
    auto* shellCollider = AddBox(shell, {3, 0.5f, 5});
    auto* shellLog = shell->AddComponent<ContactLog>();
    // At rest the car's origin is at y = 0.25, which puts the sensor at y = 0, inside the
    // checkpoint. The shell reaches x = 1.5 and the checkpoint starts at 2.5, so the shell cannot
    // cause the event itself. As a trigger, the sensor does not hold the car up although it dips
    // below the ground.
    SceneObject* sensor = Make("Sensor", {3, -0.25f, 0}, car->transform());
    AddBox(sensor, {0.5f, 0.5f, 0.5f})->SetIsTrigger(true);
    Steps(100);
    EXPECT_EQ(carLog->Count("CollisionEnter Ground"), 1);
    EXPECT_EQ(shellLog->Count("CollisionEnter Ground"), 1);
    EXPECT_EQ(carLog->Count("TriggerEnter Checkpoint"), 1);  // from the child sensor
    // An event goes to the object of the collider involved and to the body's owner, not to sibling
    // objects. The shell heard of its own collision above, but hears nothing of the sensor's
    // trigger.
    EXPECT_EQ(shellLog->Count("TriggerEnter Checkpoint"), 0);
    // The ground sees the child collider, its body and its own transform.
    const Collision& c = groundLog->lastCollisionEnter;
    EXPECT_EQ(c.collider, shellCollider);
    EXPECT_EQ(c.rigidbody, rb);
    EXPECT_EQ(c.transform, shell->transform());
    EXPECT_EQ(c.gameObject, shell);
}

struct PairCase {
    const char* name;
    int a, b;  // 0 = static, 1 = kinematic, 2 = dynamic; +10 = trigger
    bool collision;
    bool trigger;
};

class PairRuleTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The boxes are 1 m wide and 0.9 m apart, so they overlap by 0.1 m from the start. Each flag is
// compared with "exactly one enter", on both sides, so a pair that reports to one side alone
// fails.
TEST_P(PairRuleTest, WhichOverlappingPairsReport) {
    const PairCase& c = GetParam();
    auto make = [&](const char* name, int kind, float x) {
        SceneObject* o = Box(name, {x, 0, 0});
        // The trigger flag must be read before the next line strips it. Kind 11 is a trigger, and
        // 11 % 10 = 1 then makes it kinematic.
        o->GetComponent<BoxCollider>()->SetIsTrigger(kind >= 10);
        kind %= 10;
        if (kind > 0) {
            Rigidbody* rb = AddBody(o, 1, false);
            rb->SetIsKinematic(kind == 1);
        }
        return o->AddComponent<ContactLog>();
    };
    ContactLog* a = make("A", c.a, 0);
    ContactLog* b = make("B", c.b, 0.9f);
    Steps(2);
    EXPECT_EQ(a->Count("CollisionEnter B") == 1, c.collision);
    EXPECT_EQ(b->Count("CollisionEnter A") == 1, c.collision);
    EXPECT_EQ(a->Count("TriggerEnter B") == 1, c.trigger);
    EXPECT_EQ(b->Count("TriggerEnter A") == 1, c.trigger);
}

// The rows show two rules. Solid pairs report when at least one side is dynamic. Pairs with a
// trigger report when at least one side has a body of either kind, even when both sides are
// triggers.
INSTANTIATE_TEST_SUITE_P(Rules, PairRuleTest,
                         ::testing::Values(PairCase{"DynamicStatic", 2, 0, true, false},
                                           PairCase{"DynamicDynamic", 2, 2, true, false},
                                           PairCase{"KinematicDynamic", 1, 2, true, false},
                                           PairCase{"KinematicKinematic", 1, 1, false, false},
                                           PairCase{"KinematicStatic", 1, 0, false, false},
                                           PairCase{"StaticTriggerStatic", 10, 0, false, false},
                                           PairCase{"StaticTriggerKinematic", 10, 1, false, true},
                                           PairCase{"KinematicTriggerStatic", 11, 0, false, true},
                                           PairCase{"TriggerTriggerWithBody", 10, 12, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The car's front is at z = 2, just short of the pedestrian centred at 2.6, and nothing renews its
// 1.4 m/s. Even such a slow touch must give an enter, and the 100 steps check that a lasting
// contact does not break up into several.
TEST_F(PhysicsTest, ParkedCarRollingIntoKinematicPedestrianReports) {
    Ground();
    SceneObject* pedestrian = Make("Pedestrian", {0, 1, 2.6f});
    pedestrian->AddComponent<CapsuleCollider>();
    AddBody(pedestrian)->SetIsKinematic(true);
    auto* pedLog = pedestrian->AddComponent<ContactLog>();
    SceneObject* car = Box("Driveable", {0, 0.5f, 0}, {1.8f, 1, 4});
    Rigidbody* rb = AddBody(car, 1000);
    rb->SetVelocity({0, 0, 1.4f});  // walking pace
    Steps(100);
    EXPECT_EQ(pedLog->Count("CollisionEnter Driveable"), 1);
}

TEST_F(PhysicsTest, IgnoredLayersAndPairsPassThrough) {
    Physics::IgnoreLayerCollision(8, 9);
    // The pair is asked for in reverse order, as the layer table must be symmetric. Ignoring 8
    // with 9 must leave 8 with 8 alone.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    SceneObject* ground = Ground();
    ground->SetLayer(9);
    SceneObject* ghost = Box("Ghost", {0, 2, 0});
    ghost->SetLayer(8);
    AddBody(ghost);
    SceneObject* solid = Box("Solid", {3, 2, 0});
    AddBody(solid);
    SceneObject* paired = Box("Paired", {-3, 2, 0});
    AddBody(paired);
    Physics::IgnoreCollision(*paired->GetComponent<BoxCollider>(), *ground->GetComponent<BoxCollider>());
    EXPECT_TRUE(
        Physics::GetIgnoreCollision(*ground->GetComponent<BoxCollider>(), *paired->GetComponent<BoxCollider>()));
    // Falling freely for 60 steps covers about 7.2 m, so the two ignored boxes end far below the
    // ground while the third lands on it.
    Steps(60);
    EXPECT_LT(ghost->transform()->position().y, -1.0f);
    EXPECT_LT(paired->transform()->position().y, -1.0f);
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.02f);

    // A layer change at run time is picked up at the next step.
    solid->SetLayer(8);
    Steps(30);
    EXPECT_LT(solid->transform()->position().y, -0.5f);

    Physics::IgnoreLayerCollision(8, 9, false);
    // A new box is needed here, as the earlier ones have already dropped through the ground and
    // could not land on it again.
    SceneObject* late = Box("Late", {6, 2, 0});
    late->SetLayer(8);
    AddBody(late);
    Steps(60);
    EXPECT_NEAR(late->transform()->position().y, 0.5f, 0.02f);

    // Un-ignoring a pair, and destroying one side, forget it.
    auto* pairedBox = paired->GetComponent<BoxCollider>();
    auto* groundBox = ground->GetComponent<BoxCollider>();
    Physics::IgnoreCollision(*pairedBox, *groundBox, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(*pairedBox, *groundBox));
    // A pair left in the list would go on referring to a collider that no longer exists. The list
    // is read from the world's internals because the public query needs both colliders alive.
    Physics::IgnoreCollision(*solid->GetComponent<BoxCollider>(), *groundBox);
    DestroyImmediate(solid);
    EXPECT_TRUE(PhysicsWorld::Get().impl().ignoredPairs.empty());

    Physics::IgnoreLayerCollision(3, 40);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "IgnoreLayerCollision: layer 40 is outside 0..31"));
}

struct MaterialCase {
    const char* name;
    float friction;
    float bounciness;
    bool slides;
    bool bounces;
};

class MaterialTest : public PhysicsTest, public ::testing::WithParamInterface<MaterialCase> {};

// Ground, slider and ball share one material, so taking the average, minimum or maximum of two
// touching sides gives the same value. The slider tests friction and the ball, 10 m away, tests
// bounce in the same run.
TEST_P(MaterialTest, SharedMaterialsSetFrictionAndBounce) {
    auto mat = std::make_shared<PhysicMaterial>();
    mat->dynamicFriction = GetParam().friction;
    mat->bounciness = GetParam().bounciness;
    SceneObject* ground = Ground();
    ground->GetComponent<BoxCollider>()->SetMaterial(mat);
    SceneObject* slider = Box("Slider", {0, 0.5f, 0});
    slider->GetComponent<BoxCollider>()->SetMaterial(mat);
    Rigidbody* s = AddBody(slider);
    SceneObject* ball = Make("Ball", {10, 3, 0});
    ball->AddComponent<SphereCollider>()->SetMaterial(mat);
    Rigidbody* b = AddBody(ball);
    Steps(5);
    // The push comes after a few steps, when the slider already rests on the ground. At friction
    // 0.6 it loses about 5.9 m/s each second and stops within 0.85 s; without friction it keeps
    // its 5 m/s.
    s->SetVelocity({5, 0, 0});
    float highestAfterBounce = 0;
    bool landed = false;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        // Heights count only after the landing, since the ball starts at 3 m and would otherwise
        // pass as a bounce. It needs about 0.7 s to come down, which leaves roughly 0.6 s of the
        // run for a full bounce to rise past 1.5 m.
        if (ball->transform()->position().y < 0.6f) landed = true;
        if (landed) highestAfterBounce = std::max(highestAfterBounce, ball->transform()->position().y);
    }
    EXPECT_EQ(s->velocity().x > 4.0f, GetParam().slides);
    EXPECT_EQ(highestAfterBounce > 1.5f, GetParam().bounces);
    (void)b;
}

INSTANTIATE_TEST_SUITE_P(Materials, MaterialTest,
                         ::testing::Values(MaterialCase{"Ice", 0, 0, true, false},
                                           MaterialCase{"Rubber", 0.9f, 1, false, true},
                                           MaterialCase{"Default", 0.6f, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace physics_test
