#pragma once
// On a vehicle HUD panel: while the panel is shown, its button is the one the enter/exit
// coordinator offers for getting out, so each kind of vehicle can have its exit where its own HUD
// keeps it.
#include "engine/core/Component.h"

namespace engine::ui {
class Button;
}

class DriveableExitButton final : public engine::Component {
public:
    engine::Ref<engine::ui::Button> button;  // editor data
    void OnEnable() override;
};
