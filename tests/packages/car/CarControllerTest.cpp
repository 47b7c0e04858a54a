// The car controller over the ray-cast vehicle: it must feel like a car (acceleration, top speed,
// brakes, turns that do not tip it, a drift that slides, holding on a slope), and honour the
// controls the game hands it (canControl, brakeInput, engine on/off, speed unit, gears).
#include <cmath>
#include <limits>

#include "engine/render/ParticleSystem.h"
#include "tests/packages/car/CarFixture.h"

namespace car_test {
namespace {

// Begins each test with a car on the ground that is ready to drive. Both the control flag and a
// running engine are needed: tests below show that the throttle does nothing if either is missing.
class CarHandlingTest : public CarTest {
protected:
    void SetUp() override {
        Ground();
        car = MakeCar();
        car->canControl = true;
        car->StartEngine();
    }
};

TEST_F(CarHandlingTest, SettlesOnItsWheelsAndStaysPut) {
    Vector3 p = Position();
    world.StepSeconds(2);
    EXPECT_LT((Position() - p).Magnitude(), 0.02f);
    EXPECT_LT(Lean(), 1.0f);
    // Gear 0 is reported at rest with no pedal pressed; forward gears count from 1 and reverse is
    // -1.
    EXPECT_EQ(car->currentGear(), 0);
    EXPECT_NEAR(car->engineRpm(), car->handling.idleRpm, 1.0f);
}

TEST_F(CarHandlingTest, FullThrottleReachesBelievableSpeeds) {
    car->SetDriverInput(1, 0, false);
    float to100 = TimeTo(100, 30);
    EXPECT_GE(to100, 6.0f) << "0-100 km/h";
    EXPECT_LE(to100, 12.0f) << "0-100 km/h";
    world.StepSeconds(40);
    const float top = Kmh();
    EXPECT_GE(top, 150.0f);
    // One km/h of tolerance above the configured limit.
    EXPECT_LE(top, car->handling.topSpeedKmh + 1.0f);
    EXPECT_NEAR(Position().x, 0.0f, 1.0f) << "runs straight";
    // Gears are numbered from 1, so the number of ratios is also the number of the top gear.
    EXPECT_EQ(car->currentGear(), static_cast<int>(car->handling.gearRatios.size())) << "top gear at top speed";
}

TEST_F(CarHandlingTest, SpeedBandAfterSecondsOfFullThrottle) {
    struct Case {
        float seconds, minKmh, maxKmh;
    };
    // One run, sampled: the car keeps gaining speed and the gain slows down gear after gear.
    const Case cases[] = {{2, 25, 60}, {5, 60, 110}, {10, 105, 165}, {20, 150, 200}};
    car->SetDriverInput(1, 0, false);
    float t = 0;
    for (const Case& c : cases) {
        // The table holds times since the start, so only the difference is stepped: 2, 3, 5 and
        // then 10 seconds.
        world.StepSeconds(c.seconds - t);
        t = c.seconds;
        EXPECT_GE(Kmh(), c.minKmh) << "after " << c.seconds << " s";
        EXPECT_LE(Kmh(), c.maxKmh) << "after " << c.seconds << " s";
    }
}

TEST_F(CarHandlingTest, BrakesFrom100ToAStandstillInARealisticDistance) {
    car->SetDriverInput(1, 0, false);
    TimeTo(100, 30);
    // Taken where braking begins, so the run-up does not count towards the distance.
    const Vector3 start = Position();
    car->SetDriverInput(0, 0, false);
    // The separate brake pedal is used here, because a negative throttle would go on to reverse
    // the car.
    car->SetBrakeInput(1);
    float t = 0;
    // The time limit ends the loop if the car never stops; the check on t below then fails.
    while (Kmh() > 0.5f && t < 20) {
        world.Step(1);
        t += 0.02f;
    }
    const float distance = (Position() - start).Magnitude();
    // From 100 km/h (27.8 m/s) the two bounds mean an average deceleration between about 15 and 7
    // m/s²: 27.8² / (2 × 55) is 7.0.
    EXPECT_GT(distance, 25.0f);
    EXPECT_LT(distance, 55.0f);
    EXPECT_LT(t, 6.0f);
    EXPECT_NEAR(Position().x, start.x, 1.0f) << "brakes in a straight line";
    // The pedal is still down, so braking is reported even at a standstill.
    EXPECT_TRUE(car->braking());
}

TEST_F(CarHandlingTest, ThrottleBackBrakesFirstThenReverses) {
    car->SetDriverInput(1, 0, false);
    TimeTo(40, 10);
    car->SetDriverInput(-1, 0, false);
    world.Step(2);
    EXPECT_TRUE(car->braking()) << "pedal back while rolling forward is the brake";
    // The box stays in a forward gear during this phase; reverse comes only once the car has
    // stopped rolling forward.
    EXPECT_GT(car->currentGear(), 0);
    float t = 0;
    // Waits for the forward motion to end, for at most 10 seconds, so the 6 seconds after it are
    // spent reversing.
    while (car->forwardSpeed() > 0 && t < 10) {
        world.Step(1);
        t += 0.02f;
    }
    world.StepSeconds(6);
    EXPECT_EQ(car->currentGear(), -1);
    EXPECT_LT(car->forwardSpeed(), -3.0f) << "backing up";
    // Speed is negative when backing up, so the reverse limit is a lower bound here.
    EXPECT_GE(Kmh(), -car->handling.reverseTopSpeedKmh - 1.0f) << "reverse is slow";
}

TEST_F(CarHandlingTest, FullLockAt60DoesNotTipTheCar) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        car->SetDriverInput(1, 0, false);
        TimeTo(60, 15);
        // Light throttle keeps the car moving through the turn without much further acceleration.
        car->SetDriverInput(0.3f, steer, false);
        float worstLean = 0;
        float turned = 0;
        // 200 steps of 0.02 seconds are 4 seconds of turning.
        for (int i = 0; i < 200; ++i) {
            const float yaw = car->transform()->eulerAngles().y;
            world.Step(1);
            // Yaw wraps at 360 degrees, so the turn is summed from small signed steps: going from
            // 359 to 1 adds 2, not -358.
            turned += Mathf::DeltaAngle(yaw, car->transform()->eulerAngles().y);
            worstLean = std::max(worstLean, Lean());
        }
        EXPECT_LT(worstLean, 12.0f) << "body roll in a full-lock turn";
        // Multiplying by the steer makes a turn in the right direction positive for both sides.
        EXPECT_GT(turned * steer, 90.0f) << "it turns toward the steer";
        car->SetDriverInput(0, 0, false);
        // The car is stopped and the pedal released again, so the other direction begins from rest
        // and can accelerate.
        car->SetBrakeInput(1);
        world.StepSeconds(4);
        car->SetBrakeInput(0);
    }
}

