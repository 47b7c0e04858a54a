// Wrecking traffic and the player's car, the damage look, the wreck's launch, and the crash damage
// that brings a vehicle's health down.
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/GameManager.h"
#include "game/traffic/BlastForceOnSpawn.h"
#include "game/traffic/BoostingEventReceiver.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficVehicleDamage.h"
#include "game/traffic/TrafficVehicleDestruction.h"
#include "game/traffic/TrafficVehicleDriveable.h"
#include "game/traffic/VehicleCrashDamage.h"
#include "game/traffic/VehicleDamageEffect.h"
#include "packages/character/CharacterParts.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"

using engine::Log;
using engine::SceneObject;
using engine::Vector3;
using Tovrin::Events::EventBus;

// ---------------------------------------------------------------- collider copies

ColliderCopy ColliderCopy::Of(const engine::Collider* collider) {
    // Starts out invalid, so a null collider gives a copy that adds nothing when applied.
    ColliderCopy c;
    if (!collider) return c;
    c.kind = collider->shapeKind();
    c.isTrigger = collider->isTrigger();
    c.material = collider->material();
    switch (c.kind) {
        case engine::Collider::ShapeKind::Box: {
            auto* b = static_cast<const engine::BoxCollider*>(collider);
            c.center = b->center();
            c.size = b->size();
            c.valid = true;
            break;
        }
        case engine::Collider::ShapeKind::Sphere: {
            auto* s = static_cast<const engine::SphereCollider*>(collider);
            c.center = s->center();
            c.radius = s->radius();
            c.valid = true;
            break;
        }
        case engine::Collider::ShapeKind::Capsule: {
            auto* s = static_cast<const engine::CapsuleCollider*>(collider);
            c.center = s->center();
            c.radius = s->radius();
            c.height = s->height();
            c.direction = s->direction();
            c.valid = true;
            break;
        }
        case engine::Collider::ShapeKind::Mesh: {
            auto* m = static_cast<const engine::MeshCollider*>(collider);
            // The copy shares ownership of the mesh, so the shape outlives the collider it came
            // from.
            c.mesh = m->sharedMesh();
            c.convex = m->convex();
            c.valid = true;
            break;
        }
        // Other shapes keep valid at false, although kind, trigger flag and material have already
        // been filled in.
        default:
            break;
    }
    return c;
}

engine::Collider* ColliderCopy::ApplyTo(SceneObject* target, bool enabled) const {
    if (!target) return nullptr;
    // The old collider goes at once, so it never overlaps with the new one. This happens before
    // the validity check: applying an invalid copy still strips the target, which is why
    // FitOutReplacement tests valid first.
    if (auto* old = target->GetComponent<engine::Collider>()) engine::DestroyImmediate(old);
    engine::Collider* made = nullptr;
    if (!valid) return nullptr;
    switch (kind) {
        case engine::Collider::ShapeKind::Box: {
            auto* b = target->AddComponent<engine::BoxCollider>();
            b->SetCenter(center);
            b->SetSize(size);
            made = b;
            break;
        }
        case engine::Collider::ShapeKind::Sphere: {
            auto* s = target->AddComponent<engine::SphereCollider>();
            s->SetCenter(center);
            s->SetRadius(radius);
            made = s;
            break;
        }
        case engine::Collider::ShapeKind::Capsule: {
            auto* s = target->AddComponent<engine::CapsuleCollider>();
            s->SetCenter(center);
            s->SetRadius(radius);
            s->SetHeight(height);
            s->SetDirection(direction);
            made = s;
            break;
        }
        case engine::Collider::ShapeKind::Mesh: {
            auto* m = target->AddComponent<engine::MeshCollider>();
            m->SetSharedMesh(mesh);
            m->SetConvex(convex);
            made = m;
            break;
        }
        default:
            return nullptr;
    }
    // These settings are common to every shape, so they are applied once after the switch.
    made->SetIsTrigger(isTrigger);
    made->SetMaterial(material);
    made->SetEnabled(enabled);
    return made;
}

// ---------------------------------------------------------------- destruction

namespace {
// The stand-in wreck for a vehicle without one: a template only, so nothing shows until a vehicle
// is actually wrecked.
engine::Template CubeWreck() {
    // The template is made on the first call and shared by all later ones.
    static engine::Template cube = engine::MakeTemplate("WreckCube", [] {
        SceneObject* o = SceneObject::Create("WreckCube");
        o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
        o->AddComponent<engine::MeshRenderer>();
        o->AddComponent<engine::BoxCollider>();
        return o;
    });
    return cube;
}
}  // namespace

