#pragma once
// The profile card: avatar, flag, name and "Age: " with the age.
#include "engine/ui/Graphic.h"
#include "game/menu/PlayerProfileSO.h"

class UpdateProfile final : public engine::Component {
public:
    engine::Ref<engine::ui::Image> avatar, flag, progressFiller;
    engine::Ref<engine::ui::Text> nameText, ageText;
    PlayerProfileSO* profileSO = nullptr;

    void UpdatePlayerProfile();
    void OnEnable() override { UpdatePlayerProfile(); }
};
