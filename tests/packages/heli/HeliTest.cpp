// The helicopter flight package: lift and the collective, the hover assist, pitch, roll and yaw,
// the speed limits, ground effect, the rotors winding up and down with the engine, the rotor
// sound, and the follow camera.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "packages/heli/HelicopterController.h"
#include "packages/heli/HelicopterFollowCamera.h"
#include "packages/heli/RotorSound.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace heli;
using testing_support::WorldTest;

namespace {

// Zero along +z, 90 along +x and negative toward -x, in the range -180 to 180. The value jumps at
// 180, so the plain comparisons in the tests hold only while a turn stays clear of that point.
float Heading(const Transform& t) {
    Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Pitch and bank show up together as one unsigned angle between the body's up and the world's up.
// Turning about the vertical does not change it.
float TiltDegrees(const Transform& t) {
    return Vector3::Angle(t.up(), Vector3::up);
}

Vector3 Horizontal(Vector3 v) {
    return {v.x, 0, v.z};
}

// heli and rb refer to the helicopter made last. After a test destroys it, neither may be used
// until MakeHelicopter has set them again, as the tests that loop over cases do.
class HeliTest : public WorldTest {
protected:
    HelicopterController* heli = nullptr;
    Rigidbody* rb = nullptr;
    // Kept as a positive magnitude, so free fall for t seconds reads -g * t.
    float g = 0;

    void SetUp() override {
        SceneObject* ground = Make("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({1000, 1, 1000});
        // The box is 1 m thick and its centre sits at -0.5, which puts its top face at y = 0. The
        // heights in the tests count from there.
        ground->transform()->SetPosition({0, -0.5f, 0});
        g = -Physics::gravity().y;
    }

    // A helicopter body whose root sits 1 m above its skids' underside.
    HelicopterController* MakeHelicopter(Vector3 at, bool withRotors = false) {
        SceneObject* root = Make("Helicopter");
        root->transform()->SetPosition(at);
        root->AddComponent<BoxCollider>()->SetSize({2.0f, 2.0f, 4.0f});
        rb = root->AddComponent<Rigidbody>();
        rb->SetMass(1200);
        if (withRotors) {
            SceneObject* main = Make("MainRotor", root->transform());
            main->transform()->SetLocalPosition({0, 1.2f, 0});
            SceneObject* tail = Make("TailRotor", root->transform());
            tail->transform()->SetLocalPosition({0.3f, 0.8f, -5});
            auto* m = main->AddComponent<MainRotorController>();
            auto* s = tail->AddComponent<SubRotorController>();
            // Both rotors begin disabled. RotorsSpinUpAndDownWithTheEngine later expects the
            // controller's own SetEnabled to switch them on and off.
            m->SetEnabled(false);
            s->SetEnabled(false);
            heli = root->AddComponent<HelicopterController>();
            // These two fields carry the same names as their types. After heli-> the name means
            // the field; elsewhere, as in the rotor test's declarations, it means the type.
            heli->MainRotorController = m;
            heli->SubRotorController = s;
        } else {
            heli = root->AddComponent<HelicopterController>();
        }
        // Half the 2 m height of the collider. A root at y = 31 therefore reports 30 m above the
        // ground, and a parked one at y = 1 reports 0. Change the box and this value together.
        heli->groundClearance = 1.0f;
        return heli;
    }

    // A key counts as held until the matching up event is applied. A test that flies several cases
    // in one world has to release its key before the next case.
    void Key(KeyCode k, bool down) { engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::KeyEvent(k, down)); }
    // Goes through heli, so MakeHelicopter must have run first.
    Transform& T() { return *heli->transform(); }
};

}  // namespace

// The lever is set once and left alone with the assist off, so the vertical speed after one second
// equals the net acceleration. The windows around the expected values leave room for damping and
// step error.
TEST_F(HeliTest, LiftOvercomesGravityOnlyAboveTheHoverCollective) {
    struct Case {
        float collective;
        float minVy, maxVy;  // vertical speed after one second from rest
    };
    // Full collective lifts with 21 m/s^2, so the share that balances gravity is 9.81 / 21, about
    // 0.467.
    const float hover = 9.81f / 21.0f;
    const std::vector<Case> cases = {
        {1.0f, 10.0f, 12.5f},   // 21 - g = 11.2 m/s^2 up (the climb cap is 12 m/s)
        {0.0f, -10.1f, -9.5f},  // no lift: free fall
        {hover, -0.3f, 0.3f},   // just carries its weight
    };
    for (const Case& c : cases) {
        // 40 m is far above the reach of ground effect, and one second of free fall costs about 5
        // m, so the ground plays no part in any of the cases.
        HelicopterController* h = MakeHelicopter({0, 40, 0});
        h->hoverAssist = false;
        h->SetCollective(c.collective);
        StepSeconds(1.0f);
        const float vy = rb->velocity().y;
        EXPECT_GE(vy, c.minVy) << "collective " << c.collective;
        EXPECT_LE(vy, c.maxVy) << "collective " << c.collective;
        EXPECT_FLOAT_EQ(h->collective(), c.collective) << "the lever stays where it was left";
        Destroy(h->gameObject());
        // Gives the destruction a frame to take effect, because the next case puts its helicopter
        // at the same spot.
        Step();
    }
}

TEST_F(HeliTest, SpaceRaisesAndCtrlLowersTheLeverWithoutTheAssist) {
    MakeHelicopter({0, 40, 0})->hoverAssist = false;
    Key(KeyCode::Space, true);
    StepSeconds(0.5f);
    // From 0 to 0.4 in half a second: the lever travels about 0.8 of its range per second while
    // the key is down, and the next check shows it stays put after release.
    EXPECT_NEAR(heli->collective(), 0.4f, 0.03f);
    Key(KeyCode::Space, false);
    StepSeconds(0.5f);
    EXPECT_NEAR(heli->collective(), 0.4f, 0.03f);
    Key(KeyCode::RightControl, true);
    StepSeconds(1.0f);
    // A full second of Ctrl would take off about 0.8, twice what is left. The exact zero shows
    // that the lever stops at its lower end and does not go negative.
    EXPECT_FLOAT_EQ(heli->collective(), 0.0f);
}

TEST_F(HeliTest, TakesOffWithSpaceAndHoversWhereTheLiftWasReleased) {
    MakeHelicopter({0, 1.0f, 0});
    StepSeconds(0.5f);
    EXPECT_NEAR(T().position().y, 1.0f, 0.1f) << "centred sticks on the ground stay on the ground";
    Key(KeyCode::Space, true);
    StepSeconds(2.0f);
    Key(KeyCode::Space, false);
    EXPECT_GT(T().position().y, 10.0f);
    StepSeconds(2.0f);  // the climb runs out
    // Read after the two seconds of settling. While the climb is still running out, the altitude
    // to hold is not yet a fair centre for the half-metre band checked below.
    const float held = heli->heldAltitude();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 600; ++i) {
        Step();
        lo = std::min(lo, T().position().y);
        hi = std::max(hi, T().position().y);
    }
    EXPECT_GT(lo, held - 0.5f);
    EXPECT_LT(hi, held + 0.5f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 0.1f);
}

