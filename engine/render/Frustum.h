#pragma once
// View-volume planes from a view-projection matrix, and the box test against them.
#include <array>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"

namespace engine {

using FrustumPlanes = std::array<Plane, 6>;  // left, right, bottom, top, near, far

// For a matrix mapping the view volume to clip space -w..w on every axis (our projections do).
FrustumPlanes CalculateFrustumPlanes(const Matrix4x4& viewProjection);
// True when the box is at least partly on the inner side of every plane. Conservative: a box just
// outside a corner of the volume may pass, never the other way round.
bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& bounds);

}  // namespace engine
