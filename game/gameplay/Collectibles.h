#pragma once
// Pick-ups: whatever implements ICollectible reacts when a Collector (the player's side) enters it.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"

class ICollectible {
public:
    virtual ~ICollectible() = default;
    virtual void OnCollect() = 0;
};

enum class CollectibleType { Coin, Gem };
std::string_view CollectibleTypeName(CollectibleType type);  // "Coin", "Gem"

// A coin or gem lying in the level: announced to the HUD and gone once collected.
class Collectibles final : public engine::Component, public ICollectible {
public:
    // Editor data.
    int IncrementValue = 1;
    CollectibleType ItemType = CollectibleType::Coin;

    // Every pick-up collected anywhere: its amount and type.
    static inline engine::Hook<int, CollectibleType> OnCollectiblesCollected;

    void OnCollect() override;
};
