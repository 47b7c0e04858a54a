// The six garage cars: every part the game looks up by name is there, the templates make them,
// and each one drives like a car on its own figures, in the order its garage ratings promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/Layers.h"
#include "content/vehicles/CarModels.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameDataAssets.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSettings.h"
#include "packages/vcam/VirtualCamera.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;
namespace parts = content::car_parts;

// Checks the cars as built, as templates, at rest and under power, in a headless world stepped at
// 0.02 s. Ground lays the road for the physics tests, and Drive hands a parked car to its
// controller, which the tests then steer through SetDriverInput and SetBrakeInput. The last test
// records a CarRun for each car and only afterwards compares the runs in pairs against the ratings
// in the vehicle data. Car settings are shared, so they are reset both before and after each test.
class CarModelsTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.02f};
    CarModelsTest() { car::ResetSettings(); }
    ~CarModelsTest() override { car::ResetSettings(); }

    void Ground() {
        // Nine slabs of length 500 join end to end. The first, at i = -1, is centred on z = -250
        // and the last on z = 3750, so the road runs from -500 to 4000. That leaves room for the
        // long top-speed run, which covers about 2760 m in 45 s at 221 km/h. Each slab is 1 thick
        // and centred at -0.5, which puts the road surface at y = 0.
        for (int i = -1; i < 8; ++i) {
            SceneObject* slab = world.Make("Road");
            slab->AddComponent<BoxCollider>()->SetSize({400, 1, 500});
            slab->transform()->SetPosition({0, -0.5f, 250.0f + 500.0f * static_cast<float>(i)});
        }
    }
    // What the game does when someone sits down: wheel colliders off, controller on, engine on.
    car::CarController* Drive(SceneObject* root) {
        for (auto* c :
             root->transform()->Find(parts::kWheelColliders)->gameObject()->GetComponentsInChildren<Collider>())
            c->SetEnabled(false);
        auto* controller = root->GetComponent<car::CarController>();
        controller->SetEnabled(true);
        controller->canControl = true;
        // With keyboard reading off, the car answers to the inputs the tests set and the runs stay
        // repeatable.
        controller->useKeyboardInput = false;
        controller->StartEngine();
        return controller;
    }
};