TEST_F(CarHandlingTest, SteeringLockShrinksWithSpeed) {
    car->SetDriverInput(0, 1, false);
    // Gives the wheels time to reach full lock before the parked angle is read.
    world.StepSeconds(1);
    auto* v = car->vehicle();
    const float parkedLock = v->wheel(0).steerAngle;
    EXPECT_NEAR(parkedLock, car->handling.maxSteerAngle, 0.5f);
    EXPECT_EQ(v->wheel(2).steerAngle, 0.0f) << "rear wheels do not steer";
    car->SetDriverInput(1, 0, false);
    TimeTo(120, 20);
    car->SetDriverInput(1, 1, false);
    world.Step(30);
    EXPECT_LT(v->wheel(0).steerAngle, parkedLock * 0.6f);
    // The lock at speed shrinks towards the high-speed angle but not below it, apart from half a
    // degree of tolerance.
    EXPECT_GT(v->wheel(0).steerAngle, car->handling.highSpeedSteerAngle - 0.5f);
}

// Sideways speed of the body, m/s.
float SideSlip(CarController* c) {
    // In the car's own frame x points sideways, so travel along its heading adds nothing to the
    // result.
    Vector3 local = c->transform()->InverseTransformDirection(c->rigidbody()->velocity());
    return std::fabs(local.x);
}

