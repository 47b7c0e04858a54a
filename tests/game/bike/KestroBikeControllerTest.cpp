// The bike model: gears, the ground probe and suspension, drive, brakes, steering and lean,
// wheelies, burnouts, the gear-change pause, and a bike without a rider.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/SkidmarkController.h"
#include "game/bike/UiButton_Kestro.h"
#include "tests/game/bike/BikeTestRig.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using Kestro::KestroBikeController;
using testing_support::WorldTest;

namespace {

// Compass-style angle: 0 along +z, 90 along +x, so a right turn makes it grow. The range is -180
// to 180, and a difference taken across that seam is off by 360.
float Heading(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Puts a floor in the world and leaves the spawning to each test, since the start height matters
// to some. The accessors below dereference the bike pointer, so Spawn or SpawnSettled has to come
// first.
class BikeTest : public WorldTest {
protected:
    KestroBikeController* bike = nullptr;

    void SetUp() override { bike_test::MakeFloor(); }

    KestroBikeController* Spawn(Vector3 at = {0, 0, 0}, bike_test::RigOptions o = {}) {
        bike = bike_test::MakeTestBike(at, o);
        return bike;
    }
    // Spawns on the floor and lets the suspension settle.
    KestroBikeController* SpawnSettled(bike_test::RigOptions o = {}) {
        Spawn({0, 0, 0}, o);
        StepSeconds(1.5f);
        return bike;
    }
    // A key stays down until the matching release is applied, so tests can hold several at once.
    void Key(KeyCode k, bool down) { engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::KeyEvent(k, down)); }
    Transform& Rotator() { return *bike->bikeReferences.Rotator; }
    Rigidbody& Body() { return *bike->bikeReferences.BikeRb; }
    // Measured along the bike's own forward axis, so it is negative when backing up and leaves out
    // sideways sliding.
    float Speed() { return bike->localBikeVelocity().z; }
    float Tilt() { return Vector3::Angle(Rotator().up(), Vector3::up); }
    // Rides straight with the throttle open until the forward speed passes `speed`.
    void RideUpTo(float speed, float limitSeconds = 20) {
        Key(KeyCode::W, true);
        // Stops at the first step past the target, so the speed ends slightly above it; the time
        // limit keeps a bike that does not drive from looping forever.
        for (float t = 0; t < limitSeconds && Speed() < speed; t += world.frameStep()) Step();
        Key(KeyCode::W, false);
        // A failed assertion here ends this helper, not the calling test, which goes on with the
        // speed it has.
        ASSERT_GE(Speed(), speed);
    }
};

}  // namespace

TEST(BikeGears, GearAtAGivenSpeed) {
    const std::vector<int> speeds{40, 80, 120, 160, 220};
    struct Case {
        float speed;
        int from, gear;
    };
    // The expected gear is the number of table speeds strictly below the given speed. For 100
    // these are 40 and 80, so gear 2; for 220 there are four, since 220 is not below itself. When
    // none is below, as for 10, the gear passed in is kept.
    const std::vector<Case> cases = {
        {100, 1, 2},   {230, 1, 5}, {220, 1, 4},  // a gear's own top speed is still that gear
        {40.5f, 3, 1},                            // slowing down drops through the gears
        {10, 1, 1},    {10, 3, 3},                // below the first gear speed the gear is kept
        {0, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KestroBikeController::GearForSpeed(speeds, c.speed, c.from), c.gear)
            << "speed " << c.speed << " from gear " << c.from;
    EXPECT_EQ(KestroBikeController::GearForSpeed({}, 100, 2), 2) << "no gear table, no change";
}

TEST_F(BikeTest, EngineRatioTopSpeedPerGear) {
    Spawn();
    struct Case {
        int gear;
        float top;
    };
    // The last gear revs against the bike's top speed; the others against the table, indexed by
    // the gear number and limited to the table.
    for (const Case& c : std::vector<Case>{{5, 80}, {1, 80}, {2, 120}, {0, 40}, {7, 220}, {-2, 40}}) {
        bike->currentGear = c.gear;
        EXPECT_FLOAT_EQ(bike->GearRatioTopSpeed(), c.top) << "gear " << c.gear;
    }
    bike->gearSpeeds.clear();
    bike->currentGear = 3;
    EXPECT_FLOAT_EQ(bike->GearRatioTopSpeed(), 80) << "an empty table falls back to the top speed";
}

TEST_F(BikeTest, SetUpMeasuresRaysWheelbaseAndOffset) {
    Spawn();
    Step();
    // Must match the wheel radius in the test rig, as the 15 degrees below must match its fork.
    const float r = 0.32f;
    // The front ray runs along the raked fork, so its second radius is stretched: 0.32 + 0.32 /
    // cos 15 = 0.651. The rear ray points straight down and needs 0.64.
    EXPECT_NEAR(bike->maxFrontRaycastDistance(), r + r / std::cos(15 * Mathf::Deg2Rad), 1e-5f);
    EXPECT_NEAR(bike->maxRearRaycastDistance(), 2 * r, 1e-6f);
    EXPECT_NEAR(bike->wheelbase(), 1.4f, 0.02f);
    EXPECT_NEAR(bike->projectedForwardOffsetAngle(), 0, 0.2f) << "both mounts sit at one height";
    EXPECT_FALSE(Body().useGravity()) << "the controller applies gravity itself";
    ASSERT_NE(bike->skidmarkController(), nullptr);
    EXPECT_FLOAT_EQ(bike->skidmarkController()->SkidmarkWidth, 0.18f) << "marks as wide as the rear tyre";
    ASSERT_NE(bike->tireSmoke(), nullptr);
    EXPECT_FALSE(bike->tireSmoke()->isPlaying());
    EXPECT_NEAR(bike->tireSmoke()->transform()->localPosition().y, r, 1e-6f);
}

TEST_F(BikeTest, MissingTemplatesAreReportedAndTheBikeStillRides) {
    // The warnings are checked before any step has run, so they belong to the creation of the bike
    // and not to its first frame.
    Spawn({0, 0, 0}, {.skidmarks = false, .smoke = false, .sounds = false});
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No Skidmarks Prefab has been assigned"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No Tire Smoke Prefab has been assigned"));
    StepSeconds(1.0f);
    // Riding up to speed runs the wheel code with the marks, the smoke and the sounds all absent.
    RideUpTo(3);
}

