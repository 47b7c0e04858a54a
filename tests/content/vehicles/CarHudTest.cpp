// The driving HUD: laid out with every read-out and button, and its read-outs following the
// driven car in the chosen speed unit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "content/vehicles/CarHud.h"
#include "content/vehicles/CarModels.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "packages/car/CarController.h"
#include "packages/car/CarDashboard.h"
#include "packages/car/CarSceneManager.h"
#include "packages/car/CarSettings.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;
using car::CarDashboard;

// Checks the dashboard's label functions by themselves, then drives garage car 0 and compares the
// HUD's text with the controller's own figures. The driving test depends on its order: the HUD is
// built under a canvas, the car settles, its controller is started and handed to the
// CarSceneManager, and only then is the HUD root shown. Each comparison follows a world step, so
// that the read-outs can catch up. The speed unit is a shared setting, reset at the start and at
// the end.
std::string Label(engine::ui::Button* b) {
    return b->transform()->Find("Label")->gameObject()->GetComponent<engine::ui::Text>()->text;
}

TEST(CarHudTest, GearAndSpeedLabels) {
    struct GearCase {
        int gear;
        bool running;
        const char* shown;
    };
    // The last case shows that the engine state wins over the gear: third gear with the engine off
    // still reads N.
    for (GearCase c : {GearCase{-1, true, "R"}, GearCase{0, true, "N"}, GearCase{1, true, "1"}, GearCase{6, true, "6"},
                       GearCase{3, false, "N"}})
        EXPECT_EQ(CarDashboard::GearLabel(c.gear, c.running), c.shown) << c.gear;
    struct SpeedCase {
        float speed;
        const char* shown;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. Reverse speed loses
    // its sign, and a NaN reads 0 instead of reaching the screen.
    for (SpeedCase c : {SpeedCase{0, "0"}, SpeedCase{99.4f, "99"}, SpeedCase{2.5f, "2"}, SpeedCase{3.5f, "4"},
                        SpeedCase{-12.2f, "12"}, SpeedCase{std::numeric_limits<float>::quiet_NaN(), "0"}})
        EXPECT_EQ(CarDashboard::SpeedLabel(c.speed), c.shown) << c.speed;
}

TEST(CarHudTest, ReadOutsFollowTheDrivenCarInTheChosenUnit) {
    testing_support::HeadlessWorld world{0.02f};
    car::ResetSettings();
    SceneObject* ground = world.Make("Road");
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 400});
    ground->transform()->SetPosition({0, -0.5f, 150});
    SceneObject* canvas = world.Make("Canvas");
    canvas->AddComponent<engine::ui::Canvas>();
    content::CarHud hud = content::BuildCarHud(canvas->transform());
    ASSERT_NE(hud.root, nullptr);
    EXPECT_FALSE(hud.root->activeSelf());
    for (auto* b : {hud.drift, hud.exit, hud.engineStart, hud.engineStop}) ASSERT_NE(b, nullptr);
    EXPECT_EQ(Label(hud.exit), "Exit [F]") << "the exit button shows its key";
    EXPECT_EQ(hud.speed->text, "0");

    SceneObject* car = content::BuildCar(0);
    world.Step(30);
    auto* manager = world.Make("CarSceneManager")->AddComponent<car::CarSceneManager>();
    for (auto* c :
         car->transform()->Find(content::car_parts::kWheelColliders)->gameObject()->GetComponentsInChildren<Collider>())
        c->SetEnabled(false);
    auto* controller = car->GetComponent<car::CarController>();
    controller->SetEnabled(true);
    controller->canControl = true;
    controller->useKeyboardInput = false;
    controller->StartEngine();
    manager->SetActivePlayerVehicle(controller);
    hud.root->SetActive(true);
    // Full throttle until the car passes 50 km/h, then the throttle is released and one more step
    // lets the HUD take in the latest speed.
    controller->SetDriverInput(1, 0, false);
    while (controller->speedKmh() < 50) world.Step(1);
    controller->SetDriverInput(0, 0, false);
    world.Step(1);
    EXPECT_EQ(hud.speed->text, CarDashboard::SpeedLabel(controller->speedKmh()));
    EXPECT_EQ(hud.unit->text, "km/h");
    EXPECT_EQ(hud.gear->text, std::to_string(controller->currentGear()));
    EXPECT_NE(hud.gear->text, "N");

    car::Settings().speedUnit = car::SpeedUnit::MilesPerHour;
    world.Step(1);
    EXPECT_EQ(hud.unit->text, "mph");
    // The controller keeps reporting km/h whatever the unit, so the expected text is converted
    // here.
    EXPECT_EQ(hud.speed->text, CarDashboard::SpeedLabel(controller->speedKmh() / 1.609344f));
    const int mph = std::stoi(hud.speed->text);
    // An independent check on the conversion: 50 km/h is about 31 mph, inside 25 to 33, whereas an
    // unconverted figure near 50 would fail.
    EXPECT_GE(mph, 25);
    EXPECT_LE(mph, 33);
    car::ResetSettings();
}

}  // namespace
}  // namespace content_test
