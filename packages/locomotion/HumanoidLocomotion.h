#pragma once
// The humanoid mover for characters that something else walks (a navigation agent, a script):
// Move(desired velocity, crouch, jump) turns the character toward the horizontal velocity and picks
// the gait the speed asks for on the humanoid rig's animator: idle when standing, walk, run.
// It never moves the position itself; whatever walks the character does that.
//
// The gait is only chosen while the animator plays one of the three gait states, so a state the
// controller entered on its own (a fright, a cower) is left alone until it hands back to a gait.
// Disabled (for example on death), Move does nothing.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace locomotion {

class HumanoidLocomotion final : public engine::Component {
public:
    // Speeds the walk and run clips are made for (m/s); playback follows the real speed.
    float walkSpeed = 1.4f;
    float runSpeed = 4.0f;
    float turnSpeed = 360.0f;       // degrees per second toward the velocity
    float standBelow = 0.1f;        // m/s: slower than this stands
    float gaitFade = 0.2f;          // seconds of cross-fade between gaits
    float crouchSpeedScale = 0.5f;  // a crouching character takes shorter, slower steps

    // The body's animation controller; found on this object or below it when left empty.
    engine::Ref<engine::Animator> animator;
    std::string idleState = "Idle";
    std::string walkState = "Walk";
    std::string runState = "Run";

    void Move(engine::Vector3 velocity, bool crouch, bool jump);

    // What the last Move asked for (empty gait before the first Move or without a body).
    const std::string& gait() const { return gait_; }
    float lastSpeed() const { return speed_; }
    bool crouching() const { return crouch_; }
    // The rig has no airborne clips: a jump request is kept for whoever wants to read it and
    // cleared by the next Move without one.
    bool jumpRequested() const { return jump_; }

    // The gait state for a ground speed, with these settings.
    const std::string& GaitFor(float groundSpeed) const;

private:
    void OnDisable() override;
    bool PlaysAGait(const engine::Animator& a) const;

    std::string gait_;
    float speed_ = 0;
    bool crouch_ = false;
    bool jump_ = false;
};

}  // namespace locomotion