TEST_F(BikeTest, TemplatesWithoutTheirComponentsAreReported) {
    // Both templates exist but hold neither a skid-mark sink nor a particle effect.
    KestroBikeController* made = nullptr;
    auto empty = MakeTemplate("Empty", [] { return SceneObject::Create("Empty"); });
    // Built by hand instead of by the rig, with a single wheel and no body. The fixture's bike
    // pointer stays null here, so its accessors cannot be used.
    auto t = MakeTemplate("BareBike", [&] {
        SceneObject* root = SceneObject::Create("BareBike");
        SceneObject* wheel = SceneObject::Create("RearWheel", root->transform());
        made = root->AddComponent<KestroBikeController>();
        made->bikeReferences.skidmarksPrefab = empty;
        made->bikeReferences.tireSmokePrefab = empty;
        made->bikeReferences.RearWheel = wheel->transform();
        return root;
    });
    Instantiate(t);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No Skidmarks Controller found in the prefab"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "No ParticleSystem found in the Tire Smoke prefab"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->skidmarkController(), nullptr);
    Step(3);  // a bike without its parts does nothing rather than crash
}

TEST_F(BikeTest, SettlesUprightOnItsSuspension) {
    SpawnSettled();
    EXPECT_TRUE(bike->frontWheelIsGrounded());
    EXPECT_TRUE(bike->rearWheelIsGrounded());
    EXPECT_TRUE(bike->bikeIsGrounded);
    // Spring x compression x (1 - stick factor) carries gravity: 100 x c x 0.8 = 9.81.
    EXPECT_NEAR(bike->compression_Total(), 9.81f / 80.0f, 0.01f);
    EXPECT_LT(Tilt(), 0.5f);
    EXPECT_NEAR(Body().velocity().Magnitude(), 0, 0.05f);
    // The wheel meshes sit on the floor: centre one radius up.
    EXPECT_NEAR(bike->bikeReferences.RearWheel->position().y, 0.32f, 0.01f);
    EXPECT_NEAR(bike->bikeReferences.FrontWheel->position().y, 0.32f, 0.01f);
}

TEST_F(BikeTest, DroppedBikeLandsAndAnnouncesItOnce) {
    Spawn({0, 2.0f, 0});
    int grounded = 0, takeOff = 0;
    // Added before the first step, so no landing or take-off during the run is missed.
    bike->bikeEvents.OnGrounded.AddListener([&] { ++grounded; });
    bike->bikeEvents.OnTakeOff.AddListener([&] { ++takeOff; });
    Step(2);
    EXPECT_FALSE(bike->bikeIsGrounded);
    EXPECT_EQ(grounded + takeOff, 0) << "starting in the air is no take-off";
    // A free fall of 2 m takes about 0.64 s, which leaves more than a second for the bounce to die
    // out.
    StepSeconds(2.0f);
    EXPECT_TRUE(bike->bikeIsGrounded);
    EXPECT_EQ(grounded, 1);
    EXPECT_EQ(takeOff, 0);
    EXPECT_LT(Tilt(), 1.0f);
}

