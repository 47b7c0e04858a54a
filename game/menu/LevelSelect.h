#pragma once
// Builds the chosen mode's level grid: which buttons exist, which are locked, the current one and
// the completed ones; hands the chosen level to gameplay through the setup asset.
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class SetupSO;
class LevelSelectSO;

struct LevelDetails {
    LevelSelectSO* levelSelectSO = nullptr;
    std::vector<engine::Ref<engine::ui::Button>> buttons;
    bool unlockAllLevels = false;
    engine::Ref<engine::SceneObject> parentContainer;
    engine::Ref<engine::ui::RectTransform> scrollViewRectTransform;
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<engine::ui::RectTransform> contentRectTransfrom;
    float oldPos = 0;
};

class LevelSelect final : public engine::Component {
public:
    std::vector<LevelDetails> modeLevels;
    SetupSO* setupScriptable = nullptr;
    static inline int totalModeLevels = 0;

    void ContentSetup();
    void LoadData();
    void SelectLevel(int _index);
    void ScrollRectSound();
    // The selection gameplay may start: a level of the chosen mode that exists and is unlocked.
    // A valid choice is kept as it is; anything else is brought back into range (and logged).
    void ValidateSelection();
    // The play button's last check before the loading screen: validates and logs the run's choice.
    void ConfirmSelection();

    void OnEnable() override;
    void OnDisable() override;

private:
    Tovrin::Events::EventBinding<OnModeSelected> modeSelectedEventBinding{[this] { ContentSetup(); }};
    Tovrin::Events::EventBinding<OnModeSkipLevelSelected> modeSkipLevelSelectedEventBinding{[this] { LoadData(); }};
};