TEST_F(HeliTest, CtrlDescendsAndTheAssistSlowsTheTouchDown) {
    MakeHelicopter({0, 31, 0});  // skids 30 m up
    Key(KeyCode::LeftControl, true);
    StepSeconds(2.0f);
    EXPECT_NEAR(rb->velocity().y, -heli->climbSpeed, 0.3f) << "high up it comes down at the full rate";
    float touchDown = 0;
    // touchDown doubles as the flag that ends the loop: it stays 0 until the skids come within 5
    // cm of the ground. If that never happens in ten seconds, the assert after the loop fails.
    for (int i = 0; i < 10 * 60 && touchDown == 0; ++i) {
        // Taken before the step, because the contact inside the step already brakes the body and
        // would hide the speed it arrived with.
        const float vy = rb->velocity().y;
        Step();
        if (heli->heightAboveGround() < 0.05f) touchDown = vy;
    }
    ASSERT_LT(touchDown, 0.0f) << "it reached the ground";
    // Both sides are negative, so greater means slower. The extra 0.5 m/s allows for the assist
    // lagging behind the rate it aims for.
    EXPECT_GT(touchDown, -(heli->landingSpeed + 0.5f)) << "and met it gently (the assist trails a little)";
    StepSeconds(1.0f);
    EXPECT_NEAR(T().position().y, 1.0f, 0.1f);
    EXPECT_LT(TiltDegrees(T()), 1.0f);
}

