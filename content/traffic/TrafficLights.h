#pragma once
// Signal heads on poles at every junction the traffic system runs lights at (three or more
// streets): one per approach, at the right-hand kerb just before the stop line, facing the
// oncoming drivers, red over green.
namespace engine {
class Transform;
}
namespace traffic {
class TrafficSystem;
}

namespace content {
// Builds the signals for the system's current lane graph under `parent`, driven by a
// TrafficSignals component on `parent`; returns how many heads.
int BuildTrafficLights(engine::Transform* parent, traffic::TrafficSystem* system);
}  // namespace content