TEST_F(BikeTest, BottomedOutSuspensionLiftsTheBikeOnce) {
    // Started low enough that both mounts are nearly on the floor: the compression is above the
    // limit at the first physics step.
    Spawn({0, -0.3f, 0});
    int snaps = 0;
    // Remembers the flag from the step before. It may stay set for several steps, and only a
    // change from clear to set counts as a new lift.
    bool was = false;
    float lift = 0, rise = 0;
    for (int i = 0; i < 120; ++i) {
        // Taken anew each step, so that rise holds the movement of the lifting step alone.
        const float before = bike->transform()->position().y;
        Step();
        if (bike->bikeSnappedToGround() && !was) {
            ++snaps;
            lift = bike->snapDistance();
            rise = bike->transform()->position().y - before;  // the move lands in the same step
        }
        was = bike->bikeSnappedToGround();
    }
    EXPECT_EQ(snaps, 1) << "one lift, then the spring does the rest";
    EXPECT_GT(lift, 0.05f);
    // The lift plus at most a frame of the spring's push.
    EXPECT_GE(rise, lift);
    EXPECT_LT(rise, lift + 0.04f);
    EXPECT_FALSE(bike->bikeSnappedToGround()) << "released once the compression fell back";
    EXPECT_NEAR(bike->compression_Total(), 9.81f / 80.0f, 0.02f);
}

TEST_F(BikeTest, AcceleratesOnFlatGroundAndStaysUpright) {
    SpawnSettled();
    const float z0 = bike->transform()->position().z;
    Key(KeyCode::W, true);
    StepSeconds(2.0f);
    // 10 m/s^2 shaped by the acceleration curve (1 at rest), less nothing else on the flat.
    EXPECT_GT(Speed(), 15.0f);
    EXPECT_LT(Speed(), 20.5f);
    EXPECT_GT(bike->transform()->position().z - z0, 15.0f);
    EXPECT_NEAR(bike->transform()->position().x, 0, 0.05f) << "rides straight";
    EXPECT_LT(Tilt(), 1.0f);
    EXPECT_NEAR(bike->currentLeanAngle(), 0, 1e-4f);
    EXPECT_TRUE(bike->bikeIsGrounded);
    EXPECT_FALSE(bike->isApplyingBrake());
}

TEST_F(BikeTest, DriveNeverPushesPastTopSpeed) {
    SpawnSettled();
    bike->bikeSettings.maxSpeed = 6;
    // A single gear speed far out of reach means no shift can interrupt the drive and blur the
    // result.
    bike->gearSpeeds = {100};
    Key(KeyCode::W, true);
    float fastest = 0;
    for (int i = 0; i < 300; ++i) {
        Step();
        // Follows the peak over the whole run, since an overshoot that had settled by the end
        // would otherwise go unseen.
        fastest = std::max(fastest, Speed());
    }
    EXPECT_NEAR(Speed(), 6, 0.2f);
    EXPECT_LT(fastest, 6.2f);
}

TEST_F(BikeTest, ReverseBrakesThenBacksUpSlowly) {
    SpawnSettled();
    RideUpTo(10);
    // The same key has two effects: it brakes while the bike rolls forward and drives backward
    // once it has stopped. The brake flag tells the two phases apart.
    Key(KeyCode::S, true);
    Step(6);
    EXPECT_TRUE(bike->isApplyingBrake());
    // 40 m/s^2 of braking: from 10 m/s to a stand in about a quarter of a second.
    StepSeconds(0.3f);
    EXPECT_LT(Speed(), 0.5f);
    StepSeconds(3.0f);
    // After the stop the bike must be backing up near its limit of about 3 m/s, far below the
    // forward top speed.
    EXPECT_LT(Speed(), -2.5f);
    EXPECT_GT(Speed(), -3.05f) << "reverse is capped at its own top speed";
    EXPECT_FALSE(bike->isApplyingBrake());
}

