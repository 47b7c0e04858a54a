#include "app/window/ShadowFit.h"

#include <algorithm>
#include <cmath>

namespace app::window {
using engine::Vector3;

Vector3 ShadowBox::ToMap(Vector3 world) const {
    const float x = (Vector3::Dot(world, right) - centreRight) / radius;
    const float y = (Vector3::Dot(world, up) - centreUp) / radius;
    const float z = (Vector3::Dot(world, forward) - nearDepth) / (farDepth - nearDepth);
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, z};
}

namespace {
// Rows of an affine world -> (x, y, z) map: out = row . (p, 1).
void Columns(const float rows[3][4], float out[16]) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) out[c * 4 + r] = rows[r][c];
        out[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}
}  // namespace

void ShadowBox::LightViewProjection(float out[16]) const {
    const float depth = farDepth - nearDepth;
    const float rows[3][4] = {
        {right.x / radius, right.y / radius, right.z / radius, -centreRight / radius},
        {up.x / radius, up.y / radius, up.z / radius, -centreUp / radius},
        {2 * forward.x / depth, 2 * forward.y / depth, 2 * forward.z / depth, -2 * nearDepth / depth - 1},
    };
    Columns(rows, out);
}

void ShadowBox::MapMatrix(float out[16]) const {
    const float depth = farDepth - nearDepth;
    const float h = 0.5f / radius;
    const float rows[3][4] = {
        {right.x * h, right.y * h, right.z * h, 0.5f - centreRight * h},
        {up.x * h, up.y * h, up.z * h, 0.5f - centreUp * h},
        {forward.x / depth, forward.y / depth, forward.z / depth, -nearDepth / depth},
    };
    Columns(rows, out);
}

void ViewSliceCorners(const engine::Matrix4x4& inverseViewProjection, Vector3 eye, Vector3 forward, float distance,
                      Vector3 out[8]) {
    Vector3 nearC[4], farC[4];
    Vector3 nearMid = Vector3::zero, farMid = Vector3::zero;
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f;
        nearC[i] = inverseViewProjection.MultiplyPoint(Vector3(x, y, -1));
        farC[i] = inverseViewProjection.MultiplyPoint(Vector3(x, y, 1));
        nearMid += nearC[i] * 0.25f;
        farMid += farC[i] * 0.25f;
    }
    const float dn = Vector3::Dot(nearMid - eye, forward), df = Vector3::Dot(farMid - eye, forward);
    // Depth along the view grows linearly along each corner ray, perspective or not.
    const float t = df > dn ? std::clamp((distance - dn) / (df - dn), 0.0f, 1.0f) : 1.0f;
    for (int i = 0; i < 4; ++i) {
        out[i] = nearC[i];
        out[4 + i] = nearC[i] + (farC[i] - nearC[i]) * t;
    }
}

ShadowBox FitShadowBox(const Vector3 corners[8], Vector3 sunTravel, int mapSize, float casterReach) {
    ShadowBox b;
    b.forward = sunTravel.SqrMagnitude() > 1e-12f ? sunTravel.Normalized() : Vector3(0, -1, 0);
    const Vector3 reference = std::fabs(b.forward.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    b.right = Vector3::Cross(reference, b.forward).Normalized();
    b.up = Vector3::Cross(b.forward, b.right).Normalized();

    // The smallest sphere through the slice's near and far rims has its centre on the view's axis,
    // where it is as far from the near corners as from the far ones (or at the far end when the
    // view is so wide that the far rim alone decides).
    Vector3 nearMid = Vector3::zero, farMid = Vector3::zero;
    for (int i = 0; i < 4; ++i) {
        nearMid += corners[i] * 0.25f;
        farMid += corners[4 + i] * 0.25f;
    }
    const Vector3 axis = farMid - nearMid;
    const float length2 = axis.SqrMagnitude();
    const float a2 = (corners[0] - nearMid).SqrMagnitude(), b2 = (corners[4] - farMid).SqrMagnitude();
    const float t = length2 > 1e-8f ? std::clamp((length2 + b2 - a2) / (2 * length2), 0.0f, 1.0f) : 0.5f;
    const Vector3 centre = nearMid + axis * t;
    float radius = 0;
    for (int i = 0; i < 8; ++i) radius = std::max(radius, (corners[i] - centre).Magnitude());
    // Whole metres, so float noise in the corners never changes the texel size from frame to frame.
    b.radius = std::max(1.0f, std::ceil(radius));
    b.texel = 2 * b.radius / static_cast<float>(std::max(mapSize, 1));
    b.centreRight = std::floor(Vector3::Dot(centre, b.right) / b.texel) * b.texel;
    b.centreUp = std::floor(Vector3::Dot(centre, b.up) / b.texel) * b.texel;
    const float depth = Vector3::Dot(centre, b.forward);
    b.nearDepth = depth - b.radius - std::max(casterReach, 0.0f);
    b.farDepth = depth + b.radius;
    return b;
}

}  // namespace app::window
