#pragma once
// Haptics SDK stand-in: the fifty built-in vibration presets (numbers 10001..10050), designed effect
// clips, and effects built from either. A desktop has no vibration motor, so playing an effect plays
// nothing and logs what a phone would play ("Haptics: would play Preset 10001 Click, amplitude 255").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/persist/DataAssets.h"

namespace haptics {

inline constexpr int kFirstPreset = 10001;
inline constexpr int kPresetCount = 50;
inline constexpr int kLastPreset = kFirstPreset + kPresetCount - 1;
inline constexpr int kMaxAmplitude = 255;

// One step of a preset's motor pattern: the motor runs at `intensity` (0..1) for `durationMs`.
struct Segment {
    int durationMs = 0;
    float intensity = 0;
};

bool IsPreset(int preset);
// Empty for a number that is not a preset.
std::string PresetName(int preset);
const std::vector<Segment>& PresetPattern(int preset);  // empty for a number that is not a preset
int PresetDurationMs(int preset);

// A designed clip: amplitude and frequency (each 0..1) over time, as an effect designer draws them.
struct ClipPoint {
    float time = 0;
    float amplitude = 0;
    float frequency = 0;
};

class HapticClip : public engine::DataAsset {
public:
    std::string clipName;
    std::vector<ClipPoint> points;  // by time
    float Duration() const { return points.empty() ? 0.0f : points.back().time; }
};

// Makes "HapticClipSO" data assets loadable ({"clipName": ..., "times": [], "amplitudes": [],
// "frequencies": []}); safe to call more than once.
void RegisterHapticClipAssetType();

// Every designed clip of a built-in asset folder: the clips the SDK ships for that folder (the game's
// "HE"), then HapticClipSO data assets in that content folder, by file name. Clips live for the
// whole process.
std::vector<const HapticClip*> LoadClips(std::string_view folder);

class Effect {
public:
    // nullptr (with a warning) when the number is not a preset; amplitude is clamped to 0..255.
    static std::shared_ptr<Effect> Preset(int preset, int amplitude);
    // nullptr (with a warning) without a clip. loopCount < 0 plays the clip once.
    static std::shared_ptr<Effect> Clip(const HapticClip* clip, int amplitude, float frequency, int loopCount,
                                        float loopInterval);

    // "Preset 10001 Click, amplitude 255" or
    // "Clip Heartbeat (1.2 s), amplitude 255, frequency 0, loops -1, interval 1 s".
    std::string Description() const;
    void Play();
    void Stop();

    bool isPreset() const { return preset_ != 0; }
    int preset() const { return preset_; }
    const HapticClip* clip() const { return clip_; }
    int amplitude() const { return amplitude_; }
    float frequency() const { return frequency_; }
    int loopCount() const { return loopCount_; }
    float loopInterval() const { return loopInterval_; }
    int playCount() const { return playCount_; }

private:
    Effect() = default;
    int preset_ = 0;
    const HapticClip* clip_ = nullptr;
    int amplitude_ = 0;
    float frequency_ = 0;
    int loopCount_ = -1;
    float loopInterval_ = 0;
    int playCount_ = 0;
};

// Whether this machine can vibrate at all (never on a desktop).
bool DeviceSupportsHaptics();

}  // namespace haptics