TEST_F(BikeTest, HandBrakeStopsWithoutReversing) {
    SpawnSettled();
    RideUpTo(6);
    Key(KeyCode::Space, true);
    float slowest = Speed();
    for (int i = 0; i < 120; ++i) {
        Step();
        // The lowest speed seen on the way shows a brief roll backward that the final speed would
        // hide.
        slowest = std::min(slowest, Speed());
    }
    EXPECT_TRUE(bike->isApplyingHandBrake());
    EXPECT_GE(slowest, -0.01f);
    EXPECT_NEAR(Speed(), 0, 0.05f);
    EXPECT_FLOAT_EQ(bike->TotalSlip_rearWheel(), 0) << "no slip once stopped";
}

TEST_F(BikeTest, HandBrakeDriftTurnsFasterWithTheBarCounterSteered) {
    SpawnSettled();
    RideUpTo(8);
    const float h0 = Heading(Rotator());
    Key(KeyCode::D, true);
    Step(10);
    // Read after a few steps of plain steering, before the hand brake comes in.
    const float normalTurn = Heading(Rotator()) - h0;
    EXPECT_GT(normalTurn, 0) << "right turns the heading clockwise";
    // The bar shows the steering angle to the right.
    EXPECT_GT(bike->bikeReferences.BikeSteering->localEulerAngles().y, 0.5f);
    EXPECT_LT(bike->bikeReferences.BikeSteering->localEulerAngles().y, 180.0f);
    Key(KeyCode::Space, true);
    Step(40);
    const float y = bike->bikeReferences.BikeSteering->localEulerAngles().y;
    // Right is still held, yet the bar stands at full lock to the left, which reads as 360 minus
    // the maximum angle.
    EXPECT_NEAR(y, 360 - bike->bikeSettings.maxTurnAngle, 1.0f) << "counter-steered to the left";
}

TEST_F(BikeTest, LeansIntoATurnAndComesBackUp) {
    SpawnSettled();
    RideUpTo(12);
    Key(KeyCode::W, true);
    Key(KeyCode::D, true);
    const float h0 = Heading(Rotator());
    StepSeconds(0.25f);
    EXPECT_EQ(bike->CurrentSteerInput(), 1);
    EXPECT_LT(bike->currentLeanAngle(), -5.0f) << "negative leans right";
    const float z = bike->bikeReferences.LeanTransform->localEulerAngles().z;
    // A roll of -20 degrees reads back as 340, so above 180 means leaning right, in line with the
    // negative lean angle.
    EXPECT_GT(z, 180.0f) << "the lean transform rolls to the right";
    // The bicycle turning radius at 12 m/s and about 19 degrees of steering is some 4 m.
    EXPECT_GT(Heading(Rotator()) - h0, 20.0f);
    EXPECT_LT(Heading(Rotator()) - h0, 60.0f);
    // Grip keeps most of the speed along the bike.
    EXPECT_LT(std::fabs(bike->localBikeVelocity().x), 0.3f * Speed());
    // Right is still down from before, so both directions are held now.
    Key(KeyCode::A, true);
    Step();
    EXPECT_EQ(bike->CurrentSteerInput(), -1) << "left wins when both are held";
    Key(KeyCode::A, false);
    Key(KeyCode::D, false);
    StepSeconds(1.5f);
    // With both keys up the lean returns to zero by itself, and the frame is upright again.
    EXPECT_NEAR(bike->currentLeanAngle(), 0, 1e-3f);
    EXPECT_LT(Tilt(), 1.5f);
}

TEST_F(BikeTest, HoldButtonsSteerLikeKeys) {
    SpawnSettled();
    SceneObject* left = Make("LeftButton");
    auto* button = left->AddComponent<Kestro::UiButton_Kestro>();
    bike->bikeInput.SteeringLeftButton = button;
    int downs = 0;
    // Adds 1 if the button already reads as pressed and 100 if not, so the one total checks both
    // the number of calls and the order.
    button->onButtonDown.AddListener([&] { downs += button->isPressed ? 1 : 100; });
    ui::PointerEventData data;
    button->OnPointerDown(data);
    Step();
    EXPECT_EQ(downs, 1) << "pressed before the hook fires";
    EXPECT_EQ(bike->CurrentSteerInput(), -1);
    button->OnPointerUp(data);
    Step();
    EXPECT_EQ(bike->CurrentSteerInput(), 0);
    // The bike's input still refers to the button after this; the next step has to cope with a
    // reference whose object is gone.
    Destroy(left);
    Step();
    EXPECT_EQ(bike->CurrentSteerInput(), 0) << "a missing button counts as not pressed";
}

