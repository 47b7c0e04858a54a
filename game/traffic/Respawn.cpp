// Putting the player back on the road, culling far objects, the reset trigger and the physics toggler.
#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/DestroyAtDistance.h"
#include "game/traffic/DestroyAtDistanceManager.h"
#include "game/traffic/DestroyAtDistanceObj.h"
#include "game/traffic/NavMeshTriggerRespawn.h"
#include "game/traffic/Reseter.h"
#include "game/traffic/RigidbodyColliderToggler.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/traffic/TrafficSystem.h"

using engine::Log;
using engine::Vector3;
using Tovrin::Events::EventBus;

namespace {
// What the player controls now, or nullptr during a switch (no object, or it is inactive).
engine::Transform* ActivePlayerTransform() {
    DriveableEnterExit* coordinator = DriveableEnterExit::ExistingInstance();
    engine::SceneObject* p = coordinator ? coordinator->GetActivePlayer() : nullptr;
    return p ? p->transform() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- back onto the road

void NavMeshTriggerRespawn::OnEnable() {
    // Registered only while enabled; OnDisable removes the same binding, so a disabled volume
    // hears of no player switches.
    EventBus<Driveable::Core::OnActivePlayer>::Register(&activePlayerBinding_);
    // A volume made after the last switch still knows whom to watch.
    if (!player)
        if (engine::Transform* t = ActivePlayerTransform()) player = t->gameObject();
}

void NavMeshTriggerRespawn::OnDisable() {
    EventBus<Driveable::Core::OnActivePlayer>::Deregister(&activePlayerBinding_);
}

void NavMeshTriggerRespawn::ActivePlayer(Driveable::Core::OnActivePlayer e) {
    // An event without a player clears the reference, and OnTriggerEnter then ignores whatever
    // enters until the next event names one.
    player = e.player ? e.player->gameObject() : nullptr;
    if (player) Log::Info("Player assigned via EventBus: " + player->name());
}

void NavMeshTriggerRespawn::OnStart() {
    if (roadmapAreaIndex < 0 || roadmapAreaIndex > 31)
        Log::Error("Invalid area index: " + std::to_string(roadmapAreaIndex) + ". Must be between 0-31.");
    // An index out of range is logged but still yields a mask, as it wraps at 32: 5 gives 32, and
    // 37 gives 32 as well. The unsigned shift keeps bit 31 well defined.
    roadmapAreaMask = static_cast<int>(1u << (static_cast<unsigned>(roadmapAreaIndex) % 32u));
    Log::Info("Roadmap area index: " + std::to_string(roadmapAreaIndex) +
              " | Area mask: " + std::to_string(roadmapAreaMask));
    if (!player)
        Log::Error("Player reference not set in NavMeshTriggerRespawn script!");
    else
        Log::Info("Player reference set to: " + player->name());
}

void NavMeshTriggerRespawn::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject* entering = other.gameObject();
    Log::Info("Trigger entered by: " + entering->name() + " (Player expected: " + (player ? player->name() : "null") +
              ")");
    // Compares the object that carries the collider itself with the player, not its parents.
    if (entering != player.get()) {
        Log::Info("Non-player object entered trigger: " + entering->name());
        return;
    }
    Log::Info("Player confirmed entering trigger.");
    engine::Transform* t = entering->transform();
    const Vector3 from = t->position();
    Log::Info("Sampling NavMesh at " + engine::ToText(from) + " with radius " + engine::ToText(searchRadius) +
              " and mask " + std::to_string(roadmapAreaMask));
    engine::NavMeshHit hit;
    // Searches only the road area, so nearer ground of another kind is passed over. On failure the
    // player stays where he is.
    if (engine::NavMesh::SamplePosition(from, hit, searchRadius, roadmapAreaMask)) {
        Log::Info("Found NavMesh point at: " + engine::ToText(hit.position));
        t->SetPosition(hit.position);
        // Put back means standing there: carrying on at speed would take the car straight back in.
        if (auto* body = entering->GetComponent<engine::Rigidbody>()) {
            body->SetVelocity(Vector3::zero);
            body->SetAngularVelocity(Vector3::zero);
        }
        Log::Info("Player respawned to nearest point at index " + std::to_string(roadmapAreaIndex) + ": " +
                  engine::ToText(hit.position));
        return;
    }
    Log::Info("No NavMesh point found for area index " + std::to_string(roadmapAreaIndex));
    Log::Warning("Could not find a valid NavMesh point within " + engine::ToText(searchRadius) + " units from " +
                 engine::ToText(from) + " for area index " + std::to_string(roadmapAreaIndex));
}

// ---------------------------------------------------------------- culling on its own clock

void DestroyAtDistance::OnCreate() {
    // Squared in place so that checks can compare squared distances without a root: 200 becomes
    // 40000. After this the field no longer holds plain units, so this must run only once.
    destroyDistanceSqr *= destroyDistanceSqr;
    cachedTransform = transform();
    nextCheckTime = engine::Time::time() + 0.1f;
}

void DestroyAtDistance::OnEnable() {
    // Spares the object at its first check, so one enabled far away is removed at the second at
    // the earliest.
    isFirstCheckAfterEnable = true;
    RefreshPlayer();
    nextCheckTime = engine::Time::time() + 0.1f;
}

void DestroyAtDistance::RefreshPlayer() {
    playerTransform = ActivePlayerTransform();
}

void DestroyAtDistance::OnUpdate() {
    if (engine::Time::time() < nextCheckTime) return;
    RefreshPlayer();
    // Returns before the clock is moved on, so during a player switch the check is tried again
    // each frame instead of a whole interval later.
    if (!playerTransform) return;
    nextCheckTime = engine::Time::time() + checkInterval;
    const float d2 = (cachedTransform->position() - playerTransform->position()).SqrMagnitude();
    if (d2 > destroyDistanceSqr && !isFirstCheckAfterEnable) {
        // Collected before the object is destroyed, inactive children included, so that the
        // traffic system can be told which colliders are going away.
        std::vector<engine::Collider*> colliders = gameObject()->GetComponentsInChildren<engine::Collider>(true);
        if (!colliders.empty())
            if (traffic::TrafficSystem* system = traffic::TrafficSystem::Instance())
                system->CollidersRemoved(colliders);
        engine::Destroy(gameObject());
        return;
    }
    // Reached only when a player was found, so checks without one do not use up the grace of the
    // first check.
    isFirstCheckAfterEnable = false;
}

// ---------------------------------------------------------------- culling on the shared clock

void DestroyAtDistanceObj::OnCreate() {
    // Squared once here, as Check compares it with a squared distance.
    destroyDistanceSqr *= destroyDistanceSqr;
    cachedTransform = transform();
}

void DestroyAtDistanceObj::OnEnable() {
    isFirstCheckAfterEnable = true;
    RefreshPlayer();
    // Joining the manager's list is what gets Check called, as this class has no update of its
    // own; OnDisable leaves the list again.
    if (DestroyAtDistanceManager* m = DestroyAtDistanceManager::Instance()) m->Register(this);
}

void DestroyAtDistanceObj::OnDisable() {
    if (DestroyAtDistanceManager* m = DestroyAtDistanceManager::Instance()) m->Unregister(this);
}

void DestroyAtDistanceObj::RefreshPlayer() {
    playerTransform = ActivePlayerTransform();
}

// Run by the manager at its interval. The first check that finds a player only clears the grace
// flag; a later one may destroy the object.
void DestroyAtDistanceObj::Check() {
    RefreshPlayer();
    if (!playerTransform) return;
    const float d2 = (cachedTransform->position() - playerTransform->position()).SqrMagnitude();
    if (d2 > destroyDistanceSqr && !isFirstCheckAfterEnable) {
        engine::Destroy(gameObject());
        return;
    }
    isFirstCheckAfterEnable = false;
}

void DestroyAtDistanceManager::OnCreate() {
    // The first manager stays. A second one destroys its own object and returns before it can take
    // over the instance.
    if (instance_ && instance_.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    nextCheckTime = engine::Time::time() + 0.1f;
}

void DestroyAtDistanceManager::OnDestroy() {
    // Only the registered manager clears the instance, so the end of a duplicate leaves the real
    // one in place.
    if (instance_.get() == this) instance_.reset();
}

void DestroyAtDistanceManager::Register(DestroyAtDistanceObj* obj) {
    if (!obj) return;
    // An object already listed is not added again, so it gets a single check per round.
    for (auto& o : objects)
        if (o.get() == obj) return;
    objects.emplace_back(obj);
}

void DestroyAtDistanceManager::Unregister(DestroyAtDistanceObj* obj) {
    // Also sweeps out entries whose object is gone, so the list may shrink by more than one.
    std::erase_if(objects, [obj](const engine::Ref<DestroyAtDistanceObj>& o) { return !o || o.get() == obj; });
}

void DestroyAtDistanceManager::OnUpdate() {
    if (engine::Time::time() < nextCheckTime) return;
    // Counted from now rather than from the missed time, so a long frame causes one round and not
    // several in a row.
    nextCheckTime = engine::Time::time() + checkInterval;
    // Last to first: an object removed by its own check leaves the ones still to come in place.
    for (size_t i = objects.size(); i-- > 0;) {
        // A check may shorten the list by several entries and leave the index past its end. With
        // five entries cut to two, indexes 3 and 2 are skipped and the loop goes on at 1.
        if (i >= objects.size()) continue;
        if (DestroyAtDistanceObj* o = objects[i].get()) o->Check();
    }
}

// ---------------------------------------------------------------- reset trigger

void Reseter::OnTriggerEnter(engine::Collider& other) {
    if (!target) return;
    // The old target is not moved: it only arms the trigger and is then replaced by whatever came
    // in.
    target = other.transform();
    target->SetPositionAndRotation({0, 2, 0}, engine::Quaternion::identity);
}

// ---------------------------------------------------------------- physics toggler

void RigidbodyColliderToggler::ToggleRigidbodyKinematic() {
    // Flips the stored state and writes it to all bodies below, so bodies that differed before end
    // up the same.
    kinematicState = !kinematicState;
    for (engine::Rigidbody* b : gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        b->SetIsKinematic(kinematicState);
}

void RigidbodyColliderToggler::ToggleColliders() {
    // Works on its own flag, apart from the kinematic one, so colliders and bodies can be switched
    // separately.
    colliderState = !colliderState;
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(true))
        c->SetEnabled(colliderState);
}

// Writes both stored states again without flipping them, which brings children added or changed
// since the last toggle into line.
void RigidbodyColliderToggler::Reset() {
    for (engine::Rigidbody* b : gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        b->SetIsKinematic(kinematicState);
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(true))
        c->SetEnabled(colliderState);
}
