// Hit points, the two damagers, the forbidden zone and the vehicle/walker tests.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/city/CollisionDamager.h"
#include "game/city/Death.h"
#include "game/city/ObjectHealth.h"
#include "game/city/TriggerDamager.h"
#include "game/city/VehicleProbe.h"
#include "game/gameplay/GameManager.h"
#include "packages/character/ThirdPersonCharacter.h"

namespace city {

namespace {
// A function-local static is built on first use, so it exists however early SetDriveableCheck is
// called.
DriveableCheck& InstalledCheck() {
    static DriveableCheck check;
    return check;
}
// Starts at the collider's own object and climbs to the root, so a tag on a parent covers its
// child colliders.
bool TaggedInHierarchy(const engine::Collider& c, std::string_view tag) {
    for (const engine::Transform* t = c.transform(); t; t = t->parent())
        if (t->gameObject()->CompareTag(tag)) return true;
    return false;
}
}  // namespace

void SetDriveableCheck(DriveableCheck check) {
    InstalledCheck() = std::move(check);
}

bool IsDriveable(const engine::Collider& collider) {
    if (const DriveableCheck& check = InstalledCheck()) return check(collider);
    return TaggedInHierarchy(collider, "Vehicle");
}

// Looks only at the collider's own object, unlike IsWalkingPlayer, which also accepts a character
// on a parent.
bool IsWalker(const engine::Collider& collider) {
    return collider.GetComponent<character::ThirdPersonCharacter>() != nullptr;
}

// ---------------------------------------------------------------- health

void ObjectHealth::OnCreate() {
    health_ = _maxHealth;
}

void ObjectHealth::OnStart() {
    health_ = _maxHealth;
}

// Health of exactly 0 is fatal. dead_ stays set, so hits or heals that arrive before the object is
// gone neither destroy it twice nor revive it.
void ObjectHealth::Damage(float damageAmount) {
    if (dead_) return;
    health_ -= damageAmount;
    if (health_ <= 0) {
        dead_ = true;
        engine::Destroy(gameObject());
    }
}

void ObjectHealth::Heal(float healAmount) {
    if (dead_) return;
    health_ = std::min(health_ + healAmount, _maxHealth);
}

void CollisionDamager::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject) return;
    if (auto* target = collision.gameObject->GetComponent<IDamageable>()) target->Damage(damageAmount);
}

void TriggerDamager::OnTriggerEnter(engine::Collider& other) {
    if (auto* target = other.GetComponent<IDamageable>()) target->Damage(damageAmount);
}

// ---------------------------------------------------------------- forbidden zone

bool Death::IsWalkingPlayer(const engine::Collider& other) {
    if (other.GetComponentInParent<character::ThirdPersonCharacter>()) return true;
    return TaggedInHierarchy(other, "Player");
}

bool Death::IsPlayerVehicle(const engine::Collider& other) const {
    // Only the vehicle the player drives: parked and traffic cars cross zones freely.
    if (!IsDriveable(other)) return false;
    // The player is recognised by tag, or when the transform announced over the event bus is the
    // collider's own or one of its parents. Until such an event arrives player_ is empty and only
    // the tag counts.
    if (TaggedInHierarchy(other, "Player")) return true;
    const engine::Transform* player = player_.get();
    for (const engine::Transform* t = other.transform(); t && player; t = t->parent())
        if (t == player) return true;
    return false;
}

void Death::OnEnable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Register(&playerBinding_);
}

void Death::OnDisable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Deregister(&playerBinding_);
}

void Death::OnTriggerEnter(engine::Collider& other) {
    if (triggered_) return;
    // The driveable test keeps a vehicle tagged "Player" from passing as a walker, so
    // failPlayerVehicle alone decides about it.
    const bool walker = failWalkingPlayer && IsWalkingPlayer(other) && !IsDriveable(other);
    const bool vehicle = failPlayerVehicle && IsPlayerVehicle(other);
    if (!walker && !vehicle) return;
    // An assigned manager wins over the running instance. With neither, the zone stays armed,
    // because triggered_ is set only below. It is set before LevelFailed, so an entry during that
    // call cannot fail the level twice.
    GameManager* gm = gameManager ? gameManager.get() : GameManager::ExistingInstance();
    if (!gm) return;
    triggered_ = true;
    engine::Log::Error("Entered");
    gm->LevelFailed();
}

}  // namespace city
