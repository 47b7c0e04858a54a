#pragma once
// The legacy clip player: plays one named clip at a time, with no state machine. Unlike the
// animator, Play acts at once (isPlaying is true right after it). Clips advance in the animation
// phase on game time; their property curves are written through the bound setters. Legacy clips
// carry no events.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class Animation : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string clip;  // the default clip: Play() and playAutomatically use it
    bool playAutomatically = true;

    void AddClip(AnimationClip c) { clips.push_back(std::move(c)); }
    const AnimationClip* GetClip(std::string_view name) const;
    // False (logged) when there is no such clip.
    bool Play();
    bool Play(std::string_view clipName);
    void Stop();
    bool isPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view clipName) const;
    float time() const { return static_cast<float>(time_); }

    void BindProperty(std::string property, std::function<void(float)> setter) {
        properties_.Bind(std::move(property), std::move(setter));
    }

    // One step of `deltaTime` seconds (the animation phase calls it).
    void Advance(float deltaTime);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void Sample();
    int playing_ = -1;
    double time_ = 0;
    AnimatedProperties properties_;
};

}  // namespace engine
