/*
 * Turns a view-projection matrix into six inward-facing planes and tests boxes against them,
 * rejecting a box as soon as it lies wholly behind one plane.
 */
#include "engine/render/Frustum.h"

#include <cmath>

namespace engine {

FrustumPlanes CalculateFrustumPlanes(const Matrix4x4& m) {
    auto row = [&](int i) { return Vector4(m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Inside the clip volume means -w <= x, y, z <= w: one plane per inequality.
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    FrustumPlanes planes;
    for (int i = 0; i < 6; ++i) {
        const Vector3 n(raw[i].x, raw[i].y, raw[i].z);
        const float len = n.Magnitude();
        // Normal and offset are divided by the same length, so the plane stays where it was; a
        // zero normal skips the division.
        planes[static_cast<size_t>(i)] = len > 0 ? Plane(n / len, raw[i].w / len) : Plane(Vector3::zero, raw[i].w);
    }
    return planes;
}

bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        // Half the box's size along the normal: extents (1, 2, 3) against normal (0, 1, 0) reach
        // 2, so a centre 1.5 behind still passes.
        const float reach = b.extents.x * std::fabs(p.normal.x) + b.extents.y * std::fabs(p.normal.y) +
                            b.extents.z * std::fabs(p.normal.z);
        if (p.GetDistanceToPoint(b.center) + reach < 0) return false;
    }
    return true;
}

}  // namespace engine
