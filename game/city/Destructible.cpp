/*
 * Drives a prop that stands as a set of triggers until a vehicle knocks it over, and later puts it
 * back. OnStart gathers the colliders and arms the contact handling; earlier contacts are ignored.
 * A walker's touch makes the colliders solid for a short window, while a driveable body leads to
 * Break, which makes them solid, frees a rigidbody and starts ResetCheck. That routine waits until
 * the player is far enough away and then calls ResetObject. isBroken_ decides which of these steps
 * may run.
 */
#include "game/city/Destructible.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/city/VehicleProbe.h"

namespace city {

using engine::Vector3;

void Destructible::OnCreate() {
    initialPosition_ = transform()->position();
    initialRotation_ = transform()->rotation();
}

void Destructible::OnEnable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Register(&playerBinding_);
}

void Destructible::OnDisable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Deregister(&playerBinding_);
    if (resetRoutine_) StopRoutine(resetRoutine_);
    resetRoutine_ = {};
    StopSolidWindow();
    if (isBroken_) DestroyAddedBody();
}

void Destructible::OnStart() {
    // Taken again because the prop may have been moved since OnCreate; resets return to this pose.
    initialPosition_ = transform()->position();
    initialRotation_ = transform()->rotation();
    for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) colliders_.emplace_back(c);
    if (colliders_.empty())
        engine::Log::Warning("Destructible script on '" + gameObject()->name() +
                             "' found no Colliders. Destruction will not work.");
    for (auto& fx : breakParticles)
        if (fx) fx->gameObject()->SetActive(false);
    ready_ = true;
    EnterIntact();
}

// A single collider that is still a trigger makes the whole prop count as not solid.
bool Destructible::isSolid() const {
    if (colliders_.empty()) return false;
    for (const auto& c : colliders_)
        if (c && c->isTrigger()) return false;
    return true;
}

void Destructible::SetTriggers(bool trigger) {
    for (auto& c : colliders_)
        if (c) c->SetIsTrigger(trigger);
}

void Destructible::DestroyAddedBody() {
    engine::Rigidbody* rb = dynamicRb_.get();
    dynamicRb_.reset();
    if (!rb) return;
    if (!addedBody_) {
        rb->SetIsKinematic(true);  // the prop's own body: kept, but it no longer falls
        return;
    }
    addedBody_ = false;
    // Stops at once; the component itself goes at the end of the frame (this may run inside a
    // contact callback).
    rb->SetIsKinematic(true);
    engine::Destroy(rb);
}

void Destructible::StopSolidWindow() {
    if (solidRoutine_) StopRoutine(solidRoutine_);
    solidRoutine_ = {};
}

// The body is stopped before the pose is restored, so physics does not carry the prop away from it
// again.
void Destructible::EnterIntact() {
    isBroken_ = false;
    DestroyAddedBody();
    SetTriggers(true);
    transform()->SetPositionAndRotation(initialPosition_, initialRotation_);
}

void Destructible::OnTriggerEnter(engine::Collider& other) {
    if (!ready_ || colliders_.empty()) return;
    // Our own colliders turning solid and back report contacts with each other; ignore them.
    if (other.transform()->IsChildOf(*transform())) return;
    if (IsWalker(other)) {
        if (isBroken_) return;  // already solid; a window would turn a fallen prop back into a trigger
        // A new touch cancels the running window, so the full time counts from the latest one.
        StopSolidWindow();
        SetTriggers(false);
        solidRoutine_ = StartRoutine(SolidWindow());
        return;
    }
    if (isBroken_ || !IsDriveable(other)) return;
    engine::Rigidbody* vehicleBody = other.attachedRigidbody();
    if (!vehicleBody) return;
    const Vector3 propPosition = transform()->position();
    const Vector3 impactPoint = other.ClosestPoint(propPosition);
    // Fallback for a vehicle that barely moves: from the vehicle towards the prop. Above a speed
    // of 0.1 (squared 0.01) the velocity decides: (3, 0, 4) has square 25 and gives (0.6, 0, 0.8).
    Vector3 direction = (propPosition - other.transform()->position()).Normalized();
    const Vector3 velocity = vehicleBody->velocity();
    if (velocity.SqrMagnitude() > 0.01f) direction = velocity.Normalized();
    Break(impactPoint, direction);
}

