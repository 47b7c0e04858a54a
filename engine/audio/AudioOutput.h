#pragma once
// Where mixed sound goes. The window build opens an SDL2 device whose callback pulls frames on the
// audio thread; headless runs use the null device, which pulls (and discards) frames as the game's
// real time advances, so the mixer runs in every build.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// Fills `frames` interleaved stereo float frames.
using AudioPull = std::function<void(float* stereo, int frames)>;

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // Starts pulling; returns false when no device could be opened.
    virtual bool Start(int sampleRate, AudioPull pull) = 0;
    // Stops pulling; once it returns, the pull function is never called again.
    virtual void Stop() = 0;
    virtual bool running() const = 0;
    virtual int sampleRate() const = 0;
    // Called once per frame with the real time that passed; devices with their own thread ignore it.
    virtual void Advance(double /*realSeconds*/) {}
};

class NullAudioOutput final : public IAudioOutput {
public:
    bool Start(int sampleRate, AudioPull pull) override;
    void Stop() override;
    bool running() const override { return static_cast<bool>(pull_); }
    int sampleRate() const override { return sampleRate_; }
    void Advance(double realSeconds) override;

    int64_t framesPulled() const { return framesPulled_; }
    // Largest absolute sample value pulled so far: lets a run check that something was heard.
    float peak() const { return peak_; }

private:
    AudioPull pull_;
    int sampleRate_ = 48000;
    double owedFrames_ = 0;
    int64_t framesPulled_ = 0;
    float peak_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine
