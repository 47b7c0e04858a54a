#pragma once
// On a bike's rider rig: one rider model per character look, of which only the chosen character's
// is shown, so the person on the bike is the person the player picked.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class ActiveDriveableBiker final : public engine::Component {
public:
    // The chosen character's id, written by the enter/exit coordinator's side (shared by every bike).
    static inline int index = 0;
    std::vector<engine::Ref<engine::SceneObject>> drivers;  // editor data: rider models by character id

    void DeactiveAllDrivers();
    // Shows the model of `index`. An id the list does not cover shows the first model (with a
    // warning) rather than a riderless bike.
    void ActiveDriver();
    // The model shown now, if any.
    engine::SceneObject* activeDriver() const;

    void OnEnable() override;
};
