#pragma once
// The HUD side of pick-ups: shows the type and amount of the latest pick-up of each type and
// plays its clip, a little higher or lower each time.
#include <map>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/Collectibles.h"

class CollectibleBehaviour final : public engine::Component {
public:
    struct CollectibleData {
        engine::Ref<engine::ui::Text> text;
        std::shared_ptr<engine::AudioClip> clip;
    };

    // Editor data.
    CollectibleData coin;
    CollectibleData gem;

    engine::Ref<engine::AudioSource> _audioSource;
    std::map<CollectibleType, CollectibleData> collectibleTexts;

    void CollectiblesCollected(int valueForIncrement, CollectibleType item);

    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;

private:
    engine::Hook<int, CollectibleType>::Subscription subscription_;
};
