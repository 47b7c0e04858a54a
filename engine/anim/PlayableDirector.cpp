/*
 * Plays a timeline over scene objects: switches objects on and off, starts animator states and
 * fires signals as time passes. RebuildGraph resolves each track to its target once, and Advance
 * then moves the time and lets EvaluateWindow apply whatever lies between the old and new time.
 * Stop drops the graph and settles the activated objects. Activation changes, hooks and messages
 * can run code that stops, rebuilds or destroys the director, so graphGeneration_ changes with
 * every graph and is compared after such calls.
 */
#include "engine/anim/PlayableDirector.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// A positive `duration` wins; otherwise the latest end over all tracks counts. An activation clip
// ending at 3, an animation starting at 2.5 for 1 s and a marker at 3.2 give 3.5.
double TimelineAsset::Duration() const {
    if (duration > 0) return duration;
    double end = 0;
    for (auto& t : activationTracks)
        for (auto& c : t.clips) end = std::max(end, c.end);
    for (auto& t : animationTracks)
        for (auto& c : t.clips) end = std::max(end, c.start + c.duration);
    for (auto& t : signalTracks)
        for (auto& m : t.markers) end = std::max(end, m.time);
    return end;
}

void PlayableDirector::OnCreate() {
    Engine::Current().GetOrAddSystem<AnimationSystem>().Add(this);
}

void PlayableDirector::OnStart() {
    // The state check keeps a director that was already played or paused before its start as it
    // is.
    if (playOnAwake && playableAsset && state_ == PlayState::Stopped) Play();
}

std::string PlayableDirector::Who() const {
    return "PlayableDirector on '" + (gameObject() ? gameObject()->name() : std::string("?")) + "'";
}

// One entry per track name, so binding again replaces the object. Bindings are read only in
// RebuildGraph; a graph already built keeps its targets until the next rebuild.
void PlayableDirector::SetGenericBinding(std::string_view trackName, Object* obj) {
    for (auto& b : bindings_)
        if (b.track == trackName) {
            b.object = Ref<Object>(obj);
            return;
        }
    bindings_.push_back({std::string(trackName), Ref<Object>(obj)});
}

// Null means both "never bound" and "bound object gone"; in either case RebuildGraph uses the
// target stored on the track.
Object* PlayableDirector::BindingFor(const std::string& track) const {
    for (auto& b : bindings_)
        if (b.track == track) return b.object.get();
    return nullptr;
}

void PlayableDirector::RebuildGraph() {
    graph_ = {};
    // Raised even if no graph gets built, so an evaluation still on the stack sees that its graph
    // is gone and stops.
    ++graphGeneration_;
    if (!playableAsset) {
        Log::Warning(Who() + ": no playable asset to build a graph from");
        return;
    }
    // The runs below hold raw pointers to this asset's tracks. The shared pointer keeps them
    // alive, but the track lists must not be resized while the graph exists.
    graph_.asset = playableAsset;
    for (auto& t : playableAsset->activationTracks) {
        SceneObject* target = t.target.get();
        if (Object* o = BindingFor(t.name)) {
            // A live binding overrides the track's own target. It may be an object or one of its
            // components, which stands for the object owning it; any other kind leaves the track
            // without a target.
            target = dynamic_cast<SceneObject*>(o);
            if (auto* c = dynamic_cast<Component*>(o)) target = c->gameObject();
        }
        if (!target) Log::Warning(Who() + ": activation track '" + t.name + "' has no bound object");
        // Remembers whether the object was active, for Revert in Stop. The -1 means nothing
        // applied yet, so the first evaluation counts as a change whichever way it goes.
        graph_.activation.push_back({&t, Ref<SceneObject>(target), target && target->activeSelf(), -1});
    }
    for (auto& t : playableAsset->animationTracks) {
        Animator* target = t.target.get();
        if (Object* o = BindingFor(t.name)) {
            target = dynamic_cast<Animator*>(o);
            if (auto* so = dynamic_cast<SceneObject*>(o)) target = so->GetComponent<Animator>();
        }
        if (!target) Log::Warning(Who() + ": animation track '" + t.name + "' has no bound animator");
        graph_.animation.push_back({&t, Ref<Animator>(target)});
    }
    for (auto& t : playableAsset->signalTracks) {
        SceneObject* receiver = t.receiver.get();
        if (Object* o = BindingFor(t.name)) {
            receiver = dynamic_cast<SceneObject*>(o);
            if (auto* c = dynamic_cast<Component*>(o)) receiver = c->gameObject();
        }
        // No warning here, because a marker that only has a hook needs no receiver. EvaluateWindow
        // warns when a marker with a method fires.
        graph_.signals.push_back({&t, Ref<SceneObject>(receiver)});
    }
    graph_.valid = true;
}

