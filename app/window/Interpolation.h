#pragma once
// Pose interpolation for drawing between simulation frames. Pure maths, shared by the world
// renderer (between two captured frames) and the rigid-body pose history (between physics steps).
#include "engine/math/Matrix4x4.h"

namespace app::window {

struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 scale = engine::Vector3::one;
};

// Splits an affine matrix into translation, rotation and (signed) scale. A mirrored matrix keeps
// its mirror in a negative x scale. Shear, which only a non-uniformly scaled parent of a rotated
// child makes, is not represented.
Pose Decompose(const engine::Matrix4x4& m);
engine::Matrix4x4 Compose(const Pose& p);

// Moves larger than these between two drawn frames are cuts (a respawn, a camera switch), not
// motion: they are drawn at once instead of being smeared across the frame.
inline constexpr float kCutDistance = 8.0f;  // metres
inline constexpr float kCutAngle = 75.0f;    // degrees

// The pose a fraction t (0..1) of the way from a to b; b itself when the two are equal, when t is
// 1 or more, or when the step between them is a cut.
engine::Matrix4x4 InterpolateMatrix(const engine::Matrix4x4& a, const engine::Matrix4x4& b, float t);

// Position lerp and rotation slerp; t outside 0..1 extrapolates along the same motion.
Pose InterpolatePose(const Pose& a, const Pose& b, float t);

bool ExactlyEqual(const engine::Matrix4x4& a, const engine::Matrix4x4& b);

}  // namespace app::window
