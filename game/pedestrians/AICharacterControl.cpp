/*
 * Walks a pedestrian between random navigation mesh points, steers it round others, scares it near
 * a player who is driving and turns it into a ragdoll when a vehicle hits it. Each frame OnUpdate
 * picks a destination if the agent has stalled, lets Avoid replace it with a detour, passes the
 * agent's velocity to the locomotion and then runs Fright. The agent's speed doubles as state,
 * since zero means frozen and stops new destinations being picked. Collisions lead through a
 * routine to Death, which dismantles the walking parts and finally removes this component.
 */
#include "game/pedestrians/AICharacterControl.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Ragdoll.h"
#include "engine/physics/Rigidbody.h"
#include "game/pedestrians/AIContoller.h"
#include "game/pedestrians/LowpolyCharacterAIMeshAssigner.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/IDriveable.h"
#include "packages/locomotion/HumanoidLocomotion.h"

using engine::Vector3;

namespace {
// An integer animator parameter, 1 while frozen and 0 when calm; the name below is played
// directly.
constexpr const char* kNearToPlayer = "NearToPlayer";
constexpr const char* kScaredRunning = "ScaredRunning";
constexpr float kScaredRunSpeed = 3.5f;
constexpr float kCalmSpeed = 1.0f;
constexpr float kStartleSeconds = 0.5f;
constexpr float kScaredRunSeconds = 10.0f;

bool CarriesDriveable(const engine::SceneObject* o) {
    return o && o->GetComponentInChildren<Driveable::IDriveable>() != nullptr;
}
}  // namespace

// Fills only references that are still empty, so assigned ones survive and Death can call it
// again. The animator must be found before the last two lines, which derive the ragdoll root and
// the locomotion's animator from it.
void AICharacterControl::FindParts() {
    // The body variant is chosen first, so the animator and bones below are the ones shown.
    if (auto* looks = GetComponent<LowpolyCharacterAIMeshAssigner>()) looks->Assign();
    if (!agent) agent = GetComponentInChildren<engine::NavMeshAgent>(true);
    if (!character) character = GetComponent<locomotion::HumanoidLocomotion>();
    if (!m_AudioSource) m_AudioSource = GetComponent<engine::AudioSource>();
    if (!m_Rigidbody) m_Rigidbody = GetComponent<engine::Rigidbody>();
    if (!m_Animator) m_Animator = GetComponentInChildren<engine::Animator>();
    if (!playerRoot && m_Animator) playerRoot = m_Animator->transform();
    if (character && m_Animator && !character->animator) character->animator = m_Animator;
}

void AICharacterControl::OnStart() {
    FindParts();
    if (engine::NavMeshAgent* a = agent.get()) {
        a->updatePosition = true;
        a->updateRotation = false;  // the locomotion turns the body toward where it walks
        a->SetDestination(RandomTargetPoint());
    }
    // Puts the last detour one full cooldown in the past, so Avoid may act from time 0: 0 -
    // (-cooldown) is not below the cooldown.
    lastRecalculationTime = -recalculationCooldown;
}

// Stores the box and its diagonal once. On failure boundsSize is left untouched, so a still
// negative value makes the next RandomTargetPoint try again.
bool AICharacterControl::ComputeAreaBounds() {
    minBoundsPoint = Vector3(engine::Mathf::Infinity, engine::Mathf::Infinity, engine::Mathf::Infinity);
    maxBoundsPoint = -minBoundsPoint;
    if (!engine::NavMesh::HasMesh()) {
        engine::Log::Error("No valid NavMesh triangulation found");
        return false;
    }
    // The mesh keeps each area's box: a hundred people spawning never triangulate the city again.
    if (!engine::NavMesh::AreaBounds(areaIndex, minBoundsPoint, maxBoundsPoint)) {
        engine::Log::Error("No valid NavMesh found for area index " + std::to_string(areaIndex));
        return false;
    }
    boundsSize = (maxBoundsPoint - minBoundsPoint).Magnitude();
    return true;
}

// Picks a point in the area's box and snaps it to the mesh. The box's diagonal is the search
// radius because no two points in the box lie farther apart. Every failure returns the
// pedestrian's own position, so it stays put and a later frame picks again.
Vector3 AICharacterControl::RandomTargetPoint() {
    const Vector3 own = transform()->position();
    if (boundsSize < 0 && !ComputeAreaBounds()) return own;
    if (areaIndex < 0 || areaIndex >= engine::NavMesh::AreaCount) return own;
    const Vector3 pick(engine::Random::Range(minBoundsPoint.x, maxBoundsPoint.x),
                       engine::Random::Range(minBoundsPoint.y, maxBoundsPoint.y),
                       engine::Random::Range(minBoundsPoint.z, maxBoundsPoint.z));
    engine::NavMeshHit hit;
    // The mask has one bit per area: index 3 gives 8. The range check above keeps the shift valid.
    if (engine::NavMesh::SamplePosition(pick, hit, boundsSize, 1 << areaIndex)) return hit.position;
    engine::Log::Warning("Failed to sample a valid position for area index " + std::to_string(areaIndex));
    return own;
}

