#pragma once
// The HUD's drift button: switches the car package between its drift and its normal behaviour.
// It is on whenever its HUD comes up.
#include "engine/core/Component.h"
#include "game/vehicles/DriveableCore.h"

class ToggleCarDrift final : public engine::Component {
public:
    Driveable::Core::ToggleButton driftButton;

    void OnEnable() override;
    void OnStart() override;
    void OnClick();

private:
    void Toggle();
};
