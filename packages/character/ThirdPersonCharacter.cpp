#include "packages/character/ThirdPersonCharacter.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

namespace character {
using engine::Vector3;

void ThirdPersonCharacter::OnCreate() {
    controller_ = gameObject()->GetComponent<engine::CharacterController>();
    if (!controller_) {
        auto* c = gameObject()->AddComponent<engine::CharacterController>();
        c->SetHeight(1.8f);
        c->SetRadius(0.35f);
        c->SetCenter({0, 0.9f, 0});
        controller_ = c;
    }
}

bool ThirdPersonCharacter::isGrounded() const {
    return controller_ && controller_->isGrounded();
}

void ThirdPersonCharacter::OnUpdate() {
    const float dt = engine::Time::deltaTime();
    if (!controller_ || dt <= 0) return;
    Vector3 input;
    if (canMove) {
        float h = engine::Input::GetAxis("Horizontal");
        float v = engine::Input::GetAxis("Vertical");
        Vector3 forward = Vector3::forward, right = Vector3::right;
        if (cameraTransform) {
            forward = Vector3::Normalize(Vector3::ProjectOnPlane(cameraTransform->forward(), Vector3::up));
            if (forward.SqrMagnitude() == 0) forward = Vector3::forward;
            right = Vector3::Cross(Vector3::up, forward);
        }
        input = Vector3::ClampMagnitude(forward * v + right * h, 1.0f);
    }
    const bool wasRunning = running_;
    running_ =
        input.SqrMagnitude() > 0 && (runHeld_ || runLocked_ || engine::Input::GetKey(engine::KeyCode::LeftShift) ||
                                     engine::Input::GetKey(engine::KeyCode::RightShift));
    Vector3 horizontal = input * (running_ ? runSpeed : walkSpeed);
    if (input.SqrMagnitude() > 1e-4f) {
        // Backing off toward the camera keeps the face away from it: turning round would swing the
        // following camera round with the walker, and the stick would then point the other way.
        Vector3 facing = input;
        if (cameraTransform && backpedal) {
            const Vector3 forward =
                Vector3::Normalize(Vector3::ProjectOnPlane(cameraTransform->forward(), Vector3::up));
            const float along = Vector3::Dot(input, forward);
            if (along < 0) facing = input - forward * (2.0f * along);
        }
        engine::Quaternion want = engine::Quaternion::LookRotation(facing, Vector3::up);
        transform()->SetRotation(engine::Quaternion::RotateTowards(transform()->rotation(), want, turnSpeed * dt));
    }
    if (running_ != wasRunning) OnSprintStateChanged.Invoke(running_);
    if (controller_->isGrounded() && verticalSpeed_ < 0)
        verticalSpeed_ = -2.0f;  // keep pressed onto the ground so slopes and steps stay grounded
    else
        verticalSpeed_ -= gravity * dt;
    Vector3 before = transform()->position();
    controller_->Move((horizontal + Vector3::up * verticalSpeed_) * dt);
    if (controller_->isGrounded() && verticalSpeed_ < -2.0f) verticalSpeed_ = -2.0f;
    velocity_ = (transform()->position() - before) / dt;
    Animate(Vector3::ProjectOnPlane(velocity_, Vector3::up).Magnitude());
}

void ThirdPersonCharacter::Animate(float groundSpeed) {
    // Looked up again while missing: a body can be put on the walker after it started.
    if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
    engine::Animator* a = animator.get();
    if (!a) return;
    // A run only shows once the body really goes faster than a walk (pushing into a wall with
    // the run button held stays a walk or a stand).
    const float runAbove = walkSpeed + 0.25f * (runSpeed - walkSpeed);
    const std::string& want = groundSpeed < movingThreshold        ? idleState
                              : running_ && groundSpeed > runAbove ? runState
                                                                   : walkState;
    if (matchPlaybackToSpeed) {
        // The feet keep pace with the ground: half a push of the stick walks at half the cadence
        // instead of stepping on the spot.
        const float nominal = want == runState ? runSpeed : want == walkState ? walkSpeed : 0.0f;
        a->speed = nominal > 0 ? engine::Mathf::Clamp(groundSpeed / nominal, 0.5f, 1.5f) : 1.0f;
    }
    if (want == locomotion_ && requestedOn_.get() == a) return;
    locomotion_ = want;
    requestedOn_ = a;  // a new body gets its state even when the speed band did not change
    a->CrossFadeInFixedTime(want, locomotionFade);
}

}  // namespace character
