#pragma once
// How the city's props and zones tell a drivable vehicle and the walking player apart. The walker
// is the collider carrying the third-person character; a drivable vehicle is what the installed
// check says (the vehicles module installs one that looks for its drivable-vehicle contract).
// Until one is installed, a collider whose object or an ancestor is tagged "Vehicle" counts.
#include <functional>

namespace engine {
class Collider;
}

namespace city {

using DriveableCheck = std::function<bool(const engine::Collider&)>;
// Empty restores the tag-based check.
void SetDriveableCheck(DriveableCheck check);
bool IsDriveable(const engine::Collider& collider);
bool IsWalker(const engine::Collider& collider);

}  // namespace city
