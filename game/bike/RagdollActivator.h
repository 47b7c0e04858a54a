#pragma once
// Throws the rider off in a hard crash. On the bike's root: a contact whose velocity change
// (impulse over the bike's mass) exceeds `impactThreshold` swaps the bike and its rider for a
// loose dummy bike and the rider's ragdoll, both moving on as the bike moved; the whole bike is
// switched off and the bike camera follows the ragdoll's hips. ReEnableBike brings bike, rider
// and camera back.
//
// Only a ridden bike crashes (a parked bike knocked over never spawns a rider). With
// `IgnoreBottomCollision` a contact at or below the middle of the bike's collider (a hard landing,
// a kerb under the wheels) never throws the rider; both points are compared in the lean frame.
#include "engine/anim/Avatar.h"
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Template.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
}  // namespace engine

namespace Kestro {

class CameraController;
class KestroBikeController;

class RagdollActivator final : public engine::Component {
public:
    engine::Ref<KestroBikeController> bikeController;
    engine::Ref<CameraController> cameraController;
    engine::Template dummyBikePrefab;
    engine::Template characterRagdollPrefab;
    engine::Ref<engine::Animator> characterAnimator;  // the live rider's
    float impactThreshold = 10;
    bool IgnoreBottomCollision = true;
    float bottomContactMargin = 0.1f;  // metres in the lean frame
    engine::Hook<> onRagdollActivated, onBikeReEnabled;
    // Seconds after a crash until the rider is back on the bike, which then stands upright where
    // the rider's hips came to rest, heading as before (0 = only ReEnableBike brings it back).
    float recoverAfter = 3;

    bool isRagdollActivated() const { return isRagdollActivated_; }
    engine::SceneObject* characterRagdollInstance() const { return characterRagdollInstance_.get(); }
    engine::SceneObject* bikeRagdollInstance() const { return bikeRagdollInstance_.get(); }
    engine::Transform* hipTransform() const { return hipTransform_.get(); }

    // Whether a contact at `point` with this impulse throws the rider (the rules above).
    bool IsHardCrash(engine::Vector3 point, engine::Vector3 impulse) const;
    void ReEnableBike();
    void ForceActivateRagdoll();
    void ResetBike();
    void setCameraTargetToRagdoll();
    void resetCameratoBike();

    void OnStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    void ActivateRagdoll();
    void RecoverWhereTheRiderLies();
    void EnsureSetUp();
    engine::Ref<engine::Rigidbody> bikeRigidbody_;
    engine::Ref<engine::Collider> bikeCollider_;
    bool isRagdollActivated_ = false;
    bool setUp_ = false;
    engine::Ref<engine::SceneObject> bikeRagdollInstance_, characterRagdollInstance_;
    engine::Ref<engine::Transform> hipTransform_;
    engine::Hook<>::Subscription toRagdoll_, toBike_;
};

}  // namespace Kestro
