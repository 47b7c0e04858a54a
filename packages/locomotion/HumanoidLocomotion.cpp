#include "packages/locomotion/HumanoidLocomotion.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace locomotion {
using engine::Vector3;

const std::string& HumanoidLocomotion::GaitFor(float groundSpeed) const {
    if (groundSpeed < standBelow) return idleState;
    // Half-way between the two clip speeds the stride changes: below it a fast walk, above a run.
    return groundSpeed > 0.5f * (walkSpeed + runSpeed) ? runState : walkState;
}

bool HumanoidLocomotion::PlaysAGait(const engine::Animator& a) const {
    auto isGait = [this](const engine::AnimatorStateInfo& s) {
        return s.IsName(idleState) || s.IsName(walkState) || s.IsName(runState);
    };
    if (!isGait(a.GetCurrentAnimatorStateInfo(0))) return false;
    return !a.IsInTransition(0) || isGait(a.GetNextAnimatorStateInfo(0));
}

void HumanoidLocomotion::Move(Vector3 velocity, bool crouch, bool jump) {
    if (!isActiveAndEnabled()) return;
    crouch_ = crouch;
    jump_ = jump;
    const Vector3 ground{velocity.x, 0, velocity.z};
    speed_ = ground.Magnitude();
    const float dt = engine::Time::deltaTime();
    if (speed_ >= standBelow && dt > 0) {
        const engine::Quaternion want = engine::Quaternion::LookRotation(ground / speed_, Vector3::up);
        transform()->SetRotation(engine::Quaternion::RotateTowards(transform()->rotation(), want, turnSpeed * dt));
    }

    if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
    engine::Animator* a = animator.get();
    if (!a) return;
    const std::string& want = GaitFor(speed_);
    gait_ = want;
    if (!PlaysAGait(*a)) return;
    // The feet keep pace with the ground, so a slow stroll does not slide.
    const float clipSpeed = want == runState ? runSpeed : want == walkState ? walkSpeed : 0.0f;
    float cadence = clipSpeed > 0 ? engine::Mathf::Clamp(speed_ / clipSpeed, 0.5f, 1.6f) : 1.0f;
    if (crouch && clipSpeed > 0) cadence *= crouchSpeedScale;
    a->speed = cadence;
    // Asked only when the animator is not already on its way there: a pending request keeps the
    // controller from taking its own transitions that frame.
    const engine::AnimatorStateInfo heading =
        a->IsInTransition(0) ? a->GetNextAnimatorStateInfo(0) : a->GetCurrentAnimatorStateInfo(0);
    if (!heading.IsName(want)) a->CrossFadeInFixedTime(want, gaitFade);
}

void HumanoidLocomotion::OnDisable() {
    speed_ = 0;
    jump_ = false;
}

}  // namespace locomotion
