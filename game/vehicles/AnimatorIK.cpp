/*
 * Carries IK targets from a sender to one rig and applies them during the animator's IK pass.
 * SendIK packs the targets into an event and raises it on the bus; each enabled rig receives it
 * and keeps it only when the id is that of its own transform. Stored targets and mode stay in
 * force for later passes until another request replaces them, so a sender does not have to repeat
 * itself every frame.
 */
#include "game/vehicles/AnimatorIK.h"

#include "engine/anim/Animator.h"

using Driveable::Core::OnProvideIK;
using Tovrin::Events::EventBus;

void SendIK(int instanceID, engine::Transform* lookAt, engine::Transform* leftHand, engine::Transform* rightHand,
            engine::Transform* leftFoot, engine::Transform* rightFoot) {
    OnProvideIK e;
    e.instanceID = instanceID;
    e.lookAt = lookAt;
    e.leftHand = leftHand;
    e.rightHand = rightHand;
    e.leftFoot = leftFoot;
    e.rightFoot = rightFoot;
    EventBus<OnProvideIK>::Raise(e);
}

void AnimatorIK::OnEnable() {
    // ProvideIK has two overloads, and the cast picks the one that takes the event.
    provideIKEventBinding = std::make_unique<Tovrin::Events::EventBinding<OnProvideIK>>(
        this, static_cast<void (AnimatorIK::*)(OnProvideIK)>(&AnimatorIK::ProvideIK));
    EventBus<OnProvideIK>::Register(provideIKEventBinding.get());
}

void AnimatorIK::OnDisable() {
    // The bus was given a raw pointer to the binding, so it has to let go of it before the binding
    // is destroyed.
    EventBus<OnProvideIK>::Deregister(provideIKEventBinding.get());
    provideIKEventBinding.reset();
}

void AnimatorIK::ProvideIK(OnProvideIK e) {
    ProvideIK(e.instanceID, e.lookAt.get(), e.leftHand.get(), e.rightHand.get(), e.leftFoot.get(), e.rightFoot.get());
}

void AnimatorIK::ProvideIK(int instanceID, engine::Transform* lookAt, engine::Transform* leftHand,
                           engine::Transform* rightHand, engine::Transform* leftFoot, engine::Transform* rightFoot) {
    if (instanceID != transform()->GetInstanceID()) return;
    // All five targets are overwritten, empty ones included. A request that gives only a right
    // hand therefore also drops an earlier look target; senders must pass everything they want
    // kept.
    lookAtIK = lookAt;
    leftHandIK = leftHand;
    rightHandIK = rightHand;
    leftFootIK = leftFoot;
    rightFootIK = rightFoot;
    // Senders combine look, hand and foot targets freely and mean every given one at full weight:
    // the full pass with per-target weights serves every combination, empty targets at weight 0.
    animatorIKType = AnimatorIKType::All;
}

void AnimatorIK::LookIK(engine::Animator& a) const {
    if (!lookAtIK) {
        a.SetLookAtWeight(0);
        return;
    }
    a.SetLookAtWeight(1);
    a.SetLookAtPosition(lookAtIK->position());
}

void AnimatorIK::GoalIK(engine::Animator& a, int goalIndex, const engine::Ref<engine::Transform>& target) const {
    auto goal = static_cast<engine::AvatarIKGoal>(goalIndex);
    if (!target) {
        // The zero weights are written out, not skipped, so the limb goes back to the plain
        // animation.
        a.SetIKPositionWeight(goal, 0);
        a.SetIKRotationWeight(goal, 0);
        return;
    }
    a.SetIKPositionWeight(goal, 1);
    a.SetIKRotationWeight(goal, 1);
    a.SetIKPosition(goal, target->position());
    a.SetIKRotation(goal, target->rotation());
}

void AnimatorIK::OnAnimatorIK(int) {
    engine::Animator* a = animator.get();
    if (!a || !a->isActiveAndEnabled()) return;
    using G = engine::AvatarIKGoal;
    // The partial modes touch only their own goals and can come only from the initial setting,
    // since an accepted request switches the mode to All.
    switch (animatorIKType) {
        case AnimatorIKType::JustLook:
            LookIK(*a);
            break;
        case AnimatorIKType::JustHands:
            GoalIK(*a, static_cast<int>(G::LeftHand), leftHandIK);
            GoalIK(*a, static_cast<int>(G::RightHand), rightHandIK);
            break;
        case AnimatorIKType::JustLegs:
            GoalIK(*a, static_cast<int>(G::LeftFoot), leftFootIK);
            GoalIK(*a, static_cast<int>(G::RightFoot), rightFootIK);
            break;
        case AnimatorIKType::All:
            LookIK(*a);
            GoalIK(*a, static_cast<int>(G::LeftFoot), leftFootIK);
            GoalIK(*a, static_cast<int>(G::RightFoot), rightFootIK);
            GoalIK(*a, static_cast<int>(G::LeftHand), leftHandIK);
            GoalIK(*a, static_cast<int>(G::RightHand), rightHandIK);
            break;
        case AnimatorIKType::None:
            break;
    }
}
