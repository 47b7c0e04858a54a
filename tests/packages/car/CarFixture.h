#pragma once
// A car on a plane (or a slope), stepped at exactly one 0.02 s physics step per frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSettings.h"
#include "tests/support/HeadlessWorld.h"

namespace car_test {

using namespace engine;
using car::CarController;

class CarTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.02f};
    SceneObject* ground = nullptr;
    CarController* car = nullptr;

    CarTest() { car::ResetSettings(); }
    ~CarTest() override { car::ResetSettings(); }

    // A flat road (or one tilted by `slope` degrees, rising toward +Z), 5 km long in 500 m slabs
    // whose top faces meet without a step.
    void Ground(float slope = 0) {
        ground = world.Make("Ground");
        ground->SetTag("Ground");
        ground->transform()->SetRotation(Quaternion::Euler(-slope, 0, 0));
        for (int i = -1; i < 9; ++i) {
            SceneObject* slab = world.Make("Slab", ground->transform());
            slab->SetTag("Ground");
            slab->AddComponent<BoxCollider>()->SetSize({400, 1, 500});
            slab->transform()->SetLocalPosition({0, -0.5f, 250.0f + 500.0f * static_cast<float>(i)});
        }
    }

    // A mid-size saloon with the package's default handling, parked at `at` and settled.
    CarController* MakeCar(Vector3 at = {0, 1.0f, 0}, Quaternion rotation = Quaternion::identity,
                           car::CarHandling handling = {}) {
        SceneObject* root = world.Make("Car");
        root->SetTag("Car");
        root->transform()->SetPositionAndRotation(at, rotation);
        root->AddComponent<BoxCollider>()->SetSize({1.8f, 0.7f, 4.3f});
        root->AddComponent<Rigidbody>();
        auto* vehicle = root->AddComponent<RaycastVehicle>();
        auto* c = root->AddComponent<CarController>();
        c->handling = handling;
        c->useKeyboardInput = false;
        int index = 0;
        for (float z : {1.35f, -1.35f})
            for (float x : {-0.78f, 0.78f}) {
                VehicleWheel w;
                w.mountPoint = {x, -0.15f, z};
                w.radius = 0.34f;
                w.suspensionDistance = 0.25f;
                vehicle->AddWheel(w);
                car::CarWheel cw;
                cw.vehicleWheel = index++;
                cw.front = z > 0;
                cw.steers = z > 0;
                cw.left = x < 0;
                c->wheels.push_back(cw);
            }
        c->SetEnabled(false);
        c->SetEnabled(true);
        world.Step(40);  // settle on the springs
        return c;
    }

    void Drive(float throttle, float steer, bool handbrake, float seconds) {
        car->SetDriverInput(throttle, steer, handbrake);
        world.StepSeconds(seconds);
    }
    float Kmh() const { return car->speedKmh(); }
    Vector3 Position() const { return car->transform()->position(); }
    // How far the car's up axis leans away from the world's, degrees.
    float Lean() const { return Vector3::Angle(car->transform()->up(), Vector3::up); }
    // Steps until the forward speed reaches `kmh` or `maxSeconds` pass; returns the seconds taken.
    float TimeTo(float kmh, float maxSeconds) {
        float t = 0;
        while (Kmh() < kmh && t < maxSeconds) {
            world.Step(1);
            t += 0.02f;
        }
        return t;
    }
    void Key(KeyCode k, bool down) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Key;
        e.key = k;
        e.down = down;
        world.engine().GetOrAddSystem<engine::InputSystem>().Apply(e);
    }
};

}  // namespace car_test
