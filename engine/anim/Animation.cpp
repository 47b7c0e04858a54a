/*
 * Plays one clip at a time by index into clips, with playing_ at -1 when idle. Play sets the index
 * and rewinds time_, Advance moves time_ on, and both go through Sample, which evaluates each
 * curve and hands the value to its bound setter.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Animation::OnCreate() {
    Engine::Current().GetOrAddSystem<AnimationSystem>().Add(this);
}

void Animation::OnStart() {
    // A clip already started by an earlier Play call is left running, not restarted.
    if (playAutomatically && !clip.empty() && !isPlaying()) Play();
}

const AnimationClip* Animation::GetClip(std::string_view name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play() {
    if (clip.empty()) {
        Log::Warning("Animation on '" + gameObject()->name() + "': no default clip to play");
        return false;
    }
    return Play(clip);
}

bool Animation::Play(std::string_view clipName) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == clipName) {
            playing_ = static_cast<int>(i);
            time_ = 0;
            // Applies the values at time zero at once, without waiting for the next Advance. If
            // names repeat, the first clip wins.
            Sample();
            return true;
        }
    Log::Warning("Animation on '" + gameObject()->name() + "': clip '" + std::string(clipName) + "' not found");
    return false;
}

// Animated properties keep their last values, and time_ is not reset.
void Animation::Stop() {
    playing_ = -1;
}

bool Animation::IsPlaying(std::string_view clipName) const {
    return playing_ >= 0 && playing_ < static_cast<int>(clips.size()) && clips[playing_].name == clipName;
}

void Animation::Advance(float deltaTime) {
    // clips is public and may have shrunk since Play, so the index is checked again.
    if (playing_ < 0 || playing_ >= static_cast<int>(clips.size())) {
        playing_ = -1;
        return;
    }
    const AnimationClip& c = clips[playing_];
    time_ += deltaTime;
    const bool ended = !c.loop && time_ >= c.length;
    Sample();
    // Cleared after sampling, because Sample does nothing when idle. With length 1, a step from
    // 0.95 to 1.05 still writes the values at exactly 1 before playback ends.
    if (ended) playing_ = -1;
}

void Animation::Sample() {
    const int me = playing_;
    if (me < 0) return;
    const float local = ClipLocalTime(time_, clips[me].length, clips[me].loop);
    const Ref<Animation> self(this);
    // Re-read every step: a setter may stop this clip, play another or even destroy us.
    for (size_t i = 0; i < clips[me].curves.size(); ++i) {
        const PropertyCurve& pc = clips[me].curves[i];
        if (!properties_.Set(pc.property, pc.curve.Evaluate(local)) && properties_.FirstMiss(pc.property))
            Log::Warning("Animation on '" + gameObject()->name() + "': no setter bound for animated property '" +
                         pc.property + "'");
        // self is tested first: once the object is gone, playing_ may not be read.
        if (!self || playing_ != me) return;
    }
}

}  // namespace engine
