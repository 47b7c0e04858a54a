// The NPC drivers of traffic: who sits behind the wheel, and how a pulled-out driver gets away.
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/traffic/NPCDriverController.h"
#include "game/traffic/TrafficDriver.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DriverSO.h"

using engine::NavMesh;
using engine::NavMeshHit;
using engine::Vector3;

// ---------------------------------------------------------------- the seated driver

void TrafficDriver::OnStart() {
    // Without a driver list the seat stays empty: no clone is made, no clips are set and HoldPose
    // never starts.
    if (!driverSO || driverSO->drivers.empty()) return;
    const int count = static_cast<int>(driverSO->drivers.size());
    // A valid editor choice wins and anything else draws at random. With five drivers, 4 is kept,
    // while -1 or 5 leads to the draw.
    driverIndex =
        chosenDriverIndex >= 0 && chosenDriverIndex < count ? chosenDriverIndex : engine::Random::Range(0, count);
    const auto& record = driverSO->drivers[static_cast<size_t>(driverIndex)];
    engine::Template model = record.Template();
    if (!model) {
        engine::Log::Warning(name() + ": NPC driver template " + record.driverTemplate + " is not registered");
        return;
    }
    // Made as a child of this object, so the driver moves along with the vehicle.
    engine::SceneObject* npc =
        engine::Instantiate(model, transform()->position(), transform()->rotation(), transform());
    if (!npc) {
        engine::Log::Warning(name() + ": NPC driver template " + record.driverTemplate + " made nothing");
        return;
    }
    // Kept for HoldPose, which runs some frames later and has to look the clone up again.
    driverClone = npc;
    if (!seatedState.empty())
        if (auto* anim = npc->GetComponentInChildren<engine::Animator>()) anim->Play(seatedState);
    // The clips come from the same record as the model, so PlayProfanityAudio speaks with the
    // voice of the driver who was picked.
    profanityAudio.audioClips = record.Clips();
    driverID = npc->transform()->GetInstanceID();
    // The model's rig may not have subscribed yet when traffic is put down in one frame: hand it the
    // grip directly as well as through the announcement.
    if (auto* rig = npc->GetComponentInChildren<AnimatorIK>(true))
        rig->ProvideIK(driverID, nullptr, driverIK.leftHandIK.get(), driverIK.rightHandIK.get(),
                       driverIK.leftFootIK.get(), driverIK.rightFootIK.get());
    SendIK(driverID, nullptr, driverIK.leftHandIK.get(), driverIK.rightHandIK.get(), driverIK.leftFootIK.get(),
           driverIK.rightFootIK.get());
    StartRoutine(HoldPose());
}

// Waits three frames so that the seated state and the grips have time to act, then switches off
// each animator under the clone, inactive children included. The clone is looked up after the wait
// because it may be gone by then.
engine::Routine TrafficDriver::HoldPose() {
    for (int i = 0; i < 3; ++i) {
        auto frame = engine::NextFrame();
        co_await frame;
    }
    if (engine::SceneObject* npc = driverClone.get())
        for (engine::Animator* a : npc->GetComponentsInChildren<engine::Animator>(true)) a->SetEnabled(false);
}

void TrafficDriver::PlayProfanityAudio() {
    profanityAudio.PlayAudioClip();
}

// ---------------------------------------------------------------- the fleeing driver

namespace {
// Nothing found is told by the zero point.
bool IsZero(Vector3 v) {
    // Compares the squared length, so 1e-10 means a length of 1e-5, the same limit
    // NormalisedOrZero uses. A real point that close to the world origin also counts as nothing
    // found.
    return v.SqrMagnitude() < 1e-10f;
}
// A vector too short to have a usable direction gives zero instead of a division by almost
// nothing; callers then test the result with IsZero.
Vector3 NormalisedOrZero(Vector3 v) {
    const float m = v.Magnitude();
    return m < 1e-5f ? Vector3::zero : v / m;
}
}  // namespace

void NPCDriverController::RegisterMethods() {
    engine::RegisterMethod<NPCDriverController>("StartRunning", &NPCDriverController::StartRunning);
}

