#pragma once
// The orbit camera variant that swaps to a dedicated drag camera while the player drags, and keeps
// turning on its own (every `interval`-th frame) until the drag surface's back button ends it.
#include "engine/core/SceneObject.h"
#include "engine/math/Vector.h"

namespace Tovrin {

class OnDragCameraRotater final : public engine::Component {
public:
    float _dragSensitivity = 3;
    float _rotationY = 0;
    float _rotationX = 0;
    engine::Ref<engine::Transform> _target;
    float _distanceFromTarget = 3;
    engine::Vector3 _currentRotation;
    engine::Vector3 _smoothVelocity;
    float _smoothTime = 0.2f;
    engine::Vector2 _rotationXMinMax{-40, 40};
    float rotationSpeed = 5;
    bool isPositive = true;
    float recentDrag = 0;
    bool useCameraRotation = false;
    engine::Ref<engine::SceneObject> mainCamera, dragCamera;
    int interval = 1;

    float RotationY() const { return _rotationY; }
    void SetRotationY(float v) { _rotationY = v; }
    float RotationX() const { return _rotationX; }
    void SetRotationX(float v) { _rotationX = v; }

    void OnDrag(engine::Vector2 delta);
    void CameraRotation();
    void ToggleCameras(bool on);
    void OnUpdate() override;
};

}  // namespace Tovrin