TEST_F(CarHandlingTest, DriftBehaviourSlidesTheTail) {
    float slip[2] = {0, 0};
    // The order matters: slip[0] is the normal run and slip[1] the drift run it is compared with.
    const int behaviours[2] = {car::kNormalBehaviour, car::kDriftBehaviour};
    for (int run = 0; run < 2; ++run) {
        car::Settings().selectedBehaviour = behaviours[run];
        car->rigidbody()->SetVelocity(Vector3::zero);
        car->SetDriverInput(1, 0, false);
        TimeTo(70, 15);
        car->SetDriverInput(1, 1, false);
        for (int i = 0; i < 100; ++i) {
            world.Step(1);
            // The peak over 2 seconds is kept, since a slide may build up and fade within the
            // turn.
            slip[run] = std::max(slip[run], SideSlip(car));
        }
        EXPECT_LT(Lean(), 15.0f);
        // Brings the car to rest between the runs, so the drift run does not inherit speed or a
        // slide from the normal one.
        car->SetDriverInput(0, 0, false);
        car->SetBrakeInput(1);
        world.StepSeconds(5);
        car->SetBrakeInput(0);
    }
    EXPECT_GT(slip[1], slip[0] * 1.5f) << "normal " << slip[0] << " m/s, drift " << slip[1] << " m/s";
    // The ratio alone would also pass for two tiny values, such as 0.1 and 0.2 m/s, so the slide
    // must be a real one as well.
    EXPECT_GT(slip[1], 2.5f);
}

TEST_F(CarHandlingTest, HandbrakeLocksTheRearAndSqueals) {
    car->SetDriverInput(1, 0, false);
    TimeTo(60, 15);
    // Some steering along with the handbrake gives the locked rear wheels a reason to step out.
    car->SetDriverInput(0, 0.6f, true);
    bool slid = false;
    for (int i = 0; i < 40; ++i) {
        world.Step(1);
        // A slide in any one of the 40 frames is enough; it need not last to the end.
        slid |= car->sliding();
    }
    EXPECT_TRUE(slid);
    EXPECT_LT(Kmh(), 55.0f);
}

TEST_F(CarHandlingTest, CanControlOffIgnoresTheDriver) {
    car->canControl = false;
    car->SetDriverInput(1, 1, false);
    world.StepSeconds(3);
    EXPECT_LT(std::fabs(Kmh()), 0.5f);
    // Steering is ignored along with the throttle, so the front wheels stay exactly straight.
    EXPECT_EQ(car->vehicle()->wheel(0).steerAngle, 0.0f);
    // Giving control back lets the same input drive.
    car->canControl = true;
    // No new input is sent: the driver's last command is kept while control is off and takes
    // effect when it returns.
    world.StepSeconds(2);
    EXPECT_GT(Kmh(), 10.0f);
}

TEST_F(CarHandlingTest, BrakeInputStillWorksWithoutControl) {
    car->SetDriverInput(1, 0, false);
    TimeTo(50, 15);
    car->canControl = false;
    // 250 steps are 5 seconds. The first call raises the pedal from 0 to 1, and later ones ask for
    // 2 and are clamped back to 1.
    for (int i = 0; i < 250; ++i) {
        car->SetBrakeInput(car->brakeInput() + 1);  // the exit routine's way of holding the pedal
        world.Step(1);
    }
    EXPECT_FLOAT_EQ(car->brakeInput(), 1.0f);
    EXPECT_LT(std::fabs(Kmh()), 0.5f);
}

