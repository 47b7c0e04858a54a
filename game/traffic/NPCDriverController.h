#pragma once
// On every NPC driver model: once he has been pulled out of his seat and put down, he runs away
// from the vehicle over the navigation mesh to a footpath (a walkable spot when no footpath is
// near) and then keeps jogging along footpaths, turning back where they end.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

class NPCDriverController final : public engine::Component {
public:
    // Editor data.
    float maxDistance = 100;
    float minDistance = 20;
    float searchRadius = 20;
    float stepSize = 5;
    engine::Ref<engine::SceneObject> carObject;
    engine::Hook<> OnStartEvent;

    // Run time.
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> carTransform;
    int footpathAreaMask = 0;
    int walkableAreaMask = 0;
    bool isRunningToFootpath = false;
    bool isRunningOnFootpath = false;
    engine::Vector3 lastPosition;

    // Starts the flight; content calls it once the pulled-out NPC stands on the ground.
    void StartRunning();
    void SetCarTransform(engine::Transform* car) { carTransform = car; }

    void StartRunningOnFootpath();
    void SetNextFootpathDestination();
    bool IsOnFootpath() const;
    engine::Vector3 FindFootpathInDirection(engine::Vector3 startPos, engine::Vector3 direction);
    engine::Vector3 FindClosestFootpathPoint();
    engine::Vector3 GetNextFootpathPoint();
    engine::Vector3 GetBacktrackFootpathPoint();

    // Registers StartRunning for animation events and content hooks; safe to call more than once.
    static void RegisterMethods();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    bool Reachable(engine::Vector3 from, engine::Vector3 to) const;
    bool SampleArea(engine::Vector3 around, float radius, int mask, engine::Vector3& found) const;
};
