#pragma once
// The walking character: reads the "Horizontal"/"Vertical" axes (relative to the camera's heading)
// and a run input, falls under gravity and moves with collisions on the engine's capsule mover.
// When the character has a body with an animation controller (on this object or a child), the
// locomotion states follow the ground speed: idle when still, walk, run above the walk speed.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/physics/CharacterController.h"

namespace character {

class ThirdPersonCharacter final : public engine::Component {
public:
    float walkSpeed = 2.5f;    // m/s
    float runSpeed = 6.0f;     // m/s
    float turnSpeed = 540.0f;  // degrees per second toward the walking direction
    float gravity = 20.0f;     // m/s^2 while airborne
    // Movement is relative to this transform's heading (the live camera); world axes when empty.
    engine::Ref<engine::Transform> cameraTransform;
    bool canMove = true;
    // Walking toward the camera steps backwards, still facing away from it.
    bool backpedal = true;

    // The body's animation controller; found on this object or below it when left empty.
    engine::Ref<engine::Animator> animator;
    std::string idleState = "Idle";
    std::string walkState = "Walk";
    std::string runState = "Run";
    float locomotionFade = 0.2f;   // seconds of cross-fade between locomotion states
    float movingThreshold = 0.2f;  // m/s of ground speed below which the character stands
    // Plays the walk and run at the rate the ground speed asks for (their clips are made for
    // walkSpeed and runSpeed), so the feet do not slide.
    bool matchPlaybackToSpeed = true;
    // The state the speed asked for last (empty before the first update or without a body).
    const std::string& locomotionState() const { return locomotion_; }

    // Held run from the HUD (the sprint button); Shift on a keyboard also runs.
    void SetRunning(bool running) { runHeld_ = running; }
    // Toggles a run lock that keeps running without holding anything.
    void OnLockToRun() { runLocked_ = !runLocked_; }
    void SetRunLock(bool locked) { runLocked_ = locked; }
    bool runHeld() const { return runHeld_; }
    bool runLocked() const { return runLocked_; }
    // Sprint state: raised by this walker whenever it starts or stops running (an on-screen
    // joystick follows it to offer its run lock).
    engine::Hook<bool> OnSprintStateChanged;
    bool isRunning() const { return running_; }
    bool isGrounded() const;
    engine::Vector3 velocity() const { return velocity_; }
    engine::CharacterController* controller() const { return controller_.get(); }

    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Ref<engine::CharacterController> controller_;
    float verticalSpeed_ = 0;
    bool runHeld_ = false;
    bool runLocked_ = false;
    bool running_ = false;
    engine::Vector3 velocity_;
    std::string locomotion_;
    engine::Ref<engine::Animator> requestedOn_;
    void Animate(float groundSpeed);
};

}  // namespace character
