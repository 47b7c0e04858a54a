/*
 * Serves numbered motor patterns and designed clips, and builds effects from either. Preset
 * lookups pass IsPreset() before they index the table; clips come from a compiled-in set and from
 * data assets that are checked and clamped as they load. Effect's factories answer a bad preset
 * number or a missing clip with a warning and a null pointer, so an Effect holds either a preset
 * number or a clip. Playing and stopping only write log lines.
 */
#include "packages/haptics/Haptics.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Text.h"

namespace haptics {
namespace {

// A row's position in the table decides its preset number; the record itself doesn't store one.
struct PresetRecord {
    const char* name;
    std::vector<Segment> pattern;
};

// The motor patterns of the built-in presets, in preset order (10001 first). Off steps are
// intensity 0; every pattern starts with the motor on.
const std::vector<PresetRecord>& Presets() {
    // Rows are found by preset - kFirstPreset, so inserting or moving one renumbers the presets
    // after it. The row count must equal kPresetCount, because IsPreset() goes by that constant
    // and not by the table's size: with one row fewer, 10050 would index past the end.
    static const std::vector<PresetRecord> presets = {
        {"Click", {{12, 1.0f}}},
        {"Double Click", {{12, 1.0f}, {60, 0}, {12, 1.0f}}},
        {"Triple Click", {{12, 1.0f}, {50, 0}, {12, 1.0f}, {50, 0}, {12, 1.0f}}},
        {"Soft Tick", {{8, 0.35f}}},
        {"Hard Tick", {{8, 1.0f}}},
        {"Light Tap", {{20, 0.3f}}},
        {"Medium Tap", {{20, 0.6f}}},
        {"Heavy Tap", {{25, 1.0f}}},
        {"Short Buzz", {{80, 0.7f}}},
        {"Long Buzz", {{400, 0.7f}}},
        {"Slow Pulse", {{100, 0.6f}, {300, 0}, {100, 0.6f}, {300, 0}, {100, 0.6f}}},
        {"Fast Pulse", {{40, 0.8f}, {60, 0}, {40, 0.8f}, {60, 0}, {40, 0.8f}, {60, 0}, {40, 0.8f}}},
        {"Ramp Up", {{60, 0.2f}, {60, 0.4f}, {60, 0.6f}, {60, 0.8f}, {60, 1.0f}}},
        {"Ramp Down", {{60, 1.0f}, {60, 0.8f}, {60, 0.6f}, {60, 0.4f}, {60, 0.2f}}},
        {"Heartbeat", {{50, 1.0f}, {100, 0}, {70, 0.6f}, {500, 0}}},
        {"Engine Idle", {{30, 0.25f}, {30, 0}, {30, 0.25f}, {30, 0}, {30, 0.25f}, {30, 0}}},
        {"Engine Rev", {{100, 0.4f}, {100, 0.6f}, {150, 0.9f}, {100, 0.5f}}},
        {"Gear Shift", {{15, 0.9f}, {40, 0}, {30, 0.5f}}},
        {"Horn", {{300, 0.8f}}},
        {"Small Bump", {{35, 0.5f}}},
        {"Large Bump", {{60, 0.9f}, {40, 0.3f}}},
        {"Light Crash", {{80, 0.8f}, {60, 0.4f}}},
        {"Heavy Crash", {{150, 1.0f}, {100, 0.6f}, {100, 0.3f}}},
        {"Explosion", {{250, 1.0f}, {200, 0.7f}, {200, 0.4f}, {150, 0.2f}}},
        {"Coin", {{15, 0.7f}, {30, 0}, {15, 1.0f}}},
        {"Reward", {{40, 0.6f}, {40, 0}, {40, 0.8f}, {40, 0}, {80, 1.0f}}},
        {"Success", {{30, 0.7f}, {50, 0}, {60, 1.0f}}},
        {"Failure", {{120, 0.8f}, {80, 0}, {200, 0.5f}}},
        {"Warning", {{100, 0.9f}, {100, 0}, {100, 0.9f}}},
        {"Alarm", {{150, 1.0f}, {100, 0}, {150, 1.0f}, {100, 0}, {150, 1.0f}}},
        {"Countdown Tick", {{20, 0.6f}}},
        {"Countdown End", {{200, 1.0f}}},
        {"Door Open", {{40, 0.4f}, {80, 0.2f}}},
        {"Door Close", {{30, 0.9f}}},
        {"Skid", {{50, 0.3f}, {20, 0.5f}, {50, 0.3f}, {20, 0.5f}}},
        {"Low Rumble", {{500, 0.3f}}},
        {"High Rumble", {{500, 0.8f}}},
        {"Thunder", {{60, 0.5f}, {40, 0}, {300, 1.0f}, {300, 0.4f}}},
        {"Rain", {{10, 0.2f}, {90, 0}, {10, 0.25f}, {70, 0}, {10, 0.2f}}},
        {"Footstep", {{25, 0.35f}}},
        {"Jump", {{40, 0.5f}}},
        {"Land", {{50, 0.9f}, {30, 0.3f}}},
        {"Swipe", {{30, 0.2f}, {30, 0.4f}, {30, 0.2f}}},
        {"Toggle On", {{15, 0.6f}, {40, 0}, {25, 1.0f}}},
        {"Toggle Off", {{25, 1.0f}, {40, 0}, {15, 0.6f}}},
        {"Slider Step", {{6, 0.5f}}},
        {"Purchase", {{30, 0.8f}, {30, 0}, {30, 0.8f}, {30, 0}, {120, 1.0f}}},
        {"Unlock", {{60, 0.5f}, {30, 0}, {100, 1.0f}}},
        {"Notification", {{50, 0.7f}, {120, 0}, {50, 0.7f}}},
        {"Long Press", {{600, 0.5f}}},
    };
    return presets;
}

// The designed clips the SDK ships for the game's clip folder.
const std::vector<HapticClip>& BuiltInClips() {
    // Built once and not changed afterwards, which lets LoadClips() hand out pointers to the
    // elements.
    static const std::vector<HapticClip> clips = [] {
        // Points are time in seconds, amplitude and frequency, and must be in time order because
        // Duration() reads the last one: "Engine Start" lasts 1.0 s.
        auto make = [](const char* name, std::vector<ClipPoint> points) {
            HapticClip c;
            c.name = name;
            c.clipName = name;
            c.points = std::move(points);
            return c;
        };
        return std::vector<HapticClip>{
            make("Engine Start", {{0.0f, 0.2f, 0.2f}, {0.3f, 0.8f, 0.4f}, {0.6f, 0.5f, 0.6f}, {1.0f, 0.3f, 0.5f}}),
            make("Heartbeat Long", {{0.0f, 1.0f, 0.3f}, {0.1f, 0.0f, 0.3f}, {0.2f, 0.7f, 0.3f}, {0.9f, 0.0f, 0.3f}}),
            make("Coin Shower", {{0.0f, 0.6f, 0.9f}, {0.1f, 0.2f, 0.9f}, {0.2f, 0.7f, 0.9f}, {0.4f, 0.0f, 0.9f}}),
            make("Crash Impact", {{0.0f, 1.0f, 0.1f}, {0.15f, 0.6f, 0.2f}, {0.5f, 0.0f, 0.2f}}),
            make("Siren Wave", {{0.0f, 0.3f, 0.2f}, {0.5f, 0.6f, 0.8f}, {1.0f, 0.3f, 0.2f}, {1.5f, 0.6f, 0.8f}}),
        };
    }();
    return clips;
}

// Matched exactly, including case; another folder name gets no built-in clips.
constexpr const char* kBuiltInClipFolder = "HE";

}  // namespace

bool IsPreset(int preset) {
    // Both ends are included: 10001 and 10050 pass, 10000 and 10051 don't. This is the bounds
    // check for the table lookups below.
    return preset >= kFirstPreset && preset <= kLastPreset;
}

std::string PresetName(int preset) {
    // 10015 reads row 14, "Heartbeat".
    return IsPreset(preset) ? Presets()[preset - kFirstPreset].name : std::string();
}

const std::vector<Segment>& PresetPattern(int preset) {
    // A static empty pattern gives the returned reference something that outlives the call.
    static const std::vector<Segment> none;
    return IsPreset(preset) ? Presets()[preset - kFirstPreset].pattern : none;
}

int PresetDurationMs(int preset) {
    int total = 0;
    // Off steps count too: "Double Click" is 12 + 60 + 12 = 84 ms. A number that is not a preset
    // has an empty pattern and gives 0.
    for (const Segment& s : PresetPattern(preset)) total += s.durationMs;
    return total;
}

void RegisterHapticClipAssetType() {
    engine::RegisterDataAssetType<HapticClip>("HapticClipSO", [](const nlohmann::json& f, HapticClip& out) {
        std::vector<float> times, amplitudes, frequencies;
        // All four fields are required; the first one that can't be read refuses the clip.
        if (!engine::ReadField(f, "clipName", out.clipName) || !engine::ReadField(f, "times", times) ||
            !engine::ReadField(f, "amplitudes", amplitudes) || !engine::ReadField(f, "frequencies", frequencies))
            return false;
        // Must come before the loop, which uses one index for all three arrays.
        if (times.size() != amplitudes.size() || times.size() != frequencies.size()) {
            engine::Log::Warning("Haptics: clip " + out.clipName +
                                 " has times, amplitudes and frequencies of different lengths");
            return false;
        }
        for (size_t i = 0; i < times.size(); ++i) {
            // Equal neighbouring times are allowed, so a value can jump at one instant: 0, 0.2,
            // 0.2 passes, while 0, 0.2, 0.1 is refused.
            if (i > 0 && times[i] < times[i - 1]) {
                engine::Log::Warning("Haptics: the times of clip " + out.clipName + " go backwards");
                return false;
            }
            // Amplitudes and frequencies out of range are pulled to the nearest end instead of
            // refusing the clip: 1.4 becomes 1.
            out.points.push_back(
                {times[i], std::clamp(amplitudes[i], 0.0f, 1.0f), std::clamp(frequencies[i], 0.0f, 1.0f)});
        }
        return true;
    });
}

std::vector<const HapticClip*> LoadClips(std::string_view folder) {
    std::vector<const HapticClip*> out;
    if (folder == kBuiltInClipFolder)
        for (const HapticClip& c : BuiltInClips()) out.push_back(&c);
    // The content folder is optional next to the clips the SDK ships.
    std::error_code ec;
    // IsContentPath() is asked first, so a folder it rejects is not looked up on disk. With the
    // error code, a failed lookup counts as no directory instead of throwing.
    if (engine::IsContentPath(folder) && std::filesystem::is_directory(engine::ContentDir() / folder, ec)) {
        RegisterHapticClipAssetType();
        for (HapticClip* c : engine::LoadAllDataAssets<HapticClip>(folder)) {
            // An asset may carry an empty clipName; its asset name then stands in, so
            // Description() and the log can tell clips apart.
            if (c->clipName.empty()) c->clipName = c->name;
            out.push_back(c);
        }
    }
    // Finding nothing is not an error for the caller, who gets an empty list.
    if (out.empty()) engine::Log::Warning("Haptics: no designed clips in " + std::string(folder));
    return out;
}

std::shared_ptr<Effect> Effect::Preset(int preset, int amplitude) {
    if (!IsPreset(preset)) {
        engine::Log::Warning("Haptics: " + std::to_string(preset) + " is not a preset (" +
                             std::to_string(kFirstPreset) + " to " + std::to_string(kLastPreset) + ")");
        return nullptr;
    }
    // The constructor is private and out of reach for std::make_shared, so the object is created
    // with new here.
    std::shared_ptr<Effect> e(new Effect());
    e->preset_ = preset;
    // 300 becomes 255 and -5 becomes 0.
    e->amplitude_ = std::clamp(amplitude, 0, kMaxAmplitude);
    return e;
}

std::shared_ptr<Effect> Effect::Clip(const HapticClip* clip, int amplitude, float frequency, int loopCount,
                                     float loopInterval) {
    if (!clip) {
        engine::Log::Warning("Haptics: a clip effect needs a clip");
        return nullptr;
    }
    std::shared_ptr<Effect> e(new Effect());
    // Only the pointer is kept, so the clip must outlive the effect; clips from LoadClips() do.
    e->clip_ = clip;
    e->amplitude_ = std::clamp(amplitude, 0, kMaxAmplitude);
    // Frequency, loop count and interval are stored as given; only the amplitude is clamped.
    e->frequency_ = frequency;
    e->loopCount_ = loopCount;
    e->loopInterval_ = loopInterval;
    return e;
}

std::string Effect::Description() const {
    if (isPreset())
        return "Preset " + std::to_string(preset_) + " " + PresetName(preset_) + ", amplitude " +
               std::to_string(amplitude_);
    // clip_ needs no null test here: preset_ is 0 only for effects made by Clip(), which refuses a
    // null clip.
    return "Clip " + clip_->clipName + " (" + engine::ToText(clip_->Duration()) + " s), amplitude " +
           std::to_string(amplitude_) + ", frequency " + engine::ToText(frequency_) + ", loops " +
           std::to_string(loopCount_) + ", interval " + engine::ToText(loopInterval_) + " s";
}

void Effect::Play() {
    // Counts calls to Play(); Stop() doesn't lower it.
    ++playCount_;
    engine::Log::Info("Haptics: would play " + Description());
}

void Effect::Stop() {
    // No playing state is kept, so this logs even when Play() was not called before.
    engine::Log::Info("Haptics: would stop " + Description());
}

bool DeviceSupportsHaptics() {
    // A fixed answer that Play() and Stop() don't consult; they log regardless.
    return false;
}

}  // namespace haptics
