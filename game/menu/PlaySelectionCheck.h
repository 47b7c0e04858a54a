#pragma once
// Sits on the loading screens into gameplay: when one opens, the menu's choice gets its last check
// (a level that exists and is unlocked in the chosen mode) before the gameplay scene reads it.
#include "engine/core/Component.h"

class PlaySelectionCheck final : public engine::Component {
public:
    void OnEnable() override;
};
