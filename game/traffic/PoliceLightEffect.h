#pragma once
// The roof lamps of a police or service vehicle: two light objects blinking once a second in real
// time (a paused game does not stop them), either together or in turn.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class PoliceLightEffect final : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Light1;
    engine::Ref<engine::SceneObject> Light2;
    bool CheckPolice = false;  // alternate the two lights instead of blinking them together

    // Switches the lights off for good.
    void OnLightDisable();
    bool blinking() const { return blink_.IsRunning(); }

    void OnStart() override;

private:
    engine::Routine Blink();
    engine::RoutineHandle blink_;
};