TEST_F(CarHandlingTest, EngineOffGivesNoDrive) {
    car->KillEngine();
    car->SetDriverInput(1, 0, false);
    world.StepSeconds(2);
    EXPECT_LT(std::fabs(Kmh()), 0.5f);
    EXPECT_FALSE(car->engineRunning());
    // A stopped engine reads 0, not its idle speed.
    EXPECT_EQ(car->engineRpm(), 0.0f);
    // The throttle was pressed while the engine was off and still counts once it runs.
    car->StartEngine();
    world.StepSeconds(2);
    EXPECT_GT(Kmh(), 10.0f);
}

TEST_F(CarHandlingTest, KeyboardDrivesSteersAndHandbrakes) {
    car->useKeyboardInput = true;
    Key(KeyCode::W, true);
    world.StepSeconds(3);
    EXPECT_GT(Kmh(), 20.0f);
    EXPECT_FLOAT_EQ(car->throttleInput(), 1.0f);
    Key(KeyCode::D, true);
    world.Step(5);
    EXPECT_GT(car->vehicle()->wheel(0).steerAngle, 0.0f) << "D steers right";
    Key(KeyCode::D, false);
    Key(KeyCode::W, false);
    Key(KeyCode::Space, true);
    world.Step(2);
    EXPECT_TRUE(car->handbrakeInput());
    Key(KeyCode::Space, false);
    Key(KeyCode::DownArrow, true);
    // Long enough for both phases, first slowing to a stop and then picking up speed backwards.
    world.StepSeconds(4);
    EXPECT_LT(car->forwardSpeed(), 0.0f) << "the down arrow brakes, then reverses";
}

TEST_F(CarHandlingTest, TiltSteersOnlyWithTheTiltController) {
    car->useKeyboardInput = true;
    // Sent once and kept as the current tilt, so the three controllers below are compared on the
    // same reading.
    world.engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::TiltEvent({0.25f, 0, 0}));
    struct Case {
        car::MobileControllerType controller;
        float steer;
    };
    // Only the gyro turns tilt into steering, at twice the reading: 0.25 gives 0.5. The hard tilt
    // later on, -0.9, would give -1.8 and is held at -1.
    for (Case c :
         {Case{car::MobileControllerType::SteeringWheel, 0}, Case{car::MobileControllerType::TouchScreenButtons, 0},
          Case{car::MobileControllerType::Gyro, 0.5f}}) {
        car::Settings().mobileController = c.controller;
        world.Step(1);
        EXPECT_FLOAT_EQ(car->steerInput(), c.steer) << static_cast<int>(c.controller);
    }
    // A hard tilt is full lock, no more.
    world.engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::TiltEvent({-0.9f, 0, 0}));
    world.Step(1);
    EXPECT_FLOAT_EQ(car->steerInput(), -1.0f);
}

TEST_F(CarHandlingTest, GearboxFollowsTheSpeed) {
    car->SetDriverInput(1, 0, false);
    int lastGear = 0;
    bool monotonic = true;
    // 1000 steps are 20 seconds, by which time the speed band test expects at least 150 km/h, well
    // beyond the change into fourth.
    for (int i = 0; i < 1000; ++i) {
        world.Step(1);
        if (car->currentGear() < lastGear) monotonic = false;
        lastGear = car->currentGear();
    }
    EXPECT_TRUE(monotonic) << "full throttle on the flat never shifts down";
    EXPECT_GE(lastGear, 4);
    // The gear in use must agree with the pure lookup for the present speed.
    EXPECT_EQ(car->currentGear(), car->GearForSpeed(car->forwardSpeed()));
    EXPECT_LE(car->engineRpm(), car->handling.maxRpm);
}

// ---- parked and held ----

class CarSlopeTest : public CarTest, public ::testing::WithParamInterface<float> {};

