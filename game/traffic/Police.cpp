// Emergency lights and sounds.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/traffic/PlayAudio.h"
#include "game/traffic/PoliceLightEffect.h"
#include "game/traffic/PoliceSirenWithMaterial.h"

// ---------------------------------------------------------------- blinking lamps

namespace {
void SetLight(const engine::Ref<engine::SceneObject>& light, bool on) {
    // A lamp that is not assigned is skipped, so a vehicle may have just one.
    if (engine::SceneObject* o = light.get()) o->SetActive(on);
}
}  // namespace

void PoliceLightEffect::OnStart() {
    blink_ = StartRoutine(Blink());
}

// One round takes two seconds, one for each half. CheckPolice is read anew at each half, so a
// change shows at the next switch. With it set, the second lamp is lit exactly while the first is
// dark.
engine::Routine PoliceLightEffect::Blink() {
    for (;;) {
        SetLight(Light1, true);
        SetLight(Light2, !CheckPolice);
        {
            auto wait = engine::RealSeconds(1);
            co_await wait;
        }
        SetLight(Light1, false);
        SetLight(Light2, CheckPolice);
        {
            auto wait = engine::RealSeconds(1);
            co_await wait;
        }
    }
}

void PoliceLightEffect::OnLightDisable() {
    // The routine must stop before the lamps go dark, or its next step could light them again.
    StopRoutine(blink_);
    blink_ = {};
    SetLight(Light1, false);
    SetLight(Light2, false);
}

// ---------------------------------------------------------------- strobing materials

bool PoliceSirenWithMaterial::RedFlashAt(double t) {
    // Whole seconds decide: at t = 1.06 blue flashes but red stays dark, while at t = 2.12 both
    // flash.
    const long long s = static_cast<long long>(std::trunc(t)) % 2;
    return s == 0 && BlueFlashAt(t);
}

bool PoliceSirenWithMaterial::BlueFlashAt(double t) {
    // Cuts time into steps of 0.05 s and lights the first of every three. At t = 0.16 the step is
    // 3 and the lamp is lit; at t = 0.06 it is 1 and dark.
    return static_cast<long long>(std::trunc(20 * t)) % 3 == 0;
}

void PoliceSirenWithMaterial::OnStart() {
    // Emptied first so that a repeated call does not list a material twice.
    redMaterials.clear();
    blueMaterials.clear();
    for (auto& r : redLights)
        if (r) redMaterials.push_back(r->material());
    for (auto& r : blueLights)
        if (r) blueMaterials.push_back(r->material());
}

namespace {
void FadeAlpha(const std::vector<engine::Material*>& materials, float target, float fraction) {
    for (engine::Material* m : materials) {
        engine::Color c = m->color();
        // Covers a fraction of the remaining gap: at 0.8, alpha goes from 0 to 0.8 and then to
        // 0.96.
        c.a += (target - c.a) * fraction;
        m->SetColor(c);
    }
}
}  // namespace

void PoliceSirenWithMaterial::OnLateUpdate() {
    const float dt = engine::Time::deltaTime();
    // Clamped so that a long frame cannot overshoot the target. At 0.016 s a frame, fast is 0.8
    // and slow 0.16, so lamps flare up quickly and fade out gently.
    const float fast = std::clamp(50 * dt, 0.0f, 1.0f);
    const float slow = std::clamp(10 * dt, 0.0f, 1.0f);
    if (sirenMode == SirenMode::Off) {
        FadeAlpha(redMaterials, 0, fast);
        FadeAlpha(blueMaterials, 0, fast);
        return;
    }
    const double t = engine::Time::timeAsDouble();
    if (RedFlashAt(t))
        FadeAlpha(redMaterials, 1, fast);
    else
        FadeAlpha(redMaterials, 0, slow);
    if (BlueFlashAt(t))
        FadeAlpha(blueMaterials, 1, fast);
    else
        FadeAlpha(blueMaterials, 0, slow);
}

// ---------------------------------------------------------------- sounds

void PlayAudio::PlayAt(const Tovrin::AudioSystem::AudioData& data) {
    // Without an audio manager the button does nothing. The three buttons differ only in the data
    // they pass.
    auto* manager = Tovrin::AudioSystem::AudioManager::GetInstance();
    if (!manager) return;
    manager->CreateAudio().WithAudioData(&data).WithPosition(transform()->position()).WithRandomPitch().Play();
}

void PlayAudio::OnPlaySingleAudioButton() {
    PlayAt(singleAudioData);
}

void PlayAudio::OnPlayRandomAudioButton() {
    PlayAt(randomAudioData);
}

void PlayAudio::OnPlayLoopAudioButton() {
    PlayAt(loopAudioData);
}
