#pragma once
// Toggles the DragAndRotate of an object tagged "cube" when a touch begins on it.
#include "engine/core/Component.h"

class DetectTouchInput final : public engine::Component {
public:
    void OnUpdate() override;
};