TEST_F(CarModelsTest, EveryCarHasThePartsTheGameFindsByName) {
    // Every name here is looked up from the car's root and required of each garage car, so
    // renaming or moving a part in the builder shows up in this test.
    const std::vector<std::string> required = {parts::kBody,
                                               parts::kDoors,
                                               parts::kWheels,
                                               parts::kWheelColliders,
                                               parts::kDriverSeat,
                                               parts::kDoorStandPoint,
                                               parts::kExitPoint,
                                               parts::kNpcGrabPoint,
                                               parts::kNpcDropPoint,
                                               parts::kSteeringHandLeft,
                                               parts::kSteeringHandRight,
                                               parts::kPedalFootLeft,
                                               parts::kPedalFootRight,
                                               parts::kCameraTarget,
                                               parts::kEnterExitCamera,
                                               "EngineAudio",
                                               "TyreAudio",
                                               "CrashAudio",
                                               "CollisionSparks"};
    std::vector<std::string> styles;
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        SCOPED_TRACE(i);
        SceneObject* root = content::BuildCar(i);
        ASSERT_NE(root, nullptr);
        Transform* t = root->transform();
        EXPECT_EQ(root->name(), "Vehicle_Car_" + std::to_string(i));
        EXPECT_EQ(root->layer(), content::layers::kVehicles);
        EXPECT_NE(root->GetComponent<BoxCollider>(), nullptr) << "the finder needs a collider on the root";
        EXPECT_NE(root->GetComponent<Rigidbody>(), nullptr);
        auto* controller = root->GetComponent<car::CarController>();
        ASSERT_NE(controller, nullptr);
        EXPECT_FALSE(controller->enabled()) << "built parked";
        for (const auto& name : required) EXPECT_NE(t->Find(name), nullptr) << name;
        // These parts are searched for under the body, not under the root.
        for (const char* lamp : {parts::kHeadLights[0], parts::kHeadLights[1], parts::kTailLights[0],
                                 parts::kTailLights[1], "Chassis", "Cabin", "Glass_Front", "Glass_Rear"})
            EXPECT_NE(t->Find(parts::kBody)->Find(lamp), nullptr) << lamp;
        Transform* doors = t->Find(parts::kDoors);
        // The count is asserted before GetChild(0) is used. The order of the children matters as
        // well, since the driver's door must come first.
        ASSERT_GE(doors->childCount(), 2);
        EXPECT_EQ(doors->GetChild(0)->name(), parts::kDriverDoor) << "driver's door first";
        EXPECT_NE(doors->GetChild(0)->Find(parts::kDoorHandle), nullptr);
        EXPECT_LT(doors->GetChild(0)->localPosition().x, 0.0f) << "left-hand drive";
        // The index ties the name tables together: wheel w has a visual part and a sphere
        // collider, each under its own parent.
        for (int w = 0; w < 4; ++w) {
            EXPECT_NE(t->Find(parts::kWheels)->Find(parts::kWheelNames[w]), nullptr);
            EXPECT_NE(t->Find(parts::kWheelColliders)
                          ->Find(parts::kWheelColliderNames[w])
                          ->gameObject()
                          ->GetComponent<SphereCollider>(),
                      nullptr);
        }
        EXPECT_EQ(root->GetComponent<RaycastVehicle>()->wheelCount(), 4);
        EXPECT_EQ(controller->wheels.size(), 4u);
        EXPECT_EQ(controller->brakeLights.size(), 2u);
        Transform* cam = t->Find(parts::kEnterExitCamera);
        // The camera is built switched off, so a parked car does not bring a live camera into the
        // scene.
        EXPECT_FALSE(cam->gameObject()->activeSelf());
        EXPECT_NE(cam->gameObject()->GetComponent<vcam::VirtualCamera>(), nullptr);
        // The seat is inside the cabin, the stand point outside the driver's door.
        EXPECT_LT(std::fabs(t->Find(parts::kDriverSeat)->localPosition().x), 1.0f);
        EXPECT_LT(t->Find(parts::kDoorStandPoint)->localPosition().x, -0.9f);
        styles.push_back(content::CarStyleName(i));
    }
    // std::unique only drops equal neighbours, so the names are sorted first. It returns the end
    // iterator when nothing was dropped, which means that no two cars share a style.
    std::sort(styles.begin(), styles.end());
    EXPECT_EQ(std::unique(styles.begin(), styles.end()), styles.end()) << "six different looks";
    // Index 6 is one past the last car. The builder answers with null and a log message, so
    // callers have to check the result.
    EXPECT_EQ(content::BuildCar(6), nullptr);
    EXPECT_TRUE(world.log().Contains("No garage car with index 6"));
}

TEST_F(CarModelsTest, TemplatesMakeTheCarsByName) {
    content::RegisterCarTemplates();
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        Template t = FindTemplate("Vehicle_Car_" + std::to_string(i));
        ASSERT_TRUE(t) << i;
        SceneObject* car = Instantiate(t, Vector3{i * 6.0f, 0, 0}, Quaternion::identity);
        ASSERT_NE(car, nullptr);
        EXPECT_NE(car->GetComponent<car::CarController>(), nullptr);
        // Exact equality is fair here because no step has run since Instantiate, so physics has
        // not yet moved the car.
        EXPECT_EQ(car->transform()->position(), (Vector3{i * 6.0f, 0, 0}));
    }
}

