/*
 * Builds sound clips, either from interleaved samples or as a bare length of silence, and keeps a
 * global table of them by name. Both factories check the layout first and return null when it is
 * impossible, so a finished clip has at least one channel and a positive frequency.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency) {
    // This check must precede the remainder and division by the channel count below.
    if (channels < 1 || channels > kMaxChannels || frequency <= 0) {
        Log::Error("Audio clip '" + name + "' has an impossible layout (" + std::to_string(channels) + " channels at " +
                   std::to_string(frequency) + " Hz)");
        return nullptr;
    }
    // Seven stereo samples lose the last one and make 3 frames.
    if (interleaved.size() % static_cast<size_t>(channels) != 0) {
        Log::Warning("Audio clip '" + name + "' ends in a partial frame; the partial frame is dropped");
        interleaved.resize(interleaved.size() - interleaved.size() % static_cast<size_t>(channels));
    }
    // Non-finite values would poison every mix they touch.
    for (float& s : interleaved)
        if (!std::isfinite(s)) s = 0.0f;
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->frames_ = static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
    clip->samples_ = std::move(interleaved);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, float lengthSeconds, int channels, int frequency) {
    // The negated comparison also rejects NaN; a length of zero is accepted.
    if (channels < 1 || channels > kMaxChannels || frequency <= 0 || !(lengthSeconds >= 0) ||
        !std::isfinite(lengthSeconds)) {
        Log::Error("Audio clip '" + name + "' has an impossible layout");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    // Half a second at 22050 Hz gives 11025 frames, while samples_ stays empty.
    clip->frames_ = static_cast<int64_t>(std::llround(static_cast<double>(lengthSeconds) * frequency));
    return clip;
}

float AudioClip::Sample(int64_t frame, int channel) const {
    // A silent clip has frames but no samples, so the range checks alone would not prevent a read
    // past the data.
    if (samples_.empty() || frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
    // In a stereo clip, frame 3 of channel 1 is sample 7.
    return samples_[static_cast<size_t>(frame * channels_ + channel)];
}

std::unordered_map<std::string, std::shared_ptr<AudioClip>>& AudioClips::Table() {
    static std::unordered_map<std::string, std::shared_ptr<AudioClip>> table;
    return table;
}

void AudioClips::Register(std::shared_ptr<AudioClip> clip) {
    if (!clip) {
        Log::Warning("An empty audio clip was registered; ignored");
        return;
    }
    auto& table = Table();
    // The pointer is copied in, so clip is still valid for the replacement below.
    auto [it, inserted] = table.try_emplace(clip->name(), clip);
    if (!inserted) {
        Log::Warning("Audio clip '" + clip->name() + "' was registered twice; the newer one is kept");
        it->second = std::move(clip);
    }
}

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) {
    auto& table = Table();
    auto it = table.find(std::string(name));
    return it == table.end() ? nullptr : it->second;
}

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> out;
    for (auto& [name, clip] : Table()) out.push_back(name);
    // The hash table has no stable order, so the names are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

void AudioClips::Clear() {
    // Clips still held elsewhere stay alive.
    Table().clear();
}

}  // namespace engine
