#pragma once
// The IK rig on every clone, NPC driver and rider: vehicles address it by the instance id of its
// transform with OnProvideIK, and during the animation's IK pass it pulls the head, hands and feet
// to the targets of the last request. An empty target releases its limb.
#include "engine/core/Component.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine {
class Animator;
}

class AnimatorIK final : public engine::Component {
public:
    enum class AnimatorIKType { None = 0, JustLook = 1, JustHands = 2, JustLegs = 3, All = 4 };

    // Editor data.
    engine::Ref<engine::Animator> animator;
    AnimatorIKType animatorIKType = AnimatorIKType::None;  // the mode until the first request
    engine::Ref<engine::Transform> leftHandIK, rightHandIK, leftFootIK, rightFootIK, lookAtIK;

    void ProvideIK(int instanceID, engine::Transform* lookAt, engine::Transform* leftHand, engine::Transform* rightHand,
                   engine::Transform* leftFoot, engine::Transform* rightFoot);
    void ProvideIK(Driveable::Core::OnProvideIK e);

    void OnEnable() override;
    void OnDisable() override;
    void OnAnimatorIK(int layer) override;

private:
    void LookIK(engine::Animator& a) const;
    void GoalIK(engine::Animator& a, int goal, const engine::Ref<engine::Transform>& target) const;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnProvideIK>> provideIKEventBinding;
};

// Sends one IK request on the bus (look, left hand, right hand, left foot, right foot).
void SendIK(int instanceID, engine::Transform* lookAt, engine::Transform* leftHand, engine::Transform* rightHand,
            engine::Transform* leftFoot, engine::Transform* rightFoot);