TEST_F(HeliTest, CentredSticksWithTheAssistHoldAltitudeAndLevelOut) {
    MakeHelicopter({0, 30, 0});
    // Pitched, banked and turned off the axes at once, with a sideways drift added below, so the
    // assist has to level out, brake and keep the heading at the same time.
    T().SetRotation(Quaternion::Euler(15, 40, -12));
    const float heading = Heading(T());
    rb->SetVelocity({6, 0, -4});
    Step();
    float lo = 1e9f, hi = -1e9f;
    // Ten seconds in frames, worked out from the world's own step. The altitude band covers the
    // whole recovery, from the second frame on, not just its end.
    const int frames = static_cast<int>(10.0f / world.frameStep());
    for (int i = 0; i < frames; ++i) {
        Step();
        lo = std::min(lo, T().position().y);
        hi = std::max(hi, T().position().y);
    }
    EXPECT_GT(lo, 29.0f);
    EXPECT_LT(hi, 31.0f);
    EXPECT_LT(TiltDegrees(T()), 1.0f);
    EXPECT_LT(rb->angularVelocity().Magnitude(), 0.02f);
    EXPECT_LT(Horizontal(rb->velocity()).Magnitude(), 0.5f) << "the hover brake stops the drift";
    EXPECT_NEAR(Heading(T()), heading, 3.0f) << "levelling keeps the heading";
}

// A fresh helicopter has no rotation, so its own forward and right coincide with the world axes in
// the table. That lets the velocity be compared with the world directions directly.
TEST_F(HeliTest, SticksTiltTheRotorAndTheHelicopterFliesThatWay) {
    struct Case {
        KeyCode key;
        Vector3 direction;
    };
    const std::vector<Case> cases = {
        {KeyCode::W, Vector3::forward},
        {KeyCode::S, Vector3::back},
        {KeyCode::D, Vector3::right},
        {KeyCode::A, Vector3::left},
    };
    for (const Case& c : cases) {
        MakeHelicopter({0, 30, 0});
        Key(c.key, true);
        StepSeconds(3.0f);
        // Released without a step in between, so the velocity, tilt and altitude read below still
        // belong to full stick.
        Key(c.key, false);
        const Vector3 v = rb->velocity();
        const std::string name(KeyName(c.key));
        EXPECT_GT(Vector3::Dot(v, c.direction), 6.0f) << name;
        // With a unit direction, the length of the cross product is the sideways part of the
        // velocity. For v = (0.2, 0, 8) flying forward it is 0.2.
        EXPECT_LT(Vector3::Cross(Horizontal(v), c.direction).Magnitude(), 0.5f) << name << " flies straight";
        EXPECT_NEAR(TiltDegrees(T()), heli->maxTiltAngle, 2.0f) << name;
        EXPECT_NEAR(T().position().y, 30.0f, 1.5f) << name << ": the assist keeps the altitude";
        Destroy(heli->gameObject());
        Step();
    }
}

