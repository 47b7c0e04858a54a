// Audio helpers and the waits on audio sources.
#include "engine/audio/AudioSource.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

using engine::AudioClip;
using engine::AudioSource;
using engine::Routine;
using engine::RoutineHandle;

void TovrinExtensions::PlayAudioClip(AudioSource* source, std::shared_ptr<AudioClip> clip) {
    if (!source || !clip) {
        engine::Log::Error("PlayAudioClip: the audio source or the clip is missing");
        return;
    }
    // The clip goes in before Play, since Play starts whatever clip the source holds at that
    // moment.
    source->clip = std::move(clip);
    source->Play();
}

// Stops the source only while it still holds the given clip, compared by shared pointer identity,
// so a late call for an old clip leaves a newer one playing.
void TovrinExtensions::StopAudioClip(AudioSource* source, const std::shared_ptr<AudioClip>& clip) {
    if (!source || !clip) {
        engine::Log::Error("StopAudioClip: the audio source or the clip is missing");
        return;
    }
    if (source->clip != clip) return;
    source->Stop();
    source->clip = nullptr;
}

void TovrinExtensions::StopAudioClip(AudioSource* source) {
    if (!source) {
        engine::Log::Error("StopAudioClip: the audio source is missing");
        return;
    }
    source->Stop();
    source->clip = nullptr;
}

// Polls once a frame until the source no longer plays, then runs func. A source that is not
// playing at the start counts as finished at once, so Play must come first, as in PlayClipAndWait.
Routine TovrinExtensions::WaitForAudioToFinish(AudioSource* source, Action func) {
    engine::Ref<AudioSource> s(source);
    if (!s) {
        engine::Log::Error("WaitForAudioToFinish: the audio source is missing");
        co_return;
    }
    // The name is read before the wait because StopAudioClip can clear the clip while this routine
    // is suspended.
    const std::string clipName = s->clip ? s->clip->name() : std::string("(none)");
    while (s && s->isPlaying()) co_await engine::NextFrame();
    if (!s) co_return;  // the source went while it played
    engine::Log::Info("Audio clip " + clipName + " has finished playing");
    if (func) func();
}

RoutineHandle TovrinExtensions::WaitForAudioToFinish(engine::Component& host, AudioSource* source, Action func) {
    return host.StartRoutine(WaitForAudioToFinish(source, std::move(func)));
}

// Waits first for playback to start and then for it to end, both against one timer: with a timeout
// of 5, a start after 2 seconds leaves about 3 for the clip. onComplete also runs when the time is
// up, but not when the source goes away.
Routine TovrinExtensions::WaitForAudio(AudioSource* source, Action onComplete, float timeout) {
    engine::Ref<AudioSource> s(source);
    if (!s) {
        engine::Log::Error("WaitForAudio: the audio source is missing");
        co_return;
    }
    float timer = 0;
    while (s && !s->isPlaying() && timer < timeout) {
        timer += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    while (s && s->isPlaying() && timer < timeout) {
        timer += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    if (!s) co_return;
    if (onComplete) onComplete();
}

RoutineHandle TovrinExtensions::WaitForAudio(engine::Component& host, AudioSource* source, Action onComplete,
                                             float timeout) {
    return host.StartRoutine(WaitForAudio(source, std::move(onComplete), timeout));
}

RoutineHandle TovrinExtensions::PlayClipAndWait(AudioSource* source, std::shared_ptr<AudioClip> clip,
                                                engine::Component* host, Action onFinish) {
    if (!source || !clip || !host) {
        engine::Log::Error("PlayClipAndWait: the audio source, the clip or the host component is missing");
        // An empty handle: no routine was started, and onFinish will not run.
        return {};
    }
    source->clip = std::move(clip);
    source->Play();
    return host->StartRoutine(WaitForAudioToFinish(source, std::move(onFinish)));
}

}  // namespace Tovrin::Extensions
