#pragma once
// The garage turntable: drags turn it about the vehicle root, and it idles in a slow spin.
#include "engine/core/Transform.h"
#include "engine/math/Vector.h"

class ObjectRotator final : public engine::Component {
public:
    bool useAutoRotate = true;
    float x = 0;
    float cameraRotateSpeed = 5;
    float autoCameraRotateSpeed = 0.01f;
    engine::Ref<engine::Transform> vehicleRoot;
    int interval = 1;

    void OnDrag(engine::Vector2 delta);
    void OnUpdate() override;

private:
    void Turn();
};
