/*
 * Declares an orbit camera around _target, with its angles, distance and smoothing state in public
 * fields. Drags come in through OnDrag, and OnUpdate is the per-frame entry.
 */
#pragma once
// Orbit camera around the garage vehicle, driven by a drag surface; auto-turns after the first drag.
#include "engine/core/Transform.h"
#include "engine/math/Vector.h"

class OnDragCameraRotater final : public engine::Component {
public:
    bool cameraRotating = false;
    float _dragSensitivity = 3;
    float _rotationY = 0;
    float _rotationX = 0;
    engine::Vector2 reset_Rotation;
    engine::Ref<engine::Transform> _target;
    float _distanceFromTarget = 3;
    engine::Vector3 _currentRotation;
    engine::Vector3 _smoothVelocity;
    float _smoothTime = 0.2f;
    engine::Vector2 _rotationXMinMax{-40, 40};
    float rotationSpeed = 5;
    bool useAutoCameraRotation = false;
    bool isPositive = true;
    float recentDrag = 0;

    float RotationY() const { return _rotationY; }
    void SetRotationY(float v) { _rotationY = v; }
    float RotationX() const { return _rotationX; }
    // The setters store the value as given: 60 passes through here although _rotationXMinMax
    // defaults to -40 to 40, so limiting is not their job.
    void SetRotationX(float v) { _rotationX = v; }
    engine::Vector2 Reset_Rotation() const { return reset_Rotation; }

    void OnDrag(engine::Vector2 delta);
    void CameraRotation();
    void OnUpdate() override;
};
