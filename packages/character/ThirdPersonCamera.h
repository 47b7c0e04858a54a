#pragma once
// The third-person camera: follows a target from behind and switches smoothly between named
// states ("Default", "FAR", "FPS").
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace character {

struct CameraState {
    float distance = 4.5f;  // behind the target
    float height = 2.2f;    // above the target's feet
    float lookHeight = 1.5f;
    float fieldOfView = 60.0f;
};

class ThirdPersonCamera final : public engine::Component {
public:
    std::map<std::string, CameraState> states = {
        {"Default", {4.5f, 2.2f, 1.5f, 60.0f}},
        {"FAR", {9.0f, 4.5f, 1.2f, 60.0f}},
        {"FPS", {0.0f, 1.65f, 1.65f, 70.0f}},
    };
    float switchTime = 0.5f;    // seconds a smooth switch takes
    float followSharpness = 8;  // how quickly the heading catches up with the target's

    void SetTarget(engine::Transform* target);
    engine::Transform* target() const { return target_.get(); }
    // Smoothly (or at once) switches to a state by name; an unknown name is refused and logged.
    bool SwitchState(const std::string& name, bool smooth = true);
    const std::string& currentState() const { return current_; }
    const CameraState& currentValues() const { return now_; }

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void Place(float dt);
    engine::Ref<engine::Transform> target_;
    std::string current_ = "Default";
    CameraState from_, to_, now_;
    float blend_ = 1;
    float yaw_ = 0;
};

}  // namespace character
