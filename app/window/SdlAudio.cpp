#include "app/window/SdlAudio.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"

namespace app::window {
namespace {

// Probing for a device where there is none makes the sound libraries print pages of errors; a
// machine with neither a sound card nor a sound server is told apart up front. An explicit
// SDL_AUDIODRIVER (the "disk" or "dummy" driver, say) is always tried.
bool MaySoundDeviceExist() {
    if (std::getenv("SDL_AUDIODRIVER")) return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
        const std::filesystem::path dir(run);
        if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
            return true;
    }
    return false;
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
    Stop();
}

bool SdlAudioOutput::Start(int sampleRate, engine::AudioPull pull) {
    Stop();
    if (!MaySoundDeviceExist()) {
        engine::Log::Warning("No sound device: this machine has no sound card or sound server");
        return false;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::Log::Warning(std::string("No sound device: ") + SDL_GetError());
            return false;
        }
        ownsSubsystem_ = true;
    }
    pull_ = std::move(pull);
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 21 ms at 48 kHz: short enough that a horn answers the key at once, long enough that a
    // slow frame of the software renderer does not starve the device.
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: the mixer works at the rate it was started with and SDL converts.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        engine::Log::Warning(std::string("No sound device: ") + SDL_GetError());
        pull_ = nullptr;
        if (ownsSubsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ownsSubsystem_ = false;
        }
        return false;
    }
    sampleRate_ = sampleRate;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::Stop() {
    if (device_ != 0) {
        // Closing waits for a running callback to return, so the pull is never called afterwards.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    pull_ = nullptr;
    if (ownsSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
    }
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    if (out->pull_ && frames > 0) {
        out->pull_(reinterpret_cast<float*>(stream), frames);
    } else {
        std::memset(stream, 0, static_cast<size_t>(bytes));
    }
}

}  // namespace app::window
