#pragma once
// A plane as unit normal and distance: points p with Dot(normal, p) + distance == 0.
// The normal side is the positive ("inside") side.
#include "engine/math/Vector.h"

namespace engine {

struct Plane {
    Vector3 normal = Vector3::up;
    float distance = 0;
    constexpr Plane() = default;
    constexpr Plane(Vector3 n, float d) : normal(n), distance(d) {}
    Plane(Vector3 n, Vector3 point) : normal(n.Normalized()), distance(-Vector3::Dot(normal, point)) {}
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
};

}  // namespace engine
