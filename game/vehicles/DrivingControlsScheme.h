#pragma once
// Shows the on-screen driving controls the player chose in the settings: the pedals always, and
// for steering either two buttons, a steering wheel, or nothing (tilting the device steers).
// Checked whenever the driving HUD shows and while it is up, so a change in the settings applies
// on the way back from them.
#include "engine/core/Component.h"
#include "packages/car/CarSettings.h"

class DrivingControlsScheme final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> pedals;
    engine::Ref<engine::SceneObject> steeringButtons;
    engine::Ref<engine::SceneObject> steeringWheel;

    void Apply(car::MobileControllerType scheme);
    car::MobileControllerType shown() const { return shown_; }

    void OnEnable() override;
    void OnUpdate() override;

private:
    car::MobileControllerType shown_ = car::MobileControllerType::TouchScreenButtons;
    bool applied_ = false;
};
