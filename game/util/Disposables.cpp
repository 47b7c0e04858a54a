/*
 * Carries out both ends of the scope objects: the constructors apply a change at once and Dispose
 * reverses it or, for the stopwatch, logs the time that passed. The destructors call Dispose as
 * well, so the first call gets through BeginDispose and later ones stop there. Engine targets are
 * held in references and tested at both ends, so a null target, or one destroyed inside the scope,
 * makes that end do nothing. Where a start flag is given, the end applies its opposite rather than
 * a state read beforehand; only the time scale is saved and restored.
 */
#include "game/util/Disposables.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/ui/Graphic.h"

namespace Tovrin::Extensions {

DisposableGeneric::DisposableGeneric(std::function<void()> onEndAction, const std::function<void()>& onStartAction)
    : _onEndAction(std::move(onEndAction)) {
    // The end action is already stored here. If the start action throws, the object was never
    // fully constructed, so its destructor does not run and the end action is not called.
    if (onStartAction) onStartAction();
}

void DisposableGeneric::Dispose() {
    if (BeginDispose() && _onEndAction) _onEndAction();
}

void DisposableLogStopwatch::Dispose() {
    if (!BeginDispose()) return;
    // duration_cast cuts toward zero: 1999 microseconds are logged as 1 ms.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _stopwatch);
    engine::Log::Console(engine::Format("took: {0} ms", static_cast<int64_t>(ms.count())));
}

DisposableSetBoolean::DisposableSetBoolean(std::function<void(bool)> action, bool startingValue)
    : _action(std::move(action)), _startingValue(startingValue) {
    if (_action) _action(_startingValue);
}

void DisposableSetBoolean::Dispose() {
    if (BeginDispose() && _action) _action(!_startingValue);
}

DisposableEnableComponent::DisposableEnableComponent(engine::Component* component, bool isStartingEnabled)
    : _component(component), _isStartingEnabled(isStartingEnabled) {
    if (_component) _component->SetEnabled(_isStartingEnabled);
}

void DisposableEnableComponent::Dispose() {
    if (BeginDispose() && _component) _component->SetEnabled(!_isStartingEnabled);
}

// The old scale is read in the initialiser, before the body sets 0. Nested freezes must end
// innermost first: the inner one saved 0 and puts 0 back, then the outer one restores, say, 1.
DisposableFreezeTime::DisposableFreezeTime() : _previousTimeScale(engine::Time::timeScale()) {
    engine::Time::SetTimeScale(0.0f);
}

void DisposableFreezeTime::Dispose() {
    if (BeginDispose()) engine::Time::SetTimeScale(_previousTimeScale);
}

DisposableLockButton::DisposableLockButton(engine::Component* button, bool isStartingLocked)
    : _button(button), _isStartingLocked(isStartingLocked) {
    if (_button) _button->SetEnabled(!_isStartingLocked);
}

void DisposableLockButton::Dispose() {
    if (BeginDispose() && _button) _button->SetEnabled(_isStartingLocked);
}

DisposableLockUIInput::DisposableLockUIInput(engine::ui::Graphic* graphic) : _graphic(graphic) {
    if (_graphic) _graphic->raycastTarget = false;
}

void DisposableLockUIInput::Dispose() {
    if (BeginDispose() && _graphic) _graphic->raycastTarget = true;
}

DisposablePlayAnimation::DisposablePlayAnimation(engine::Animation* animation, std::string_view clipName)
    : _animation(animation) {
    if (_animation) _animation->Play(clipName);
}

DisposablePlayAnimation::DisposablePlayAnimation(engine::Animator* animator, int stateNameHash, int layer)
    : _animator(animator) {
    if (!_animator) return;
    // Dispose leaves the controller disabled, so a later use of the same one has to switch it on
    // again before playing.
    _animator->SetEnabled(true);
    _animator->Play(stateNameHash, layer);
}

void DisposablePlayAnimation::Dispose() {
    if (!BeginDispose()) return;
    if (_animation) _animation->Stop();
    if (_animator) _animator->SetEnabled(false);
}

DisposablePlayEnterExitAnimation::DisposablePlayEnterExitAnimation(engine::Animation* animation,
                                                                   std::string_view enterClip, std::string exitClip)
    : _animation(animation), _exitAnimationClip(std::move(exitClip)) {
    if (_animation) _animation->Play(enterClip);
}

DisposablePlayEnterExitAnimation::DisposablePlayEnterExitAnimation(engine::Animator* animator, int enterStateNameHash,
                                                                   int exitStateNameHash, int layer)
    : _animator(animator), _exitStateNameHash(exitStateNameHash), _layer(layer) {
    if (_animator) _animator->Play(enterStateNameHash, _layer);
}

// Starts the exit clip or state and returns without waiting for it to finish. Each constructor
// sets just one of the two references, so at most one branch acts.
void DisposablePlayEnterExitAnimation::Dispose() {
    if (!BeginDispose()) return;
    if (_animation) _animation->Play(_exitAnimationClip);
    if (_animator) _animator->Play(_exitStateNameHash, _layer);
}

DisposableSetObjectActive::DisposableSetObjectActive(engine::SceneObject* sceneObject, bool isStartingActive)
    : _sceneObject(sceneObject), _isStartingActive(isStartingActive) {
    if (_sceneObject) _sceneObject->SetActive(_isStartingActive);
}

void DisposableSetObjectActive::Dispose() {
    if (BeginDispose() && _sceneObject) _sceneObject->SetActive(!_isStartingActive);
}

}  // namespace Tovrin::Extensions