engine::Routine Destructible::SolidWindow() {
    co_await engine::Seconds(kSolidWindow);
    solidRoutine_ = {};
    if (!isBroken_) SetTriggers(true);
}

void Destructible::Break(Vector3 impactPoint, Vector3 impactDirection) {
    if (isBroken_) return;
    // Set before anything else, so a hook or contact that calls Break again during this one
    // returns at once.
    isBroken_ = true;
    StopSolidWindow();
    if (engine::Transform* child = objectToUnparent.get()) child->SetParent(nullptr, true);
    SetTriggers(false);

    engine::Rigidbody* rb = GetComponent<engine::Rigidbody>();
    // After a reset and a new break in the same frame, the old body may still be attached but due
    // for destruction, so another is added. The mass and drag settings go only to an added body;
    // one the prop came with keeps its own.
    if (!rb || rb->destroyPending()) {
        rb = gameObject()->AddComponent<engine::Rigidbody>();
        rb->SetMass(rigidbodyMass);
        rb->SetDrag(rigidbodyDrag);
        rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
        rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
        addedBody_ = true;
    }
    rb->SetIsKinematic(false);
    rb->WakeUp();
    dynamicRb_ = rb;

    std::vector<engine::ParticleSystem*> effects;
    // Empty entries are dropped first, so the random pick lands on an effect that exists.
    for (auto& fx : breakParticles)
        if (fx) effects.push_back(fx.get());
    if (!effects.empty()) {
        engine::ParticleSystem* fx =
            effects[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(effects.size())))];
        engine::Transform* t = fx->transform();
        t->SetPosition(impactPoint);
        if (impactDirection.SqrMagnitude() > 0.01f) t->SetRotation(engine::Quaternion::LookRotation(impactDirection));
        fx->gameObject()->SetActive(true);
        fx->Play();
    }
    if (engine::AudioSource* audio = destructionAudio.get()) {
        if (destructionClip)
            audio->PlayOneShot(destructionClip);
        else if (audio->clip)
            audio->Play();
    }
    engine::Log::Info("Prop '" + gameObject()->name() + "' knocked over");
    OnBreakEvent.Invoke();
    if (!isBroken_) return;  // a break hook reset it at once
    // A break hook may have reset the prop and broken it again, which already started a check;
    // stopping that one leaves a single check running.
    if (resetRoutine_) StopRoutine(resetRoutine_);
    resetRoutine_ = StartRoutine(ResetCheck());
}

engine::Routine Destructible::ResetCheck() {
    co_await engine::Seconds(resetDelay);
    for (;;) {
        if (!isBroken_) {
            resetRoutine_ = {};
            co_return;
        }
        engine::Transform* p = player_.get();
        // With resetDistance at 30, a player at 30 or nearer means another interval of waiting,
        // and one at 31 lets the reset go on. With no known player the prop resets right after
        // resetDelay.
        if (p && engine::Vector3::Distance(p->position(), transform()->position()) <= resetDistance) {
            co_await engine::Seconds(resetCheckInterval > 0 ? resetCheckInterval : 0.0f);
            continue;
        }
        resetRoutine_ = {};  // ResetObject must not stop the routine it is called from
        ResetObject();
        co_return;
    }
}

void Destructible::ResetObject() {
    // An intact prop is left alone, so OnResetEvent does not fire without a break before it.
    if (!isBroken_) return;
    if (resetRoutine_) StopRoutine(resetRoutine_);
    resetRoutine_ = {};
    StopSolidWindow();
    EnterIntact();
    for (auto& ref : breakParticles) {
        engine::ParticleSystem* fx = ref.get();
        if (!fx) continue;
        if (fx->isPlaying()) {
            fx->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
            engine::Ref<engine::SceneObject> fxObject(fx->gameObject());
            Invoke(
                [fxObject] {
                    if (fxObject) fxObject->SetActive(false);
                },
                fx->main.duration + fx->main.startLifetime.constantMax());
        } else {
            fx->gameObject()->SetActive(false);
        }
    }
    engine::Log::Info("Prop '" + gameObject()->name() + "' reset");
    OnResetEvent.Invoke();
    // Attached again only once the prop is back in its pose; parented earlier, the child would be
    // moved along with it.
    if (engine::Transform* child = objectToUnparent.get()) child->SetParent(transform(), true);
}

}  // namespace city
