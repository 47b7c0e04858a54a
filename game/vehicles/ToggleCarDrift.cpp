/*
 * Switches the selected behaviour in the shared car settings between drift and normal, on a click
 * and whenever the component is enabled.
 */
#include "game/vehicles/ToggleCarDrift.h"

#include "engine/ui/Selectable.h"
#include "game/flow/SoundManager.h"
#include "packages/car/CarSettings.h"

void ToggleCarDrift::Toggle() {
    driftButton.Toggle([] { car::Settings().selectedBehaviour = car::kDriftBehaviour; },
                       [] { car::Settings().selectedBehaviour = car::kNormalBehaviour; });
}

void ToggleCarDrift::OnEnable() {
    // Clearing the flag first makes this Toggle land on drift, whatever state the button was left
    // in.
    driftButton.toggled = false;
    Toggle();
}

void ToggleCarDrift::OnStart() {
    if (auto* b = driftButton.button.get()) {
        engine::Ref<ToggleCarDrift> self(this);
        b->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
}

void ToggleCarDrift::OnClick() {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayOnButtonSound();
    Toggle();
}
