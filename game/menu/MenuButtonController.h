/*
 * Turns a click on a menu button into a screen change, by a route chosen from its ButtonParam and
 * from whether a transition animator exists. OnStart looks up the shared managers and adds the
 * click listener that OnDestroy removes. While enabled, the component also obeys OnSwitchPanel
 * events.
 */
#pragma once
// A menu button: close animation, optional ad-loading pause in real time, the screen switch, open
// animation. Quit_Game_Yes quits after starting its transition.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuScreenManager.h"
#include "game/menu/MenuTypes.h"

class MenuButtonController final : public engine::Component {
public:
    struct ButtonParam {
        ScreenType screen = ScreenType::MainMenu;
        std::string closeAnimation;
        std::string openAnimation;
        bool showAdsLoading = false;
        bool showAdaptive = false;
    };

    ButtonType buttonType = ButtonType::Play_Game;
    ButtonParam _buttonParam;
    engine::Ref<MenuManager> menuManager;
    engine::Ref<MenuScreenManager> canvasManager;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::Animator> animator;
    // Last state this component asked the animator for; PlayState ignores a repeat of it.
    std::string _currentState;

    void OnButtonClicked();
    void Transition(ButtonParam p);
    void SwitchCanvas(ScreenType type);

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void PlayState(const std::string& state);
    // The parameters are passed by value because the routine still reads them after its caller has
    // returned.
    engine::Routine AnimatedTransition(ButtonParam p);
    engine::Routine AdsLoadingPause(ButtonParam p, bool animated);
    engine::HookToken clickToken_ = 0;
    Tovrin::Events::EventBinding<OnSwitchPanel> panelSwitchEventBinding{
        [this](OnSwitchPanel e) { SwitchCanvas(e.type); }};
};
