#pragma once
// On a car: when a driver is seated in this car, it lifts the physics out for half a second and
// sets the body and wheel-collider heights, so the car settles onto its driving suspension without
// a jolt.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

class BodyWheelsTransform final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::Transform> bodyParent;
    engine::Ref<engine::Transform> wheelCollidersParent;
    float chassisYOffset = -0.03f;
    float wheelsYOffset = 0;

    void OnDriveableEnter(int id);
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Hook<int>::Subscription subscription_;
};
