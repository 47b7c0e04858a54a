#pragma once
// Tweens of a transform's pose. Each binds the transform as its target: KillTweensOf(transform) or
// KillTweensOf(its scene object) stops it, and it dies silently with the transform. A missing
// transform gives a tween that is already dead (logged), so awaiting it does not hang.
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

// World position, all axes or one (the other axes follow whatever else moves them).
Tween Move(Ref<Transform> t, Vector3 end, float duration);
Tween MoveX(Ref<Transform> t, float endX, float duration);
Tween MoveY(Ref<Transform> t, float endY, float duration);
Tween MoveZ(Ref<Transform> t, float endZ, float duration);
Tween LocalMove(Ref<Transform> t, Vector3 end, float duration);

// To Euler angles (degrees), the shortest way round; From(Vector3 euler) starts at those angles.
Tween Rotate(Ref<Transform> t, Vector3 endEuler, float duration);
Tween LocalRotate(Ref<Transform> t, Vector3 endEuler, float duration);
// Turns the local rotation by `byEuler` over the duration about the object's own axes, applying
// only each step's increment: several such tweens on one object add up, and they compose with
// whatever else rotates it.
Tween BlendableLocalRotateBy(Ref<Transform> t, Vector3 byEuler, float duration);

Tween Scale(Ref<Transform> t, Vector3 end, float duration);
Tween Scale(Ref<Transform> t, float end, float duration);
// Goes out from the start scale by `punch` and swings back to exactly the start scale.
// vibrato: extra half-swings after the first out-and-back (0 = out and back only); each later
// swing is smaller, and swings to the far side of the start are scaled by elasticity (0..1).
Tween PunchScale(Ref<Transform> t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);

// The punch offset factor at time fraction t (0 at both ends, peak 1 at the first swing).
float PunchCurve(float t, int vibrato, float elasticity);

}  // namespace engine::tween