TEST_P(CarSlopeTest, ParkedCarHoldsOnTheSlope) {
    const float slope = GetParam();
    Ground(slope);
    // One metre out along the surface normal, so the car starts clear of the ground at any slope.
    // Pitching it by the same angle brings all its wheels down together.
    Vector3 at = ground->transform()->up() * 1.0f;
    car = MakeCar(at, Quaternion::Euler(-slope, 0, 0));
    car->SetEnabled(false);  // parked
    // The drop and the springs are given a second to settle, so that only creeping is measured
    // afterwards.
    world.StepSeconds(1);
    Vector3 p = Position();
    world.StepSeconds(5);
    EXPECT_LT((Position() - p).Magnitude(), 0.05f) << slope << " degrees";
}

TEST_P(CarSlopeTest, HandbrakeHoldsOnTheSlope) {
    const float slope = GetParam();
    Ground(slope);
    car = MakeCar(ground->transform()->up() * 1.0f, Quaternion::Euler(-slope, 0, 0));
    car->canControl = true;
    car->StartEngine();
    // Unlike the parked case the controller is active and the engine runs, so the handbrake alone
    // has to hold the car.
    car->SetDriverInput(0, 0, true);
    world.StepSeconds(1);
    Vector3 p = Position();
    world.StepSeconds(5);
    EXPECT_LT((Position() - p).Magnitude(), 0.05f) << slope << " degrees";
    // Let go on the steeper slopes and it rolls back down.
    if (slope >= 8) {
        car->SetDriverInput(0, 0, false);
        world.StepSeconds(3);
        // The nose points uphill, so rolling down the slope is a negative forward speed.
        EXPECT_LT(car->forwardSpeed(), -0.5f);
    }
}

// Flat ground is the baseline. At 0 and 5 degrees only holding is checked; 10 and 15 also check
// that the car rolls once released.
INSTANTIATE_TEST_SUITE_P(Slopes, CarSlopeTest, ::testing::Values(0.0f, 5.0f, 10.0f, 15.0f));

// ---- inputs and units ----

TEST(CarInputTest, BrakeInputIsClampedToThePedalRange) {
    testing_support::HeadlessWorld world{0.02f};
    auto* c = world.Make("Car")->AddComponent<CarController>();
    struct Case {
        float in, out;
    };
    // NaN compares false with everything, so a plain clamp could let it through; it has to become
    // 0. Infinity is treated like any other value that is too large.
    const Case cases[] = {{0, 0},
                          {0.25f, 0.25f},
                          {1, 1},
                          {2, 1},
                          {60, 1},
                          {-3, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 1}};
    for (const Case& k : cases) {
        c->SetBrakeInput(k.in);
        EXPECT_EQ(c->brakeInput(), k.out) << k.in;
    }
    // Throttle and steering run from -1 to 1, unlike the brake, which stops at 0.
    c->SetDriverInput(4, -7, true);
    EXPECT_EQ(c->throttleInput(), 1.0f);
    EXPECT_EQ(c->steerInput(), -1.0f);
}

