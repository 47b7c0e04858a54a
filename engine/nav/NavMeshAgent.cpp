/*
 * Connects the agent component to its counterpart in the Detour crowd. Commands such as
 * SetDestination, ResetPath and Warp go to the NavMeshSystem, while most getters look up the
 * dtCrowdAgent on the spot, so they show the state of the simulation as it is now. An agent may
 * lack a system or a crowd entry, and each getter then falls back to the object's position, a zero
 * or an invalid status.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/internal/NavMeshSystem.h"

namespace engine {

namespace {
Vector3 FromDt(const float* v) {
    return {v[0], v[1], v[2]};
}
}  // namespace

void NavMeshAgent::OnEnable() {
    if (NavMeshSystem* s = NavMeshSystem::Current()) s->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    // Dropping the wish keeps a later mesh rebuild from sending the agent to its old target; the
    // index is cleared even when no system exists.
    wantsDestination_ = false;
    if (NavMeshSystem* s = NavMeshSystem::Existing()) s->RemoveAgent(*this);
    crowdIndex_ = -1;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    NavMeshSystem* s = NavMeshSystem::Existing();
    if (!s || !isActiveAndEnabled()) {
        // The flag limits this to one log line per agent, however often a script retries.
        if (!warnedOffMesh_) {
            Log::Warning("NavMeshAgent '" + name() +
                         "': SetDestination needs an enabled agent standing on the navigation mesh");
            warnedOffMesh_ = true;
        }
        return false;
    }
    return s->RequestDestination(*this, target);
}

Vector3 NavMeshAgent::destination() const {
    if (NavMeshSystem* s = NavMeshSystem::Existing())
        if (const dtCrowdAgent* ag = s->CrowdAgent(*this))
            return ag->targetState == DT_CROWDAGENT_TARGET_NONE ? FromDt(ag->npos) : destination_;
    return transform()->position();
}

void NavMeshAgent::ResetPath() {
    if (NavMeshSystem* s = NavMeshSystem::Existing()) s->ResetPath(*this);
    wantsDestination_ = false;
}

bool NavMeshAgent::Warp(Vector3 position) {
    // An inactive agent has only its object moved; false tells the caller it was not placed on the
    // mesh.
    if (!isActiveAndEnabled()) {
        transform()->SetPosition(position);
        return false;
    }
    NavMeshSystem* s = NavMeshSystem::Current();
    return s && s->Warp(*this, position);
}

Vector3 NavMeshAgent::velocity() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    return ag ? FromDt(ag->vel) : Vector3::zero;
}

Vector3 NavMeshAgent::desiredVelocity() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    // nvel is the velocity chosen after avoidance; vel, used by velocity(), is what the agent
    // really moves at after the acceleration limit.
    return ag ? FromDt(ag->nvel) : Vector3::zero;
}

Vector3 NavMeshAgent::nextPosition() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    return ag ? FromDt(ag->npos) : transform()->position();
}

float NavMeshAgent::remainingDistance() const {
    NavMeshSystem* s = NavMeshSystem::Existing();
    return s ? s->RemainingDistance(*this) : 0.0f;
}

bool NavMeshAgent::RemainingDistanceExceeds(float distance) const {
    NavMeshSystem* s = NavMeshSystem::Existing();
    // The remaining distance counts as 0 here, so 0.5 gives false and -1 gives true.
    if (!s) return distance < 0;  // no path: nothing remains
    return s->RemainingDistanceExceeds(*this, distance);
}

bool NavMeshAgent::pathPending() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    if (!ag) return false;
    // These states exclude DT_CROWDAGENT_TARGET_VALID, so pathPending() and hasPath() are not true
    // together.
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::hasPath() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    if (!hasPath()) return NavMeshPathStatus::PathInvalid;
    // hasPath() has just shown that both the system and the crowd agent exist, so neither pointer
    // needs a test.
    const dtCrowdAgent* ag = NavMeshSystem::Existing()->CrowdAgent(*this);
    return ag->partial || destinationMoved_ ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

bool NavMeshAgent::isOnNavMesh() const {
    const NavMeshSystem* s = NavMeshSystem::Existing();
    const dtCrowdAgent* ag = s ? s->CrowdAgent(*this) : nullptr;
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

}  // namespace engine
