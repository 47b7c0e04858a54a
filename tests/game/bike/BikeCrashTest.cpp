// A hard crash throws the rider off the game's bike: a loose wreck and the rider's ragdoll carry
// on with the bike's motion, the bike camera follows the ragdoll, and the rider is back on the
// bike a few seconds later (or when recovery is asked for), the camera back on the bike.
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Ragdoll.h"
#include "packages/vcam/PerlinNoise.h"
#include "packages/vcam/VirtualCamera.h"
#include "tests/game/bike/RidingFixture.h"

using namespace riding_test;
using engine::Transform;

namespace {

class CrashTest : public RidingTest {
protected:
    Bike RiddenBike() {
        Bike b = MakeBike(0, {0, 0, 0});
        Transform* clone = MakeClone({-1, 0, 0});
        Step();
        Mount(b, clone);
        return b;
    }
};

TEST_F(CrashTest, ContactRulesTellAHardHitFromALandingAndAParkedBike) {
    Bike b = RiddenBike();
    ASSERT_TRUE(b.drive->isRidden());
    // Impulse divided by mass gives the speeds in the table: 2000 / 150 is 13.3 m/s and 1400 / 150
    // is 9.3 m/s. The limit lies between the two.
    b.body->SetMass(150);
    Transform* lean = b.controller->bikeReferences.LeanTransform.get();
    const engine::Vector3 centre = b.controller->bikeReferences.collider->bounds().center;
    const engine::Vector3 front = centre + lean->forward() * 1.2f;  // head-on, at the middle height
    const engine::Vector3 high = centre + lean->up() * 0.5f;        // a wall at the rider's chest
    const engine::Vector3 under = centre - lean->up() * 0.3f;       // the underside
    struct Case {
        const char* what;
        engine::Vector3 point;
        float impulse;
        bool ignoreBottom;
        bool crash;
    };
    const Case cases[] = {
        {"13.3 m/s against a wall", high, 2000, true, true},
        {"9.3 m/s against a wall", high, 1400, true, false},
        {"head-on at the middle", front, 2000, true, true},
        {"a hard landing", under, 5000, true, false},
        {"a hard landing, bottom hits counted", under, 5000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two rows send the same hit to the same point; only this flag differs, and it
        // alone decides between a landing and a crash.
        b.crash->IgnoreBottomCollision = c.ignoreBottom;
        EXPECT_EQ(b.crash->IsHardCrash(c.point, lean->forward() * -c.impulse), c.crash);
    }
    // A parked bike knocked over never throws a rider it does not have.
    b.controller->SetEnabled(false);
    // More than twice the impulse that counted as a crash at this same point, so the switched-off
    // controller is what makes the answer no.
    EXPECT_FALSE(b.crash->IsHardCrash(high, {0, 0, -5000}));
}

TEST_F(CrashTest, TheRiderBecomesARagdollMovingWithTheBikeAndTheCameraFollowsIt) {
    Bike b = RiddenBike();
    ASSERT_NE(b.camera, nullptr);
    vcam::VirtualCamera* cam = b.camera->cameras[0].get();
    Transform* initialFollow = cam->Follow();
    ASSERT_NE(initialFollow, nullptr);
    // No frame runs between this and the crash, so the ragdoll and the wreck can be checked
    // against 12 m/s before drag or contacts change it.
    b.body->SetVelocity({0, 0, 12});
    b.crash->recoverAfter = 0;  // recovery by call only
    b.crash->ForceActivateRagdoll();

    EXPECT_TRUE(b.crash->isRagdollActivated());
    EXPECT_FALSE(b.root->activeSelf()) << "the whole bike is switched off";
    SceneObject* ragdoll = b.crash->characterRagdollInstance();
    ASSERT_NE(ragdoll, nullptr);
    ASSERT_NE(b.crash->bikeRagdollInstance(), nullptr);
    auto* parts = ragdoll->GetComponent<engine::Ragdoll>();
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(parts->isActive());
    for (const auto& p : parts->parts()) {
        ASSERT_TRUE(p.body);
        // A kinematic body would not be moved by forces, so the part could not fall and tumble
        // with the speed it was given.
        EXPECT_FALSE(p.body->isKinematic());
        EXPECT_NEAR(p.body->velocity().z, 12, 0.01f);
    }
    auto* wreck = b.crash->bikeRagdollInstance()->GetComponent<engine::Rigidbody>();
    ASSERT_NE(wreck, nullptr);
    EXPECT_NEAR(wreck->velocity().z, 12, 0.01f);
    EXPECT_EQ(cam->Follow(), b.crash->hipTransform());
    EXPECT_EQ(cam->LookAt(), b.crash->hipTransform());
    EXPECT_TRUE(log().Contains("Rider thrown off Vehicle_Bike_0"));

    StepSeconds(1);
    EXPECT_GT(b.crash->hipTransform()->position().z, 3) << "the rider flies on";
    // A second crash while down changes nothing.
    b.crash->ForceActivateRagdoll();
    // Still the same instance, so the second call did not build a new ragdoll.
    EXPECT_EQ(b.crash->characterRagdollInstance(), ragdoll);

    b.crash->ReEnableBike();
    Step();
    EXPECT_FALSE(b.crash->isRagdollActivated());
    EXPECT_TRUE(b.root->activeSelf());
    EXPECT_TRUE(b.controller->canAccelerate);
    // A squared length under 1e-6 means less than 0.001 m/s: the bike comes back standing still,
    // without the 12 m/s it crashed at.
    EXPECT_LT(b.body->velocity().SqrMagnitude(), 1e-6f);
    EXPECT_EQ(cam->Follow(), initialFollow);
    EXPECT_EQ(b.crash->characterRagdollInstance(), nullptr);
}

TEST_F(CrashTest, ThePlayerIsBackOnTheBikeWhereTheRiderLandedAfterTheRecoveryTime) {
    Bike b = RiddenBike();
    b.body->SetVelocity({0, 0, 10});
    b.crash->ForceActivateRagdoll();
    // The two waits put the checks 0.2 s before and 0.2 s after the recovery time, so coming back
    // too early or too late fails.
    StepSeconds(b.crash->recoverAfter - 0.2f);
    ASSERT_TRUE(b.crash->isRagdollActivated());
    // Read 0.2 s before recovery; the ragdoll may still slide in that time, which the 0.5 margins
    // on x and z allow for.
    const engine::Vector3 hips = b.crash->hipTransform()->position();
    StepSeconds(0.4f);
    EXPECT_FALSE(b.crash->isRagdollActivated());
    EXPECT_TRUE(b.root->activeSelf());
    EXPECT_NEAR(b.root->transform()->position().x, hips.x, 0.5f);
    EXPECT_NEAR(b.root->transform()->position().z, hips.z, 0.5f);
    EXPECT_LT(b.root->transform()->position().y, 0.6f) << "stood on the floor, not at hip height";
    EXPECT_TRUE(log().Contains("Rider back on Vehicle_Bike_0"));
    EXPECT_TRUE(log().Contains("Bike camera back on Vehicle_Bike_0"));
}

TEST_F(CrashTest, GettingOffWhileThrownPutsTheRiderBackAndThenParksTheBike) {
    Bike b = MakeBike(0, {0, 0, 0});
    engine::Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(b, clone);
    // With timed recovery off, only the request to get off can bring the rider back.
    b.crash->recoverAfter = 0;
    b.crash->ForceActivateRagdoll();
    ASSERT_FALSE(b.root->activeSelf());
    b.drive->ExitDriveable(clone);
    // The wait covers both steps in turn, back onto the bike and then off it, which is why the
    // bike ends active but its controller disabled.
    StepSeconds(4);
    EXPECT_FALSE(b.crash->isRagdollActivated());
    EXPECT_TRUE(b.root->activeSelf());
    EXPECT_FALSE(b.controller->enabled());
    EXPECT_TRUE(clone->gameObject()->activeSelf());
    EXPECT_EQ(changes.back(), ControllerType::TPS);
}

TEST_F(CrashTest, RecoveryWhenNotCrashedChangesNothing) {
    Bike b = RiddenBike();
    // A real recovery leaves canAccelerate on, so false here works as a marker: it would flip if
    // either call did its work.
    b.controller->canAccelerate = false;
    b.crash->ReEnableBike();
    b.crash->ResetBike();
    EXPECT_FALSE(b.controller->canAccelerate);
    EXPECT_FALSE(log().Contains("Rider back on Vehicle_Bike_0"));
}

TEST_F(CrashTest, RidingIntoAWallAtSpeedThrowsTheRider) {
    Bike b = RiddenBike();
    SceneObject* wall = Make("Wall");
    wall->AddComponent<engine::BoxCollider>()->SetSize({10, 3, 1});
    // A box 1 deep centred at z 14 has its near face at 13.5; 3 high and centred at y 1.5, it
    // reaches from 0 to 3.
    wall->transform()->SetPosition({0, 1.5f, 14});
    b.crash->recoverAfter = 0;
    b.body->SetVelocity({0, 0, 20});
    // Stops at the crash itself and gives up after 120 frames, so a rider who stays on fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 120 && !b.crash->isRagdollActivated(); ++i) Step();
    EXPECT_TRUE(b.crash->isRagdollActivated());
}

TEST_F(CrashTest, AGentleTouchOfAWallKeepsTheRiderOn) {
    Bike b = RiddenBike();
    SceneObject* wall = Make("Wall");
    wall->AddComponent<engine::BoxCollider>()->SetSize({10, 3, 1});
    wall->transform()->SetPosition({0, 1.5f, 3});
    // The near face is at z 2.5; at a steady 2 m/s the two seconds would cover 4 m, so there is
    // time for the touch.
    b.body->SetVelocity({0, 0, 2});
    StepSeconds(2);
    EXPECT_FALSE(b.crash->isRagdollActivated());
}

// ---------------------------------------------------------------- the bike camera

TEST(BikeCameraShake, NoiseGainsGrowFromTheThresholdToTopSpeed) {
    struct Case {
        float v, threshold, maxSpeed, factor;
    };
    // The factor is the share of the way from threshold to top speed, held between 0 and 1: 65
    // gives (65 - 50) / (80 - 50) = 0.5, 95 stays at 1 and 40 at 0. With threshold and top speed
    // both 50 there is no span to divide by, and the result is 0.
    const Case cases[] = {{65, 50, 80, 0.5f}, {50, 50, 80, 0}, {40, 50, 80, 0},  {80, 50, 80, 1},
                          {95, 50, 80, 1},    {70, 50, 50, 0}, {10, 0, 20, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Kestro::CameraController::ShakeFactor(c.v, c.threshold, c.maxSpeed), c.factor)
            << c.v << " " << c.threshold << " " << c.maxSpeed;
}

TEST_F(CrashTest, TheCameraWidensWithSpeedShakesAboveTheThresholdAndCyclesOnC) {
    Bike b = RiddenBike();
    Kestro::CameraController* rig = b.camera;
    ASSERT_EQ(rig->cameras.size(), 2u);
    EXPECT_EQ(rig->gameObject()->name(), "CameraController_Vehicle_Bike_0");
    EXPECT_EQ(rig->transform()->parent(), nullptr) << "the rig lives at the scene root";
    vcam::VirtualCamera* chase = rig->cameras[0].get();
    vcam::PerlinNoise* noise = chase->GetNoise();
    ASSERT_NE(noise, nullptr);
    EXPECT_NEAR(chase->lens.fieldOfView, rig->minFOV, 0.5f);
    EXPECT_EQ(noise->amplitudeGain, 0);

    rig->speedThresholdForShake = 4;
    // At exactly 14 m/s the factor would be (14 - 4) / (24 - 4) = 0.5; the step can change the
    // speed, so the expected gains are worked out from the speed read back.
    b.controller->bikeSettings.maxSpeed = 24;
    b.body->SetVelocity({0, 0, 14});
    Step();  // the next physics step reads the new speed
    const float v = b.controller->localBikeVelocity().Magnitude();
    ASSERT_GT(v, 4);
    rig->FrameStep(0);
    const float t = Kestro::CameraController::ShakeFactor(v, 4, 24);
    EXPECT_TRUE(rig->isShaking());
    EXPECT_FLOAT_EQ(noise->amplitudeGain, rig->shakeAmplitude * t);
    EXPECT_FLOAT_EQ(noise->frequencyGain, rig->shakeFrequency * t);
    const float before = rig->smoothFOV();
    rig->FrameStep(0.1f);
    // Strictly between the old value and maxFOV: the view eases wider over time and does not jump.
    EXPECT_GT(rig->smoothFOV(), before);
    EXPECT_LT(rig->smoothFOV(), rig->maxFOV);
    EXPECT_FLOAT_EQ(chase->lens.fieldOfView, rig->smoothFOV());

    // The other camera takes over on C and the shake stops with the switch.
    engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::C, true));
    Step();
    EXPECT_EQ(rig->currentCameraIndex, 1);
    EXPECT_TRUE(rig->cameras[1]->gameObject()->activeSelf());
    EXPECT_FALSE(chase->gameObject()->activeSelf());
    EXPECT_EQ(noise->amplitudeGain, 0);

    // Parked, the camera is still.
    b.controller->SetEnabled(false);
    rig->FrameStep(0.1f);
    EXPECT_FALSE(rig->isShaking());
}

}  // namespace
