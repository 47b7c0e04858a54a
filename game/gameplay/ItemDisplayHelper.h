#pragma once
// Shows the armed or the unarmed weapon icon, depending on whether the character's equipment slot
// holds an item.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "packages/character/CharacterParts.h"

class ItemDisplayHelper final : public engine::Component {
public:
    // Editor data.
    engine::Ref<character::EquipmentDisplay> equipmentDisplay;
    engine::Hook<> OnArmedEvent;
    engine::Hook<> OnUnArmedEvent;

    void UpdateUnArmedIcon();

    void OnEnable() override;
};