void TrafficVehicleDestruction::OnEnable() {
    // The bus is given the address of a member, so OnDisable has to take it back before this
    // component goes away.
    EventBus<Driveable::Core::OnActivePlayer>::Register(&activePlayerEventBinding);
}

void TrafficVehicleDestruction::OnDisable() {
    EventBus<Driveable::Core::OnActivePlayer>::Deregister(&activePlayerEventBinding);
}

void TrafficVehicleDestruction::ActivePlayer(Driveable::Core::OnActivePlayer e) {
    // An announcement without a player keeps the previous transform instead of clearing it.
    if (e.player) trafficCamera = e.player;
}

// Collects what a later wreck needs: health, root, camera, collider shape and wreck template. Each
// early return leaves the component without its death subscription, so such a vehicle does not
// react to dying.
void TrafficVehicleDestruction::OnStart() {
    const std::string n = name();
    Log::Info(engine::Format("Starting TrafficVehicleDestruction on {0}, isPlayerCar: {1}, Enabled: {2}", n,
                             isPlayerCar, enabled()));
    if (!healthController) healthController = gameObject()->GetComponent<character::Health>();
    if (!healthController) {
        Log::Error("No health component found for TrafficVehicleDestruction on " + n);
        return;
    }
    Log::Info("Health component found on " + n);
    if (!root) root = transform()->parent();
    if (!root) {
        Log::Error("Root (parent) not found for " + n);
        return;
    }
    Log::Info("Root assigned: " + root->gameObject()->name());
    if (!isPlayerCar) {
        // The active-player event or a replacement's fit-out may have supplied the camera already;
        // the main camera is only the fallback.
        if (!trafficCamera)
            if (engine::Camera* main = engine::Camera::main()) trafficCamera = main->transform();
        if (!trafficCamera) {
            Log::Error("No traffic camera and no main camera for the traffic vehicle " + n);
            return;
        }
        traffic::TrafficSystem* system = traffic::TrafficSystem::Instance();
        // A running system merely gets the camera. One that is not initialised is started here and
        // needs the vehicle pool asset, so a missing asset ends the setup.
        if (system && system->IsInitialised()) {
            system->SetCamera(trafficCamera.get());
        } else if (system) {
            Log::Warning("The traffic system is not initialised; initialising it now for " + n);
            const auto* pool = engine::LoadDataAsset<traffic::VehiclePool>(traffic::kVehiclePoolPath);
            if (!pool) {
                Log::Error("A vehicle pool asset " + std::string(traffic::kVehiclePoolPath) + " is needed for " + n);
                return;
            }
            system->Initialise(trafficCamera.get(), 10, pool);
        }
    }
    // The collider on this object wins over the one on the root. It is copied now because the
    // vehicle will be destroyed before its replacement is fitted out.
    if (auto* own = gameObject()->GetComponent<engine::Collider>()) {
        storedCollider = ColliderCopy::Of(own);
        Log::Info("Stored collider from child: " + n);
    } else if (auto* rootCollider = root->gameObject()->GetComponent<engine::Collider>()) {
        storedCollider = ColliderCopy::Of(rootCollider);
        Log::Info("Stored collider from root: " + n);
    } else {
        Log::Warning("No collider found on child or root to store for " + n + "!");
    }
    if (!destroyedPrefab) {
        Log::Error("destroyedPrefab not assigned in Inspector for " + n + ", using default cube");
        destroyedPrefab = CubeWreck();
    }
    Log::Info("destroyedPrefab assigned: " + destroyedPrefab.name() + " for " + n);
    Log::Info("Subscribing to onDead for " + n);
    // Subscribed last, so a death finds the collider copy and the wreck template ready. The lambda
    // holds a raw this, which is why OnDestroy resets the subscription.
    deathSubscription_ = healthController->onDeath.Subscribe([this](SceneObject* go) { OnVehicleDestroyed(go); });
    setUp_ = true;
}

void TrafficVehicleDestruction::OnDestroy() {
    deathSubscription_.Reset();
}

