#pragma once
// Turns a sprite toward the camera after each frame, keeping locked axes at their first angles.
#include "engine/core/Transform.h"

namespace Tovrin {

enum class BillboardType { LookAtCamera = 0, CameraForward = 1 };

class Billboard final : public engine::Component {
public:
    engine::Ref<engine::Transform> mainCamera;
    BillboardType billboardType = BillboardType::LookAtCamera;
    bool lockX = false, lockY = false, lockZ = false;
    engine::Vector3 originalRotation;

    void OnCreate() override;
    void OnLateUpdate() override;
};

}  // namespace Tovrin