TEST_F(CarModelsTest, ParkedCarsRestOnTheirWheels) {
    Ground();
    std::vector<SceneObject*> cars;
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        cars.push_back(content::BuildCar(i));
        // The cars stand 6 apart so that they do not touch, and start 5 cm up so that they drop
        // onto the road and have to settle.
        cars.back()->transform()->SetPosition({i * 6.0f, 0.05f, 0});
    }
    // Three seconds are enough for a bad rest to show as a tilt, a wrong height or a slow creep
    // along z.
    world.StepSeconds(3);
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        Transform* t = cars[static_cast<size_t>(i)]->transform();
        EXPECT_LT(Vector3::Angle(t->up(), Vector3::up), 1.5f) << i;
        EXPECT_NEAR(t->position().y, 0.0f, 0.12f) << i << ": the root sits at road level";
        EXPECT_LT(std::fabs(t->position().z), 0.1f) << i;
    }
}

TEST_F(CarModelsTest, WheelsSpinAndTheFrontOnesSteer) {
    Ground();
    SceneObject* root = content::BuildCar(3);
    root->transform()->SetPosition({0, 0.05f, 0});
    world.StepSeconds(1);
    car::CarController* c = Drive(root);
    Transform* wheels = root->transform()->Find(parts::kWheels);
    Transform* frontLeft = wheels->Find(parts::kWheelNames[0]);
    Transform* rearLeft = wheels->Find(parts::kWheelNames[2]);
    // The car gathers speed in a straight line first, then steers with light throttle, so that the
    // wheels are both rolling and turned when they are measured.
    c->SetDriverInput(0.4f, 0, false);
    world.StepSeconds(2);
    c->SetDriverInput(0.2f, 1, false);
    world.StepSeconds(0.5f);
    // The angle is read from the ray-cast wheel, not assumed. It must exceed 10 degrees, since
    // with a lock near zero the 1 degree tolerance below would pass even if the visual wheel never
    // steered.
    const float lock = root->GetComponent<RaycastVehicle>()->wheel(0).steerAngle;
    ASSERT_GT(lock, 10.0f);
    // Axle directions against the body's: the front axle is turned by the lock, the rear one not.
    Vector3 bodyRight = root->transform()->right();
    EXPECT_NEAR(Vector3::Angle(frontLeft->rotation() * Vector3::right, bodyRight), lock, 1.0f);
    EXPECT_NEAR(Vector3::Angle(rearLeft->rotation() * Vector3::right, bodyRight), 0.0f, 1.0f);
    // Rolling: the wheel's up axis keeps turning about the axle.
    Vector3 before = rearLeft->rotation() * Vector3::up;
    // Three steps are 0.06 s, so 5 degrees needs only about 83 degrees a second. The wait is kept
    // short because the angle between two directions shrinks again as the wheel nears a full turn.
    world.Step(3);
    Vector3 after = rearLeft->rotation() * Vector3::up;
    EXPECT_GT(Vector3::Angle(before, after), 5.0f);
    // The visual wheel sits where the ray-cast wheel touches the road.
    EXPECT_NEAR(rearLeft->position().y, root->GetComponent<RaycastVehicle>()->wheel(2).radius, 0.05f);
}

// The figures of one car's run: to100 in seconds, top in km/h, brakeDistance from 100 km/h to
// almost standing, and worstLean as the largest tilt from upright in degrees.
struct CarRun {
    float to100 = 0;
    float top = 0;
    float brakeDistance = 0;
    float worstLean = 0;
};