TEST_F(HeliTest, QAndETurnTheHeadingAtTheYawRate) {
    MakeHelicopter({0, 30, 0});
    Key(KeyCode::E, true);
    StepSeconds(1.5f);
    // The body turns in radians per second while maxYawRate is in degrees, hence the conversion.
    // After 1.5 s the rate must have settled at the limit, with E turning to the right.
    EXPECT_NEAR(rb->angularVelocity().y * Mathf::Rad2Deg, heli->maxYawRate, 3.0f);
    const float right = Heading(T());
    EXPECT_GT(right, 60.0f);
    Key(KeyCode::E, false);
    StepSeconds(1.5f);
    EXPECT_NEAR(rb->angularVelocity().y, 0.0f, 0.02f) << "the turn stops with the key";
    const float stopped = Heading(T());
    Key(KeyCode::Q, true);
    StepSeconds(1.0f);
    EXPECT_LT(Heading(T()), stopped - 40.0f);
    EXPECT_LT(TiltDegrees(T()), 1.0f) << "yawing does not tip it over";
}

// Keys are held and the lever is set to full, so anything the disabled controller still applied
// would show as lift, sideways speed or rotation. 60 m leaves plenty of height for the fall.
TEST_F(HeliTest, ADisabledControllerAppliesNothing) {
    MakeHelicopter({0, 60, 0})->SetEnabled(false);
    heli->hoverAssist = false;
    heli->SetCollective(1.0f);
    for (KeyCode k : {KeyCode::Space, KeyCode::W, KeyCode::D, KeyCode::E}) Key(k, true);
    StepSeconds(1.0f);
    EXPECT_NEAR(rb->velocity().y, -g * 1.0f, 0.4f) << "it falls like a stone";
    EXPECT_LT(Horizontal(rb->velocity()).Magnitude(), 1e-3f);
    EXPECT_LT(rb->angularVelocity().Magnitude(), 1e-3f);
    EXPECT_FALSE(heli->engineRunning());
    EXPECT_FLOAT_EQ(heli->input().pitch, 0.0f) << "input is not even read";
    // No key event follows. The keys are still down from before, so enabling is enough for the
    // controller to read the stick and start the engine.
    heli->SetEnabled(true);
    StepSeconds(0.5f);
    EXPECT_GT(heli->input().pitch, 0.0f);
    EXPECT_TRUE(heli->engineRunning());
}

// Two keys push the helicopter diagonally, which tells a limit on the combined speed from one on
// each axis: limiting each axis to 20 would let it reach about 28.3 m/s.
TEST_F(HeliTest, SpeedLimitsHold) {
    MakeHelicopter({0, 40, 0});
    heli->maxSpeed = 20.0f;
    Key(KeyCode::W, true);
    Key(KeyCode::D, true);
    float fastest = 0;
    for (int i = 0; i < 20 * 60; ++i) {
        Step();
        fastest = std::max(fastest, Horizontal(rb->velocity()).Magnitude());
    }
    EXPECT_LE(fastest, heli->maxSpeed * 1.01f);
    EXPECT_GE(Horizontal(rb->velocity()).Magnitude(), heli->maxSpeed * 0.97f) << "and it is reached";

    heli->hoverAssist = false;
    // Full lever nets about 11.2 m/s^2 upward, which over the four seconds below would come to
    // nearly 45 m/s if nothing capped the climb. Reaching at least 95 % of the cap shows that the
    // limit is what stopped it.
    heli->SetCollective(1.0f);
    Key(KeyCode::W, false);
    Key(KeyCode::D, false);
    float climb = 0;
    for (int i = 0; i < 4 * 60; ++i) {
        Step();
        climb = std::max(climb, rb->velocity().y);
    }
    EXPECT_LE(climb, heli->maxVerticalSpeed * 1.02f);
    EXPECT_GE(climb, heli->maxVerticalSpeed * 0.95f);
}