TEST(CarSpeedUnitTest, ConvertsToTheChosenUnit) {
    struct Case {
        float metersPerSecond;
        car::SpeedUnit unit;
        float shown;
    };
    // 27.7778 m/s times 3.6 is 100 km/h, and divided by 1.609344 that is 62.137 mph.
    const Case cases[] = {
        {27.7778f, car::SpeedUnit::KilometersPerHour, 100.0f},
        {27.7778f, car::SpeedUnit::MilesPerHour, 62.137f},
        {0, car::SpeedUnit::MilesPerHour, 0},
        {44.704f, car::SpeedUnit::MilesPerHour, 100.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(car::SpeedInUnit(c.metersPerSecond, c.unit), c.shown, 0.01f);
    EXPECT_STREQ(car::SpeedUnitLabel(car::SpeedUnit::KilometersPerHour), "km/h");
    EXPECT_STREQ(car::SpeedUnitLabel(car::SpeedUnit::MilesPerHour), "mph");
    // The settings screen's index: 0 and 1 choose, anything else keeps the current unit.
    EXPECT_EQ(car::SpeedUnitFromIndex(1, car::SpeedUnit::KilometersPerHour), car::SpeedUnit::MilesPerHour);
    EXPECT_EQ(car::SpeedUnitFromIndex(0, car::SpeedUnit::MilesPerHour), car::SpeedUnit::KilometersPerHour);
    // The index 7 matches no unit, so the second argument comes back unchanged.
    EXPECT_EQ(car::SpeedUnitFromIndex(7, car::SpeedUnit::MilesPerHour), car::SpeedUnit::MilesPerHour);
}

TEST_F(CarHandlingTest, SpeedometerReadsInTheSettingsUnit) {
    car->SetDriverInput(1, 0, false);
    TimeTo(80, 20);
    car->SetDriverInput(0, 0, false);
    // No frame is stepped after this, so both readings below describe the same motion and differ
    // only in unit.
    const float kmh = Kmh();
    EXPECT_NEAR(car->speed(), kmh, 0.01f);
    // The setting is looked up on each reading, so the change shows without restarting anything.
    car::Settings().speedUnit = car::SpeedUnit::MilesPerHour;
    EXPECT_NEAR(car->speed(), kmh / 1.609344f, 0.01f);
}

TEST(CarGearTest, GearForSpeedClimbsThroughTheBox) {
    testing_support::HeadlessWorld world{0.02f};
    auto* c = world.Make("Car")->AddComponent<CarController>();  // no wheels: radius 0.35 m
    struct Case {
        float kmh;
        int gear;
    };
    // Default box: shifts up at 6200 rpm, i.e. at about 57, 91, 129 and 166 km/h.
    const Case cases[] = {{-10, -1}, {0, 1}, {20, 1}, {50, 1}, {70, 2}, {110, 3}, {150, 4}, {180, 5}, {400, 5}};
    for (const Case& k : cases) EXPECT_EQ(c->GearForSpeed(k.kmh / 3.6f), k.gear) << k.kmh << " km/h";
    // The chosen gear is the lowest one that stays within the shift-up speed. 120 km/h lies
    // between the changes at 91 and 129, so third fits and second would over-rev.
    for (float kmh : {20.0f, 70.0f, 120.0f, 160.0f}) {
        int g = c->GearForSpeed(kmh / 3.6f);
        EXPECT_LE(c->RpmAt(kmh / 3.6f, g), c->handling.shiftUpRpm) << kmh;
        // First gear has nothing below it to compare with.
        if (g > 1) {
            EXPECT_GT(c->RpmAt(kmh / 3.6f, g - 1), c->handling.shiftUpRpm) << kmh;
        }
    }
    // Engine speed is held between idle and the maximum, even when the road speed would call for
    // less or more.
    EXPECT_EQ(c->RpmAt(0, 1), c->handling.idleRpm);
    EXPECT_EQ(c->RpmAt(500, 1), c->handling.maxRpm);
}

// Uses the base fixture, because the altered handling has to be passed in when the car is made.
TEST_F(CarTest, AGearboxWithoutGearsStillDrivesInOneGear) {
    Ground();
    car::CarHandling h;
    h.gearRatios.clear();
    h.finalDrive = 8;
    car = MakeCar({0, 1.0f, 0}, Quaternion::identity, h);
    car->canControl = true;
    car->StartEngine();
    // With an empty ratio list the lookup must still answer 1, so that there is a gear to drive
    // in.
    EXPECT_EQ(car->GearForSpeed(20), 1);
    car->SetDriverInput(1, 0, false);
    world.StepSeconds(5);
    EXPECT_GT(Kmh(), 30.0f);
    EXPECT_EQ(car->currentGear(), 1);
}

}  // namespace
}  // namespace car_test
