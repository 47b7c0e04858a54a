#pragma once
// Sound data. A clip never changes once made, so the audio thread can read its samples while the
// game thread drops its last reference: whoever holds the shared_ptr keeps the samples alive.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int kMaxChannels = 8;

    // Interleaved float samples in [-1, 1]. Returns empty (and logs) for an impossible layout.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency);
    // A clip with a length but no sample data: it plays silence for that long.
    static std::shared_ptr<AudioClip> Silent(std::string name, float lengthSeconds, int channels = 1,
                                             int frequency = 22050);

    const std::string& name() const { return name_; }
    float length() const { return frequency_ > 0 ? static_cast<float>(frames_) / frequency_ : 0.0f; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int64_t frameCount() const { return frames_; }
    bool hasSamples() const { return !samples_.empty(); }
    std::span<const float> samples() const { return samples_; }
    // One channel of one frame; 0 for out-of-range frames and for clips without data.
    float Sample(int64_t frame, int channel) const;

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 1;
    int frequency_ = 22050;
    int64_t frames_ = 0;
    std::vector<float> samples_;
};

// Clips by name, filled by the content at start-up; main thread only.
class AudioClips {
public:
    // A second clip under a name replaces the first (with a warning): the newest content wins.
    static void Register(std::shared_ptr<AudioClip> clip);
    static std::shared_ptr<AudioClip> Find(std::string_view name);
    static std::vector<std::string> Names();  // sorted
    static void Clear();

private:
    static std::unordered_map<std::string, std::shared_ptr<AudioClip>>& Table();
};

}  // namespace engine
