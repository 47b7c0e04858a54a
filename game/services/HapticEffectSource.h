#pragma once
// Vibration feedback: plays haptic presets while the player's vibration setting is on, and a chosen
// preset or designed clip on request (the settings screen's confirmation click).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "packages/haptics/Haptics.h"

class SetupSO;

struct HapticEffectClipArgs {
    std::vector<std::string> options;  // effect names in list order, for a chooser
};

class HapticEffectSource final : public engine::Component {
public:
    HapticEffectSource();

    // Editor data.
    bool isBuiltInEffect = true;  // presets (true) or the designed clips of the "HE" folder (false)

    SetupSO* setupScriptable = nullptr;       // loaded before the first frame; data assets live for the process
    std::shared_ptr<haptics::Effect> effect;  // the one played last
    std::vector<const haptics::HapticClip*> clips;
    std::vector<int> presets;  // 10001..10050

    // Fired before the first frame with the names of the selectable effects.
    static inline engine::Hook<HapticEffectSource*, const HapticEffectClipArgs&> OnResourcesLoaded;

    // The scene's source: the cached one, else the first found in the loaded scenes (never made).
    static HapticEffectSource* Instance();

    // Plays preset `effectType` at full amplitude, only while the stored vibration setting is on.
    void Play(int effectType);
    void Play();  // the current effect again
    void Stop();
    void SelectEffect(int index, int loopCount);
    void UpdateParams(int) {}

    static constexpr const char* kClipFolder = "HE";

private:
    void OnStart() override;
    void OnDestroy() override;
    static inline engine::Ref<HapticEffectSource> instance;
    bool warnedNoSetup_ = false;
};