void AICharacterControl::OnUpdate() {
    engine::NavMeshAgent* a = agent.get();
    locomotion::HumanoidLocomotion* walk = character.get();
    // Without a usable agent the locomotion still gets a zero move, so the body does not keep
    // walking on its last input.
    if (!a || !a->isActiveAndEnabled() || !a->isOnNavMesh()) {
        if (walk) walk->Move(Vector3::zero, false, false);
        return;
    }
    if (a->pathPending()) return;
    // Standing frozen (speed 0) the agent never asks for a velocity: picking a new point every
    // frame then would only plan paths across the city that are dropped the next frame.
    if (a->speed > 0 && a->desiredVelocity().Magnitude() < 0.1f) a->SetDestination(RandomTargetPoint());
    Avoid();
    // Half the agent's velocity drives the locomotion: 1.0 when calm becomes at most 0.5, and 3.5
    // when running at most 1.75.
    const Vector3 step = a->RemainingDistanceExceeds(a->stoppingDistance) ? a->desiredVelocity() * 0.5f : Vector3::zero;
    if (walk) walk->Move(step, false, false);
    Fright();
}

// Sends the agent round the first obstacle found ahead, at most once per cooldown. The cooldown
// restarts only when a detour is accepted, so a failed attempt moves on to the next neighbour.
void AICharacterControl::Avoid() {
    if (engine::Time::time() - lastRecalculationTime < recalculationCooldown) return;
    engine::NavMeshAgent* a = agent.get();
    const Vector3 own = transform()->position();
    const Vector3 toDestination = Vector3::Normalize(a->destination() - own);
    // Every pedestrian looks around every frame: one list for all of them keeps that free.
    static std::vector<engine::Collider*> nearby;
    engine::Physics::OverlapSphereNonAlloc(own, avoidanceRadius, nearby, agentLayer);
    for (engine::Collider* c : nearby) {
        engine::SceneObject* other = c->gameObject();
        if (other == gameObject() || c->transform()->IsChildOf(*transform())) continue;
        const Vector3 offset = other->transform()->position() - own;
        // The overlap finds colliders, but distance is measured to the object's origin, which can
        // lie outside the radius.
        if (offset.Magnitude() >= avoidanceRadius) continue;
        // A dot product above 0.5 means less than 60 degrees off the walking direction.
        if (Vector3::Dot(toDestination, Vector3::Normalize(offset)) <= 0.5f) continue;
        // It stands roughly ahead: go round it on the right.
        const Vector3 side = Vector3::Normalize(Vector3::Cross(Vector3::up, offset));
        engine::NavMeshHit hit;
        if (!engine::NavMesh::SamplePosition(own + side * avoidanceRadius, hit, avoidanceRadius,
                                             engine::NavMesh::AllAreas))
            continue;
        // The detour replaces the old destination, which is not restored; on arrival OnUpdate
        // picks a fresh random point.
        if (!a->SetDestination(hit.position)) continue;
        lastRecalculationTime = engine::Time::time();
        engine::Log::Info(gameObject()->name() + " recalculating path to avoid " + other->name());
        return;
    }
}

void AICharacterControl::Fright() {
    AIContoller* m = AIContoller::manager.get();
    if (!m || !m->player) return;
    engine::Transform* player = m->player.get();
    if (player->gameObject()->GetComponent<DriveableFinder>()) return;  // on foot: nobody minds
    scaredOf_ = player;
    DistanceFromPlayer = Vector3::Distance(transform()->position(), player->position());
    // Between the two distances neither call is made, so the current mood holds and does not
    // flicker at a single border.
    if (DistanceFromPlayer <= kFreezeDistance)
        GoScared();
    else if (DistanceFromPlayer > kCalmDistance)
        CalmDown();
}

void AICharacterControl::GoScared() {
    scared_ = true;
    if (m_Animator) m_Animator->SetInteger(kNearToPlayer, 1);
    if (agent) agent->speed = 0;
    if (!scaredOf_) return;
    Vector3 look = scaredOf_->position();
    // Levelling the target to the pedestrian's own height turns the body without tilting it.
    look.y = transform()->position().y;
    const Vector3 facing = look - transform()->position();
    // Facing is skipped within about 1 mm, where there is no usable direction to look in.
    if (facing.SqrMagnitude() > 1e-6f) transform()->SetRotation(engine::Quaternion::LookRotation(facing, Vector3::up));
}

void AICharacterControl::CalmDown() {
    scared_ = false;
    if (m_Animator) m_Animator->SetInteger(kNearToPlayer, 0);
    if (agent) agent->speed = kCalmSpeed;
}

void AICharacterControl::OnDamageGoScary() {
    if (dead_) return;
    // Damage can come before Fright has recorded anyone; with no player known, the pedestrian
    // still freezes but does not turn.
    if (!scaredOf_)
        if (AIContoller* m = AIContoller::manager.get()) scaredOf_ = m->player;
    StartRoutine(ScaredRun());
}

