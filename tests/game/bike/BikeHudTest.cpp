// The bike HUD's speedometer: the car's widget, in the stored unit, reading the bike being ridden
// (its forward speed and gear, reverse when it rolls backwards) and nothing while nobody rides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/ui/UiBuilder.h"
#include "engine/ui/Graphic.h"
#include "packages/car/CarDashboard.h"
#include "packages/car/CarSettings.h"
#include "tests/game/bike/RidingFixture.h"

using namespace riding_test;
using engine::Transform;

namespace {

class BikeHudTest : public RidingTest {
protected:
    BikeHudTest() {
        // The settings outlive the fixture, so they are reset before each test and again after it;
        // a unit chosen in one test would otherwise show up in the next.
        car::ResetSettings();
        SceneObject* canvas = content::ui::Canvas("HudCanvas");
        hud = content::gameplay::BuildBikeHud(canvas->transform());
        hud->SetActive(true);
        speed = Text("Speedometer/Speed");
        unit = Text("Speedometer/SpeedUnit");
        gear = Text("Speedometer/Gear");
    }
    ~BikeHudTest() override { car::ResetSettings(); }
    engine::ui::Text* Text(const std::string& path) const {
        engine::Transform* t = hud->transform()->Find(path);
        // A missing path gives null rather than a crash, so a test can report the widget that is
        // absent.
        return t ? t->gameObject()->GetComponent<engine::ui::Text>() : nullptr;
    }
    // Sets the ridden bike moving along its own heading and lets one frame show it.
    void Roll(Bike& b, float forwardSpeed) {
        // Velocity follows the bike's heading, so a negative speed rolls it backwards, which the
        // last table row uses to get reverse.
        b.body->SetVelocity(b.root->transform()->forward() * forwardSpeed);
        Step();
    }

    SceneObject* hud = nullptr;
    engine::ui::Text* speed = nullptr;
    engine::ui::Text* unit = nullptr;
    engine::ui::Text* gear = nullptr;
};

TEST_F(BikeHudTest, TheSpeedometerShowsTheRiddenBikesSpeedInTheStoredUnitAndItsGear) {
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(gear, nullptr);
    Bike b = MakeBike(1, {0, 0, 0});
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    EXPECT_EQ(DriveableBike::Ridden(), nullptr);
    Mount(b, clone);
    ASSERT_TRUE(b.drive->isRidden());
    EXPECT_EQ(DriveableBike::Ridden(), b.drive);

    struct Case {
        car::SpeedUnit unit;
        float metersPerSecond;
        const char* label;
        const char* gear;
    };
    // The dirt bike's gear table: past 12 m/s first gear, past 24 the second, past 36 the third.
    const Case cases[] = {
        {car::SpeedUnit::KilometersPerHour, 10, "km/h", "1"},
        {car::SpeedUnit::MilesPerHour, 30, "mph", "2"},
        {car::SpeedUnit::KilometersPerHour, 40, "km/h", "3"},
        {car::SpeedUnit::MilesPerHour, -2, "mph", "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(c.metersPerSecond));
        car::Settings().speedUnit = c.unit;
        Roll(b, c.metersPerSecond);
        // A second frame after the one in Roll, so the speed the controller reads has reached the
        // widget before the texts are compared.
        Step();
        EXPECT_EQ(unit->text, c.label);
        // The sign is dropped because the dial shows reverse by the gear letter, not by a minus:
        // -2 m/s is about 4 mph with R. The expected number comes from the speed the bike itself
        // reads, as physics may have changed the one that was set.
        const float forward = std::fabs(b.controller->localBikeVelocity().z);
        const int expected = static_cast<int>(std::lround(car::SpeedInUnit(forward, c.unit)));
        EXPECT_NEAR(std::stoi(speed->text), expected, 1) << "the speed the bike reads, in the unit";
        // Needed beside the tolerance of 1, which alone would let a dial stuck at 0 pass if the
        // bike had almost stopped.
        EXPECT_GT(std::stoi(speed->text), 0);
        EXPECT_EQ(gear->text, c.gear);
    }
}

TEST_F(BikeHudTest, AfterGettingOffNoBikeIsReadAndTheNextRideReadsItsOwnBike) {
    Bike first = MakeBike(0, {0, 0, 0});
    Bike second = MakeBike(1, {0, 0, 30});
    Transform* clone = MakeClone({-1, 0, 0});
    Step();
    Mount(first, clone);
    Roll(first, 15);
    Step();
    // 15 m/s is 54 km/h, so 40 leaves room for the bike slowing in two frames.
    EXPECT_GT(std::stoi(speed->text), 40) << "15 m/s in km/h";
    first.drive->ExitDriveable(clone);
    StepSeconds(3.5f);
    ASSERT_FALSE(first.drive->isRidden());
    EXPECT_EQ(DriveableBike::Ridden(), nullptr);

    clone->SetPosition({-1, 0, 30});
    Mount(second, clone);
    ASSERT_TRUE(second.drive->isRidden());
    EXPECT_EQ(DriveableBike::Ridden(), second.drive);
    Step();
    // A reading left over from the first ride would be above 40.
    EXPECT_LE(std::stoi(speed->text), 2) << "the standing second bike, not the first one's last speed";
}

}  // namespace