void TrafficVehicleDestruction::OnVehicleDestroyed(SceneObject*) {
    // Further death events do nothing, so one vehicle leaves one wreck. FitOutReplacement clears
    // the flag when a vehicle is handed out again.
    if (isDestroyed) return;
    isDestroyed = true;
    const std::string n = name();
    Log::Info(engine::Format("OnVehicleDestroyed triggered for {0}, isPlayerCar: {1}", n, isPlayerCar));
    Log::Info("Attempting to instantiate destroyedPrefab " + destroyedPrefab.name() + " for " + n);
    SceneObject* holder = SceneObject::Create("TempWreckageHolder");
    holder->transform()->SetPosition({0, 1000, 0});
    // The wreck takes the heading of the whole vehicle but the position of this child object.
    const engine::Quaternion rotation = root ? root->rotation() : transform()->rotation();
    SceneObject* wreck =
        destroyedPrefab ? engine::Instantiate(destroyedPrefab, transform()->position(), rotation) : nullptr;
    destroyedInstance = wreck;
    if (!wreck) {
        Log::Error("Failed to instantiate destroyedPrefab for " + n);
        engine::Destroy(holder);
    } else {
        wreck->transform()->SetParent(holder->transform(), true);
        Log::Info(engine::Format("Spawned destroyed prefab at {0} under temp parent for {1}, moving to {2}",
                                 wreck->transform()->position(), n, holder->transform()->position()));
        // The wreck hangs under the holder, so removing the holder after despawnDelay takes the
        // wreck along. When no wreck was made, the holder is removed straight away.
        engine::Destroy(holder, despawnDelay);
    }
    // This runs even if the wreck could not be made, so the dead vehicle still leaves the scene.
    // The player's car goes immediately, a traffic vehicle a tenth of a second later.
    if (isPlayerCar)
        DestroyPlayerCar();
    else
        Invoke([this] { RemoveVehicleDelayed(); }, 0.1f);
}

void TrafficVehicleDestruction::RemoveVehicleDelayed() {
    SceneObject* vehicleObject = root ? root->gameObject() : nullptr;
    if (!vehicleObject) return;
    // The system lets go of the vehicle first. Respawn still reads the root's position, heading
    // and type, so the object may be destroyed only after it.
    if (traffic::TrafficSystem* system = traffic::TrafficSystem::Instance()) system->RemoveVehicle(vehicleObject);
    Respawn();
    // The wreck stands where it was; the dead vehicle itself is done with.
    engine::Destroy(vehicleObject);
}

void TrafficVehicleDestruction::Respawn() {
    engine::Transform* r = root.get();
    if (!r) return;
    traffic::TrafficVehicle* vehicle = r->gameObject()->GetComponent<traffic::TrafficVehicle>();
    traffic::TrafficSystem* system = traffic::TrafficSystem::Instance();
    const float d = engine::Random::Range(minRespawnDistance, maxRespawnDistance);
    // The replacement appears ahead of the wrecked vehicle: at z = 0 facing along z, a distance of
    // 80 puts it at z = 80.
    Vector3 p = r->position() + r->forward() * d;
    engine::RaycastHit hit;
    // The ray starts 5 above the point and reaches 10 down, so it finds ground from 5 above to 5
    // below. Ground 3 lower is used; ground 7 lower is missed and the point keeps its height.
    if (engine::Physics::Raycast(p + Vector3{0, 5, 0}, Vector3::down, hit, 10)) p = hit.point;
    if (!vehicle || !system) return;
    // Everything the replacement needs is gathered by value, because this component is destroyed
    // together with the old vehicle.
    FitOut fit;
    fit.childName = gameObject()->name();
    fit.childLocalPosition = childLocalPosition;
    fit.collider = storedCollider;
    // The fallback of 100 applies only if the health component is already gone.
    fit.maxHealth = healthController ? healthController->maxHealth : 100;
    fit.destroyedPrefab = destroyedPrefab;
    fit.minRespawnDistance = minRespawnDistance;
    fit.maxRespawnDistance = maxRespawnDistance;
    fit.despawnDelay = despawnDelay;
    fit.trafficCamera = trafficCamera;
    Log::Info(engine::Format("Requesting a new {0} at {1} to replace {2}", traffic::VehicleTypeOf(*vehicle), p,
                             r->gameObject()->name()));
    // The callback captures the gathered data and not this, so it stays valid however late the new
    // vehicle arrives.
    system->AddVehicle(traffic::VehicleTypeOf(*vehicle), p,
                       [fit](traffic::TrafficVehicle* fresh, int) { FitOutReplacement(fit, fresh); });
}

