// Rigid bodies: gravity, resting contact, force modes, frozen axes, continuous detection,
// kinematic motion, compound bodies and determinism.
#include <cmath>

#include "engine/core/Random.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

// Steps small scenes through the physics world and compares the resulting poses and velocities
// with values worked out by hand. The fixture tests build objects with its helpers, give a
// Rigidbody forces, velocities or moves, call Steps to advance time, then read back the Transform
// and the Rigidbody. Expected values are computed from this 0.02 s step, so it has to equal the
// step length the fixture simulates with. The determinism test builds its own world twice and
// compares the two runs with each other instead of with a formula.
constexpr float kStep = 0.02f;

// With n = 25 the speed is 4.905 m/s and the drop is 0.003924 * 325 = 1.275 m. The exact parabola
// over the same 0.5 s gives 1.226 m, far outside the 1e-3 tolerance, so this pins the integration
// order (velocity first, then position) as well as the gravity constant.
TEST_F(PhysicsTest, BodyFallsAtGravityRate) {
    SceneObject* ball = Make("Ball", {0, 100, 0});
    ball->AddComponent<SphereCollider>();
    Rigidbody* rb = AddBody(ball);
    const int n = 25;
    Steps(n);
    // Semi-implicit Euler: v_n = n g dt, y_n = y0 + g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(rb->velocity().y, -9.81f * kStep * n, 1e-4f);
    EXPECT_NEAR(ball->transform()->position().y, 100.0f - 9.81f * kStep * kStep * n * (n + 1) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0.0f);
    EXPECT_FLOAT_EQ(rb->velocity().z, 0.0f);
}

// Gravity is set once for the world, while the last argument of AddBody switches it off for one
// body. After 10 steps A moves at -2 * 0.02 * 10 = -0.4 m/s. B is compared exactly, because a body
// without gravity must get no contribution at all, not a small one.
TEST_F(PhysicsTest, GravityCanBeChangedAndSwitchedOffPerBody) {
    Physics::SetGravity({0, -2, 0});
    SceneObject* a = Make("A", {0, 10, 0});
    a->AddComponent<SphereCollider>();
    Rigidbody* ra = AddBody(a);
    SceneObject* b = Make("B", {5, 10, 0});
    b->AddComponent<SphereCollider>();
    Rigidbody* rbB = AddBody(b, 1, false);
    Steps(10);
    EXPECT_NEAR(ra->velocity().y, -2.0f * kStep * 10, 1e-4f);
    EXPECT_EQ(rbB->velocity().y, 0.0f);
    EXPECT_EQ(b->transform()->position().y, 10.0f);
    EXPECT_EQ(Physics::gravity().y, -2.0f);
}

// The box falls 2.5 m, which takes about 0.71 s, so the first 3 s leave over 2 s for settling. Its
// centre then lies half a box above the ground's top at y = 0. Rest and sleep are checked
// separately, since a body may lie still for a while before it is put to sleep.
TEST_F(PhysicsTest, BodyComesToRestOnGroundBoxAndFallsAsleep) {
    Ground();
    SceneObject* box = Box("Box", {0, 3, 0});
    Rigidbody* rb = AddBody(box, 5);
    Steps(150);  // 3 s
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(rb->velocity().Magnitude(), 0.05f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 1e-3f);
    Steps(150);
    EXPECT_TRUE(rb->IsSleeping());
    // Waking takes effect at once: no step runs between this call and the check.
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

// A sleeping body is not simulated, so losing its support has to wake it, or it would hang in the
// air. To get below y = 0 it must fall 0.5 m, which takes 16 steps; 25 leave room to spare.
TEST_F(PhysicsTest, RemovingTheGroundWakesABodySleepingOnIt) {
    SceneObject* ground = Ground();
    SceneObject* box = Box("Box", {0, 0.5f, 0});
    Rigidbody* rb = AddBody(box);
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    Destroy(ground);
    Steps(25);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_LT(box->transform()->position().y, 0.0f);
}

// One row per force mode. The torque test reuses the same rows and scales expectedDelta itself, so
// the numbers here stay those of the linear push.
struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedDelta;  // for a push of 10 on a 2 kg body over one 0.02 s step
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// Gravity is off and the push is along x, so the velocity read is the push alone. For 10 on 2 kg
// the rows give 0.1 (Force), 0.2 (Acceleration), 5 (Impulse) and 10 (VelocityChange). Force and
// Acceleration scale with the step time; Force and Impulse are divided by the mass.
TEST_P(ForceModeTest, LinearPushChangesVelocityByTheModesAmount) {
    const ForceCase& c = GetParam();
    SceneObject* o = Box("Body", {0, 0, 0});
    Rigidbody* rb = AddBody(o, 2, false);
    rb->SetAngularDrag(0);
    rb->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedDelta, 1e-5f);
    Steps(1);  // a force lasts one step only
    EXPECT_NEAR(rb->velocity().x, c.expectedDelta, 1e-5f);
}