void NPCDriverController::OnCreate() {
    agent = gameObject()->GetComponent<engine::NavMeshAgent>();
    animator = gameObject()->GetComponentInChildren<engine::Animator>(true);
    // A missing agent or animator is only logged here, so the methods that use them test for null
    // again.
    if (!agent) engine::Log::Error(name() + ": NPCDriverController has no navigation agent");
    if (!animator) engine::Log::Error(name() + ": NPCDriverController has no animation controller");
    if (engine::NavMeshAgent* a = agent.get()) {
        // All areas are open at first because the way to a footpath may cross the road;
        // StartRunningOnFootpath narrows this later.
        a->areaMask = NavMesh::AllAreas;
        a->speed = 3.5f;
    }
    // A mask of 0 stands for an area that does not exist, and the searches below skip it.
    footpathAreaMask = NavMesh::AreaMask("Footpath");
    walkableAreaMask = NavMesh::AreaMask("Walkable");
    if (footpathAreaMask == 0) {
        engine::Log::Error(name() + ": the navigation area \"Footpath\" does not exist");
        if (walkableAreaMask == 0) engine::Log::Error(name() + ": the navigation area \"Walkable\" does not exist");
    }
    if (carObject)
        carTransform = carObject->transform();
    else
        engine::Log::Warning(name() + ": Car object not assigned, relying on DriveableEnterExit.");
    // Gives GetBacktrackFootpathPoint a place to turn back to before OnUpdate has recorded one.
    lastPosition = transform()->position();
}

void NPCDriverController::OnStart() {
    OnStartEvent.Invoke();
}

// A path that ends short of the target does not count: the status must be complete as well.
bool NPCDriverController::Reachable(Vector3 from, Vector3 to) const {
    engine::NavMeshPath path;
    return NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path) &&
           path.status == engine::NavMeshPathStatus::PathComplete;
}

// Leaves found untouched on failure, so callers may read it only after a true result.
bool NPCDriverController::SampleArea(Vector3 around, float radius, int mask, Vector3& found) const {
    if (mask == 0) return false;
    NavMeshHit hit;
    if (!NavMesh::SamplePosition(around, hit, radius, mask)) return false;
    found = hit.position;
    return true;
}

void NPCDriverController::StartRunning() {
    // The vehicle known to the coordinator replaces one set earlier through carObject or
    // SetCarTransform.
    if (DriveableEnterExit* coordinator = DriveableEnterExit::ExistingInstance())
        if (coordinator->driveable) carTransform = coordinator->driveable;
    if (!carTransform) engine::Log::Warning(name() + ": Car transform not set, proceeding without car reference.");
    engine::NavMeshAgent* a = agent.get();
    if (!a) {
        engine::Log::Warning(name() + ": cannot run away without a navigation agent");
        return;
    }
    // The agent has to be enabled before it is given a destination further down.
    if (!a->enabled()) a->SetEnabled(true);
    if (animator) animator->CrossFadeInFixedTime("Run", 0.25f);
    if (IsOnFootpath()) {
        engine::Log::Info(name() + ": Already on a footpath, jogging along it.");
        StartRunningOnFootpath();
        return;
    }
    // He was put down facing the vehicle: away from it is behind him.
    const Vector3 forward = NormalisedOrZero(transform()->forward());
    const Vector3 back = -forward;
    // A zero vector has no rotation to look along, so the present facing is kept in that case.
    if (!IsZero(back)) transform()->SetRotation(engine::Quaternion::LookRotation(back));
    Vector3 destination = FindFootpathInDirection(transform()->position(), back);
    if (IsZero(destination)) {
        // This fallback may return the spot he stands on. The remaining distance is then about
        // zero and OnUpdate moves straight on to the footpath stage.
        destination = FindClosestFootpathPoint();
        engine::Log::Warning(engine::Format(
            "{0}: No valid footpath in backside direction, navigating to closest point {1}.", name(), destination));
    } else {
        engine::Log::Info(
            engine::Format("{0}: Navigating to footpath point {1} in backside direction.", name(), destination));
    }
    a->SetDestination(destination);
    a->isStopped = false;
    // The two flags exclude each other and tell OnUpdate what to do on arrival.
    isRunningToFootpath = true;
    isRunningOnFootpath = false;
}

// Tries every distance for footpaths before trying walkable ground, so a footpath 90 units away
// beats a walkable spot at 20. With the default values each pass probes 20, 25 and so on up to
// 100, which is 17 samples.
Vector3 NPCDriverController::FindFootpathInDirection(Vector3 startPos, Vector3 direction) {
    for (int mask : {footpathAreaMask, walkableAreaMask}) {
        // A step of zero or less would keep the distance loop from ever ending.
        if (mask == 0 || stepSize <= 0) continue;
        for (float d = minDistance; d <= maxDistance; d += stepSize) {
            Vector3 point;
            // The sample may lie up to searchRadius off the straight line, so it must also be
            // reachable from the start.
            if (SampleArea(startPos + direction * d, searchRadius, mask, point) && Reachable(startPos, point))
                return point;
        }
    }
    engine::Log::Warning(name() + ": No valid footpath or walkable point found in backside direction.");
    return Vector3::zero;
}

