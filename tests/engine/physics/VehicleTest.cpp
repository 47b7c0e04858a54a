// Ray-cast wheels: the car settles on its springs, drives, steers and brakes.
#include <cmath>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

class VehicleTest : public PhysicsTest {
protected:
    SceneObject* car = nullptr;
    Rigidbody* rb = nullptr;
    RaycastVehicle* vehicle = nullptr;

    void SetUp() override {
        Ground(200);
        car = Box("Car", {0, 0.8f, 0}, {1.8f, 0.5f, 4});
        rb = AddBody(car, 1000);
        vehicle = car->AddComponent<RaycastVehicle>();
        for (float x : {-0.8f, 0.8f})
            for (float z : {1.4f, -1.4f}) {
                VehicleWheel w;
                w.mountPoint = {x, -0.1f, z};
                vehicle->AddWheel(w);
            }
        Steps(50);  // settle
    }
    void Drive(float motor, float brake, float steer, int frames) {
        for (int i = 0; i < vehicle->wheelCount(); ++i) {
            VehicleWheel& w = vehicle->wheel(i);
            bool front = w.mountPoint.z > 0;
            w.motorTorque = front ? 0 : motor;
            w.brakeTorque = brake;
            w.steerAngle = front ? steer : 0;
        }
        Steps(frames);
    }
};

TEST_F(VehicleTest, SettlesOnItsSprings) {
    // Each spring carries a quarter of 1000 kg: 9810 / 4 / 35000 = 0.07 m of compression, so the
    // mount points sit 0.23 + 0.35 m above the ground and the body's centre 0.1 m higher.
    EXPECT_NEAR(car->transform()->position().y, 0.68f, 0.03f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(vehicle->wheel(i).isGrounded) << i;
        WheelHit hit;
        ASSERT_TRUE(vehicle->GetGroundHit(i, hit));
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        EXPECT_NEAR(hit.force, 9810.0f / 4, 300.0f);
        Vector3 p;
        Quaternion q;
        vehicle->GetWorldPose(i, p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.01f);  // wheel centre one radius above the road
    }
    EXPECT_NEAR(vehicle->forwardSpeed(), 0.0f, 0.05f);
}

TEST_F(VehicleTest, DrivesSteersAndBrakes) {
    Drive(800, 0, 0, 100);  // 2 s
    const float speed = vehicle->forwardSpeed();
    EXPECT_GT(speed, 3.0f);
    EXPECT_GT(car->transform()->position().z, 3.0f);
    EXPECT_NEAR(car->transform()->position().x, 0.0f, 0.1f);
    EXPECT_GT(vehicle->wheel(2).rpm, 60.0f);  // rear wheel rolling forward
    EXPECT_NEAR(vehicle->wheel(2).rpm, speed / (2 * Mathf::PI * 0.35f) * 60.0f, 15.0f);

    const float x0 = car->transform()->position().x;
    Drive(800, 0, 25, 100);  // positive steer turns right, toward +x
    float yaw = car->transform()->eulerAngles().y;
    EXPECT_GT(yaw, 20.0f);
    EXPECT_LT(yaw, 270.0f);
    EXPECT_GT(car->transform()->position().x, x0 + 1.0f);
    Vector3 p;
    Quaternion q;
    vehicle->GetWorldPose(0, p, q);
    // The wheel spins about its axle; the axle itself is turned by the steering angle.
    EXPECT_NEAR(Vector3::Angle(q * Vector3::right, car->transform()->right()), 25.0f, 0.5f);

    Drive(0, 4000, 0, 150);
    EXPECT_LT(std::fabs(vehicle->forwardSpeed()), 0.1f);
    EXPECT_LT(rb->velocity().Magnitude(), 0.2f);
}


TEST(VehicleOnALongRoadTest, StaysOnItsWheelsAlongAFourKilometreSlab) {
    // The wheels' rays must meet a very large ground box as exactly as a small one.
    testing_support::HeadlessWorld world{0.02f};
    SceneObject* road = world.Make("Road");
    road->AddComponent<BoxCollider>()->SetSize({40, 1, 4000});
    road->transform()->SetPosition({0, -0.5f, 0});
    SceneObject* car = world.Make("Car");
    car->transform()->SetPosition({0, 0.8f, -1500});
    car->AddComponent<BoxCollider>()->SetSize({1.8f, 0.5f, 4});
    car->AddComponent<Rigidbody>()->SetMass(1000);
    auto* vehicle = car->AddComponent<RaycastVehicle>();
    for (float x : {-0.8f, 0.8f})
        for (float z : {1.4f, -1.4f}) {
            VehicleWheel w;
            w.mountPoint = {x, -0.1f, z};
            vehicle->AddWheel(w);
        }
    world.Step(50);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vehicle->wheel(i).isGrounded) << i;
    EXPECT_NEAR(car->transform()->position().y, 0.68f, 0.03f);
    for (int i = 0; i < 4; ++i) vehicle->wheel(i).motorTorque = vehicle->wheel(i).mountPoint.z < 0 ? 1500.0f : 0.0f;
    world.Step(1000);  // 20 s down the road
    EXPECT_GT(car->transform()->position().z, -1300.0f);
    EXPECT_NEAR(car->transform()->position().y, 0.68f, 0.05f) << "still on its springs";
}

}  // namespace
}  // namespace physics_test
