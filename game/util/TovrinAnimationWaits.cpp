// Waits on animation controllers: what the vehicle enter/exit sequences are timed with.
#include "engine/anim/Animator.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

using engine::Animator;
using engine::AnimatorStateInfo;
using engine::Format;
using engine::Log;
using engine::Routine;

namespace {
// Accepts either the full-path hash or the short-name hash, so callers may pass whichever they
// have. A short hash of 0 is taken as no state and never matches, even when the hash asked for is
// 0.
bool Matches(const AnimatorStateInfo& info, int hash) {
    return info.shortNameHash != 0 && (info.fullPathHash == hash || info.shortNameHash == hash);
}
// An empty action does nothing, so the callbacks of these waits are optional.
void Run(const Action& a) {
    if (a) a();
}
}  // namespace

// Polls once per frame in two stages: until the layer shows the named state, then until the
// current state's normalizedTime reaches 1. There is no time limit, so it goes on waiting as long
// as the state does not appear. onComplete is skipped when the controller is missing or gets
// destroyed.
Routine TovrinExtensions::WaitForAnimation(Animator* animator, std::string animationName, int layer,
                                           Action onComplete) {
    // The weak reference lives in the coroutine frame and reads empty once the controller is
    // destroyed, which is why it is tested after each NextFrame before being used again.
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimation: the animation controller is missing");
        co_return;
    }
    while (!a->GetCurrentAnimatorStateInfo(layer).IsName(animationName)) {
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    // normalizedTime counts passes through the state: 0.5 is halfway, 1 is one full play.
    while (a->GetCurrentAnimatorStateInfo(layer).normalizedTime < 1.0f) {
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    Run(onComplete);
}

Routine TovrinExtensions::WaitForAnimation(Animator* animator, std::string animationName, Action onFinish) {
    return WaitForAnimation(animator, std::move(animationName), 0, std::move(onFinish));
}

Routine TovrinExtensions::WaitForAnimation(Animator* animator, int stateHash, int layer, Action onComplete) {
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimation: the animation controller is missing");
        co_return;
    }
    while (!Matches(a->GetCurrentAnimatorStateInfo(layer), stateHash)) {
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    while (a->GetCurrentAnimatorStateInfo(layer).normalizedTime < 1.0f) {
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    Run(onComplete);
}

Routine TovrinExtensions::WaitForAnimation(Animator* animator, int stateHash, Action onComplete) {
    return WaitForAnimation(animator, stateHash, 0, std::move(onComplete));
}

// Timed by the clock instead of by state: after onStart it reads the length of the layer's current
// state once and sleeps that long. A state change during the sleep neither shortens nor extends
// it.
Routine TovrinExtensions::WaitForAnimation(Animator* animator, Action onStart, Action onFinish, int layer) {
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimation: the animation controller is missing");
        co_return;
    }
    Run(onStart);
    const float length = a->GetCurrentAnimatorStateInfo(layer).length;
    co_await engine::Seconds(length);
    Run(onFinish);
}

// One time budget covers both stages: with a timeout of 5, a state that takes 2 seconds to start
// has 3 left to play. Running out logs an error while waiting for the start, but ends silently,
// without onComplete, during play.
Routine TovrinExtensions::WaitForAnimation(Animator* animator, int stateHash, Action onComplete, int layer,
                                           float timeout) {
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimation: the animation controller is missing");
        co_return;
    }
    float elapsed = 0;
    while (!Matches(a->GetCurrentAnimatorStateInfo(layer), stateHash)) {
        // Added before the test and compared with >: at 0.25 s per frame and a timeout of 1, the
        // fifth pass reaches 1.25 and gives up.
        elapsed += engine::Time::deltaTime();
        if (elapsed > timeout) {
            Log::Error(Format("Timeout waiting for animation hash {0} to start", stateHash));
            co_return;
        }
        if (a->IsInTransition(layer)) Log::Info("Animator is in transition...");
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    for (;;) {
        const AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(layer);
        // Leaving the state counts as finished too, so an interrupted animation still runs
        // onComplete; WaitForAnimationWithDebug does not run it in that case.
        if (!Matches(info, stateHash) || info.normalizedTime >= 1.0f) {
            Run(onComplete);
            co_return;
        }
        elapsed += engine::Time::deltaTime();
        if (elapsed > timeout) co_return;
        co_await engine::NextFrame();
        if (!a) co_return;
    }
}

Routine TovrinExtensions::WaitForAnimationWithDebug(Animator* animator, int stateHash, Action onComplete, int layer,
                                                    float timeout) {
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimationWithDebug: the animation controller is missing");
        co_return;
    }
    float elapsed = 0;
    for (;;) {
        // Frames in a transition add nothing to elapsed, and the target is not recognised until
        // the transition is over, so a long blend does not use up the timeout.
        if (a->IsInTransition(layer)) {
            Log::Info("Animator is in transition...");
            Log::Info(Format("Transition normalized time: {0}", a->GetAnimatorTransitionInfo(layer).normalizedTime));
        } else if (Matches(a->GetCurrentAnimatorStateInfo(layer), stateHash)) {
            Log::Info(Format("Target animation {0} started", stateHash));
            // Playing gets a full timeout of its own, unlike in the WaitForAnimation version with
            // a timeout.
            elapsed = 0;
            break;
        } else {
            elapsed += engine::Time::deltaTime();
            if (elapsed > timeout) {
                Log::Error(Format("Timeout waiting for animation {0} to start", stateHash));
                co_return;
            }
        }
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    for (;;) {
        if (a->IsInTransition(layer)) Log::Info("Transition detected during animation playback");
        const AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(layer);
        if (Matches(info, stateHash) && info.normalizedTime < 1.0f) {
            Log::Info(Format("Animation progress: {0}", info.normalizedTime));
            elapsed += engine::Time::deltaTime();
            if (elapsed > timeout) {
                Log::Error(Format("Timeout waiting for animation {0} to complete", stateHash));
                co_return;
            }
        } else if (Matches(info, stateHash)) {
            Log::Info(Format("Animation {0} completed", stateHash));
            Run(onComplete);
            co_return;
        } else {
            Log::Warning(Format("Animation changed unexpectedly. Current hash: {0}", info.fullPathHash));
            co_return;
        }
        co_await engine::NextFrame();
        if (!a) co_return;
    }
}

// Completes once the state has been current for clipLength seconds of added-up frame time;
// normalizedTime is only logged and decides nothing.
Routine TovrinExtensions::WaitForAnimationWithDebug(Animator* animator, int stateHash, Action onComplete, int layer,
                                                    float timeout, float clipLength) {
    engine::Ref<Animator> a(animator);
    if (!a) {
        Log::Error("WaitForAnimationWithDebug: the animation controller is missing");
        co_return;
    }
    Log::Info(Format("Expected animation hash: {0}, waiting for {1}s duration", stateHash, clipLength));
    float elapsed = 0;
    float timeSinceStart = 0;
    bool detected = false;
    // elapsed runs from the first pass, before the state appears, so the timeout has to cover the
    // wait for the start plus clipLength.
    while (elapsed < timeout) {
        const AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(layer);
        const bool inTransition = a->IsInTransition(layer);
        Log::Info(Format("Layer {0} - Hash: {1}, NormalizedTime: {2:F2}, InTransition: {3}, Elapsed: {4:F2}s", layer,
                         info.fullPathHash, info.normalizedTime, inTransition, elapsed));
        if (Matches(info, stateHash)) {
            if (!detected) {
                detected = true;
                Log::Info(Format("Animation {0} detected on layer {1}", stateHash, layer));
            }
            // The frame of detection counts already: with clipLength 1 and 0.25 s per frame, the
            // fourth matching frame completes. Time in a transition counts as well, but completion
            // is held back until the transition ends.
            timeSinceStart += engine::Time::deltaTime();
            if (!inTransition && timeSinceStart >= clipLength) {
                Log::Info(Format("Animation {0} completed after {1:F2}s", stateHash, timeSinceStart));
                Run(onComplete);
                co_return;
            }
        } else if (detected) {
            Log::Warning(Format("Animation changed to hash {0} before completion", info.fullPathHash));
            co_return;
        }
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame();
        if (!a) co_return;
    }
    Log::Error(Format("Timeout after {0}s waiting for animation {1}", timeout, stateHash));
}

}  // namespace Tovrin::Extensions