// The lever carries 95 % of the weight, so the helicopter sinks unless ground effect multiplies
// the lift by more than 1 / 0.95, about 1.053. The sign of the vertical speed then tells whether
// the effect was there.
TEST_F(HeliTest, GroundEffectAddsLiftNearTheGround) {
    // A collective just short of carrying the weight in free air.
    const float collective = 0.95f * 9.81f / 21.0f;
    struct Case {
        float clearance;  // skids above the ground
        bool rises;
    };
    for (const Case& c : std::vector<Case>{{0.5f, true}, {3.0f, true}, {20.0f, false}}) {
        MakeHelicopter({0, 1.0f + c.clearance, 0});
        heli->hoverAssist = false;
        heli->SetCollective(collective);
        Step(3);  // the first physics step comes in the frame after the start
        const bool inReach = c.clearance < heli->groundEffectHeight;
        if (inReach) {
            EXPECT_NEAR(heli->heightAboveGround(), c.clearance, 0.05f) << "its own collider is not the ground";
            // The factor falls in a straight line from 1 + strength at the ground to 1 at
            // groundEffectHeight. Halfway up, half of the strength is left.
            EXPECT_NEAR(heli->groundEffect(),
                        1 + heli->groundEffectStrength * (1 - c.clearance / heli->groundEffectHeight), 0.01f);
        } else {
            // Beyond groundEffectHeight no ground is reported at all: the height reads infinite,
            // not the true 20 m, and the factor is exactly 1.
            EXPECT_EQ(heli->heightAboveGround(), Mathf::Infinity);
            EXPECT_FLOAT_EQ(heli->groundEffect(), 1.0f);
        }
        // Kept short, so the clearance hardly changes before the direction of travel is judged.
        StepSeconds(0.2f);
        EXPECT_EQ(rb->velocity().y > 0, c.rises) << c.clearance;
        Destroy(heli->gameObject());
        Step();
    }
}

