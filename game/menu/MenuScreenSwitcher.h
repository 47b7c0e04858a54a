#pragma once
// A button that switches the screen at once: no animation, sound or pause.
#include "engine/ui/Selectable.h"
#include "game/menu/MenuScreenManager.h"

class MenuScreenSwitcher final : public engine::Component {
public:
    ScreenType desiredScreenType = ScreenType::MainMenu;
    engine::Ref<MenuScreenManager> menuCanvasManager;

    void OnButtonClicked();
    void OnStart() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::ui::Button> _button;
    engine::HookToken token_ = 0;
};