// Gives a new or reused traffic vehicle the breakable child its predecessor had. It works from the
// passed data alone, since the old component may no longer exist.
void TrafficVehicleDestruction::FitOutReplacement(const FitOut& fit, traffic::TrafficVehicle* vehicle) {
    // The request may end without a vehicle; then there is nothing to fit out.
    if (!vehicle) return;
    engine::Transform* newRoot = vehicle->transform();
    engine::Transform* child = nullptr;
    // Only direct children are searched, and the first one with the name is used. Finding it
    // avoids stacking a second breakable child on a vehicle that already has one.
    for (engine::Transform* c : newRoot->children())
        if (c->gameObject()->name() == fit.childName) {
            child = c;
            break;
        }
    if (!child) child = SceneObject::Create(fit.childName, newRoot)->transform();
    child->SetLocalPosition(fit.childLocalPosition);
    if (fit.collider.valid) fit.collider.ApplyTo(child->gameObject(), true);
    // Health is put in place before the destruction component below, whose OnStart looks for it on
    // the same object and gives up without it.
    auto* health = child->gameObject()->GetOrAddComponent<character::Health>();
    // Back to full, never above the maximum.
    health->SetMaxHealth(fit.maxHealth);
    health->ResetHealth();
    if (auto* existing = child->gameObject()->GetComponent<TrafficVehicleDestruction>()) {
        // A vehicle handed out again must be breakable again.
        existing->isDestroyed = false;
        // A reused component keeps its own root, wreck template and distances; the collider and
        // health were refreshed above.
        return;
    }
    auto* d = child->gameObject()->AddComponent<TrafficVehicleDestruction>();
    d->root = newRoot;
    d->destroyedPrefab = fit.destroyedPrefab;
    d->minRespawnDistance = fit.minRespawnDistance;
    d->maxRespawnDistance = fit.maxRespawnDistance;
    d->despawnDelay = fit.despawnDelay;
    d->trafficCamera = fit.trafficCamera;
    // OnStart replaces this copy if it finds a collider on the child or the root. Otherwise the
    // inherited shape stays, ready for the next replacement.
    d->storedCollider = fit.collider;
}

// Takes the player's car out of play instead of destroying it: colliders off, moved 1000 up, then
// deactivated. Without a root nothing happens, and the level is not failed either.
void TrafficVehicleDestruction::DestroyPlayerCar() {
    engine::Transform* r = root.get();
    if (!r) return;
    Log::Info("Player car destruction process started for " + r->gameObject()->name());
    for (engine::Collider* c : r->gameObject()->GetComponentsInChildren<engine::Collider>(true)) {
        c->SetEnabled(false);
        Log::Info("Disabled collider on " + c->gameObject()->name());
    }
    r->SetPosition(r->position() + Vector3{0, 1000, 0});
    r->gameObject()->SetActive(false);
    Log::Info(engine::Format("Player car moved and disabled at {0} for {1}", r->position(), r->gameObject()->name()));
    // The player sat in that car: the run is over.
    if (GameManager* gm = GameManager::ExistingInstance()) gm->LevelFailed();
}

// ---------------------------------------------------------------- damage look

void VehicleDamageEffect::OnEnable() {
    // The lookup happens only while no health is set, so one assigned beforehand is kept.
    if (!vhealthController) vhealthController = gameObject()->GetComponentInChildren<character::Health>(true);
    character::Health* h = vhealthController.get();
    if (!h) return;
    // Each enabling starts the vehicle undamaged. The subscription comes last, so this reset
    // cannot reach OnDamageReceived before maxHealth is known.
    h->ResetHealth();
    currentHealth = maxHealth = h->maxHealth;
    ApplyFraction(1);
    healthSubscription_ = h->onHealthChanged.Subscribe([this](float, float) { OnDamageReceived(); });
}

void VehicleDamageEffect::OnDisable() {
    healthSubscription_.Reset();
}

void VehicleDamageEffect::OnDamageReceived() {
    if (!vhealthController) return;
    // The value is read from the component and the event's two arguments are ignored.
    currentHealth = vhealthController->currentHealth();
    // A maximum of zero counts as fraction 0, which avoids the division and shows no effect.
    ApplyFraction(maxHealth > 0 ? currentHealth / maxHealth : 0);
}

void VehicleDamageEffect::SetParticleEffects(std::vector<engine::Ref<SceneObject>> newParticles) {
    particleObjs = std::move(newParticles);
    // The new list is brought into line with the present damage at once, without waiting for the
    // next health change.
    ApplyFraction(maxHealth > 0 ? currentHealth / maxHealth : 0);
}

int VehicleDamageEffect::EffectFor(float f, int n) {
    // Both full and empty health give -1, so no effect is lit at either end.
    if (n <= 0 || f >= 1 || f <= 0) return -1;
    if (n == 1) return 0;
    // The range is cut into n + 1 equal steps. With three effects each step is 0.25: a fraction of
    // 0.9 gives 0, 0.75 gives 1 and 0.5 gives 2. At 0.1 the result is 3, which the clamp brings
    // back to the last effect, so that one covers two steps.
    const int i = static_cast<int>(std::floor((1 - f) / (1.0f / static_cast<float>(n + 1))));
    return std::clamp(i, 0, n - 1);
}

