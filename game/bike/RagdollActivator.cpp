/*
 * Swaps a ridden bike for loose physics copies after a hard knock and later puts it back. A
 * collision passes through IsHardCrash into ActivateRagdoll, which spawns the copies, hands them
 * the bike's pose and motion, switches the bike off and schedules recovery. Recovery moves the
 * bike to where the hips lie and goes through ReEnableBike, which game code can also call
 * directly. One flag, isRagdollActivated_, keeps the two states apart and makes repeated calls in
 * either direction harmless. The camera switches through the two hooks, which fire last, once the
 * state they report is in place.
 */
#include "game/bike/RagdollActivator.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Ragdoll.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/CameraController.h"
#include "game/bike/KestroBikeController.h"

namespace Kestro {

using engine::Vector3;

// Runs its body once, however many entry points reach it, so the camera handlers are never
// subscribed twice. A collision or a forced crash may come before OnStart, hence the calls there
// too.
void RagdollActivator::EnsureSetUp() {
    if (setUp_) return;
    setUp_ = true;
    bikeRigidbody_ = GetComponent<engine::Rigidbody>();
    if (bikeController) bikeCollider_ = bikeController->bikeReferences.collider.get();
    toRagdoll_ = onRagdollActivated.Subscribe([this] { setCameraTargetToRagdoll(); });
    toBike_ = onBikeReEnabled.Subscribe([this] { resetCameratoBike(); });
}

void RagdollActivator::OnStart() {
    EnsureSetUp();
}

// Changes nothing, and looks up the body and collider itself when EnsureSetUp has not cached them
// yet.
bool RagdollActivator::IsHardCrash(Vector3 point, Vector3 impulse) const {
    KestroBikeController* bike = bikeController.get();
    if (!bike || !bike->enabled()) return false;
    engine::Rigidbody* body = bikeRigidbody_ ? bikeRigidbody_.get() : GetComponent<engine::Rigidbody>();
    if (IgnoreBottomCollision) {
        engine::Transform* lean = bike->bikeReferences.LeanTransform.get();
        engine::Collider* col = bikeCollider_ ? bikeCollider_.get() : bike->bikeReferences.collider.get();
        if (lean && col) {
            const float contactY = lean->InverseTransformPoint(point).y;
            const float centreY = lean->InverseTransformPoint(col->bounds().center).y;
            // With the collider's centre at 0.5 and a margin of 0.1, a contact at 0.4 is ignored,
            // while one at 0.45 goes on to the impulse test.
            if (contactY <= centreY - bottomContactMargin) return false;
        }
    }
    // Impulse over mass is the change in speed: at mass 200 an impulse of 2400 gives 12 and passes
    // a threshold of 10, while 2000 gives exactly 10 and does not. With no body the raw impulse is
    // compared.
    const float mass = body ? body->mass() : 1;
    if (mass <= 0) return false;
    return impulse.Magnitude() / mass > impactThreshold;
}

void RagdollActivator::OnCollisionEnter(const engine::Collision& collision) {
    EnsureSetUp();
    // Only the first contact point is judged, so the list must not be empty.
    if (isRagdollActivated_ || collision.contacts.empty()) return;
    if (IsHardCrash(collision.contacts.front().point, collision.impulse)) ActivateRagdoll();
}

// Skips every test in IsHardCrash, so it also throws the rider of a bike whose controller is
// disabled.
void RagdollActivator::ForceActivateRagdoll() {
    EnsureSetUp();
    if (!isRagdollActivated_) ActivateRagdoll();
}

void RagdollActivator::ActivateRagdoll() {
    KestroBikeController* bike = bikeController.get();
    engine::Transform* lean = bike ? bike->bikeReferences.LeanTransform.get() : nullptr;
    // The copies spawn at the leaning transform, because the root does not carry the lean; the
    // root is the fallback.
    engine::Transform* at = lean ? lean : transform();
    isRagdollActivated_ = true;
    if (dummyBikePrefab) bikeRagdollInstance_ = engine::Instantiate(dummyBikePrefab, at->position(), at->rotation());
    if (characterRagdollPrefab)
        characterRagdollInstance_ = engine::Instantiate(characterRagdollPrefab, at->position(), at->rotation());
    engine::SceneObject* ragdoll = characterRagdollInstance_.get();
    engine::Animator* ragdollAnimator = ragdoll ? ragdoll->GetComponentInChildren<engine::Animator>(true) : nullptr;
    if (ragdollAnimator && characterAnimator) {
        for (int i = 0; i < engine::kHumanBoneCount; ++i) {
            const auto bone = static_cast<engine::HumanBodyBones>(i);
            engine::Transform* from = characterAnimator->GetBoneTransform(bone);
            engine::Transform* to = ragdollAnimator->GetBoneTransform(bone);
            // Only world rotations are copied, so the ragdoll takes the rider's pose but keeps its
            // own bone lengths. Bones missing on either side are skipped.
            if (from && to) to->SetRotation(from->rotation());
        }
    }
    hipTransform_ = ragdollAnimator ? ragdollAnimator->GetBoneTransform(engine::HumanBodyBones::Hips) : nullptr;
    // Without a hips bone the ragdoll's root stands in, so the camera and the recovery still have
    // a point to follow.
    if (!hipTransform_ && ragdoll) hipTransform_ = ragdoll->transform();
    engine::Rigidbody* body = bikeRigidbody_.get();
    // The motion is read while the bike is still active, then given to both copies so they carry
    // on along its path.
    const Vector3 v = body ? body->velocity() : Vector3::zero;
    const Vector3 w = body ? body->angularVelocity() : Vector3::zero;
    for (engine::SceneObject* o : {bikeRagdollInstance_.get(), ragdoll}) {
        if (!o) continue;
        // A ragdoll's parts follow the bones until activated: activation takes this pose and motion.
        for (auto* r : o->GetComponentsInChildren<engine::Ragdoll>(true)) r->Activate(v, w);
        for (auto* rb : o->GetComponentsInChildren<engine::Rigidbody>(true)) {
            // Kinematic bodies are not moved by velocity, so they are left alone.
            if (rb->isKinematic()) continue;
            rb->SetVelocity(v);
            rb->SetAngularVelocity(w);
        }
    }
    engine::Log::Info("Rider thrown off " + gameObject()->name());
    gameObject()->SetActive(false);
    onRagdollActivated.Invoke();
    // Delayed calls outlive the deactivation this component's object just went through.
    if (recoverAfter > 0) {
        engine::Ref<RagdollActivator> self(this);
        Invoke(
            [self] {
                // The reference is tested when the delay ends, since the component may have been
                // destroyed by then.
                if (self) self->RecoverWhereTheRiderLies();
            },
            recoverAfter);
    }
}

// Returns at once if ReEnableBike has already cleared the flag.
void RagdollActivator::RecoverWhereTheRiderLies() {
    if (!isRagdollActivated_) return;
    if (engine::Transform* hip = hipTransform_.get()) {
        // The ray starts 2 above the hips, so hips sunk slightly into the ground still find it.
        // With hips at height 1 it runs from 3 down to -47; on a miss the bike takes the hips' own
        // height.
        Vector3 at = hip->position();
        engine::RaycastHit hit;
        // Queries skip the ignore-ray layer, which the ragdoll and the bike itself sit on.
        if (engine::Physics::Raycast(engine::Ray(at + Vector3{0, 2, 0}, Vector3::down), hit, 50)) at.y = hit.point.y;
        transform()->SetPosition(at);
    }
    ReEnableBike();
}

void RagdollActivator::ReEnableBike() {
    if (!isRagdollActivated_) return;
    if (bikeRagdollInstance_) engine::Destroy(bikeRagdollInstance_.get());
    if (characterRagdollInstance_) engine::Destroy(characterRagdollInstance_.get());
    bikeRagdollInstance_ = nullptr;
    characterRagdollInstance_ = nullptr;
    hipTransform_ = nullptr;
    // The object is switched on before its controller and body are reset below.
    gameObject()->SetActive(true);
    if (KestroBikeController* bike = bikeController.get()) {
        bike->canAccelerate = true;
        if (bike->bikeAudio.engineSound) bike->bikeAudio.engineSound->SetPitch(bike->bikeAudio.minPitch);
        if (bike->bikeReferences.LeanTransform)
            bike->bikeReferences.LeanTransform->SetLocalRotation(engine::Quaternion::identity);
    }
    // Clears the speed held from the crash, so the bike comes back at rest.
    if (engine::Rigidbody* body = bikeRigidbody_.get()) {
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
    }
    // Until this point OnCollisionEnter ignores contacts; it is cleared before the hook so that
    // listeners see the bike as back.
    isRagdollActivated_ = false;
    engine::Log::Info("Rider back on " + gameObject()->name());
    onBikeReEnabled.Invoke();
}

void RagdollActivator::ResetBike() {
    if (isRagdollActivated_) ReEnableBike();
}

void RagdollActivator::setCameraTargetToRagdoll() {
    CameraController* cam = cameraController.get();
    // With no ragdoll there are no hips to follow, and the camera keeps its present target.
    if (!cam || !hipTransform_) return;
    cam->SetCameratarget(hipTransform_.get(), hipTransform_.get());
    engine::Log::Info("Bike camera follows the thrown rider");
}

void RagdollActivator::resetCameratoBike() {
    CameraController* cam = cameraController.get();
    if (!cam) return;
    cam->resetCameratarget();
    engine::Log::Info("Bike camera back on " + gameObject()->name());
}

}  // namespace Kestro