TEST_F(BikeTest, ControllerAxesDriveAndSteerWhenNamed) {
    SpawnSettled();
    // The axes are named after the bike has settled, so the controller has to look the names up
    // while running.
    bike->bikeInput.throttleAxis = "Throttle";
    bike->bikeInput.steerAxis = "Steer";
    auto& input = engine().GetOrAddSystem<InputSystem>();
    input.Apply(InputEvent::AxisEvent("Throttle", 0.9f));
    input.Apply(InputEvent::AxisEvent("Steer", -0.8f));
    StepSeconds(1.0f);
    EXPECT_GT(Speed(), 5.0f);
    // The steer input is a whole step and not proportional: -0.8 gives a full -1, and 0.3 further
    // down gives 0.
    EXPECT_EQ(bike->CurrentSteerInput(), -1);
    input.Apply(InputEvent::AxisEvent("Steer", 0.3f));
    Step();
    EXPECT_EQ(bike->CurrentSteerInput(), 0) << "a stick barely pushed is centred";
}

TEST_F(BikeTest, WheelieLiftsTheFrontAndReadsBackInRange) {
    SpawnSettled();
    RideUpTo(6);
    Key(KeyCode::W, true);
    Key(KeyCode::LeftShift, true);
    StepSeconds(2.0f);
    EXPECT_TRUE(bike->isDoingWheelie());
    const float pitch = bike->bikeReferences.WheelieTransform->localEulerAngles().x;
    EXPECT_GE(pitch, 0.0f);
    EXPECT_LT(pitch, 360.0f);
    // Front up is a negative pitch, read back as 360 minus the angle, so a full wheelie ends just
    // short of 360 and not just above 0.
    EXPECT_NEAR(pitch, 360 - bike->bikeSettings.maxWheelieAngle, 1.0f);
    EXPECT_FALSE(bike->frontWheelIsGrounded());
    EXPECT_TRUE(bike->rearWheelIsGrounded());
    // The wheelie belongs to its own pivot; the frame's up direction must not tilt along with it.
    EXPECT_NEAR(bike->projectedBikeUp().y, 1, 1e-4f) << "the frame stays level on the rear wheel";
    Key(KeyCode::LeftShift, false);
    StepSeconds(2.0f);
    EXPECT_FALSE(bike->isDoingWheelie()) << "ends once the front is down";
    EXPECT_TRUE(bike->frontWheelIsGrounded());
    const float down = bike->bikeReferences.WheelieTransform->localEulerAngles().x;
    // Level may read from either side of the seam, for instance 0.2 or 359.8, so a plain
    // comparison with 0 would fail half the time.
    EXPECT_TRUE(down < 0.5f || down > 359.5f) << down;
}

TEST_F(BikeTest, BurnoutSpinsOnTheSpot) {
    SpawnSettled();
    // Throttle and brake together make the burnout, and the steering key adds the spin to it.
    Key(KeyCode::W, true);
    Key(KeyCode::S, true);
    Key(KeyCode::A, true);
    StepSeconds(1.5f);  // the spin ramps up over a second
    EXPECT_TRUE(bike->isDoingBurnout());
    EXPECT_TRUE(bike->isBournoutRotating());
    EXPECT_FLOAT_EQ(bike->burnoutLerp(), 1);
    // Taken after the ramp has reached 1, so the next second is turned at the full rate.
    const float h0 = Heading(Rotator());
    StepSeconds(1.0f);
    float turned = Heading(Rotator()) - h0;
    // Turning left across the seam, for instance from -175 to 175, gives 350, and taking off 360
    // leaves the true -10. A turn that does not cross it is already negative.
    if (turned > 180) turned -= 360;
    EXPECT_NEAR(turned, -bike->bikeSettings.burnoutRotationSpeed, 1.0f) << "10 degrees a second to the left";
    EXPECT_LT(Body().velocity().Magnitude(), 1.0f) << "stays on the spot";
    EXPECT_GT(bike->TotalSlip_rearWheel(), 0.4f);
    // Rev limiter: the pitch hovers just under the top.
    const float pitch = bike->bikeAudio.engineSound->pitch();
    EXPECT_GT(pitch, bike->bikeAudio.maxPitch - 0.3f);
    EXPECT_LE(pitch, bike->bikeAudio.maxPitch);
}

