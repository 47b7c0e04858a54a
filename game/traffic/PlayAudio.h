#pragma once
// Plays three configured sounds at this object through the pooled audio emitters, from buttons
// or hooks: a single one, a random one and a loop.
#include "engine/core/Component.h"
#include "game/flow/AudioManager.h"

class PlayAudio final : public engine::Component {
public:
    Tovrin::AudioSystem::AudioData singleAudioData;
    Tovrin::AudioSystem::AudioData randomAudioData;
    Tovrin::AudioSystem::AudioData loopAudioData;

    void OnPlaySingleAudioButton();
    void OnPlayRandomAudioButton();
    void OnPlayLoopAudioButton();

private:
    void PlayAt(const Tovrin::AudioSystem::AudioData& data);
};
