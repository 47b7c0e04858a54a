#pragma once
// The timeline player. Runs in the animation phase before the animators, on game time by default,
// so its progress is frame time x the global time scale x the root speed (SetSpeed): time scale 0
// holds it, and a cut scene that halves both the time scale and its speed runs at a quarter.
//
// Graph: Play (or RebuildGraph) builds the playable graph from `playableAsset`, resolving each
// track's binding and remembering every activation target's active flag for Revert. The graph is
// valid until Stop, or until `playableAsset` is replaced. SetSpeed needs a valid graph (it is the
// graph's root speed) and is reset to 1 by every rebuild.
//
// Play from a stop starts at the current time (0 unless SetTime moved it); Pause keeps the time;
// Stop rewinds to 0, applies each activation track's post-playback state, drops the graph and
// fires `stopped`. At the end: extrapolation None evaluates the last moment and stops; Hold stays
// on the last moment, still playing, until stopped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/core/Component.h"

namespace engine {

enum class PlayState { Stopped, Paused, Playing };
enum class DirectorWrapMode { None, Hold };
enum class DirectorUpdateMode { GameTime, UnscaledGameTime };

class PlayableDirector : public Component {
public:
    std::shared_ptr<TimelineAsset> playableAsset;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    bool playOnAwake = false;  // plays before the first frame when set

    Hook<PlayableDirector&> played;
    Hook<PlayableDirector&> paused;
    Hook<PlayableDirector&> stopped;

    void RebuildGraph();
    bool IsGraphValid() const;
    void Play();
    void Play(std::shared_ptr<TimelineAsset> asset);
    void Pause();
    void Resume();
    void Stop();
    // Applies activation and animation tracks at the current time (no signals fire).
    void Evaluate();

    double time() const { return time_; }
    // Jumps: nothing between the old and the new time fires; the next evaluation includes `t`.
    void SetTime(double t);
    double duration() const;
    PlayState state() const { return state_; }

    void SetSpeed(double speed);
    double GetSpeed() const;

    // Overrides the binding of the asset's track of that name for this director.
    void SetGenericBinding(std::string_view trackName, Object* obj);

    // One step of `deltaTime` seconds of the director's clock (the animation phase calls it).
    void Advance(float deltaTime);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    struct ActivationRun {
        const ActivationTrack* track;
        Ref<SceneObject> target;
        bool originalActive;
        int applied;  // -1: not yet applied
    };
    struct AnimationRun {
        const AnimationTrack* track;
        Ref<Animator> target;
    };
    struct SignalRun {
        const SignalTrack* track;
        Ref<SceneObject> receiver;
    };
    struct Graph {
        std::shared_ptr<TimelineAsset> asset;
        std::vector<ActivationRun> activation;
        std::vector<AnimationRun> animation;
        std::vector<SignalRun> signals;
        double speed = 1;
        bool valid = false;
    };
    struct Binding {
        std::string track;
        Ref<Object> object;
    };
    Object* BindingFor(const std::string& track) const;
    // False when a callback stopped, rebuilt or destroyed this director.
    bool EvaluateWindow(double from, double to, bool inclusive, bool jump, bool fireSignals);
    std::string Who() const;

    Graph graph_;
    uint64_t graphGeneration_ = 0;
    std::vector<Binding> bindings_;
    PlayState state_ = PlayState::Stopped;
    double time_ = 0;
    bool pendingJump_ = true;  // the next evaluation includes its start and catches up on clips
};

}  // namespace engine
