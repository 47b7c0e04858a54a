/*
 * Declares the component that moves the three mode buttons in and out. Each button reference has a
 * matching Start vector, so a new mode button needs both. CloseMode takes the panel that is to
 * follow.
 */
#pragma once
// The mode panel: three mode buttons slide in staggered and leave in reverse.
#include "engine/core/Hook.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/MenuInput.h"
#include "game/menu/SlideChoreography.h"

class ModeUI final : public engine::Component, public IReenablesMenuInput {
public:
    using TweenCompleteHandler = engine::Hook<>;
    engine::Ref<engine::SceneObject> mode;
    engine::Ref<engine::ui::RectTransform> openWorldMode, drivingChallenge, gangsterChallenge;
    SlideChoreography slides;
    engine::Vector2 openWorldModeStart, drivingChallengeStart, gangsterChallengeStart;
    // These hooks are shared by all ModeUI instances and separate from the pair in MenuUI, despite
    // the equal names.
    static inline TweenCompleteHandler OnAllTweensComplete;
    static inline TweenCompleteHandler OnAllReverseTweensComplete;

    void OpenMode();
    void CloseMode(engine::SceneObject* panelToActivate);
    void PlayTweens();
    void AddTween(engine::ui::RectTransform* element, engine::Vector2 offset, float delay);
    void ResetButtonPositions();
    void CheckIfAllForwardTweensComplete();
    void CheckIfAllReverseTweensComplete(engine::Ref<engine::SceneObject> panelToActivate);

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

private:
    // Holds the panel as a Ref in the coroutine's own frame, which outlasts the call that started
    // it.
    engine::Routine PlayTweensInReverse(engine::Ref<engine::SceneObject> panelToActivate);
};