TEST_F(HeliTest, RotorsSpinUpAndDownWithTheEngine) {
    MakeHelicopter({0, 1.0f, 0}, true);
    heli->SetEnabled(false);
    MainRotorController& main = *heli->MainRotorController;
    SubRotorController& tail = *heli->SubRotorController;
    auto* sound = main.gameObject()->AddComponent<AudioSource>();
    // With playOnAwake off, a playing sound can only mean that the rotor started it.
    sound->playOnAwake = false;
    sound->loop = true;
    sound->clip = RotorLoopClip();
    main.rotorSound = sound;
    // Space stays down for the rest of the test. Whether the helicopter lifts off then depends on
    // the engine and the rotor speed alone.
    Key(KeyCode::Space, true);
    StepSeconds(1.0f);
    EXPECT_FALSE(main.spinning());
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_NEAR(T().position().y, 1.0f, 0.1f);

    heli->SetEnabled(true);
    // Checked before any step: the controller passes its enabled state on to both rotors within
    // SetEnabled itself.
    EXPECT_TRUE(main.enabled());
    EXPECT_TRUE(tail.enabled());
    // The speed grows evenly with time, so 40 % of spinUpTime gives a fraction of 0.4. Pitch runs
    // between minPitch and maxPitch with that fraction, and volume is maxVolume times it.
    StepSeconds(main.spinUpTime * 0.4f);
    EXPECT_NEAR(main.speedFraction(), 0.4f, 0.03f);
    EXPECT_NEAR(tail.speedFraction(), 0.4f, 0.03f);
    EXPECT_NEAR(T().position().y, 1.0f, 0.1f) << "too little rotor speed to lift off";
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_NEAR(sound->pitch(), Mathf::Lerp(main.minPitch, main.maxPitch, main.speedFraction()), 1e-4f);
    EXPECT_NEAR(sound->volume, main.maxVolume * main.speedFraction(), 1e-4f) << "and its loudness";
    StepSeconds(main.spinUpTime * 0.6f + 0.1f);
    EXPECT_FLOAT_EQ(main.speedFraction(), 1.0f);
    EXPECT_FLOAT_EQ(sound->pitch(), main.maxPitch);
    EXPECT_GT(T().position().y, 3.0f) << "lifts off once the rotor is up to speed";

    // The rotor turns about its own axis at its speed.
    const float before = main.angle();
    Step();
    // DeltaAngle copes with the angle wrapping past 360: from 350 to 10 counts as 20. It gives the
    // true turn as long as one frame covers less than half a revolution.
    EXPECT_NEAR(Mathf::DeltaAngle(before, main.angle()), main.maxSpeed * world.frameStep(), 0.5f);
    // Comparing the axes shows that each rotor spins about the right one: the main rotor keeps its
    // up along the body's up, the tail rotor its right along the body's right.
    EXPECT_NEAR(Vector3::Angle(main.transform()->up(), T().up()), 0.0f, 0.1f);
    EXPECT_NEAR(Vector3::Angle(tail.transform()->right(), T().right()), 0.0f, 0.1f);

    heli->SetEnabled(false);
    EXPECT_FALSE(main.enabled());
    EXPECT_FALSE(tail.enabled());
    StepSeconds(main.spinDownTime * 0.5f);
    EXPECT_NEAR(main.speedFraction(), 0.5f, 0.03f) << "winds down, does not stop dead";
    EXPECT_NEAR(sound->pitch(), Mathf::Lerp(main.minPitch, main.maxPitch, 0.5f), 0.02f);
    heli->SetEnabled(true);
    StepSeconds(0.25f);
    // A quarter second adds 0.25 / spinUpTime to the half speed that was left. A restart from zero
    // would miss that sum by 0.5.
    EXPECT_NEAR(main.speedFraction(), 0.5f + 0.25f / main.spinUpTime, 0.03f) << "spins up from where it was";
    heli->SetEnabled(false);
    StepSeconds(main.spinDownTime + 0.1f);
    EXPECT_FALSE(main.spinning());
    EXPECT_FALSE(tail.spinning());
    EXPECT_FALSE(sound->isPlaying());
    const float still = main.angle();
    Step(10);
    EXPECT_FLOAT_EQ(main.angle(), still);
}

TEST(RotorSound, LoopsWithoutASeam) {
    auto clip = RotorLoopClip();
    ASSERT_TRUE(clip);
    const std::span<const float> s = clip->samples();
    ASSERT_GT(s.size(), 1000u);
    EXPECT_NEAR(clip->length(), 1.0f, 0.01f);
    float peak = 0, biggestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
        biggestStep = std::max(biggestStep, std::fabs(s[i] - s[i - 1]));
    }
    EXPECT_GT(peak, 0.5f);
    // In a loop the first sample follows the last one, so the jump between these two is what would
    // be heard once per round.
    EXPECT_LT(std::fabs(s.front() - s.back()), 0.05f) << "no click where the loop joins";
}

namespace {
class FollowCameraTest : public WorldTest {
protected:
    // The announcement pointer is static and outlives the test, while the test that sets it uses a
    // local object. Clearing it keeps later cameras from reaching for something that is gone.
    void TearDown() override { HelicopterFollowCamera::targetNotification = nullptr; }
};
}  // namespace

