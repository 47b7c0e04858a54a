#pragma once
// A tap-to-spin object: while active, one finger's horizontal movement turns it about its up axis.
#include "engine/core/Component.h"

class DragAndRotate final : public engine::Component {
public:
    bool isActive = false;
    void OnUpdate() override;
};