TEST_P(ForceModeTest, TorqueChangesAngularVelocityByTheModesAmount) {
    const ForceCase& c = GetParam();
    SceneObject* o = Make("Ball");
    o->AddComponent<SphereCollider>();  // radius 0.5: inertia 0.4 m r^2 = 0.2 for 2 kg
    Rigidbody* rb = AddBody(o, 2, false);
    // Drag would take a share of the spin within the same step and blur the comparison with the
    // undamped value.
    rb->SetAngularDrag(0);
    rb->AddTorque({0, 10, 0}, c.mode);
    Steps(1);
    // The same numbers with inertia 0.2 in place of the mass 2: ten times the linear change.
    const float expected = c.mode == ForceMode::Acceleration || c.mode == ForceMode::VelocityChange
                               ? c.expectedDelta
                               : c.expectedDelta * 10.0f;
    EXPECT_NEAR(rb->angularVelocity().y, expected, 1e-4f);
}

// The last argument turns each row's name into the test's name. GoogleTest needs these to be
// unique and made of letters and digits, so keep new names in that form.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 2 * kStep},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f * kStep},
                                           ForceCase{"Impulse", ForceMode::Impulse, 10.0f / 2},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// No step runs here: an impulse changes both velocities immediately. 4 on 2 kg gives 2 m/s along z
// whatever the offset, and the offset adds spin on top. The spin about y is negative, so at x = 1
// its cross product points along +z and the point moves faster than the centre of mass.
TEST_F(PhysicsTest, ForceAtAnOffsetPushesAndSpins) {
    SceneObject* o = Box("Body", {0, 0, 0});
    Rigidbody* rb = AddBody(o, 2, false);
    rb->AddForceAtPosition({0, 0, 4}, {1, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-5f);
    EXPECT_LT(rb->angularVelocity().y, -0.1f);  // (1,0,0) x (0,0,4) points down
    Vector3 v = rb->GetPointVelocity({1, 0, 0});
    Vector3 expected = rb->velocity() + Vector3::Cross(rb->angularVelocity(), Vector3(1, 0, 0));
    EXPECT_TRUE(v == expected);
}

// Relative pushes are turned by the body's rotation before they are applied, and VelocityChange
// ignores mass and inertia, so the expected vectors are just the rotated inputs. Both are readable
// before the first step.
TEST_F(PhysicsTest, RelativeForcesFollowTheBodysTurnAndSleepStopsIt) {
    SceneObject* o = Box("Body", {0, 0, 0});
    o->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // local forward is world right
    Rigidbody* rb = AddBody(o, 2, false);
    rb->SetAngularDrag(0);
    rb->AddRelativeForce({0, 0, 4}, ForceMode::VelocityChange);
    EXPECT_TRUE(rb->velocity() == Vector3(4, 0, 0));
    rb->AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);  // local right is world back
    EXPECT_TRUE(rb->angularVelocity() == Vector3(0, 0, -1));
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping());
    // Sleep clears the velocity instead of storing it, so a later wake-up does not resume the old
    // motion. The five steps below confirm that the pose holds.
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_TRUE(rb->velocity() == Vector3::zero);
    Vector3 p = o->transform()->position();
    Steps(5);
    EXPECT_TRUE(o->transform()->position() == p);
    rb->AddForce({0, 10, 0}, ForceMode::Impulse);  // a push wakes it
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(PhysicsTest, DragSlowsByOneOverOnePlusDragTimesStep) {
    SceneObject* o = Box("Body", {0, 0, 0});
    Rigidbody* rb = AddBody(o, 1, false);
    rb->SetDrag(5);
    rb->SetVelocity({10, 0, 0});
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 10.0f / (1.0f + 5 * kStep), 1e-4f);
}