TEST_F(BikeTest, SlidingRearLaysSkidMarksAndSmoke) {
    SpawnSettled();
    RideUpTo(10);
    Key(KeyCode::S, true);  // a hard brake: both wheels slip fully
    Step(8);
    Kestro::SkidmarkController* marks = bike->skidmarkController();
    ASSERT_NE(marks, nullptr);
    // Several marks have been laid in these steps, and the rear wheel holds a valid index, which
    // continues its trail.
    EXPECT_GT(marks->markIndex(), 2);
    EXPECT_GE(bike->skidmarkIndexRear(), 0);
    EXPECT_NEAR(bike->TotalSlip_rearWheel(), 0.5f, 0.05f);
    EXPECT_FALSE(bike->bikeAudio.SkidSound->mute);
    // Braking in a straight line counts as slip 0.5, and the skid sound's volume follows the slip.
    EXPECT_NEAR(bike->bikeAudio.SkidSound->volume, 0.5f, 0.05f);
    Key(KeyCode::S, false);
    StepSeconds(1.0f);
    EXPECT_TRUE(bike->bikeAudio.SkidSound->mute) << "quiet when rolling freely";
}

TEST_F(BikeTest, GearChangePausesDriveBriefly) {
    SpawnSettled();
    // Low gear speeds bring a shift within the 300 steps below. Passing 3 still means gear 1,
    // where the bike starts; passing 6 gives gear 2 and thus the first shift.
    bike->gearSpeeds = {3, 6, 9, 12, 15};
    int changes = 0;
    bike->bikeEvents.OnGearChange.AddListener([&] { ++changes; });
    Key(KeyCode::W, true);
    // Leaves the loop on the very step in which the shift begins, so the checks below see its
    // start.
    for (int i = 0; i < 300 && !bike->isShiftingGear(); ++i) Step();
    ASSERT_TRUE(bike->isShiftingGear());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bike->CurrntGearProperty(), 2) << "the first shift is out of first gear";
    EXPECT_TRUE(bike->bikeAudio.gearShiftSound->isPlaying());
    EXPECT_NEAR(bike->bikeAudio.engineSound->volume, 0.5f, 0.02f) << "the shift drops the engine volume";
    Step();  // the step that shifted had already pushed
    const float z = Speed();
    StepSeconds(0.2f);
    // Measured well inside the pause, with the throttle still held.
    EXPECT_NEAR(Speed(), z, 0.1f) << "no drive during the shift";
    StepSeconds(0.3f);
    // About half a second after the shift began the pause is over, and drive returns without the
    // key being pressed again.
    EXPECT_FALSE(bike->isShiftingGear());
    EXPECT_TRUE(bike->canAccelerate);
    EXPECT_GT(Speed(), z + 0.5f) << "drive back after the shift";
}

TEST_F(BikeTest, GearChangeDoesNotRestartDriveAfterStopBike) {
    SpawnSettled();
    bike->gearSpeeds = {3, 6, 9, 12, 15};
    Key(KeyCode::W, true);
    for (int i = 0; i < 300 && !bike->isShiftingGear(); ++i) Step();
    ASSERT_TRUE(bike->isShiftingGear());
    // Stopping and shifting both hold back the drive. The shift's end may lift its own pause but
    // not the stop, or a bike without a rider would ride off with the key held.
    bike->StopBike();  // the rider gets off during the shift
    EXPECT_TRUE(bike->bikeAudio.engineSound->mute);
    Step();  // the step that shifted had already pushed
    const float z = Speed();
    StepSeconds(1.0f);
    EXPECT_FALSE(bike->isShiftingGear());
    EXPECT_FALSE(bike->canAccelerate) << "the end of the shift leaves a stopped bike stopped";
    EXPECT_LE(Speed(), z + 0.01f);
    // Starting again is what brings the drive and the engine sound back; the throttle has been
    // down all along.
    bike->StartBike();
    EXPECT_FALSE(bike->bikeAudio.engineSound->mute);
    StepSeconds(0.5f);
    EXPECT_GT(Speed(), z);
}

TEST_F(BikeTest, NoThrottleWithoutCanAccelerateButSteeringAndLeanStillWork) {
    SpawnSettled();
    RideUpTo(8);
    // Comes after the run-up, which needs the drive. The bike then rolls on at about 8 m/s, since
    // steering and lean need some speed to show.
    bike->StopBike();
    Key(KeyCode::W, true);
    Key(KeyCode::D, true);
    const float z = Speed();
    const float h0 = Heading(Rotator());
    StepSeconds(1.0f);
    EXPECT_LE(Speed(), z + 0.01f) << "throttle ignored";
    EXPECT_LT(bike->currentLeanAngle(), -1.0f) << "still leans";
    EXPECT_GT(Heading(Rotator()) - h0, 3.0f) << "still steers";
}