engine::Routine AICharacterControl::ScaredRun() {
    const float until = engine::Time::time() + kStartleSeconds;
    // Repeating GoScared each frame keeps the body turned to a moving player and the agent stopped
    // until the startle ends.
    while (engine::Time::time() < until) {
        GoScared();
        auto frame = engine::NextFrame();
        co_await frame;
    }
    if (m_Animator) m_Animator->Play(kScaredRunning);
    if (agent) agent->speed = kScaredRunSpeed;
    auto run = engine::Seconds(kScaredRunSeconds);
    co_await run;
    CalmDown();
}

void AICharacterControl::OnCollisionEnter(const engine::Collision& collision) {
    if (dead_ || dying_) return;
    // The search goes downward from the struck object, so a hit on a vehicle's child part may miss
    // the component; the rigidbody's object is therefore tried too.
    const bool byVehicle = CarriesDriveable(collision.gameObject) ||
                           (collision.rigidbody && CarriesDriveable(collision.rigidbody->gameObject()));
    if (!byVehicle) return;
    // Set before the routine starts, so further contacts in the same frame do not queue a second
    // death.
    dying_ = true;
    // The body flies the way the vehicle was going, a little upward.
    Vector3 push = collision.rigidbody ? collision.rigidbody->velocity() : collision.relativeVelocity;
    // Lift is a fifth of the speed, capped at 2: a push of 5 gains 1, and one of 15 gains 2
    // instead of 3.
    push.y += std::min(2.0f, push.Magnitude() * 0.2f);
    StartRoutine(DieAtEndOfFrame(push));
}

// Delays Death until the collision callback has returned, because it destroys and switches
// components.
engine::Routine AICharacterControl::DieAtEndOfFrame(Vector3 push) {
    auto end = engine::EndOfFrame();
    co_await end;
    engine::Log::Info("Collision detected, triggering death");
    Death(push);
}

void AICharacterControl::Death() {
    Death(Vector3::zero);
}

void AICharacterControl::Death(Vector3 push) {
    if (dead_) return;
    dead_ = true;
    scared_ = false;
    // Death may be called before OnStart, so parts still missing are looked up now.
    FindParts();
    engine::SceneObject* self = gameObject();

    // The body goes limp: the bones become bodies of their own, pushed the way the hit went.
    engine::Animator* body = m_Animator.get();
    if (engine::Transform* root = playerRoot.get()) {
        engine::Ragdoll* ragdoll = root->gameObject()->GetComponent<engine::Ragdoll>();
        // An existing ragdoll is reused. Otherwise one is built from the bones the animator can
        // supply, and if that fails it is dropped and only the loops below act.
        if (!ragdoll && body) {
            engine::HumanSkeleton bones;
            for (int b = 0; b < engine::kHumanBoneCount; ++b)
                if (engine::Transform* t = body->GetBoneTransform(static_cast<engine::HumanBodyBones>(b)))
                    bones[static_cast<engine::HumanBodyBones>(b)] = t;
            ragdoll = root->gameObject()->AddComponent<engine::Ragdoll>();
            ragdoll->animator = body;
            if (!ragdoll->Build(bones)) {
                engine::Destroy(ragdoll);
                ragdoll = nullptr;
            }
        }
        if (ragdoll && !ragdoll->isActive()) ragdoll->Activate(push);
        // Bodies content put under the root itself, outside a ragdoll, go limp too.
        for (engine::Rigidbody* rb : root->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
            if (rb != m_Rigidbody.get() && rb->isKinematic()) {
                rb->SetIsKinematic(false);
                rb->SetVelocity(push);
            }
        for (engine::Collider* c : root->gameObject()->GetComponentsInChildren<engine::Collider>(true))
            if (c->gameObject() != self) c->SetEnabled(true);
    }
    // An enabled animator would keep posing the bones against the physics. It goes off only after
    // its bones have been read above.
    if (body) body->SetEnabled(false);

    if (Emoji) Emoji->SetActive(true);
    if (Shadow) Shadow->SetActive(false);

    if (auto* events = GetComponent<AnimationEvents>()) engine::Destroy(events);
    // The upright body stops reacting to forces and its collider no longer blocks, leaving the
    // limbs to collide.
    if (m_Rigidbody) m_Rigidbody->SetIsKinematic(true);
    if (auto* own = self->GetComponent<engine::Collider>()) own->SetIsTrigger(true);
    if (engine::NavMeshAgent* a = agent.get()) engine::Destroy(a);
    if (character) character->SetEnabled(false);

    if (m_AudioSource && !deathSoundClips.empty()) {
        const auto& clip =
            deathSoundClips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(deathSoundClips.size())))];
        if (clip) {
            m_AudioSource->clip = clip;
            m_AudioSource->Play();
        }
    }
    // The object stays for the body's lifetime, while this component goes now, ending its updates.
    engine::Destroy(self, kBodyLifetime);
    engine::Destroy(this);
}