// `playableAsset` can be replaced at any time, so a graph counts only while it was built from the
// current asset.
bool PlayableDirector::IsGraphValid() const {
    return graph_.valid && graph_.asset == playableAsset && playableAsset;
}

double PlayableDirector::duration() const {
    return playableAsset ? playableAsset->Duration() : 0.0;
}

void PlayableDirector::Play(std::shared_ptr<TimelineAsset> asset) {
    playableAsset = std::move(asset);
    Play();
}

void PlayableDirector::Play() {
    if (!playableAsset) {
        Log::Warning(Who() + ": no playable asset to play");
        return;
    }
    // Comes before the Playing check, so an asset swapped during playback gets its graph here
    // without `played` being raised again.
    if (!IsGraphValid()) {
        RebuildGraph();
        pendingJump_ = true;
    }
    if (state_ == PlayState::Playing) return;
    // The first window after a stop must include its own start, or clips and markers at exactly
    // that time would be missed. A paused director continues without this.
    if (state_ == PlayState::Stopped) pendingJump_ = true;
    state_ = PlayState::Playing;
    played.Invoke(*this);
}

void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    paused.Invoke(*this);
}

// Continues without raising `played`, whereas Play on a paused director raises it.
void PlayableDirector::Resume() {
    if (state_ == PlayState::Paused && IsGraphValid()) state_ = PlayState::Playing;
}

void PlayableDirector::Stop() {
    // A stopped director may still own a graph, built by Evaluate or RebuildGraph; its activation
    // changes are undone here too.
    if (state_ == PlayState::Stopped && !graph_.valid) return;
    const Ref<PlayableDirector> self(this);
    // The graph is moved out and the state reset before any object is touched, because SetActive
    // can run code that calls back into this director. The local copy also keeps the asset, and so
    // the tracks, alive.
    Graph old = std::move(graph_);
    graph_ = {};
    ++graphGeneration_;
    state_ = PlayState::Stopped;
    time_ = 0;
    pendingJump_ = true;
    for (auto& a : old.activation) {
        SceneObject* o = a.target.get();
        if (!o) continue;
        switch (a.track->postPlayback) {
            case PostPlaybackState::Revert:
                o->SetActive(a.originalActive);
                break;
            case PostPlaybackState::Active:
                o->SetActive(true);
                break;
            case PostPlaybackState::Inactive:
                o->SetActive(false);
                break;
            case PostPlaybackState::LeaveAsIs:
                break;
        }
        // The object just switched may have taken this director with it; no member may be touched
        // after that.
        if (!self) return;
    }
    stopped.Invoke(*this);
}

// Only moves the clock: nothing is applied until the next Advance or Evaluate. Times past the end
// are accepted here and cut to the duration by Advance.
void PlayableDirector::SetTime(double t) {
    time_ = std::max(0.0, t);
    pendingJump_ = true;
}

void PlayableDirector::SetSpeed(double speed) {
    if (!IsGraphValid()) {
        Log::Warning(Who() + ": SetSpeed ignored, the playable graph is not built (Play or RebuildGraph first)");
        return;
    }
    // The speed is stored in the graph and goes with it on Stop or a rebuild, so set it after
    // Play. Negative values become 0, which holds the time still.
    graph_.speed = std::max(0.0, speed);
}

double PlayableDirector::GetSpeed() const {
    return IsGraphValid() ? graph_.speed : 1.0;
}

void PlayableDirector::Evaluate() {
    if (!playableAsset) return;
    if (!IsGraphValid()) RebuildGraph();
    // A zero-width window that includes its own point and counts as a jump, so clips already under
    // way are applied as well. Signals stay silent.
    EvaluateWindow(time_, time_, true, true, false);
}

void PlayableDirector::Advance(float deltaTime) {
    if (state_ != PlayState::Playing) return;
    if (!IsGraphValid()) {
        // The asset was replaced while playing: the old graph is gone.
        Stop();
        return;
    }
    const double from = time_;
    const double end = duration();
    double to = from + static_cast<double>(deltaTime) * graph_.speed;
    // Cuts the step at the end: from 1.9 with a delta of 0.2 at speed 1 and an end of 2, `to` is 2
    // rather than 2.1.
    const bool atEnd = to >= end;
    if (atEnd) to = end;
    // Time and jump flag are stored before evaluating, so callbacks see the new time and a SetTime
    // made from one is not overwritten.
    time_ = to;
    const bool jump = pendingJump_;
    pendingJump_ = false;
    const Ref<PlayableDirector> self(this);
    const uint64_t generation = graphGeneration_;
    if (!EvaluateWindow(from, to, jump, jump, true)) return;
    if (!self || generation != graphGeneration_) return;
    // In other wrap modes the director stays Playing at the end. Its windows then run from end to
    // end and, being open at the start, cross nothing again.
    if (atEnd && extrapolationMode == DirectorWrapMode::None && state_ == PlayState::Playing) Stop();
}