void VehicleDamageEffect::ApplyFraction(float f) {
    const int n = static_cast<int>(particleObjs.size());
    if (n == 0) return;
    const int on = EffectFor(f, n);
    // At most one effect is active at a time, and -1 matches no index, so it switches them all
    // off.
    for (int i = 0; i < n; ++i)
        if (SceneObject* o = particleObjs[static_cast<size_t>(i)].get()) o->SetActive(i == on);
}

// ---------------------------------------------------------------- wreck launch

float BlastForceOnSpawn::LaunchImpulse(float mass, float gravityY, float height) {
    // Rising to height h takes a starting speed of sqrt(2gh), and mass times speed is the impulse.
    // For a mass of 1000, gravity of -9.81 and height 5 that is about 1000 * 9.9 = 9900. The
    // absolute value lets gravity be passed with its downward sign.
    return mass * std::sqrt(std::fabs(gravityY) * 2 * height);
}

void BlastForceOnSpawn::OnStart() {
    // The height works out only with forceMode left at Impulse, because the result is a mass times
    // a speed. A wreck without a rigidbody is not thrown but is still cleaned up.
    if (auto* body = gameObject()->GetComponent<engine::Rigidbody>())
        body->AddForce(Vector3::up * LaunchImpulse(body->mass(), engine::Physics::gravity().y, desiredHeight),
                       forceMode);
    StartRoutine(CleanUp());
}

engine::Routine BlastForceOnSpawn::CleanUp() {
    co_await engine::Seconds(10);
    // The colliders are collected and reported while they still exist; after the Destroy below the
    // traffic system could no longer be given usable pointers.
    std::vector<engine::Collider*> colliders = gameObject()->GetComponentsInChildren<engine::Collider>(true);
    if (!colliders.empty())
        if (traffic::TrafficSystem* system = traffic::TrafficSystem::Instance()) system->CollidersRemoved(colliders);
    engine::Destroy(gameObject());
}

// ---------------------------------------------------------------- swearing drivers

void TrafficVehicleDamage::OnTriggerEnter(engine::Collider& other) {
    auto* vehicle = other.gameObject()->GetComponent<TrafficVehicleDriveable>();
    // Only a collider whose own object carries the driveable counts, and it must have a driver to
    // speak.
    if (!vehicle || !vehicle->trafficDriver) return;
    vehicle->trafficDriver->PlayProfanityAudio();
}

// ---------------------------------------------------------------- boost hooks

void BoostingEventReceiver::OnEnable() {
    // The bus receives a pointer to the member binding, so each registration has to be paired with
    // the removal in OnDisable.
    EventBus<Driveable::Core::OnBoostState>::Register(&BoostingEventBinding);
}

void BoostingEventReceiver::OnDisable() {
    EventBus<Driveable::Core::OnBoostState>::Deregister(&BoostingEventBinding);
}

void BoostingEventReceiver::BoostState(Driveable::Core::OnBoostState e) {
    // Each announcement fires exactly one of the two hooks. Repeated announcements of the same
    // state fire it again, as no earlier state is remembered.
    if (e.isBoosting)
        OnBoostingStartEvent.Invoke();
    else
        OnBoostingStopEvent.Invoke();
}

// ---------------------------------------------------------------- crash damage

float VehicleCrashDamage::DamageFor(float impactSpeed) const {
    // Only the speed above the threshold hurts, so damage grows from zero without a jump. With a
    // threshold of 5 and 2 damage per unit of speed, an impact at 12 costs 14, and one at exactly
    // 5 costs nothing.
    return impactSpeed > minImpactSpeed ? (impactSpeed - minImpactSpeed) * damagePerSpeed : 0;
}

void VehicleCrashDamage::OnCollisionEnter(const engine::Collision& collision) {
    // Landing after a jump is no crash: only the horizontal closing speed counts.
    Vector3 v = collision.relativeVelocity;
    // A relative velocity of (6, -20, 8) counts as speed 10, the length of its horizontal part.
    v.y = 0;
    const float damage = DamageFor(v.Magnitude());
    if (damage <= 0) return;
    // Looked up at the first harmful impact and then kept. If no health component is found, the
    // crash has no effect and the next one searches again.
    if (!health) health = gameObject()->GetComponentInChildren<character::Health>(true);
    if (character::Health* h = health.get()) h->ChangeHealth(-damage);
}