// The remaining gap must shrink as exp(-strength * t). With strength 5, half a second leaves
// exp(-2.5), about 8 % of it. Different strengths for position and rotation in the second case
// would expose a mix-up of the two.
TEST_F(FollowCameraTest, ClosesTheGapsAtItsTwoStrengths) {
    struct Case {
        float position, rotation;
    };
    for (const Case& c : std::vector<Case>{{5, 5}, {2, 8}}) {
        Transform* anchor = Make("Anchor")->transform();
        anchor->SetPosition({10, 5, -20});
        anchor->SetRotation(Quaternion::Euler(20, 90, 30));  // pitch and bank are not followed
        auto* cam = Make("HeliCamera")->AddComponent<HelicopterFollowCamera>();
        cam->followPositionStrength = c.position;
        cam->followRotationStrength = c.rotation;
        cam->SetTarget(anchor);
        const float gap0 = Vector3::Distance(cam->transform()->position(), anchor->position());
        for (int frames : {1, 30, 60}) {
            // The frame counts are totals, so this steps just the difference: 1, then 29, then 30.
            // The elapsed time below is measured from the start.
            Step(frames == 1 ? 1 : frames - (frames == 30 ? 1 : 30));
            const float t = frames * world.frameStep();
            const float gap = Vector3::Distance(cam->transform()->position(), anchor->position());
            EXPECT_NEAR(gap / gap0, std::exp(-c.position * t), 1e-3f) << c.position << " after " << frames;
            // The camera starts at heading 0 and the anchor at 90, so the error begins at 90
            // degrees and decays with the rotation strength.
            EXPECT_NEAR(90.0f - cam->heading(), 90.0f * std::exp(-c.rotation * t), 0.05f) << c.rotation;
        }
        const Vector3 e = cam->transform()->eulerAngles();
        EXPECT_NEAR(e.x, cam->tiltAngle, 0.01f);
        EXPECT_NEAR(Mathf::DeltaAngle(0, e.z), 0.0f, 0.01f) << "the horizon stays level";
        Destroy(cam->gameObject());
        Destroy(anchor->gameObject());
        Step();
    }
}

TEST_F(FollowCameraTest, TurnsTheShortWayAndKeepsFollowingAMovingTarget) {
    Transform* anchor = Make("Anchor")->transform();
    auto* cam = Make("HeliCamera")->AddComponent<HelicopterFollowCamera>();
    // From 170 to -170 is 20 degrees through 180 but 340 the other way. After one step the heading
    // must have a magnitude above 170; turning the long way would bring it below.
    cam->transform()->SetRotation(Quaternion::Euler(0, 170, 0));
    anchor->SetRotation(Quaternion::Euler(0, -170, 0));
    cam->SetTarget(anchor);
    Step();
    EXPECT_GT(std::fabs(cam->heading()), 170.0f) << "through 180, not back through 0";
    for (int i = 0; i < 120; ++i) {
        // Half a metre per frame at 60 frames a second makes the 30 m/s used below.
        anchor->SetPosition(anchor->position() + Vector3(0, 0, 0.5f));
        Step();
    }
    // At 30 m/s and strength 5 the camera trails by speed / strength.
    EXPECT_NEAR(anchor->position().z - cam->transform()->position().z, 30.0f / 5.0f, 0.3f);
}

TEST_F(FollowCameraTest, TakesTheAnnouncedTargetOnlyWhileEnabled) {
    HelicopterFollowCamera::TargetNotification seated;
    HelicopterFollowCamera::targetNotification = &seated;
    Transform* first = Make("FirstAnchor")->transform();
    Transform* second = Make("SecondAnchor")->transform();
    auto* cam = Make("HeliCamera")->AddComponent<HelicopterFollowCamera>();
    EXPECT_TRUE(cam->listening());
    seated.Invoke(first);
    EXPECT_EQ(cam->target.get(), first);
    cam->SetEnabled(false);
    EXPECT_FALSE(cam->listening());
    // An announcement made while the camera is disabled is lost, not kept for later: the old
    // target stays until a new one is announced after enabling.
    seated.Invoke(second);
    EXPECT_EQ(cam->target.get(), first);
    cam->SetEnabled(true);
    seated.Invoke(second);
    EXPECT_EQ(cam->target.get(), second);
    Destroy(cam->gameObject());
    Step();
    EXPECT_EQ(seated.ListenerCount(), 0);
    seated.Invoke(first);  // nobody left to call
}

