// The chase camera and the scene manager: behind and above the car, swinging round with its
// heading, aiming where an interpolated car is drawn; one manager per scene points it at the car.
#include <cmath>

#include "packages/car/CarCamera.h"
#include "packages/car/CarSceneManager.h"
#include "tests/packages/car/CarFixture.h"

namespace car_test {
namespace {

class CarCameraTest : public CarTest {
protected:
    car::CarCamera* cam = nullptr;
    void SetUp() override {
        Ground();
        car = MakeCar();
        cam = world.Make("CarCamera")->AddComponent<car::CarCamera>();
    }
    // The camera's place relative to the car, in the car's heading frame.
    Vector3 Behind() const {
        Quaternion heading = Quaternion::Euler(0, car->transform()->eulerAngles().y, 0);
        return Quaternion::Inverse(heading) * (cam->transform()->position() - car->transform()->position());
    }
};

TEST_F(CarCameraTest, SnapsBehindTheCarAndLooksAtIt) {
    car->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    world.Step(1);
    cam->SetTarget(car);
    Vector3 b = Behind();
    EXPECT_NEAR(b.z, -cam->distance, 0.05f);
    EXPECT_NEAR(b.y, cam->height, 0.05f);
    EXPECT_NEAR(b.x, 0.0f, 0.05f);
    Vector3 toCar = (car->transform()->position() - cam->transform()->position()).Normalized();
    EXPECT_GT(Vector3::Dot(cam->transform()->forward(), toCar), 0.9f);
}

TEST_F(CarCameraTest, SwingsRoundWithTheHeadingAfterALag) {
    cam->SetTarget(car);
    car->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    world.Step(2);
    EXPECT_GT(std::fabs(Behind().x), 1.0f) << "still swinging";
    world.StepSeconds(2);
    EXPECT_NEAR(Behind().x, 0.0f, 0.1f);
    EXPECT_NEAR(Behind().z, -cam->distance, 0.2f);
}

TEST_F(CarCameraTest, AimsWhereAnInterpolatedCarIsDrawn) {
    cam->SetTarget(car);
    car->canControl = true;
    car->StartEngine();
    car->SetDriverInput(1, 0, false);
    TimeTo(80, 20);
    // One physics step a frame: the drawn car trails the simulated one by a whole step.
    for (auto mode : {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate}) {
        car->rigidbody()->SetInterpolation(mode);
        world.Step(1);
        float expectedLag = mode == RigidbodyInterpolation::None ? 0.0f : car->rigidbody()->velocity().z * 0.02f;
        float speedPull = cam->speedPullBack * std::fabs(car->speedKmh());
        EXPECT_NEAR(Behind().z, -cam->distance - speedPull - expectedLag, 0.05f) << static_cast<int>(mode);
    }
}

TEST_F(CarCameraTest, SceneManagerPointsItsCameraAtTheActiveCar) {
    EXPECT_EQ(car::CarSceneManager::Instance(), nullptr);
    auto* manager = world.Make("CarSceneManager")->AddComponent<car::CarSceneManager>();
    manager->carCamera = cam;
    EXPECT_EQ(car::CarSceneManager::Instance(), manager);
    manager->SetActivePlayerVehicle(car);
    EXPECT_EQ(manager->activePlayerVehicle.get(), car);
    EXPECT_EQ(cam->target(), car);
    EXPECT_NEAR(Behind().z, -cam->distance, 0.05f);
    // A second manager does not take over; the first one's going hands over to it.
    auto* second = world.Make("Another")->AddComponent<car::CarSceneManager>();
    EXPECT_EQ(car::CarSceneManager::Instance(), manager);
    manager->gameObject()->SetActive(false);
    EXPECT_EQ(car::CarSceneManager::Instance(), second);
}

}  // namespace
}  // namespace car_test
