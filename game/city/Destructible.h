#pragma once
// Street furniture a vehicle knocks over. Intact, every collider is a trigger: a drivable vehicle
// driving in breaks it (the prop becomes a free rigid body the vehicle's own contact then pushes,
// with a break effect and sound), while the walking player meets it solid for two seconds at a
// time. Once broken, it puts itself back in its intact pose after resetDelay seconds, as soon as
// the player is farther than resetDistance.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Routine.h"
#include "engine/math/Quaternion.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace city {

class Destructible final : public engine::Component {
public:
    // ---- editor data ----
    engine::Ref<engine::Transform> objectToUnparent;                  // detaches and falls freely when broken
    std::vector<engine::Ref<engine::ParticleSystem>> breakParticles;  // one is played per break
    engine::Ref<engine::AudioSource> destructionAudio;                // plays destructionClip once
    std::shared_ptr<engine::AudioClip> destructionClip;
    float rigidbodyMass = 100;
    float rigidbodyDrag = 0.1f;
    float resetDelay = 5;
    float resetDistance = 10;
    float resetCheckInterval = 1;
    engine::Hook<> OnBreakEvent;
    engine::Hook<> OnResetEvent;

    // How long a walker's touch keeps the prop solid.
    static constexpr float kSolidWindow = 2.0f;

    void Break(engine::Vector3 impactPoint, engine::Vector3 impactDirection);
    void ResetObject();

    bool isBroken() const { return isBroken_; }
    bool isSolid() const;  // every collider solid (broken, or inside a walker's window)
    engine::Rigidbody* dynamicRigidbody() const { return dynamicRb_.get(); }
    engine::Transform* player() const { return player_.get(); }
    size_t colliderCount() const { return colliders_.size(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void SetPlayer(Driveable::Core::OnActivePlayer e) { player_ = e.player; }
    void EnterIntact();
    void SetTriggers(bool trigger);
    void DestroyAddedBody();
    void StopSolidWindow();
    engine::Routine SolidWindow();
    engine::Routine ResetCheck();

    std::vector<engine::Ref<engine::Collider>> colliders_;
    engine::Ref<engine::Rigidbody> dynamicRb_;
    engine::Ref<engine::Transform> player_;
    bool isBroken_ = false;
    bool addedBody_ = false;  // the body was added by a break (and goes again on reset)
    bool ready_ = false;
    engine::Vector3 initialPosition_;
    engine::Quaternion initialRotation_;
    engine::RoutineHandle resetRoutine_;
    engine::RoutineHandle solidRoutine_;
    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> playerBinding_{this, &Destructible::SetPlayer};
};

}  // namespace city
