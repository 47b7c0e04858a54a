#pragma once
// The level-select panel: five level buttons fly in (horizontal and vertical slides) and a fill bar
// grows; closing plays the slides backwards one after another and then shows the next panel.
#include "engine/core/Hook.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "game/menu/MenuInput.h"
#include "game/menu/SlideChoreography.h"

class LevelUI final : public engine::Component, public IReenablesMenuInput {
public:
    using TweenCompleteHandler = engine::Hook<>;
    engine::Ref<engine::SceneObject> level;
    engine::Ref<engine::ui::Image> fillImage;
    engine::Ref<engine::ui::HorizontalLayoutGroup> horizontalLayout;
    engine::Ref<engine::Transform> level1, level2, level3, level4, level5;
    SlideChoreography slides;
    engine::Vector3 level1Start, level2Start, level3Start, level4Start, level5Start;
    static inline TweenCompleteHandler OnAllTweensComplete;
    static inline TweenCompleteHandler OnAllReverseTweensComplete;

    void OpenPanel();
    void ClosePanel(engine::SceneObject* panelToActivate);
    void AddTween(engine::Transform* element, float offset, float delay, bool isVertical);
    void PlayTweens();
    void ResetButtonPositions();
    void CheckIfAllForwardTweensComplete();
    void CheckIfAllReverseTweensComplete(engine::Ref<engine::SceneObject> panelToActivate);

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

private:
    engine::Routine PlayTweensInReverse(engine::Ref<engine::SceneObject> panelToActivate);
};
