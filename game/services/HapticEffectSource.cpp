/*
 * Plays haptic effects, either built-in presets or loaded clips, and keeps the last one built so
 * that it can be replayed or stopped. OnStart announces the effect names through a hook, plays the
 * first effect and then loads the setup asset. Play(int) needs that asset to read the stored
 * vibration setting, while SelectEffect and the plain Play do not consult it.
 */
#include "game/services/HapticEffectSource.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"

namespace {
constexpr int kFullAmplitude = 255;
}

HapticEffectSource::HapticEffectSource() {
    presets.reserve(haptics::kPresetCount);
    for (int i = 0; i < haptics::kPresetCount; ++i) presets.push_back(haptics::kFirstPreset + i);
}

HapticEffectSource* HapticEffectSource::Instance() {
    // The scene is searched only while nothing is cached. The result can still be null, so callers
    // have to check it.
    if (!instance) instance = engine::FindObjectOfType<HapticEffectSource>();
    return instance.get();
}

void HapticEffectSource::OnStart() {
    HapticEffectClipArgs args;
    if (isBuiltInEffect) {
        for (int p : presets) args.options.push_back(haptics::PresetName(p));
    } else {
        clips = haptics::LoadClips(kClipFolder);
        for (const haptics::HapticClip* c : clips) args.options.push_back(c->clipName);
    }
    OnResourcesLoaded.Invoke(this, args);
    // The first effect plays once at start whatever the vibration setting says: the player feels
    // that the motor works before choosing.
    SelectEffect(0, -1);
    setupScriptable = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
}

void HapticEffectSource::OnDestroy() {
    // Only the cached object clears the cache; a second source going away leaves it alone.
    if (instance.get() == this) instance.reset();
}

void HapticEffectSource::SelectEffect(int index, int loopCount) {
    if (isBuiltInEffect) {
        if (index >= 0 && index < static_cast<int>(presets.size())) {
            // A failed build leaves the earlier effect in place for Play and Stop. The loop count
            // has no influence on presets.
            if (auto built = haptics::Effect::Preset(presets[index], kFullAmplitude)) {
                effect = std::move(built);
                effect->Play();
            }
        } else {
            engine::Log::Error(name() + ": there is no preset at index " + std::to_string(index));
        }
    } else if (index >= 0 && index < static_cast<int>(clips.size())) {
        if (auto built = haptics::Effect::Clip(clips[index], kFullAmplitude, 0.0f, loopCount, 1.0f)) {
            effect = std::move(built);
            effect->Play();
        }
    }
    engine::Log::Info("---->>>>Selected effect: " + (effect ? effect->Description() : std::string()) +
                      " at index: " + std::to_string(index) + "<<<<----");
}

void HapticEffectSource::Play(int effectType) {
    if (!setupScriptable) {
        // Before the first frame or without the setup asset there is no setting to honour: stay quiet.
        if (!warnedNoSetup_) {
            engine::Log::Warning(name() + ": the setup asset is not loaded; vibration stays off");
            warnedNoSetup_ = true;
        }
        return;
    }
    // A stored zero means off; other values let the preset through.
    if (engine::Prefs::GetInt(setupScriptable->vibrationPref) == 0) return;
    // The argument is a preset id, not a list position: SelectEffect(0, ...) plays the id
    // kFirstPreset.
    if (auto built = haptics::Effect::Preset(effectType, kFullAmplitude)) {
        effect = std::move(built);
        effect->Play();
    }
}

void HapticEffectSource::Play() {
    if (!effect) return;
    engine::Log::Info(effect->Description());
    effect->Play();
}

void HapticEffectSource::Stop() {
    if (effect) effect->Stop();
}
