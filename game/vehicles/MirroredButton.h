#pragma once
// A second face of a HUD button on another panel: `mirror` is shown exactly while `source` is
// offered and a click on it is a click on `source`. The coordinator keeps one exit button for
// every vehicle; a vehicle's own HUD shows it where that HUD wants it. Sits on the panel that
// holds the mirror (which stays active), never on the mirror itself.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace engine::ui {
class Button;
}

class MirroredButton final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::ui::Button> source;
    engine::Ref<engine::ui::Button> mirror;

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Hook<>::Subscription click_;
};