TEST_F(CarModelsTest, EachCarDrivesLikeACarInTheOrderOfItsRatings) {
    // Done before anything is loaded, because the ratings at the end are read as VehicleSpecsSO
    // data assets.
    RegisterGameDataAssetTypes();
    std::vector<CarRun> runs;
    Ground();
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        SCOPED_TRACE(content::CarStyleName(i));
        SceneObject* root = content::BuildCar(i);
        root->transform()->SetPosition({0, 0.05f, 0});
        world.StepSeconds(1);
        car::CarController* c = Drive(root);
        CarRun r;
        c->SetDriverInput(1, 0, false);
        float t = 0;
        // The 30 s limit keeps a car that never reaches 100 from looping for ever; it then fails
        // the 12 s bound below. Time is counted in world steps, so 400 steps make 8 s, and the
        // 0.02 must match the step given to the world.
        while (c->speedKmh() < 100 && t < 30) {
            world.Step(1);
            t += 0.02f;
        }
        r.to100 = t;
        // Another 45 s at full throttle lets the speed level off, and the speed at the end counts
        // as the top speed.
        world.StepSeconds(45);
        r.top = c->speedKmh();
        // Brake from top speed down to 100 first, then measure the stop from 100.
        c->SetDriverInput(0, 0, false);
        c->SetBrakeInput(1);
        while (c->speedKmh() > 100) world.Step(1);
        // Measuring from 100 gives every car the same starting speed, whatever its top speed. The
        // run ends at 0.5 km/h, as a car on its springs may not reach exactly zero.
        Vector3 from = root->transform()->position();
        while (c->speedKmh() > 0.5f) world.Step(1);
        r.brakeDistance = (root->transform()->position() - from).Magnitude();
        world.StepSeconds(1);
        c->SetBrakeInput(0);
        // A full-lock turn at 60.
        c->SetDriverInput(1, 0, false);
        while (c->speedKmh() < 60) world.Step(1);
        c->SetDriverInput(0.3f, 1, false);
        // 200 steps are 4 s of turning. The largest lean is kept, so a brief tip counts even if
        // the car rights itself.
        for (int k = 0; k < 200; ++k) {
            world.Step(1);
            r.worstLean = std::max(r.worstLean, Vector3::Angle(root->transform()->up(), Vector3::up));
        }
        EXPECT_GE(r.to100, 6.0f);
        EXPECT_LE(r.to100, 12.0f);
        EXPECT_GE(r.top, 150.0f);
        EXPECT_LE(r.top, 221.0f);
        // 100 km/h is 27.8 m/s, so stopping in 25 m would take about 15.4 m/s² and in 60 m about
        // 6.4 m/s². The bounds rule out both an abrupt halt and weak brakes.
        EXPECT_GT(r.brakeDistance, 25.0f);
        EXPECT_LT(r.brakeDistance, 60.0f);
        EXPECT_LT(r.worstLean, 15.0f);
        runs.push_back(r);
        // The next car is set down on the same spot, so this one is destroyed and a step run
        // before the loop goes on.
        Destroy(root);
        world.Step(1);
    }
    // The garage ratings: a clearly higher top-speed rating is a faster car, a clearly higher
    // acceleration rating a quicker one.
    for (int a = 0; a < content::kGarageCarCount; ++a)
        for (int b = 0; b < content::kGarageCarCount; ++b) {
            // Both orders of each pair come up, and a car never qualifies against itself because
            // of the margin of 8. Ratings of 80 and 72 are compared, while 79 and 72 are too close
            // to promise an order.
            auto* sa = LoadDataAsset<VehicleSpecsSO>(AssetPaths::VehicleSpecs(a));
            auto* sb = LoadDataAsset<VehicleSpecsSO>(AssetPaths::VehicleSpecs(b));
            ASSERT_TRUE(sa && sb && sa->specs.size() >= 2 && sb->specs.size() >= 2);
            if (sa->specs[0] >= sb->specs[0] + 8) {
                EXPECT_GT(runs[a].top, runs[b].top) << content::CarStyleName(a) << " vs " << content::CarStyleName(b);
            }
            // The comparison turns round here: a higher acceleration rating must give a smaller
            // time to 100.
            if (sa->specs[1] >= sb->specs[1] + 8) {
                EXPECT_LT(runs[a].to100, runs[b].to100)
                    << content::CarStyleName(a) << " vs " << content::CarStyleName(b);
            }
        }
}

}  // namespace
}  // namespace content_test
