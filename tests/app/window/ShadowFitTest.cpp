// The box the sun's shadow map covers: it holds the shadowed part of the view, keeps its size when
// the camera turns, and moves in whole texels when the camera moves (no crawling shadow edges).
#include <gtest/gtest.h>

#include <cmath>

#include "app/window/ShadowFit.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

namespace app::window {
namespace {
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

constexpr int kMap = 2048;
const Vector3 kSun = Vector3(0.35f, -0.8f, 0.45f).Normalized();

struct View {
    Vector3 eye;
    Vector3 forward;
    Matrix4x4 inverseViewProjection;
};

View Camera(Vector3 eye, Quaternion rotation, float farPlane = 1000.0f) {
    const Matrix4x4 cameraToWorld = Matrix4x4::TRS(eye, rotation, Vector3::one);
    const Matrix4x4 projection = Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.3f, farPlane);
    const Matrix4x4 worldToCamera = cameraToWorld.Inverse();
    return {eye, cameraToWorld.MultiplyVector(Vector3::forward).Normalized(), (projection * worldToCamera).Inverse()};
}

ShadowBox Fit(const View& v, float distance, Vector3 corners[8]) {
    ViewSliceCorners(v.inverseViewProjection, v.eye, v.forward, distance, corners);
    return FitShadowBox(corners, kSun, kMap, 100.0f);
}

TEST(ShadowFit, TheShadowedPartOfTheViewIsInsideTheMap) {
    const struct {
        float distance, farPlane;
        float expectedDepth;  // of the slice's far corners along the view
    } cases[] = {{150, 1000, 150}, {40, 1000, 40}, {150, 60, 60}, {0.1f, 1000, 0.3f}};
    for (const auto& c : cases) {
        const View v = Camera({10, 4, -20}, Quaternion::Euler(12, 35, 0), c.farPlane);
        Vector3 corners[8];
        const ShadowBox box = Fit(v, c.distance, corners);
        for (const Vector3& p : corners) {
            const Vector3 m = box.ToMap(p);
            EXPECT_GT(m.x, 0.0f) << c.distance;
            EXPECT_LT(m.x, 1.0f) << c.distance;
            EXPECT_GT(m.y, 0.0f) << c.distance;
            EXPECT_LT(m.y, 1.0f) << c.distance;
            EXPECT_GT(m.z, 0.0f) << c.distance;
            EXPECT_LT(m.z, 1.0f) << c.distance;
        }
        for (int i = 4; i < 8; ++i)
            EXPECT_NEAR(Vector3::Dot(corners[i] - v.eye, v.forward), c.expectedDepth, 0.05f)
                << c.distance << " " << c.farPlane;
    }
}

TEST(ShadowFit, CastersTowardsTheSunStillLandInTheMap) {
    const View v = Camera({0, 2, 0}, Quaternion::identity);
    Vector3 corners[8];
    const ShadowBox box = Fit(v, 50, corners);
    // A roof 90 m up the sun's ray from a point in the view: inside the reach, so it casts.
    const Vector3 ground = v.eye + v.forward * 20.0f;
    EXPECT_GE(box.ToMap(ground - kSun * 90.0f).z, 0.0f);
    EXPECT_LT(box.ToMap(ground).z, 1.0f);
    // The light's clip space is the map stretched to -1..1.
    float clip[16];
    box.LightViewProjection(clip);
    const Vector3 m = box.ToMap(ground);
    const float x = clip[0] * ground.x + clip[4] * ground.y + clip[8] * ground.z + clip[12];
    const float z = clip[2] * ground.x + clip[6] * ground.y + clip[10] * ground.z + clip[14];
    EXPECT_NEAR(x, m.x * 2 - 1, 1e-4f);
    EXPECT_NEAR(z, m.z * 2 - 1, 1e-4f);
    float map[16];
    box.MapMatrix(map);
    EXPECT_NEAR(map[1] * ground.x + map[5] * ground.y + map[9] * ground.z + map[13], m.y, 1e-4f);
}

TEST(ShadowFit, TurningTheCameraKeepsTheBoxSize) {
    Vector3 corners[8];
    const float radius = Fit(Camera({0, 3, 0}, Quaternion::Euler(5, 0, 0)), 150, corners).radius;
    for (float yaw : {17.0f, 90.0f, 133.0f, 271.0f}) {
        const ShadowBox box = Fit(Camera({0, 3, 0}, Quaternion::Euler(5, yaw, 0)), 150, corners);
        EXPECT_FLOAT_EQ(box.radius, radius) << yaw;
        EXPECT_FLOAT_EQ(box.texel, 2 * radius / kMap) << yaw;
    }
}

TEST(ShadowFit, MovingTheCameraMovesTheMapInWholeTexels) {
    // A fixed point of the world has to fall on the same spot inside its texel wherever the camera
    // is, else its shadow edge flickers as the player drives.
    const Vector3 post(3.3f, 0.7f, 41.9f);
    Vector3 corners[8];
    const ShadowBox first = Fit(Camera({0, 3, 0}, Quaternion::Euler(8, 20, 0)), 150, corners);
    auto texelPhase = [&](const ShadowBox& b) {
        const Vector3 m = b.ToMap(post);
        const float x = m.x * kMap, y = m.y * kMap;
        return Vector3(x - std::floor(x), y - std::floor(y), 0);
    };
    const Vector3 phase = texelPhase(first);
    bool moved = false;
    for (int step = 1; step <= 40; ++step) {
        const Vector3 eye(0.037f * step, 3.0f, 0.113f * step);
        const ShadowBox b = Fit(Camera(eye, Quaternion::Euler(8, 20, 0)), 150, corners);
        moved |= b.centreRight != first.centreRight || b.centreUp != first.centreUp;
        const Vector3 p = texelPhase(b);
        // Compare on the circle: 0.999 and 0.001 are the same spot.
        EXPECT_NEAR(std::remainder(p.x - phase.x, 1.0f), 0.0f, 2e-3f) << step;
        EXPECT_NEAR(std::remainder(p.y - phase.y, 1.0f), 0.0f, 2e-3f) << step;
    }
    EXPECT_TRUE(moved) << "the camera travelled several texels; the box has to follow it";
}

TEST(ShadowFit, StraightDownSunStillGetsAxes) {
    Vector3 corners[8];
    const View v = Camera({0, 3, 0}, Quaternion::identity);
    ViewSliceCorners(v.inverseViewProjection, v.eye, v.forward, 30, corners);
    for (const Vector3 sun : {Vector3(0, -1, 0), Vector3(0, 0, 0)}) {
        const ShadowBox box = FitShadowBox(corners, sun, 1024, 50);
        EXPECT_NEAR(box.forward.y, -1.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(box.right, box.up), 0.0f, 1e-5f);
        EXPECT_NEAR(box.right.Magnitude(), 1.0f, 1e-5f);
        const Vector3 m = box.ToMap(v.eye + v.forward * 10.0f);
        EXPECT_TRUE(m.x > 0 && m.x < 1 && m.y > 0 && m.y < 1);
    }
}

}  // namespace
}  // namespace app::window
