#pragma once
// The sound device: an SDL2 audio device whose callback pulls the engine's mix on SDL's audio
// thread (AudioSystem::Mix is safe to call from there).
#include <SDL_audio.h>

#include "engine/audio/AudioOutput.h"

namespace app::window {

class SdlAudioOutput final : public engine::IAudioOutput {
public:
    ~SdlAudioOutput() override;
    bool Start(int sampleRate, engine::AudioPull pull) override;
    void Stop() override;
    bool running() const override { return device_ != 0; }
    int sampleRate() const override { return sampleRate_; }

private:
    static void Callback(void* self, Uint8* stream, int bytes);
    engine::AudioPull pull_;
    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 0;
    bool ownsSubsystem_ = false;
};

}  // namespace app::window
