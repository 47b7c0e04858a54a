#pragma once
// Walks an object (the player's character) around a vehicle along its ring of waypoints to a
// destination (the door), taking the shorter way round. Started by the enter/exit controller, which
// listens for the arrival.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/math/Vector.h"

class NavigateToTarget final : public engine::Component {
public:
    // Editor data.
    std::vector<engine::Ref<engine::Transform>> nodes;  // in order around the vehicle
    float moveSpeed = 5;                                // metres per second
    engine::Ref<engine::Transform> finalRotationAtDestination;

    // Set by the caller before planning.
    engine::Ref<engine::Transform> toMove;
    engine::Ref<engine::Transform> destination;

    bool startMoving = false;
    int pathIndex = 0;
    engine::Ref<engine::Transform> closestNode;
    std::vector<engine::Ref<engine::Transform>> shortestPath;

    static inline engine::Hook<> OnFindShortestPathAction;
    // The mover that finished is passed along, so listeners can tell their vehicle's arrival apart.
    static inline engine::Hook<NavigateToTarget*> OnDestinationReachedAction;

    // Plans the path from the waypoint nearest to toMove and starts walking it.
    void FindTheShortestPath();

    void OnUpdate() override;

private:
    // Turns toward the point at the mover's own height and steps toward it without overshooting.
    void MoveTowards(engine::Vector3 point, float dt);
    void Finish();
};
