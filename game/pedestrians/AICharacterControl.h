#pragma once
// A pedestrian: wanders between random points of its navigation area, steps aside from other
// people standing in its way, freezes and stares while the player's vehicle is within 3 m (calm
// again beyond 5 m; a player on foot frightens nobody), runs when damaged, and collapses into a
// ragdoll when any drivable vehicle touches it, at any speed. The dead body is removed 8 s later.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class NavMeshAgent;
class Rigidbody;
class SceneObject;
class Transform;
struct Collision;
}  // namespace engine
namespace locomotion {
class HumanoidLocomotion;
}

class AICharacterControl final : public engine::Component {
public:
    static constexpr float kFreezeDistance = 3.0f;
    static constexpr float kCalmDistance = 5.0f;
    static constexpr float kBodyLifetime = 8.0f;

    engine::Ref<engine::NavMeshAgent> agent;  // found in children when empty
    engine::Ref<locomotion::HumanoidLocomotion> character;
    engine::Ref<engine::Transform> playerRoot;  // the body whose bones become the ragdoll
    std::vector<std::shared_ptr<engine::AudioClip>> deathSoundClips;
    engine::Vector3 minBoundsPoint, maxBoundsPoint;
    float boundsSize = -engine::Mathf::Infinity;  // negative: the area's box is not known yet
    engine::Ref<engine::SceneObject> Emoji;
    engine::Ref<engine::SceneObject> Shadow;
    engine::Ref<engine::Animator> m_Animator;  // "NearToPlayer" (int), "ScaredRunning"
    float DistanceFromPlayer = 0;
    int areaIndex = 0;
    engine::Ref<engine::AudioSource> m_AudioSource;
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    float avoidanceRadius = 2.0f;
    int agentLayer = 0;  // layer mask of other pedestrians
    float recalculationCooldown = 1.0f;
    float lastRecalculationTime = -1.0f;

    // Collapses into a ragdoll (with the given push), shows the emoji, cries out and is removed
    // after kBodyLifetime seconds. Once only.
    void Death();
    void Death(engine::Vector3 push);
    // Frightened for half a second, then runs for ten.
    void OnDamageGoScary();

    // A random point of the pedestrian's area (its own position when the area cannot be found).
    engine::Vector3 RandomTargetPoint();
    bool isDead() const { return dead_; }
    bool isScared() const { return scared_; }

private:
    void OnStart() override;
    void OnUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void FindParts();
    bool ComputeAreaBounds();
    void Avoid();
    void Fright();
    void GoScared();
    void CalmDown();
    engine::Routine ScaredRun();
    engine::Routine DieAtEndOfFrame(engine::Vector3 push);

    engine::Ref<engine::Transform> scaredOf_;
    bool dead_ = false;
    bool dying_ = false;
    bool scared_ = false;
};
