/*
 * Declares the profile panel and the state its handlers share. OnSelectButton receives just a
 * choice number and applies it to the group in index, so OnSelectIndex has to run first.
 */
#pragma once
// The player profile panel: name, age and one picture per group; opens by itself on the very first
// run and stores every edit at once.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace Tovrin {

class PlayerProfile final : public engine::Component {
public:
    static constexpr const char* pfSetup = "Profile_Setup";
    // PlayerProfileSO repeats this prefix and the next as its defaults; changing one side alone,
    // or either text after a release, cuts the display or the player off from stored values.
    static constexpr const char* userDetailsPref = "User_Avatar_Gender_Country";
    static constexpr const char* userNameAgePref = "User_Name_Age";

    // The three lists run in parallel: position n in each belongs to choice n of this group.
    struct Select {
        int index = 0;
        std::vector<engine::Ref<engine::ui::Image>> select;
        std::vector<engine::Ref<engine::SceneObject>> selected;
        std::vector<engine::Ref<engine::SceneObject>> unSelected;
    };
    struct ScrollRectTween {
        engine::Ref<engine::ui::ScrollRect> scrollRect;
        float scrollAmount = 0;
        float scrollSpeed = 0;
    };

    engine::Ref<engine::SceneObject> profilePanel;
    std::vector<engine::Ref<engine::ui::InputField>> inputFields;
    std::vector<Select> selects;
    std::vector<ScrollRectTween> scrollRectTweens;
    int index = 0;
    // Working copy of the age that the two age buttons step; OnStart fills it from storage.
    int currentAge = 0;

    void OnInputField(int i);
    void OnSelectIndex(int g) { index = g; }
    void OnSelectButton(int choice);
    void OnIncrementAgeButton();
    void OnDecrementAgeButton();
    void UpdateAge();
    void OnStartScrollingUp(int) {}
    void OnStopScrollingUp(int) {}
    void OnStartScrollingDown(int) {}
    void OnStopScrollingDown(int) {}

    void OnStart() override;
};

}  // namespace Tovrin
