#pragma once
// On the garage screen: while it is shown, the showroom's own sound plays instead of the menu music.
#include "engine/core/Component.h"

class GarageScreenAudio final : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};
