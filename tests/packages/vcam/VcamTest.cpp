// Virtual cameras and the brain: which camera is live, cuts and blends, follow and look-at with
// damping, lens, noise gains, and the main camera (with its listener) outliving any rig.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/PerlinNoise.h"
#include "packages/vcam/VirtualCamera.h"
#include "tests/support/HeadlessWorld.h"

namespace vcam_test {
namespace {
using namespace engine;
using vcam::CameraBrain;
using vcam::VirtualCamera;

// Fixture for the camera tests. Each test places rigs around one main camera, steps the world so
// the brain can choose and apply a pose, then reads the result from the main object or its Camera
// rather than from the rig.
class VcamTest : public testing_support::WorldTest {
protected:
    SceneObject* mainObj = nullptr;
    Camera* mainCamera = nullptr;
    CameraBrain* brain = nullptr;

    void SetUp() override {
        mainObj = Make("Main Camera");
        mainObj->SetTag("MainCamera");
        mainCamera = mainObj->AddComponent<Camera>();
        brain = mainObj->AddComponent<CameraBrain>();
    }
    // A fixed camera at a pose (no targets), made inactive unless asked.
    VirtualCamera* Cam(const std::string& name, Vector3 at, bool active = true) {
        SceneObject* o = Make(name);
        // The yaw in degrees is taken from the x position, so cameras placed at different x also
        // face different ways: one at x = 10 is turned 10 degrees, one at x = 0 looks straight
        // ahead.
        o->transform()->SetPositionAndRotation(at, Quaternion::Euler(0, at.x, 0));
        auto* v = o->AddComponent<VirtualCamera>();
        o->SetActive(active);
        return v;
    }
    // Reads the main object's transform, which holds what the last step left there. After moving
    // or switching a rig, step the world before calling this.
    Vector3 Shown() const { return mainObj->transform()->position(); }
};

TEST_F(VcamTest, MostRecentActivationIsLiveAndDeactivationFallsBack) {
    VirtualCamera* a = Cam("A", {10, 1, 0});
    VirtualCamera* b = Cam("B", {20, 1, 0});
    VirtualCamera* c = Cam("C", {30, 1, 0}, false);
    Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
    EXPECT_EQ(Shown(), (Vector3{20, 1, 0}));
    EXPECT_TRUE(b->IsLive());
    EXPECT_FALSE(a->IsLive());

    struct Move {
        VirtualCamera* cam;
        bool activate;
        VirtualCamera* live;
    };
    // The rows build on each other, so their order matters. A and B start active with B newer. C
    // comes and goes, A leaves and returns as the newest, then B and finally A drop out, which
    // leaves no candidate.
    const Move moves[] = {
        {c, true, c},   // newest wins
        {c, false, b},  // back to the one before
        {a, false, b},  // dropping a camera that is not live changes nothing
        {a, true, a},   // reactivating makes it the newest again
        {b, false, a}, {a, false, nullptr},
    };
    for (const Move& m : moves) {
        m.cam->gameObject()->SetActive(m.activate);
        Step();
        EXPECT_EQ(brain->ActiveVirtualCamera(), m.live) << m.cam->name() << (m.activate ? " on" : " off");
        // The last row expects no live camera, so there is no transform to compare with; the held
        // picture is checked after the loop.
        if (m.live) {
            EXPECT_EQ(Shown(), m.live->transform()->position());
        }
    }
    // Nothing live: the picture stays where it was.
    EXPECT_EQ(Shown(), (Vector3{10, 1, 0}));
    EXPECT_TRUE(mainCamera->isActiveAndEnabled());
}

TEST_F(VcamTest, DisablingTheComponentAlsoTakesItOutOfTheRunning) {
    Cam("A", {10, 1, 0});
    VirtualCamera* b = Cam("B", {20, 1, 0});
    Step();
    // Here the game object stays active and just the component is switched off, unlike the
    // SetActive calls in the test above.
    b->SetEnabled(false);
    Step();
    EXPECT_EQ(Shown(), (Vector3{10, 1, 0}));
}

TEST_F(VcamTest, SwitchingCutsUnlessABlendIsSet) {
    Cam("A", {0, 1, 0});
    Step();
    VirtualCamera* b = Cam("B", {10, 1, 0}, false);
    b->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(Shown(), (Vector3{10, 1, 0})) << "a cut";
    EXPECT_FALSE(brain->IsBlending());

    VirtualCamera* c = Cam("C", {10, 1, 20}, false);
    // Set before activation, so the blend time is already in place when the brain first meets this
    // camera.
    c->blendTime = 1.0f;
    c->gameObject()->SetActive(true);
    StepSeconds(0.5f);
    EXPECT_TRUE(brain->IsBlending());
    // B and C differ in position by z alone, 0 against 20. Half of the one-second blend should
    // therefore show about 10, and the tolerance of 0.8 leaves room for the step size.
    EXPECT_NEAR(Shown().z, 10.0f, 0.8f) << "half-way through an eased blend";
    // Brings the total to 1.1 s, just past the end of the blend, so the pose must now match C
    // exactly.
    StepSeconds(0.6f);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(Shown(), (Vector3{10, 1, 20}));
}

TEST_F(VcamTest, BrainDefaultBlendAppliesWhenTheCameraSetsNone) {
    Cam("A", {0, 1, 0});
    Step();
    // Set after A is already showing, so it governs the move to B. That move covers 40 units in 2
    // s; the bounds at 1 s are wide because they need to prove just that the camera is under way,
    // neither still at A nor already at B.
    brain->defaultBlendTime = 2.0f;
    Cam("B", {0, 1, 40}, false)->gameObject()->SetActive(true);
    StepSeconds(1.0f);
    EXPECT_GT(Shown().z, 5.0f);
    EXPECT_LT(Shown().z, 35.0f);
    StepSeconds(1.1f);
    EXPECT_EQ(Shown().z, 40.0f);
}

TEST_F(VcamTest, FollowsAndLooksAtItsTargets) {
    SceneObject* target = Make("Target");
    target->transform()->SetPositionAndRotation({5, 0, 5}, Quaternion::Euler(0, 90, 0));
    VirtualCamera* v = Cam("Follow", {0, 0, 0});
    // The offset is in the target's own frame. With the target at {5, 0, 5} turned 90 degrees,
    // local z of -6 becomes world x of -6, giving {5 - 6, 0 + 2, 5} = {-1, 2, 5}.
    v->followOffset = {0, 2, -6};
    v->lookAtOffset = {0, 1, 0};
    v->SetFollow(target->transform());
    v->SetLookAt(target->transform());
    Step();
    // Six metres behind a target facing +x, two up.
    EXPECT_NEAR((Shown() - Vector3{-1, 2, 5}).Magnitude(), 0.0f, 1e-3f);
    Vector3 toTarget = (Vector3{5, 1, 5} - Shown()).Normalized();
    EXPECT_NEAR(Vector3::Angle(mainObj->transform()->forward(), toTarget), 0.0f, 0.1f);
}

TEST_F(VcamTest, DampingEasesAfterAJumpOfTheTarget) {
    SceneObject* target = Make("Target");
    VirtualCamera* v = Cam("Follow", {0, 0, 0}, false);
    v->followOffset = {0, 0, -5};
    v->positionDamping = 1.0f;
    v->SetFollow(target->transform());
    v->gameObject()->SetActive(true);
    // Starts the test from a settled pose at z = -5, so the easing measured below comes from the
    // target's jump and not from the camera's own starting position.
    v->SnapToTargets();
    Step();
    EXPECT_NEAR(Shown().z, -5.0f, 1e-3f);
    // The goal moves from z = -5 to z = 5, a jump of 10.
    target->transform()->SetPosition({0, 0, 10});
    StepSeconds(0.2f);
    const float early = Shown().z;
    EXPECT_GT(early, -5.0f);
    EXPECT_LT(early, 2.0f) << "still catching up";
    StepSeconds(0.8f);
    // One second has passed since the jump, equal to positionDamping. About 5 % of 10, or 0.5, may
    // remain, and the tolerance of 0.6 allows slightly more.
    EXPECT_NEAR(Shown().z, 5.0f, 10 * 0.06f) << "about 95 % of the jump in the damping time";
    StepSeconds(2.0f);
    EXPECT_NEAR(Shown().z, 5.0f, 0.05f);
}

TEST_F(VcamTest, LensReachesTheMainCamera) {
    VirtualCamera* v = Cam("Wide", {0, 1, 0});
    v->lens.fieldOfView = 75;
    v->lens.farClipPlane = 175;
    Step();
    EXPECT_EQ(mainCamera->fieldOfView, 75.0f);
    EXPECT_EQ(mainCamera->farClipPlane, 175.0f);
}

TEST_F(VcamTest, NoiseGainsScaleTheShake) {
    VirtualCamera* v = Cam("Shaky", {0, 1, 0});
    auto* noise = v->gameObject()->AddComponent<vcam::PerlinNoise>();
    noise->positionAmplitude = {0.2f, 0.2f, 0};
    noise->rotationAmplitude = {2, 2, 1};
    // Same noise time, different amplitude gains: the offsets scale exactly.
    struct Case {
        float gain;
    };
    noise->Advance(3.3f);
    Vector3 base, baseEuler;
    noise->amplitudeGain = 1;
    noise->Sample(base, baseEuler);
    // A base offset near zero would make the scaling checks below pass whatever the gain did, so
    // the test stops here in that case.
    ASSERT_GT(base.Magnitude(), 1e-3f);
    for (Case c : {Case{0}, Case{0.5f}, Case{2}}) {
        noise->amplitudeGain = c.gain;
        Vector3 p, e;
        noise->Sample(p, e);
        EXPECT_NEAR((p - base * c.gain).Magnitude(), 0.0f, 1e-5f) << c.gain;
        EXPECT_NEAR((e - baseEuler * c.gain).Magnitude(), 0.0f, 1e-4f) << c.gain;
    }
    // The frequency gain sets how fast the noise runs; 0 holds it still.
    const float t0 = noise->noiseTime();
    noise->frequency = 1;
    noise->frequencyGain = 2;
    noise->Advance(0.5f);
    EXPECT_NEAR(noise->noiseTime() - t0, 1.0f, 1e-5f);
    noise->frequencyGain = 0;
    noise->Advance(5);
    EXPECT_NEAR(noise->noiseTime() - t0, 1.0f, 1e-5f);

    // Through the brain: gain 0 shows the camera's own pose, a gain shakes it.
    noise->amplitudeGain = 0;
    Step();
    EXPECT_EQ(Shown(), (Vector3{0, 1, 0}));
    noise->amplitudeGain = 1;
    noise->frequencyGain = 1;
    float moved = 0;
    for (int i = 0; i < 30; ++i) {
        Step();
        // Keeps the largest offset over the 30 steps, since the noise may pass close to zero on
        // any single one.
        moved = std::max(moved, (Shown() - Vector3{0, 1, 0}).Magnitude());
    }
    EXPECT_GT(moved, 0.01f);
    // Noise stays within -1 to 1 and the amplitude is 0.2 on x and y and 0 on z, so the offset
    // cannot exceed 0.2 * sqrt(2), about 0.283.
    EXPECT_LE(moved, 0.2f * std::sqrt(2.0f) + 1e-3f);
}

TEST(PerlinNoiseTest, SmoothBoundedAndZeroOnTheLattice) {
    float prev = vcam::PerlinNoise::Noise1(0, 7);
    float biggest = 0;
    // Samples x from 0.01 to 40 in steps of 0.01, so the limit of 0.1 between neighbours also
    // catches a break where one lattice cell meets the next.
    for (int i = 1; i <= 4000; ++i) {
        float x = i * 0.01f;
        float n = vcam::PerlinNoise::Noise1(x, 7);
        EXPECT_LE(std::fabs(n), 1.0f);
        EXPECT_LT(std::fabs(n - prev), 0.1f) << "no jumps at " << x;
        biggest = std::max(biggest, std::fabs(n));
        prev = n;
    }
    EXPECT_GT(biggest, 0.3f) << "not flat";
    // Negative integers are included because rounding toward zero and rounding down pick different
    // cells there.
    for (int i = -3; i <= 3; ++i) EXPECT_NEAR(vcam::PerlinNoise::Noise1(static_cast<float>(i), 7), 0.0f, 1e-6f);
    // Compared between lattice points, because at an integer both seeds would give zero.
    EXPECT_NE(vcam::PerlinNoise::Noise1(2.5f, 7), vcam::PerlinNoise::Noise1(2.5f, 8)) << "seeds differ";
}

// The player's camera as the gameplay scene builds it: one main camera that hears and draws,
// and the third-person rig as a virtual camera. Switching the rig off must not stop either.
TEST_F(VcamTest, MainCameraAndListenerSurviveTheThirdPersonRig) {
    auto* listener = mainObj->AddComponent<AudioListener>();
    SceneObject* walker = Make("Walker");
    walker->transform()->SetPosition({3, 0, 3});
    SceneObject* rig = Make("ThirdPersonRig");
    rig->AddComponent<VirtualCamera>();
    auto* tps = rig->AddComponent<character::ThirdPersonCamera>();
    tps->SetTarget(walker->transform());
    Step();
    EXPECT_EQ(Camera::main(), mainCamera);
    EXPECT_EQ(AudioListener::active(), listener);
    // Compared with the rig's own transform, so the test does not depend on the distance or height
    // the third-person camera chooses.
    EXPECT_NEAR((Shown() - rig->transform()->position()).Magnitude(), 0.0f, 1e-4f) << "the rig takes the picture";
    const Vector3 before = Shown();

    rig->SetActive(false);
    StepSeconds(0.5f);
    EXPECT_EQ(Camera::main(), mainCamera);
    EXPECT_TRUE(mainCamera->isActiveAndEnabled());
    EXPECT_EQ(AudioListener::active(), listener);
    EXPECT_EQ(Shown(), before) << "the last picture holds";

    // A car camera taking over, then the rig coming back.
    VirtualCamera* carCam = Cam("CarCamera", {50, 3, 0}, false);
    carCam->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(Shown(), (Vector3{50, 3, 0}));
    // Both switches happen before the next step, so the brain goes from the car camera to the rig
    // without a step in which neither is active.
    carCam->gameObject()->SetActive(false);
    rig->SetActive(true);
    walker->transform()->SetPosition({8, 0, 8});
    StepSeconds(0.5f);
    EXPECT_NEAR((Shown() - rig->transform()->position()).Magnitude(), 0.0f, 1e-4f);
    // A loose bound that leaves the rig's framing free yet rules out the car camera's pose, which
    // is more than 40 units away.
    EXPECT_LT((Shown() - Vector3{8, 2, 8}).Magnitude(), 8.0f) << "behind the walker again";
}

TEST_F(VcamTest, ThirdPersonStatesSetTheRigsLens) {
    SceneObject* walker = Make("Walker");
    SceneObject* rig = Make("ThirdPersonRig");
    auto* v = rig->AddComponent<VirtualCamera>();
    auto* tps = rig->AddComponent<character::ThirdPersonCamera>();
    tps->SetTarget(walker->transform());
    tps->SwitchState("FPS", false);
    Step();
    // Checks the two hops in turn: the state's field of view reaches the rig's lens, then the
    // brain carries it to the main camera. The expected value is read from the state itself, so
    // retuning it does not break the test.
    EXPECT_EQ(v->lens.fieldOfView, tps->states["FPS"].fieldOfView);
    EXPECT_EQ(mainCamera->fieldOfView, tps->states["FPS"].fieldOfView);
}

}  // namespace
}  // namespace vcam_test
