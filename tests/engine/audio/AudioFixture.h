#pragma once
// Small builders for the audio tests: constant-level clips whose mixed amplitude is easy to read,
// a listener at the origin facing +z, and sources placed in the world.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/support/HeadlessWorld.h"

namespace audio_test {

// `seconds` of a constant `level` (mono unless a right level is given).
inline std::shared_ptr<engine::AudioClip> ConstantClip(float seconds, float level = 0.8f, int frequency = 1000,
                                                       float rightLevel = -2.0f) {
    const int frames = static_cast<int>(seconds * frequency + 0.5f);
    const bool stereo = rightLevel > -2.0f;
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) {
        s.push_back(level);
        if (stereo) s.push_back(rightLevel);
    }
    return engine::AudioClip::FromSamples("constant", std::move(s), stereo ? 2 : 1, frequency);
}

class AudioTest : public testing_support::WorldTest {
protected:
    engine::AudioListener* MakeListener(engine::Vector3 pos = engine::Vector3::zero, float yaw = 0) {
        engine::SceneObject* o = Make("Ears");
        o->transform()->SetPosition(pos);
        o->transform()->SetEulerAngles({0, yaw, 0});
        return o->AddComponent<engine::AudioListener>();
    }
    engine::AudioSource* MakeSource(std::shared_ptr<engine::AudioClip> clip = nullptr,
                                    engine::Vector3 pos = engine::Vector3::zero) {
        engine::SceneObject* o = Make("Speaker");
        o->transform()->SetPosition(pos);
        auto* s = o->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    double Now() { return engine().time().realtime; }
    // Steps frame by frame until the source stops; returns the real time that took (or -1).
    double SecondsUntilStopped(engine::AudioSource& s, double limit = 10.0) {
        const double start = Now();
        while (Now() - start < limit) {
            if (!s.isPlaying()) return Now() - start;
            Step();
        }
        return -1;
    }
    // Publishes the current state and mixes `frames` frames at `rate`.
    std::vector<float> MixNow(int frames, int rate = 1000) {
        auto& sys = engine::AudioSystem::Get();
        sys.PublishSnapshot();
        std::vector<float> out(static_cast<size_t>(frames) * 2, -9.0f);
        sys.Mix(out.data(), frames, rate);
        return out;
    }
    float frame() const { return world.frameStep(); }
};

}  // namespace audio_test