TEST_F(BikeTest, StandingStillWithoutThrottleGainsNoSpeed) {
    SpawnSettled();
    // Sets the flag directly instead of calling StopBike, so the flag alone must hold the drive
    // back.
    bike->canAccelerate = false;
    Key(KeyCode::W, true);
    StepSeconds(1.0f);
    EXPECT_NEAR(Body().velocity().Magnitude(), 0, 0.05f);
}

TEST_F(BikeTest, RotateVectorAndSurfaceVelocityReduction) {
    SpawnSettled();
    const Vector3 r = KestroBikeController::RotateVector(Vector3::forward, Vector3::up, 90);
    // Forward turned by 90 degrees about up becomes +x, so positive angles turn clockwise seen
    // from above.
    EXPECT_NEAR(r.x, 1, 1e-5f);
    EXPECT_NEAR(r.z, 0, 1e-5f);
    Body().SetVelocity({3, -4, 5});
    bike->reduceSurfaceNormalDownVelocity(0.8f);  // the frame's up is world up on the flat
    const Vector3 v = Body().velocity();
    EXPECT_NEAR(v.x, 3, 1e-3f);
    // The downward -4 shrinks to -0.8, while the parts along the surface, 3 and 5, stay as they
    // were.
    EXPECT_NEAR(v.y, -0.8f, 1e-3f);
    EXPECT_NEAR(v.z, 5, 1e-3f);
}

TEST_F(BikeTest, DisablingDuringAGearChangeLeavesNoPauseBehind) {
    SpawnSettled();
    bike->gearSpeeds = {3, 6, 9, 12, 15};
    Key(KeyCode::W, true);
    for (int i = 0; i < 300 && !bike->isShiftingGear(); ++i) Step();
    ASSERT_TRUE(bike->isShiftingGear());
    bike->SetEnabled(false);  // the rider is thrown off mid-shift
    // Switching off has to end the shift at once, as nothing may be left to hold back the drive
    // when the bike is enabled again.
    EXPECT_FALSE(bike->isShiftingGear());
    bike->SetEnabled(true);
    const float z = Speed();
    // Three steps are far shorter than a gear-change pause, so a gain in speed shows that none was
    // left over.
    Step(3);
    EXPECT_GT(Speed(), z) << "drives again at once";
}

TEST_F(BikeTest, ZeroTopSpeedIsReportedAndStaysFinite) {
    KestroBikeController* b = Spawn();
    // Speed ratios divide by the top speed, so zero could bring in infinities or NaN, which would
    // then spread through the velocity and the lean. The report is expected from the first step.
    b->bikeSettings.maxSpeed = 0;
    b->bikeSettings.reverseMaxSpeed = 0;
    Step();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Bike TestBike has no top speed: it will not drive"));
    Key(KeyCode::W, true);
    Key(KeyCode::D, true);
    StepSeconds(1.0f);
    const Vector3 v = Body().velocity();
    // NaN would fail the comparisons further down without saying why; this check names the cause.
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_TRUE(std::isfinite(b->currentLeanAngle()));
    EXPECT_NEAR(v.z, 0, 0.05f) << "no top speed, no drive";
    EXPECT_TRUE(b->bikeIsGrounded);
}

TEST_F(BikeTest, WheelieReleasedInTheAirLowersTheFrontButStaysSetUntilItLands) {
    SpawnSettled();
    RideUpTo(5);
    Key(KeyCode::LeftShift, true);
    StepSeconds(1.0f);
    ASSERT_TRUE(bike->isDoingWheelie());
    // Off a ledge: lift the bike well clear of the floor.
    Body().MovePosition(bike->transform()->position() + Vector3(0, 4, 0));
    // Keeps the forward speed but sets the vertical part to zero, so the fall starts from rest at
    // the new height.
    Body().SetVelocity({0, 0, Speed()});
    Step(2);
    ASSERT_FALSE(bike->bikeIsGrounded);
    Key(KeyCode::LeftShift, false);
    // In 0.4 s the bike drops about 0.8 m of the 4 m, so it is still airborne while the front
    // comes down.
    StepSeconds(0.4f);
    ASSERT_FALSE(bike->bikeIsGrounded);
    EXPECT_TRUE(bike->isDoingWheelie()) << "still set in the air";
    const float pitch = bike->bikeReferences.WheelieTransform->localEulerAngles().x;
    // Full wheelie reads as 360 minus the maximum, so a larger value means a lower front; at least
    // 5 degrees must have been given back.
    EXPECT_GT(pitch, 360 - bike->bikeSettings.maxWheelieAngle + 5) << "but the front comes down";
    StepSeconds(1.5f);
    EXPECT_TRUE(bike->frontWheelIsGrounded());
    EXPECT_FALSE(bike->isDoingWheelie());
}

TEST_F(BikeTest, ThrottleDoesNothingInTheAir) {
    // A fall of 0.8 s covers about 3.1 m, so from 30 m the wheels stay far from the floor.
    Spawn({0, 30, 0});
    Key(KeyCode::W, true);
    StepSeconds(0.8f);
    ASSERT_FALSE(bike->bikeIsGrounded);
    const Vector3 v = Body().velocity();
    EXPECT_NEAR(v.z, 0, 1e-3f);
    // About -7.85 m/s. The body's own gravity is off, so were the controller not to pull, this
    // would stay at 0.
    EXPECT_NEAR(v.y, -9.81f * 0.8f, 0.5f) << "the controller's own gravity";
    EXPECT_FLOAT_EQ(bike->suspensionForceMagnitude(), 0);
}

TEST_F(BikeTest, TyreSmokeOnlyWhileTheRearSlidesHard) {
    SpawnSettled();
    RideUpTo(10);
    ParticleSystem* smoke = bike->tireSmoke();
    ASSERT_NE(smoke, nullptr);
    Key(KeyCode::S, true);
    Step(3);
    EXPECT_FALSE(smoke->isPlaying()) << "braking straight is slip 0.5: marks but no smoke";
    // Braking while the tail slides out to the right.
    Body().SetVelocity(Rotator().forward() * Speed() + Rotator().right() * 14.0f);
    // One step is enough for the sideways 14 m/s to lift the slip above 0.5, before grip takes
    // that speed away.
    Step(1);
    EXPECT_GT(bike->TotalSlip_rearWheel(), 0.5f);
    EXPECT_TRUE(smoke->isPlaying());
    StepSeconds(1.0f);
    EXPECT_FALSE(smoke->isPlaying()) << "stops with the slide";
}

TEST(BikeHoldButton, LetsGoWhenSwitchedOffWhileHeld) {
    testing_support::HeadlessWorld world;
    auto* button = SceneObject::Create("Button")->AddComponent<Kestro::UiButton_Kestro>();
    int ups = 0;
    // Here the flag must already be cleared when the hook fires: a right call adds 1, an early one
    // 100.
    button->onButtonUp.AddListener([&] { ups += button->isPressed ? 100 : 1; });
    ui::PointerEventData data;
    button->OnPointerDown(data);
    ASSERT_TRUE(button->isPressed);
    button->SetEnabled(false);
    EXPECT_FALSE(button->isPressed);
    EXPECT_EQ(ups, 1);
    // Switched on and off without a press in between, the button has nothing to release, so the
    // count stays at 1.
    button->SetEnabled(true);
    button->SetEnabled(false);
    EXPECT_EQ(ups, 1) << "no release without a press";
}

TEST(BikeOnASlope, TheFrameFollowsTheGround) {
    testing_support::HeadlessWorld world;
    // A 10 degree ramp rising toward +z, wide and long enough to stand on.
    SceneObject* ramp = SceneObject::Create("Ramp");
    ramp->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    ramp->transform()->SetRotation(Quaternion::Euler(-10, 0, 0));
    // The half thickness is turned along with the ramp, so the top face passes exactly through the
    // origin. Unturned, it would lie about 8 mm too high there.
    ramp->transform()->SetPosition(ramp->transform()->rotation() * Vector3(0, -0.5f, 0));
    KestroBikeController* bike = bike_test::MakeTestBike({0, 0.05f, 0});
    world.Step(40);
    ASSERT_TRUE(bike->frontWheelIsGrounded());
    ASSERT_TRUE(bike->rearWheelIsGrounded());
    const Vector3 normal = ramp->transform()->up();
    EXPECT_NEAR(Vector3::Angle(bike->groundNormal(), normal), 0, 0.1f);
    EXPECT_NEAR(Vector3::Angle(bike->bikeReferences.Rotator->up(), normal), 0, 1.0f) << "pitched with the ramp";
    // The right axis stays horizontal: the slope runs along the bike, so the frame may pitch with
    // it but not tip to the side.
    EXPECT_NEAR(bike->bikeReferences.Rotator->right().y, 0, 1e-3f) << "and not rolled";
}