bool PlayableDirector::EvaluateWindow(double from, double to, bool inclusive, bool jump, bool fireSignals) {
    const Ref<PlayableDirector> self(this);
    const uint64_t generation = graphGeneration_;
    const std::shared_ptr<TimelineAsset> keep = graph_.asset;  // the tracks stay alive meanwhile
    // `self` is tested first because graphGeneration_ is a member and cannot be read once the
    // director is destroyed.
    auto intact = [&] { return self && generation == graphGeneration_; };
    const double end = keep ? keep->Duration() : 0.0;
    // Windows exclude their start and include their end, so with steps 1.0 to 1.1 to 1.2 a marker
    // at 1.1 fires once, in the first. The inclusive form adds the start, for the first window
    // after a jump.
    auto crossed = [&](double at) { return (inclusive ? at >= from : at > from) && at <= to; };

    for (size_t i = 0; i < graph_.activation.size(); ++i) {
        ActivationRun& a = graph_.activation[i];
        SceneObject* o = a.target.get();
        if (!o) continue;
        bool on = false;
        // A clip covers its start but not its end, except at the end of the timeline: with a
        // duration of 5, a clip from 3 to 5 is still on at 5, while one from 3 to 4 is off at 4.
        for (auto& c : a.track->clips)
            if (to >= c.start && (to < c.end || (to >= end && c.end >= end))) on = true;
        // Acts only when the wanted state changes, so a switch made by other code in the middle of
        // a clip is left alone.
        if (a.applied != static_cast<int>(on)) {
            a.applied = on ? 1 : 0;
            if (o->activeSelf() != on) o->SetActive(on);
            if (!intact()) return false;
        }
    }

    for (size_t i = 0; i < graph_.animation.size(); ++i) {
        Animator* anim = graph_.animation[i].target.get();
        if (!anim) continue;
        for (auto& c : graph_.animation[i].track->clips) {
            // Started at the clip time of the window's start (negative when the clip begins inside
            // the window): the animator's own update later in this frame then brings it to `to`.
            const auto offset = static_cast<float>(from - c.start);
            if (crossed(c.start)) {
                if (c.crossFadeSeconds > 0)
                    anim->CrossFadeInFixedTime(c.state, c.crossFadeSeconds, c.layer, offset);
                else
                    anim->PlayInFixedTime(c.state, c.layer, offset);
            } else if (jump && c.start < to && to < c.start + c.duration) {
                // The time jumped into the middle of a clip whose start was not crossed, so the
                // state is entered directly, without a cross-fade. Jumping to 3 in a clip starting
                // at 2 gives an offset of 1.
                anim->PlayInFixedTime(c.state, c.layer, offset);
            }
        }
    }

    if (!fireSignals) return true;
    struct Hit {
        double at;
        size_t track, marker;
    };
    // Hits are gathered from all tracks first and fired afterwards, so signals run in time order
    // across tracks rather than track by track.
    std::vector<Hit> hits;
    for (size_t t = 0; t < graph_.signals.size(); ++t) {
        const auto& markers = graph_.signals[t].track->markers;
        for (size_t m = 0; m < markers.size(); ++m)
            if (crossed(markers[m].time)) hits.push_back({markers[m].time, t, m});
    }
    // Stable, so markers at the same time keep track order, then their order within the track.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
    for (const Hit& h : hits) {
        const SignalMarker& marker = graph_.signals[h.track].track->markers[h.marker];
        const Ref<SceneObject> receiver = graph_.signals[h.track].receiver;
        const std::string trackName = graph_.signals[h.track].track->name;
        // The hook runs before the message. It may destroy the receiver, which is why the
        // reference is resolved again below.
        marker.hook.Invoke();
        if (!intact()) return false;
        if (!marker.method.empty()) {
            if (SceneObject* r = receiver.get()) {
                if (SendMessage(*r, marker.method, marker.argument) == 0)
                    Log::Warning(Who() + ": signal '" + marker.method + "' has no receiver on '" + r->name() + "'");
            } else {
                Log::Warning(Who() + ": signal track '" + trackName + "' has no receiver for '" + marker.method + "'");
            }
            if (!intact()) return false;
        }
    }
    return true;
}

}  // namespace engine
