/*
 * Declares the component that moves the main menu's buttons in and out. Each of the eight button
 * references has a matching Start vector, so a new button needs both. CloseMenu takes the panel to
 * show next, and the private coroutine carries it through the exit.
 */
#pragma once
// The main menu panel: its eight buttons slide in staggered when it opens and leave in reverse.
#include "engine/core/Hook.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/MenuInput.h"
#include "game/menu/SlideChoreography.h"

class MenuUI final : public engine::Component, public IReenablesMenuInput {
public:
    using TweenCompleteHandler = engine::Hook<>;
    engine::Ref<engine::SceneObject> menu;
    engine::Ref<engine::ui::Image> fillImage;
    engine::Ref<engine::ui::RectTransform> playBtn, privacyBtn, rateusBtn, gamesBtn, settingBtn, shopBtn, rewardBtn,
        adBtn;
    SlideChoreography slides;
    engine::Vector2 privacyBtnStart, rateusBtnStart, gamesBtnStart, settingBtnStart, rewardBtnStart, adBtnStart,
        playBtnStart, shopBtnStart;
    // Both hooks belong to the class and not to one panel, so they last as long as the program and
    // so do listeners left on them.
    static inline TweenCompleteHandler OnAllTweensComplete;
    static inline TweenCompleteHandler OnAllReverseTweensComplete;

    void OpenMenu();
    void CloseMenu(engine::SceneObject* panelToActivate);
    void PlayTweens();
    void AddTween(engine::ui::RectTransform* element, engine::Vector2 offset, float delay);
    void ResetButtonPositions();
    void CheckIfAllForwardTweensComplete();
    void CheckIfAllReverseTweensComplete(engine::Ref<engine::SceneObject> panelToActivate);

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

private:
    // Takes a Ref by value because the coroutine's frame goes on living after the caller has
    // returned.
    engine::Routine PlayTweensInReverse(engine::Ref<engine::SceneObject> panelToActivate);
};