// The parameter is the constraint bit mask, cast to RigidbodyConstraints: 2, 4 and 8 hold position
// x, y and z, and 112 = 16 + 32 + 64 holds the rotation about all three axes.
class FrozenAxesTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrozenAxesTest, FrozenAxesStayExactlyWhereTheyWere) {
    const int bits = GetParam();
    SceneObject* o = Box("Body", {1, 5, 2});
    o->transform()->SetRotation(Quaternion::Euler(10, 20, 30));
    Rigidbody* rb = AddBody(o);
    rb->SetConstraints(static_cast<RigidbodyConstraints>(bits));
    const Vector3 p0 = o->transform()->position();
    const Quaternion q0 = o->transform()->rotation();
    // A force lasts one step, so the push and the torque are given again before each step to keep
    // pressing against the frozen axes.
    for (int i = 0; i < 20; ++i) {
        rb->AddForce({30, 30, 30});
        rb->AddTorque({1, 2, 3});
        Steps(1);
    }
    const Vector3 p = o->transform()->position();
    const Vector3 v = rb->velocity();
    // These checks work both ways: a frozen axis must keep its exact float value, and a free one
    // must have changed. A solver that pushes the body back after letting it drift would fail the
    // exact comparison.
    EXPECT_EQ(p.x == p0.x, (bits & 2) != 0);
    EXPECT_EQ(p.y == p0.y, (bits & 4) != 0);
    EXPECT_EQ(p.z == p0.z, (bits & 8) != 0);
    // Holding the position is not enough. Velocity building up behind a frozen axis would be
    // released as a jump once the constraint is lifted.
    if (bits & 2) {
        EXPECT_EQ(v.x, 0.0f);
    }
    if (bits & 8) {
        EXPECT_EQ(v.z, 0.0f);
    }
    // The rotation is expected to stay put when all three bits are set. With fewer, the torque
    // could still turn the body about a free axis.
    const bool rotationFrozen = (bits & 112) == 112;
    EXPECT_EQ(o->transform()->rotation().ExactlyEquals(q0), rotationFrozen);
    if (rotationFrozen) {
        EXPECT_EQ(rb->angularVelocity().Magnitude(), 0.0f);
    }
}

// 0 freezes nothing, 10 = 2 + 8 holds x and z, 112 holds the rotation, and 122 = 112 + 10 combines
// the two. Bit 4 is in none of them, so y has to move in every case.
INSTANTIATE_TEST_SUITE_P(ContentValues, FrozenAxesTest, ::testing::Values(0, 10, 112, 122));

struct DetectionCase {
    const char* name;
    CollisionDetectionMode mode;
    bool stopsAtWall;
};

class DetectionTest : public PhysicsTest, public ::testing::WithParamInterface<DetectionCase> {};