TEST_F(WorldTest, FlightControlsReadKeysAxesAndTheLiftButton) {
    auto& input = engine().GetOrAddSystem<InputSystem>();
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        // Braced values go in the order pitch, roll, yaw, lift, as the single-key rows show. Empty
        // braces mean centred sticks.
        FlightInput expected;
    };
    const std::vector<Case> cases = {
        {"W", {InputEvent::KeyEvent(KeyCode::W, true)}, {1, 0, 0, 0}},
        {"A", {InputEvent::KeyEvent(KeyCode::A, true)}, {0, -1, 0, 0}},
        {"E", {InputEvent::KeyEvent(KeyCode::E, true)}, {0, 0, 1, 0}},
        {"Q and E cancel", {InputEvent::KeyEvent(KeyCode::Q, true), InputEvent::KeyEvent(KeyCode::E, true)}, {}},
        {"Space", {InputEvent::KeyEvent(KeyCode::Space, true)}, {0, 0, 0, 1}},
        {"right Ctrl", {InputEvent::KeyEvent(KeyCode::RightControl, true)}, {0, 0, 0, -1}},
        {"stick",
         {InputEvent::AxisEvent("Vertical", -0.5f), InputEvent::AxisEvent("Horizontal", 0.25f)},
         {-0.5f, 0.25f, 0, 0}},
        {"yaw and lift axes",
         {InputEvent::AxisEvent("Yaw", -0.4f), InputEvent::AxisEvent("Lift", 0.6f)},
         {0, 0, -0.4f, 0.6f}},
        {"axis and key add up to full",
         {InputEvent::AxisEvent("Lift", 0.6f), InputEvent::KeyEvent(KeyCode::Space, true)},
         {0, 0, 0, 1}},
    };
    // Key and axis are summed and then limited to full deflection: 0.6 on the lift axis plus Space
    // gives 1, not 1.6.
    const FlightControls controls;
    for (const Case& c : cases) {
        for (const InputEvent& e : c.events) input.Apply(e);
        Step();
        const FlightInput in = controls.Read();
        EXPECT_FLOAT_EQ(in.pitch, c.expected.pitch) << c.what;
        EXPECT_FLOAT_EQ(in.roll, c.expected.roll) << c.what;
        EXPECT_FLOAT_EQ(in.yaw, c.expected.yaw) << c.what;
        EXPECT_FLOAT_EQ(in.lift, c.expected.lift) << c.what;
        // Takes back what the case applied, since the input system is shared by all rows. The
        // check after the step makes sure nothing leaks into the next one.
        for (const InputEvent& e : c.events) {
            if (e.type == InputEvent::Type::Key) input.Apply(InputEvent::KeyEvent(e.key, false));
            if (e.type == InputEvent::Type::Axis) input.Apply(InputEvent::AxisEvent(e.axis, 0));
        }
        Step();
        EXPECT_TRUE(controls.Read().SticksCentred()) << c.what;
    }

    // The HUD's lift pedal is a virtual button of the configured name.
    FlightControls hud;
    hud.liftButton = "HeliUp";
    VirtualInput::RegisterButton("HeliUp");
    VirtualInput::SetButtonDown("HeliUp");
    EXPECT_FLOAT_EQ(hud.Read().lift, 1.0f);
    EXPECT_FLOAT_EQ(controls.Read().lift, 0.0f) << "only the configured name counts";
    VirtualInput::SetButtonUp("HeliUp");
    EXPECT_FLOAT_EQ(hud.Read().lift, 0.0f);
}

TEST(FlightControls, HelpListsEveryControl) {
    // The order of the list is part of the check, as is the wording: keys, a blank, then the
    // action.
    const std::vector<FlightKeyHint> hints = FlightControls{}.KeyHints();
    std::vector<std::string> lines;
    for (const auto& h : hints) lines.push_back(h.keys + " " + h.action);
    EXPECT_EQ(lines, (std::vector<std::string>{"W/S Pitch", "A/D Roll", "Q/E Yaw", "Space Lift up", "Ctrl Lift down"}));
}
