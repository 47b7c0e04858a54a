/*
 * Walks a transform along a list of waypoints to a destination. FindTheShortestPath starts at the
 * waypoint nearest to the mover, measures the way through the list to either end and on to the
 * destination, and stores the shorter one. OnUpdate then follows shortestPath by pathIndex, heads
 * for the destination once the path is used up, and hands over to Finish on arrival. startMoving
 * gates all of this, and a new search replaces a walk in progress.
 */
#include "game/gameplay/NavigateToTarget.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace {
constexpr float kNodeReach = 0.2f;
constexpr float kDestinationReach = 0.05f;
constexpr float kDefaultMoveSpeed = 5;

// Height is left out because the mover keeps its own; a waypoint above or below it could otherwise
// never count as reached.
float HorizontalDistance(engine::Vector3 a, engine::Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

void NavigateToTarget::FindTheShortestPath() {
    if (!toMove || !destination || nodes.empty()) return;
    // Fires before the search, so listeners cannot read the new path yet, and it fires even if no
    // waypoint turns out to be left.
    OnFindShortestPathAction.Invoke();
    if (!(moveSpeed > 0)) {
        engine::Log::Error(engine::Format("NavigateToTarget: {0} has moveSpeed {1}; {2} m/s is used", name(), moveSpeed,
                                          kDefaultMoveSpeed));
        moveSpeed = kDefaultMoveSpeed;
    }

    // Cleared up front so that the early return below also ends an earlier walk.
    startMoving = false;
    shortestPath.clear();
    const engine::Vector3 from = toMove->position();
    int nearest = -1;
    float best = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) continue;
        const float d = engine::Vector3::Distance(from, nodes[i]->position());
        if (nearest < 0 || d < best) {  // on a tie the earlier waypoint stays
            nearest = static_cast<int>(i);
            best = d;
        }
    }
    if (nearest < 0) {
        engine::Log::Error("NavigateToTarget: " + name() + " has no waypoint left; nothing to walk");
        return;
    }
    closestNode = nodes[static_cast<size_t>(nearest)];

    // Missing waypoints are stepped over; the ring keeps its order.
    auto pos = [&](int i) { return nodes[static_cast<size_t>(i)]->position(); };
    const int last = static_cast<int>(nodes.size()) - 1;
    const engine::Vector3 goal = destination->position();
    // With waypoints at x = 0, 10, 20, 30, the mover near 10 and the goal at 35, forward is 10 +
    // 10 + 5 = 25 and backward is 10 + 35 = 45, so the path is 10, 20, 30. The stretch to the
    // nearest waypoint is common to both and left out.
    float forward = 0, backward = 0;
    int prev = nearest;
    for (int i = nearest + 1; i <= last; ++i) {
        if (!nodes[static_cast<size_t>(i)]) continue;
        forward += engine::Vector3::Distance(pos(prev), pos(i));
        prev = i;
    }
    forward += engine::Vector3::Distance(pos(prev), goal);
    prev = nearest;
    for (int i = nearest - 1; i >= 0; --i) {
        if (!nodes[static_cast<size_t>(i)]) continue;
        backward += engine::Vector3::Distance(pos(prev), pos(i));
        prev = i;
    }
    backward += engine::Vector3::Distance(pos(prev), goal);

    // Equal lengths go backward, down to index 0.
    if (backward > forward) {
        for (int i = nearest; i <= last; ++i)
            if (nodes[static_cast<size_t>(i)]) shortestPath.push_back(nodes[static_cast<size_t>(i)]);
    } else {
        for (int i = nearest; i >= 0; --i)
            if (nodes[static_cast<size_t>(i)]) shortestPath.push_back(nodes[static_cast<size_t>(i)]);
    }
    pathIndex = 0;
    startMoving = true;
}

void NavigateToTarget::OnUpdate() {
    if (!startMoving || !toMove) return;
    const float dt = engine::Time::deltaTime();
    if (pathIndex < static_cast<int>(shortestPath.size())) {
        const auto& node = shortestPath[static_cast<size_t>(pathIndex)];
        // A waypoint that has disappeared since the search is skipped like a reached one; either
        // way the mover stands still for this frame.
        if (!node || HorizontalDistance(node->position(), toMove->position()) < kNodeReach) {
            ++pathIndex;
            return;
        }
        MoveTowards(node->position(), dt);
        return;
    }
    // Losing the destination ends the walk without the arrival event.
    if (!destination) {
        startMoving = false;
        pathIndex = 0;
        return;
    }
    MoveTowards(destination->position(), dt);
    if (HorizontalDistance(destination->position(), toMove->position()) < kDestinationReach) Finish();
}

void NavigateToTarget::MoveTowards(engine::Vector3 point, float dt) {
    engine::Transform* t = toMove.get();
    const engine::Vector3 here = t->position();
    const engine::Vector3 target{point.x, here.y, point.z};
    const engine::Vector3 dir = target - here;
    if (dir.SqrMagnitude() > 1e-8f) {
        // The share of the remaining turn made this frame: at speed 5 the rate is 2.5, so a 0.02 s
        // frame turns 5%. Speeds below 4 use 2 and speeds above 30 use 15.
        const float turn = engine::Mathf::Clamp(moveSpeed * 0.5f, 2.0f, 15.0f) * dt;
        t->SetRotation(engine::Quaternion::Slerp(t->rotation(), engine::Quaternion::LookRotation(dir), turn));
    }
    t->SetPosition(engine::Vector3::MoveTowards(here, target, moveSpeed * dt));
}

// Needs both toMove and destination, which OnUpdate has checked. It closes the last few
// centimetres but keeps the mover's height.
void NavigateToTarget::Finish() {
    engine::Transform* t = toMove.get();
    const engine::Vector3 goal = destination->position();
    t->SetPosition({goal.x, t->position().y, goal.z});
    startMoving = false;
    pathIndex = 0;
    if (finalRotationAtDestination) t->SetRotation(finalRotationAtDestination->rotation());
    // Comes last so that a listener can start a new search from here; resetting startMoving
    // afterwards would cancel it.
    OnDestinationReachedAction.Invoke(this);
}
