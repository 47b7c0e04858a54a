#pragma once
// Tags one full-screen menu root with the screen it is. However a root gets shown (a screen switch,
// or a panel's closing choreography handing over to it), it tells the screen manager, which hides
// the one shown before: exactly one screen root stays visible.
#include "engine/core/Component.h"
#include "game/core/ScreenType.h"

class MenuScreenController final : public engine::Component {
public:
    ScreenType screenType = ScreenType::MainMenu;
    void OnEnable() override;
};
