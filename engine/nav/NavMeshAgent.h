#pragma once
// A character that walks the navigation mesh: a crowd agent that follows paths and steps around
// other agents. Agents move once per frame in the Navigation phase (after per-frame callbacks and
// routines, before tweens and animation; see Engine.h), using game time, so they stand still at
// time scale 0.
//
// Enabling the component places the agent on the nearest mesh point within
// NavMesh::kEndSearchDistance (and moves the object there); if there is no mesh near, the log
// says so and the agent waits off the mesh until it is warped, its object is moved or a mesh is
// baked. Disabling takes it off the mesh and drops its path.
//
// remainingDistance: 0 without a path; while a path is pending, the straight-line distance to the
// destination (a lower bound, never a stale value of the previous path, so an arrival check
// cannot fire for a destination just set); with a path, the distance along its corners to the end
// of the path (for a partial path, the reachable end).
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshSystem;

class NavMeshAgent final : public Component {
public:
    // Editor data; changes take effect at the next agent update.
    float speed = 3.5f;           // m/s
    float acceleration = 8.0f;    // m/s^2
    float angularSpeed = 120.0f;  // degrees/s, when updateRotation
    float stoppingDistance = 0;   // brakes this far from the end of the path
    float radius = 0.5f;
    float height = 2.0f;
    int areaMask = NavMesh::AllAreas;
    // Pedestrians keep updatePosition and turn themselves (updateRotation false).
    bool updatePosition = true;
    bool updateRotation = true;
    // A stopped agent brakes and stands, keeping its path; clearing the flag walks on.
    bool isStopped = false;

    // Asks for a path to the mesh point nearest `target`. False when the agent is not on the mesh
    // (said once in the log) or no mesh point lies within NavMesh::kEndSearchDistance of the target.
    bool SetDestination(Vector3 target);
    // The point the agent is heading for (on the mesh); its own position when it has no target.
    Vector3 destination() const;
    void ResetPath();
    // Teleports the agent (and its object) to the mesh point nearest `position`; drops the path.
    bool Warp(Vector3 position);

    Vector3 velocity() const;
    // The velocity the agent steers for this frame, after avoiding other agents.
    Vector3 desiredVelocity() const;
    // Where the simulation has the agent; equals the object's position while updatePosition.
    Vector3 nextPosition() const;
    float remainingDistance() const;
    // remainingDistance() > distance, without walking the whole path when the corners the crowd
    // keeps already reach past `distance` (a walker asks every frame whether it is nearly there).
    bool RemainingDistanceExceeds(float distance) const;
    bool pathPending() const;
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    bool isOnNavMesh() const;

private:
    friend class NavMeshSystem;
    void OnEnable() override;
    void OnDisable() override;

    // Owned by NavMeshSystem.
    int crowdIndex_ = -1;
    bool destinationMoved_ = false;  // the target had to be moved sideways onto the mesh
    bool wantsDestination_ = false;  // re-requested when the mesh is rebuilt or the agent moved
    bool warnedOffMesh_ = false;
    Vector3 requestedDestination_;
    Vector3 destination_;
    Vector3 lastWrittenPosition_;
    uint64_t lastWrittenVersion_ = 0;
};

}  // namespace engine