// The wall fills z = 1.95 to 2.05, and the sphere touches it while its centre is between 1.9 and
// 2.1. One step takes the centre from -1 to 5, so no end-of-step pose overlaps the wall and
// Discrete passes through. Stopping requires a test of the path between the poses. Gravity is off
// to keep the flight on the z axis.
TEST_P(DetectionTest, FastSmallBodyAgainstThinWall) {
    Box("Wall", {0, 0, 2}, {4, 4, 0.1f});
    SceneObject* o = Make("Bullet", {0, 0, -1});
    o->AddComponent<SphereCollider>()->SetRadius(0.05f);
    Rigidbody* rb = AddBody(o, 0.1f, false);
    rb->SetCollisionDetectionMode(GetParam().mode);
    rb->SetVelocity({0, 0, 300});  // 6 m per step against a 0.1 m wall
    Steps(3);
    if (GetParam().stopsAtWall)
        EXPECT_LT(o->transform()->position().z, 2.0f);
    else
        EXPECT_GT(o->transform()->position().z, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectionTest,
                         ::testing::Values(DetectionCase{"Discrete", CollisionDetectionMode::Discrete, false},
                                           DetectionCase{"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic,
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pusher covers 60 * 0.05 = 3 m at 2.5 m/s and meets the crate about two thirds of the way. It
// ends at x = 0 with its front face at 0.5, so the crate's centre should be near 1.0; 0.8 allows
// for some overlap.
TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    Ground();
    SceneObject* crate = Box("Crate", {0, 0.5f, 0});
    AddBody(crate, 1);
    SceneObject* pusher = Box("Pusher", {-3, 0.5f, 0});
    Rigidbody* kin = AddBody(pusher);
    kin->SetIsKinematic(true);
    Steps(10);
    for (int i = 0; i < 60; ++i) {
        // The transform is moved before the step, so the step sees the displacement and can give
        // the pusher a speed to pass on to the crate.
        pusher->transform()->SetPosition(pusher->transform()->position() + Vector3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0.0f, 1e-4f);  // kinematic: exactly where it was put
    EXPECT_EQ(pusher->transform()->position().y, 0.5f);
    EXPECT_GT(crate->transform()->position().x, 0.8f);  // pushed ahead of it
}

// MovePosition and MoveRotation record a target that the next step carries out, so the transform
// still shows the old pose in between. For the kinematic body the move counts as motion: 3 m in
// 0.02 s is 150 m/s. For the dynamic body it is a placement that leaves the 1 m/s alone.
TEST_F(PhysicsTest, MovePositionIsHonouredAtTheNextStep) {
    SceneObject* k = Box("Kinematic", {0, 0, 0});
    Rigidbody* kin = AddBody(k);
    kin->SetIsKinematic(true);
    SceneObject* d = Box("Dynamic", {10, 0, 0});
    Rigidbody* dyn = AddBody(d, 1, false);
    dyn->SetVelocity({1, 0, 0});
    Steps(1);
    kin->MovePosition({0, 3, 0});
    kin->MoveRotation(Quaternion::Euler(0, 90, 0));
    dyn->MovePosition({10, 5, 0});
    EXPECT_EQ(k->transform()->position().y, 0.0f);  // not yet
    Steps(1);
    EXPECT_TRUE(k->transform()->position() == Vector3(0, 3, 0));
    EXPECT_TRUE(k->transform()->rotation() == Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(d->transform()->position().y, 5.0f, 1e-5f);
    EXPECT_NEAR(dyn->velocity().x, 1.0f, 1e-5f);          // placed, velocity kept
    EXPECT_NEAR(kin->velocity().y, 3.0f / kStep, 1e-2f);  // a kinematic move has the speed of the move
}

// The new transform pose must win over the body's own. After the jump one step adds 1 * 0.02 to z,
// giving 0.02. Had the old pose been kept, z would be 0.12 and x still 0.
TEST_F(PhysicsTest, TeleportingADynamicBodyThroughItsTransformPlacesIt) {
    SceneObject* o = Box("Body", {0, 0, 0});
    Rigidbody* rb = AddBody(o, 1, false);
    rb->SetVelocity({0, 0, 1});
    Steps(5);
    o->transform()->SetPosition({50, 0, 0});
    Steps(1);
    EXPECT_NEAR(o->transform()->position().x, 50.0f, 1e-5f);
    EXPECT_NEAR(o->transform()->position().z, kStep, 1e-6f);  // from the new place, at the old speed
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-6f);
}

// The colliders exist before the body is added, so adding it has to adopt those already on child
// objects; the attachment is checked without a step. Equal boxes at x = -1 and x = 1 put the
// centre of mass on the root.
TEST_F(PhysicsTest, ChildCollidersFormOneCompoundBody) {
    Ground();
    SceneObject* root = Make("Car", {0, 2, 0});
    SceneObject* left = Make("Left", {-1, 0, 0}, root->transform());
    SceneObject* right = Make("Right", {1, 0, 0}, root->transform());
    auto* l = AddBox(left);
    auto* r = AddBox(right);
    Rigidbody* rb = AddBody(root, 10);
    EXPECT_EQ(l->attachedRigidbody(), rb);
    EXPECT_EQ(r->attachedRigidbody(), rb);
    Steps(150);
    // Both boxes rest on the ground together and move as one piece.
    EXPECT_NEAR(left->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(right->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(Vector3::Distance(left->transform()->position(), right->transform()->position()), 2.0f, 1e-4f);
    EXPECT_TRUE(rb->centerOfMass() == Vector3::zero);
}

TEST_F(PhysicsTest, BodyUnderAnotherBodyKeepsItsOwnMotion) {
    // A ragdoll's limb: a body whose transform hangs under another body. Bodies added child first.
    SceneObject* torso = Box("Torso", {0, 50, 0});
    SceneObject* arm = Make("Arm", {3, 0, 0}, torso->transform());
    arm->AddComponent<SphereCollider>();
    // The child's body is registered before its parent's. If poses were written back in that order
    // without care, the torso's fall would be carried into the arm a second time: 2.55 m instead
    // of 1.275 m. Both bodies must land on their own world-space result.
    Rigidbody* armBody = AddBody(arm);
    AddBody(torso);
    armBody->SetVelocity({0, 0, 2});
    const int n = 25;
    Steps(n);
    const float fall = 9.81f * kStep * kStep * n * (n + 1) / 2;
    EXPECT_NEAR(torso->transform()->position().y, 50 - fall, 1e-3f);
    EXPECT_NEAR(arm->transform()->position().y, 50 - fall, 1e-3f);
    EXPECT_NEAR(arm->transform()->position().z, 2 * kStep * n, 1e-3f);
    EXPECT_NEAR(arm->transform()->position().x, 3.0f, 1e-4f);
}

// Volume grows with the cube of the radius, so the centre lies at 3 * 8 / 9 = 2.667. Weighing both
// spheres alike would give 1.5.
TEST_F(PhysicsTest, CentreOfMassFollowsTheCollidersUnlessSet) {
    SceneObject* root = Make("Body", {0, 0, 0});
    Make("Small", {0, 0, 0}, root->transform())->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Make("Big", {3, 0, 0}, root->transform())->AddComponent<SphereCollider>()->SetRadius(1.0f);
    Rigidbody* rb = AddBody(root, 1, false);
    Steps(1);
    // Volume-weighted: the big sphere is 8 times the small one.
    EXPECT_NEAR(rb->centerOfMass().x, 3.0f * 8 / 9, 1e-4f);
    // A centre set by hand has to survive the next step, which must not work it out from the
    // colliders again. The body sits unrotated at the origin, so local and world centre agree.
    rb->SetCenterOfMass({0, -0.5f, 0});
    Steps(1);
    EXPECT_TRUE(rb->centerOfMass() == Vector3(0, -0.5f, 0));
    EXPECT_TRUE(rb->worldCenterOfMass() == Vector3(0, -0.5f, 0));
    rb->SetAngularVelocity({0, 1, 0});
    // The lever arm starts at the centre of mass: (1, -0.5, 0) - (0, -0.5, 0) = (1, 0, 0), and a
    // spin of 1 about y gives -1 along z. From the former centre at x = 2.667 the sign would flip.
    EXPECT_TRUE(rb->GetPointVelocity({1, -0.5f, 0}) == Vector3(0, 0, -1));
}

TEST_F(PhysicsTest, RemovingTheRigidBodyLeavesItsCollidersStatic) {
    SceneObject* o = Box("Body", {0, 5, 0});
    Rigidbody* rb = AddBody(o);
    auto* box = o->GetComponent<BoxCollider>();
    Steps(5);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The collider must drop its pointer at once, since rb is gone after this line and must not be
    // used again. The object then stays where its five steps of falling left it, and the ray shows
    // that the collider is still in the world.
    DestroyImmediate(rb);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    float y = o->transform()->position().y;
    Steps(5);
    EXPECT_EQ(o->transform()->position().y, y);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 20, 0}, Vector3::down, hit));
    EXPECT_EQ(hit.collider, box);
}

// A refused value leaves the old mass in place. The warning names the object and prints the kept
// mass with six decimals, so renaming the box or changing the format breaks the match.
TEST_F(PhysicsTest, InvalidMassIsRefusedWithAWarning) {
    SceneObject* o = Box("Body", {0, 0, 0});
    Rigidbody* rb = AddBody(o, 3);
    rb->SetMass(-1);
    EXPECT_EQ(rb->mass(), 3.0f);
    EXPECT_TRUE(
        log().Contains(LogLevel::Warning, "The mass of the rigid body on Body must be above 0; keeping 3.000000"));
}

// Runs a busy little scene and returns every pose, bit for bit.
std::vector<float> RunPile() {
    // Both runs pass the same arguments. Random is shared static state, so the runs draw equal
    // values only if it is in the same state after this line.
    testing_support::HeadlessWorld w{0.02f, 77};
    SceneObject* ground = w.Make("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    std::vector<SceneObject*> bodies;
    for (int i = 0; i < 12; ++i) {
        SceneObject* o = w.Make("B" + std::to_string(i));
        // The bodies start 1.1 m apart in height, from 1.0 to 13.1 m, with small random offsets so
        // they topple and collide off centre. The loop index picks shape and mass, which leaves
        // the random draws as the sole varying input.
        o->transform()->SetPosition({Random::Range(-1.0f, 1.0f), 1.0f + i * 1.1f, Random::Range(-1.0f, 1.0f)});
        o->transform()->SetRotation(Quaternion::Euler(Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f), 0));
        if (i % 3 == 0)
            o->AddComponent<SphereCollider>()->SetRadius(0.4f);
        else
            o->AddComponent<BoxCollider>()->SetSize({0.8f, 0.5f, 1.2f});
        o->AddComponent<Rigidbody>()->SetMass(1.0f + i);
        bodies.push_back(o);
    }
    SceneObject* sweeper = w.Make("Sweeper");
    sweeper->transform()->SetPosition({-6, 0.5f, 0});
    sweeper->AddComponent<BoxCollider>()->SetSize({1, 1, 6});
    sweeper->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (int f = 0; f < 200; ++f) {
        // The sweeper waits for frames 0 to 50, then moves in the remaining 149: 5.96 m at 2 m/s,
        // from x = -6 to about -0.04, into the pile.
        if (f > 50) sweeper->transform()->SetPosition(sweeper->transform()->position() + Vector3(0.04f, 0, 0));
        w.Step(1);
    }
    std::vector<float> out;
    for (SceneObject* o : bodies) {
        Vector3 p = o->transform()->position();
        Quaternion q = o->transform()->rotation();
        // Seven floats per body, in creation order. The caller's index 11 * 7 + 1 = 78 relies on
        // this layout to find the last body's height.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsDeterminism, TwoIdenticalWorldsGiveBitIdenticalPoses) {
    std::vector<float> first = RunPile();
    // It stays alive during the second run, so results that depend on addresses, such as an order
    // sorted by pointer, are likely to differ.
    std::vector<char> spacer(4096 * 3, 1);  // different heap layout for the second run
    std::vector<float> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    // The comparison has no tolerance. A reported index i is component i % 7 of body i / 7: value
    // 15 is the y of body 2.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "value " << i;
    // The pile really moved (a frozen scene would pass trivially): the top body started at 13.1 m.
    EXPECT_LT(first[11 * 7 + 1], 6.0f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A knocked-over prop or a released ragdoll is set moving in the frame it turns dynamic.
TEST_F(PhysicsTest, ABodyTurnedDynamicTakesAVelocitySetInTheSameFrame) {
    SceneObject* box = Box("Box", {0, 5, 0});
    Rigidbody* rb = AddBody(box, 1, false);
    rb->SetIsKinematic(true);
    // These steps let the body really be simulated as kinematic before the switch.
    Steps(3);
    rb->SetIsKinematic(false);
    // No step runs between the switch and these calls, so the body must already accept velocities.
    // If the change waited for the next step, they could be lost.
    rb->SetVelocity({3, 0, 0});
    rb->SetAngularVelocity({0, 2, 0});
    EXPECT_NEAR(rb->velocity().x, 3, 1e-5f);
    Steps(50);  // 1 s
    EXPECT_NEAR(box->transform()->position().x, 3, 0.05f);
    // The wide tolerance leaves room for angular drag, which is not switched off here.
    EXPECT_NEAR(rb->angularVelocity().y, 2, 0.2f);
}

}  // namespace
}  // namespace physics_test
