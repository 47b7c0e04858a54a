#pragma once
// Timeline assets for cut scenes, played by a PlayableDirector. Built by content code; each track
// names its default binding, which a director can override by track name (SetGenericBinding).
//
// Time windows: a director evaluates the span its clock crossed since the last update, (prev, now];
// the first evaluation after Play from a stop (or after SetTime) includes its start time, so things
// placed at 0 happen. Markers and animation-clip starts fire once per crossing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Hook.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Animator;

struct TimelineRange {
    double start = 0;
    double end = 0;
};

// What an activation track leaves its object as when the director stops.
enum class PostPlaybackState { Revert, Active, Inactive, LeaveAsIs };

// The bound object is active while the time lies inside one of the clips (start inclusive, end
// exclusive; a clip reaching the timeline's end stays active while the director holds there),
// and inactive elsewhere.
struct ActivationTrack {
    std::string name;
    Ref<SceneObject> target;
    std::vector<TimelineRange> clips;
    PostPlaybackState postPlayback = PostPlaybackState::Revert;
};

// When the time reaches `start`, the bound animator is asked to play `state` (cross-fading over
// `crossFadeSeconds` when > 0); jumping into a clip (SetTime, or playing from inside it) plays the
// state too. Either way the state is started so that after that frame's animator update its time
// equals the timeline's time into the clip (for a director and animator on the same clock).
struct AnimationTrackClip {
    double start = 0;
    double duration = 1;
    std::string state;
    int layer = 0;
    float crossFadeSeconds = 0;
};
struct AnimationTrack {
    std::string name;
    Ref<Animator> target;
    std::vector<AnimationTrackClip> clips;
};

// At `time`: invokes `hook`, then, if `method` is set, calls that named operation on every
// component of the track's receiver object (engine::SendMessage) with `argument`.
struct SignalMarker {
    double time = 0;
    Hook<> hook;
    std::string method;
    MethodArg argument;
};
struct SignalTrack {
    std::string name;
    Ref<SceneObject> receiver;
    std::vector<SignalMarker> markers;
};

class TimelineAsset {
public:
    std::string name;
    // Zero: the end of the last clip or marker.
    double duration = 0;
    std::vector<ActivationTrack> activationTracks;
    std::vector<AnimationTrack> animationTracks;
    std::vector<SignalTrack> signalTracks;

    double Duration() const;
};

}  // namespace engine
