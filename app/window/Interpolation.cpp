/*
 * Blends two matrices by splitting them into poses, blending those and rebuilding.
 * InterpolateMatrix guards that path: it clamps t and hands back b for cuts, while InterpolatePose
 * has no guards, so callers may extrapolate but must check for cuts themselves.
 */
#include "app/window/Interpolation.h"

#include <cmath>
#include <cstring>

namespace app::window {
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

Pose Decompose(const Matrix4x4& m) {
    Pose p;
    p.position = {m.m[0][3], m.m[1][3], m.m[2][3]};
    Vector3 x{m.m[0][0], m.m[1][0], m.m[2][0]};
    Vector3 y{m.m[0][1], m.m[1][1], m.m[2][1]};
    Vector3 z{m.m[0][2], m.m[1][2], m.m[2][2]};
    float sx = x.Magnitude(), sy = y.Magnitude(), sz = z.Magnitude();
    // A negative triple product means a mirror, which is booked on x: scale (1, -1, 1) comes back
    // as (-1, 1, 1) with a half turn about z.
    if (Vector3::Dot(Vector3::Cross(x, y), z) < 0) sx = -sx;
    p.scale = {sx, sy, sz};
    // A y or z axis of no length gives no direction to divide out, so the rotation keeps its
    // default.
    if (std::fabs(sy) > 1e-12f && std::fabs(sz) > 1e-12f) {
        p.rotation = Quaternion::LookRotation(z / sz, y / sy);
    }
    return p;
}

Matrix4x4 Compose(const Pose& p) {
    return Matrix4x4::TRS(p.position, p.rotation, p.scale);
}

bool ExactlyEqual(const Matrix4x4& a, const Matrix4x4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

Pose InterpolatePose(const Pose& a, const Pose& b, float t) {
    Pose r;
    r.position = Vector3::LerpUnclamped(a.position, b.position, t);
    r.rotation = Quaternion::SlerpUnclamped(a.rotation, b.rotation, t);
    r.scale = Vector3::LerpUnclamped(a.scale, b.scale, t);
    return r;
}

Matrix4x4 InterpolateMatrix(const Matrix4x4& a, const Matrix4x4& b, float t) {
    // Most of a city stands still: equal matrices cost one compare.
    if (t >= 1.0f || ExactlyEqual(a, b)) return b;
    if (t < 0.0f) t = 0.0f;
    const Pose pa = Decompose(a), pb = Decompose(b);
    if (Vector3::Distance(pa.position, pb.position) > kCutDistance) return b;
    if (Quaternion::Angle(pa.rotation, pb.rotation) > kCutAngle) return b;
    // A flip of a mirror cannot be blended.
    if ((pa.scale.x < 0) != (pb.scale.x < 0)) return b;
    return Compose(InterpolatePose(pa, pb, t));
}

}  // namespace app::window
