#pragma once
// Routing targets for sources: named groups with a volume, nested under a mixer's master group.
// A group's effective volume is its own times every parent's. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"

namespace engine {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent = nullptr)
        : name_(std::move(name)), parent_(std::move(parent)) {}
    const std::string& name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }
    float volume() const { return volume_; }
    void SetVolume(float v) { volume_ = Mathf::Clamp01(v); }
    float EffectiveVolume() const {
        float v = volume_;
        for (const AudioMixerGroup* g = parent_.get(); g; g = g->parent_.get()) v *= g->volume_;
        return v;
    }

private:
    std::string name_;
    std::shared_ptr<AudioMixerGroup> parent_;
    float volume_ = 1.0f;
};

class AudioMixer {
public:
    explicit AudioMixer(std::string name) : name_(std::move(name)) {
        groups_.push_back(std::make_shared<AudioMixerGroup>("Master"));
    }
    const std::string& name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& master() const { return groups_.front(); }
    // Adds a group under parent (the master group when empty) and returns it.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string groupName,
                                              std::shared_ptr<AudioMixerGroup> parent = nullptr) {
        groups_.push_back(std::make_shared<AudioMixerGroup>(std::move(groupName), parent ? parent : master()));
        return groups_.back();
    }
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view groupName) const {
        for (auto& g : groups_)
            if (g->name() == groupName) return g;
        return nullptr;
    }
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return groups_; }

private:
    std::string name_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
};

}  // namespace engine
