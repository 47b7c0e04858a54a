/*
 * Lets a run without a sound device pull the mixer: elapsed real time becomes owed frames, and the
 * leftover fraction waits for the next call.
 */
#include "engine/audio/AudioOutput.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool NullAudioOutput::Start(int sampleRate, AudioPull pull) {
    if (sampleRate <= 0 || !pull) return false;
    sampleRate_ = sampleRate;
    pull_ = std::move(pull);
    owedFrames_ = 0;
    return true;
}

void NullAudioOutput::Stop() {
    pull_ = nullptr;
}

void NullAudioOutput::Advance(double realSeconds) {
    // Negated so that NaN is turned away too.
    if (!pull_ || !(realSeconds > 0)) return;
    constexpr int kChunk = 1024;
    // A long stall (loading, a debugger) must not make one frame mix minutes of sound.
    owedFrames_ = std::min(owedFrames_ + realSeconds * sampleRate_, static_cast<double>(sampleRate_));
    scratch_.resize(kChunk * 2);
    while (owedFrames_ >= 1.0) {
        // At 48000 Hz, 0.05 s owes 2400 frames, pulled as 1024, 1024 and 352.
        const int frames = static_cast<int>(std::min(owedFrames_, static_cast<double>(kChunk)));
        pull_(scratch_.data(), frames);
        for (int i = 0; i < frames * 2; ++i) peak_ = std::max(peak_, std::fabs(scratch_[static_cast<size_t>(i)]));
        framesPulled_ += frames;
        owedFrames_ -= frames;
    }
}

}  // namespace engine
