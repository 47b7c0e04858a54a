/*
 * Implements the non-inline part of the math types: damped motion, gradient noise, vector and
 * quaternion operations, 4x4 matrices and keyframe curves. The functions share no mutable state;
 * state that must survive between calls, such as the velocity of the dampers, is passed in by
 * reference. Vector code feeds quaternions, which feed matrix composition, and the dependency also
 * runs back, since turning one vector towards another builds a quaternion. Degenerate input such
 * as a zero axis, a singular matrix or an empty curve gets a fixed fallback value instead of an
 * error.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Curve.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    // Keeps omega finite: a smoothTime of zero would otherwise divide by zero on the next line.
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Rational approximation of exp(-x) that stays below 1 for every positive step, so long frames
    // decay instead of blowing up. With smoothTime 1 and deltaTime 0.5, x is 1 and e is 1 / 2.715
    // = 0.3683, against 0.3679 for the true exponential.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // The speed limit works by shortening the distance the spring sees. The target is then moved
    // to match, which is why the real one is saved first in originalTo. With an infinite maxSpeed
    // the clamp changes nothing.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // True when the step passed the real target: moving up and ending above it, or moving down and
    // not ending above it. The result is then pinned to the target so the motion does not swing
    // back.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        // The output already equals the target here, so the velocity becomes zero. The deltaTime
        // test avoids 0 / 0, whose NaN would stay in the caller's velocity for later calls.
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
    }
    return output;
}

namespace {
// Classic gradient noise on a fixed permutation, remapped to roughly [0, 1].
const int kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
// Quintic ease whose first and second derivatives are zero at 0 and 1, which hides the seams
// between noise cells. Fade(0.5) = 0.125 * (0.5 * -12 + 10) = 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int h, float x, float y) {
    // The two low bits of the hash choose one of four diagonal gradients, and the result is the
    // dot product of that gradient with the offset from the cell corner.
    switch (h & 3) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        default: return -x - y;
    }
}
// The mask wraps any index into the table, negative ones included, so the noise repeats every 256
// units along each axis.
int P(int i) { return kPerm[i & 255]; }
}  // namespace

float Mathf::PerlinNoise(float x, float y) {
    // Uses floor rather than a plain cast, because a cast truncates towards zero and would fold
    // the cells on both sides of 0 together. For x = -0.25 the cell is -1 and the offset 0.75.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - std::floor(x), yf = y - std::floor(y);
    float u = Fade(xf), v = Fade(yf);
    // Hashes the four cell corners; the first letter is the x side and the second the y side.
    // Neighbouring cells hash their shared corners alike, which keeps the noise continuous.
    int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
    float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
    float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
    // Moves the signed noise to a 0.5 centre. At whole-number coordinates the offsets and both
    // fades are 0, so the result there is exactly 0.5 whatever the hash.
    return Clamp01((LerpUnclamped(x1, x2, v) + 1.0f) * 0.5f);
}

// ---- Vector2 / Vector3 ----
Vector2 Vector2::Normalized() const {
    float m = Magnitude();
    // Very short vectors give zero rather than a direction made mostly of round-off.
    return m > 1e-5f ? *this / m : zero;
}
float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    Vector2 d = target - current;
    float dist = d.Magnitude();
    // The zero-distance test matters for a negative maxDelta, which fails the first comparison and
    // would then divide by zero. At a nonzero distance a negative maxDelta moves away from the
    // target.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}
float Vector2::Angle(Vector2 from, Vector2 to) {
    float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Round-off can push the cosine of parallel vectors slightly past 1, where acos returns NaN,
    // hence the clamp.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.SqrMagnitude();
    // The root is taken only when the vector is too long, and a zero vector never gets here. (3,
    // 4) limited to 2 becomes (3, 4) / 5 * 2 = (1.2, 1.6).
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

Vector3 Vector3::Normalize(Vector3 v) {
    float m = v.Magnitude();
    return m > 1e-5f ? v / m : zero;
}
Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float sq = d.SqrMagnitude();
    // Compares squares to avoid a root on arrival. Squaring loses the sign of maxDelta, so it is
    // tested separately; otherwise -5 would count as a reach of 5.
    if (sq == 0.0f || (maxDelta >= 0 && sq <= maxDelta * maxDelta)) return target;
    float dist = std::sqrt(sq);
    return current + d / dist * maxDelta;
}
Vector3 Vector3::Project(Vector3 v, Vector3 axis) {
    float sq = Dot(axis, axis);
    // Epsilon is the smallest denormal, so this holds only when the squared length is exactly
    // zero, which includes axes so short that their squares underflow. Dividing by sq also means
    // the axis need not be unit length.
    if (sq < Mathf::Epsilon) return zero;
    return axis * (Dot(v, axis) / sq);
}
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) {
    float sq = Dot(n, n);
    if (sq < Mathf::Epsilon) return v;
    return v - n * (Dot(v, n) / sq);
}
float Vector3::Angle(Vector3 from, Vector3 to) {
    float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float a = Angle(from, to);
    Vector3 c = Cross(from, to);
    // The cross product gives the turning sense and the axis decides which sense is positive. From
    // forward to right about up gives Cross = (0, 1, 0) and +90; the reverse gives -90. A zero dot
    // product keeps the positive angle.
    return Dot(axis, c) < 0 ? -a : a;
}
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sq = v.SqrMagnitude();
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTo = target;
    // Limits the length of the whole offset, not each component, so a speed-limited move keeps its
    // direction.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * e;
    Vector3 output = target + (change + temp) * e;
    // Vector form of the overshoot test: the output lies beyond the target as seen from the start.
    // When current already equals the target the dot product is zero, so leftover velocity can
    // still carry the point away.
    if (Dot(originalTo - current, output - originalTo) > 0) {
        output = originalTo;
        velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : zero;
    }
    return output;
}
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    float la = a.Magnitude(), lb = b.Magnitude();
    // A near-zero vector has no usable direction to rotate, so the blend is a straight line.
    if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
    Vector3 na = a / la, nb = b / lb;
    float angle = std::acos(Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f));
    // Direction and length are interpolated apart: the direction turns at an even rate while the
    // length changes linearly. Halfway from (2, 0, 0) to (0, 0, 4) the turn is 45 degrees and the
    // length 3, giving about (2.12, 0, 2.12).
    float len = la + (lb - la) * t;
    if (angle < 1e-6f) return Normalize(Lerp(na, nb, t)) * len;
    Vector3 axis = Cross(na, nb);
    if (axis.SqrMagnitude() < 1e-12f) {  // opposite: any perpendicular axis
        // Crossing with right fails when na itself lies along x, so up takes over there.
        axis = Cross(na, std::fabs(na.x) < 0.9f ? right : up);
    }
    return Quaternion::AngleAxis(angle * t * Mathf::Rad2Deg, axis) * na * len;
}

// ---- Quaternion ----
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Half angles, because a quaternion acts on a vector from both sides and so turns it by twice
    // the stored angle.
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f, hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quaternion qx(std::sin(hx), 0, 0, std::cos(hx));
    Quaternion qy(0, std::sin(hy), 0, std::cos(hy));
    Quaternion qz(0, 0, std::sin(hz), std::cos(hz));
    // Applied to a vector: z first, then x, then y.
    return qy * qx * qz;
}

namespace {
float WrapDegrees(float a) {
    // fmod keeps the sign of its input, so -90 needs the added turn to become 270. A tiny negative
    // such as -1e-6 rounds to exactly 360 after the addition, and the last test brings it back to
    // 0.
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Vector3 Quaternion::EulerAngles() const {
    // Only the rotation matrix entries needed below are computed. For the y, x, z order m12 is
    // -sin(x), while the pairs m02, m22 and m10, m11 hold the sine and cosine of y and z, each
    // scaled by cos(x).
    Quaternion q = Normalize(*this);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    // asin covers only -90 to 90, so a steeper x reads back as an equivalent triple: Euler(100, 0,
    // 0) returns about (80, 180, 180).
    float x = std::asin(sx);
    float y, z;
    // Within about 0.06 degrees of vertical cos(x) almost vanishes, and both atan2 calls would
    // work on noise.
    if (std::fabs(sx) < 0.9999995f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {  // looking straight up or down: fold the roll into the heading
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return {WrapDegrees(x * Mathf::Rad2Deg), WrapDegrees(y * Mathf::Rad2Deg), WrapDegrees(z * Mathf::Rad2Deg)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = Vector3::Normalize(axis);
    // Normalize returned zero, so there is no axis to turn about.
    if (n.SqrMagnitude() == 0.0f) return identity;
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    // A negative w is not flipped, so the reported angle runs from 0 to 360 rather than stopping
    // at 180.
    degrees = 2.0f * std::acos(w) * Mathf::Rad2Deg;
    float s = std::sqrt(1.0f - w * w);
    // With almost no sine the axis is undefined and dividing by it would amplify noise; any unit
    // axis serves for a turn of 0 or 360 degrees.
    axis = s < 1e-6f ? Vector3::right : Vector3(q.x / s, q.y / s, q.z / s);
}

namespace {
Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
    // The three axes become the matrix columns. They must be orthonormal with Cross(xa, ya) = za,
    // since a mirrored basis has no matching rotation.
    float m00 = xa.x, m01 = ya.x, m02 = za.x;
    float m10 = xa.y, m11 = ya.y, m12 = za.y;
    float m20 = xa.z, m21 = ya.z, m22 = za.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch makes s four times one quaternion component, chosen to be large so the divisions
    // stay accurate. A half turn about y has diagonal -1, 1, -1 and trace -1, so the m11 branch
    // gives s = 4 and q = (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}
}  // namespace

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = Vector3::Normalize(forward);
    if (f.SqrMagnitude() == 0.0f) return identity;
    // The operand order here and in the second cross product keeps the basis unmirrored. up need
    // not be unit or perpendicular to forward, because u is rebuilt from f and r.
    Vector3 r = Vector3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-12f) {
        // Up parallel to forward: the rotation that carries +z onto forward.
        return FromToRotation(Vector3::forward, f);
    }
    r = Vector3::Normalize(r);
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = Vector3::Normalize(from), b = Vector3::Normalize(to);
    if (a.SqrMagnitude() == 0 || b.SqrMagnitude() == 0) return identity;
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return identity;
    // Opposite vectors have a zero cross product, so the half turn needs another perpendicular
    // axis; up replaces right when a lies along x.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right, a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // Needs no trigonometry: the cross product has length sin(angle) and 1 + d is 1 + cos(angle),
    // which stand in the ratio of the half-angle sine to cosine. Normalizing gives the unit
    // quaternion.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
    // Differences under roughly 0.16 degrees count as none, which also makes RotateTowards land on
    // its target.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon) return identity;
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // Negating b leaves its rotation unchanged but makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For close rotations sin(theta) nears zero and the weights below would lose precision, so a
    // normalized straight blend is used.
    if (d > 0.9995f) {
        return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // 90 degrees apart with a limit of 30 gives a factor of 1/3. The cap at 1 prevents overshoot,
    // while a negative limit gives a negative factor and turns away.
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // Expands the quaternion into its rotation matrix and applies that. No normalizing happens
    // here, so a quaternion that is not unit length also distorts the vector.
    float x2 = x * 2, y2 = y * 2, z2 = z * 2;
    float xx = x * x2, yy = y * y2, zz = z * z2, xy = x * y2, xz = x * z2, yz = y * z2;
    float wx = w * x2, wy = w * y2, wz = w * z2;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

// ---- Matrix4x4 ----
Matrix4x4 Matrix4x4::Zero() {
    Matrix4x4 r;
    // A default matrix is the identity, so the entries must be cleared explicitly.
    for (auto& row : r.m)
        for (float& v : row) v = 0;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    // The columns are the rotated axes, each stretched by its own scale. A point is therefore
    // scaled first, then rotated, then moved by p.
    Vector3 xa = q * Vector3::right * s.x, ya = q * Vector3::up * s.y, za = q * Vector3::forward * s.z;
    r.m[0][0] = xa.x; r.m[0][1] = ya.x; r.m[0][2] = za.x; r.m[0][3] = p.x;
    r.m[1][0] = xa.y; r.m[1][1] = ya.y; r.m[1][2] = za.y; r.m[1][3] = p.y;
    r.m[2][0] = xa.z; r.m[2][1] = ya.z; r.m[2][2] = za.z; r.m[2][3] = p.z;
    r.m[3][0] = 0; r.m[3][1] = 0; r.m[3][2] = 0; r.m[3][3] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Matrix4x4 r = Zero();
    float t = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    r.m[0][0] = t / aspect;
    r.m[1][1] = t;
    r.m[2][2] = (f + n) / (f - n);
    // With n = 1 and f = 3 the depth row is 2z - 3 and w is z: z = 1 gives -1 / 1 = -1 and z = 3
    // gives 3 / 3 = 1. n and f must differ.
    r.m[2][3] = -2.0f * f * n / (f - n);
    r.m[3][2] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float l, float rr, float b, float t, float n, float f) {
    // Starts from the identity, so w stays 1 and no divide is needed. With l = 0 and rr = 800, x
    // maps as 0.0025 * x - 1, from -1 to 1.
    Matrix4x4 r;
    r.m[0][0] = 2 / (rr - l); r.m[0][3] = -(rr + l) / (rr - l);
    r.m[1][1] = 2 / (t - b); r.m[1][3] = -(t + b) / (t - b);
    r.m[2][2] = 2 / (f - n); r.m[2][3] = -(f + n) / (f - n);
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    // The loop accumulates, so it must start from zero. In a product the right-hand matrix acts on
    // the vector first.
    Matrix4x4 r = Zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // With w equal to 0 the undivided coordinates are returned instead of infinities.
    return r.w != 0 ? Vector3(r.x / r.w, r.y / r.w, r.z / r.w) : Vector3(r.x, r.y, r.z);
}
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan with partial pivoting.
    double a[4][8];
    // Builds the matrix with the identity on its right. The row operations that turn the left half
    // into the identity turn the right half into the inverse; doubles limit round-off.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int piv = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        // No usable pivot is left in this column, so the matrix is treated as singular.
        if (std::fabs(a[piv][c]) < 1e-12) return Zero();
        if (piv != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[piv][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Copied before the loop, because the pass at j == c overwrites a[r][c].
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
    return out;
}

// ---- AnimationCurve ----
AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // Evaluate and AddKey search by time and need sorted keys. The stable sort keeps keys of equal
    // time in the order given.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Two keys at the same time have no slope, so it falls back to zero instead of dividing by
    // zero.
    float tan = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve{Keyframe(t0, v0, 0, tan), Keyframe(t1, v1, tan, 0)};
}
AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve{Keyframe(t0, v), Keyframe(t1, v)};
}
int AnimationCurve::AddKey(Keyframe k) {
    // A key whose time already exists goes after its equals. Indices at or beyond the returned one
    // shift up by one.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& e) { return t < e.time; });
    it = keys_.insert(it, k);
    return static_cast<int>(it - keys_.begin());
}
float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    // Written as "not after the first key" so a NaN time holds the first value instead of searching past the end.
    if (!(t > keys_.front().time)) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The earlier range checks guarantee a key on both sides, so it is neither begin nor end.
    // Where inner keys share a time, the search passes all of them, so the curve steps to the last
    // one's value.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& e) { return v < e.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are value per unit of time, so dt rescales them to the 0 to 1 segment. Between (0,
    // 0) and (2, 10) with flat tangents, t = 0.5 gives s = 0.25, h01 = 0.15625 and a result of
    // 1.5625.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine
