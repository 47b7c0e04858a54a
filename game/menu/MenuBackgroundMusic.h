#pragma once
// Starts the menu music when the menu scene begins.
#include "engine/core/Component.h"

class MenuBackgroundMusic final : public engine::Component {
public:
    void OnStart() override;
};
