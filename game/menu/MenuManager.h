#pragma once
// What the whole menu shares: the coins label, the garage root, the input dispatcher object, the
// ad-loading screen and the optional transition animation controller.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"

class SetupSO;

class MenuManager final : public Tovrin::Singleton::Singleton<MenuManager> {
public:
    engine::Ref<engine::ui::Text> coinsText;
    engine::Ref<engine::SceneObject> garage;
    engine::Ref<engine::SceneObject> eventSystem;
    SetupSO* setupScriptable = nullptr;
    engine::Ref<engine::SceneObject> adsLoadingScreen;
    engine::Ref<engine::SceneObject> vehicleSelectScreen;
    engine::Ref<engine::Animator> transitionAnimator;
    std::string openAnimation;
    std::string closeAnimation;
    // Development switches: honoured only in a --debug run (see RunMode.h), never in play.
    bool addCoins = false;
    int addCoinsAmount = 9999;
    bool clearData = false;

    void UpdateTotalCoins();
    void OnExitEnterButton();
    void OnExitNoButton();
    // Store and web addresses from content; only safe ones reach the platform's opener.
    void OpenURL(const std::string& _url);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    Tovrin::Events::EventBinding<OnCoinsCharged> coinsChargedEventBinding{[this] { UpdateTotalCoins(); }};
};