Vector3 NPCDriverController::FindClosestFootpathPoint() {
    const Vector3 here = transform()->position();
    Vector3 point;
    if (SampleArea(here, searchRadius, footpathAreaMask, point) && Reachable(here, point)) return point;
    if (SampleArea(here, searchRadius, walkableAreaMask, point) && Reachable(here, point)) {
        engine::Log::Warning(engine::Format("{0}: No footpath within {1} units, using closest walkable point {2}.",
                                            name(), searchRadius, point));
        return point;
    }
    engine::Log::Warning(
        engine::Format("{0}: No reachable footpath or walkable area within {1} units, returning current position.",
                       name(), searchRadius));
    // Returns the present position rather than zero, so the caller has a destination to set in any
    // case.
    return here;
}

bool NPCDriverController::IsOnFootpath() const {
    Vector3 point;
    // The tiny radius makes this a test of standing on the footpath, not of being near one.
    return SampleArea(transform()->position(), 0.1f, footpathAreaMask, point);
}

void NPCDriverController::StartRunningOnFootpath() {
    isRunningToFootpath = false;
    isRunningOnFootpath = true;
    // From here on the agent plans over footpaths only, which keeps later legs off the road.
    if (agent) agent->areaMask = footpathAreaMask;
    SetNextFootpathDestination();
}

void NPCDriverController::SetNextFootpathDestination() {
    Vector3 p = GetNextFootpathPoint();
    if (IsZero(p)) p = GetBacktrackFootpathPoint();
    if (engine::NavMeshAgent* a = agent.get()) {
        a->SetDestination(p);
        a->isStopped = false;
    }
}

Vector3 NPCDriverController::GetNextFootpathPoint() {
    const Vector3 here = transform()->position();
    // The direction of travel comes first; a standing agent has none, so his facing is used.
    Vector3 direction = agent ? NormalisedOrZero(agent->velocity()) : Vector3::zero;
    if (IsZero(direction)) direction = NormalisedOrZero(transform()->forward());
    const float distance = engine::Random::Range(minDistance, maxDistance);
    const Vector3 candidate = here + direction * distance;
    Vector3 point;
    // The random point ahead may miss the footpath, so it is snapped to one within 10 units.
    // Failing that, the ray's hit position towards it is used, and zero sends the caller to the
    // backtrack search.
    if (SampleArea(candidate, 10, footpathAreaMask, point)) return point;
    NavMeshHit hit;
    if (footpathAreaMask != 0 && NavMesh::Raycast(here, candidate, hit, footpathAreaMask)) return hit.position;
    return Vector3::zero;
}

Vector3 NPCDriverController::GetBacktrackFootpathPoint() {
    const Vector3 here = transform()->position();
    // OnUpdate records lastPosition after choosing a new leg, so while he jogs this is the
    // previous frame's position and the direction points back the way he came.
    const Vector3 direction = NormalisedOrZero(lastPosition - here);
    const Vector3 candidate = here + direction * engine::Random::Range(minDistance, maxDistance);
    Vector3 point;
    if (SampleArea(candidate, 10, footpathAreaMask, point)) return point;
    engine::NavMeshPath path;
    if (footpathAreaMask != 0 && NavMesh::CalculatePath(here, lastPosition, footpathAreaMask, path)) {
        engine::Log::Warning(
            engine::Format("{0}: No valid backtrack point, navigating to last position {1}.", name(), lastPosition));
        return lastPosition;
    }
    engine::Log::Warning(name() + ": Last position unreachable, staying at current position.");
    return here;
}

void NPCDriverController::OnUpdate() {
    engine::NavMeshAgent* a = agent.get();
    // While a path is still being computed the remaining distance says nothing about arrival, so
    // pending paths are left out.
    if (a && a->enabled() && !a->pathPending() && a->remainingDistance() < 0.1f) {
        if (isRunningToFootpath)
            StartRunningOnFootpath();
        else if (isRunningOnFootpath)
            SetNextFootpathDestination();
    }
    // Touching a footpath on the way only narrows the area mask; the stage itself changes on
    // arrival, above.
    if (isRunningToFootpath && IsOnFootpath()) {
        if (a) a->areaMask = footpathAreaMask;
        lastPosition = transform()->position();
    } else if (isRunningOnFootpath) {
        // Must stay after the destination step: recorded before it, the position would equal the
        // present one and leave the backtrack search without a direction.
        lastPosition = transform()->position();
    }
}
