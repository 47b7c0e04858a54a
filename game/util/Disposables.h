#pragma once
// Scope objects: each does something when made and undoes it when it goes out of scope (or when
// Dispose() is called first; disposing twice does nothing more).
//
//     {
//         DisposableFreezeTime freeze;                 // time scale 0 for this block
//         DisposableSetObjectActive panel(loading, true);
//         ...
//     }                                                // time scale and panel restored
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Animation;
class Animator;
namespace ui {
class Graphic;
}
}  // namespace engine

namespace Tovrin::Extensions {

class ScopeObject {
public:
    ScopeObject() = default;
    ScopeObject(const ScopeObject&) = delete;
    ScopeObject& operator=(const ScopeObject&) = delete;
    virtual ~ScopeObject() = default;

protected:
    // True the first time only.
    bool BeginDispose() { return !std::exchange(disposed_, true); }

private:
    bool disposed_ = false;
};

class DisposableGeneric final : public ScopeObject {
public:
    explicit DisposableGeneric(std::function<void()> onEndAction, const std::function<void()>& onStartAction = {});
    ~DisposableGeneric() override { Dispose(); }
    void Dispose();

private:
    std::function<void()> _onEndAction;
};

// Writes "took: N ms" (whole milliseconds) to the console when it ends.
class DisposableLogStopwatch final : public ScopeObject {
public:
    DisposableLogStopwatch() : _stopwatch(std::chrono::steady_clock::now()) {}
    ~DisposableLogStopwatch() override { Dispose(); }
    void Dispose();

private:
    std::chrono::steady_clock::time_point _stopwatch;
};

// Calls action(startingValue) now and action(!startingValue) at the end.
class DisposableSetBoolean final : public ScopeObject {
public:
    DisposableSetBoolean(std::function<void(bool)> action, bool startingValue);
    ~DisposableSetBoolean() override { Dispose(); }
    void Dispose();

private:
    std::function<void(bool)> _action;
    bool _startingValue;
};

// A listener on an event for the length of the scope. The subscription survives the event's own
// destruction, so the order in which the two go does not matter.
template <class... Args>
class DisposableAddListener final : public ScopeObject {
public:
    DisposableAddListener(engine::Hook<Args...>& eventHandler, std::function<void(Args...)> eventAction)
        : _eventAction(std::move(eventAction)) {
        if (_eventAction) _eventHandler = eventHandler.Subscribe(_eventAction);
    }
    // A plain action on an event that carries a value: the value is ignored.
    template <class F>
    requires(sizeof...(Args) > 0 && std::is_invocable_v<F>)
        DisposableAddListener(engine::Hook<Args...>& eventHandler, F plainAction)
        : DisposableAddListener(eventHandler, [a = std::move(plainAction)](Args...) { a(); }) {}
    ~DisposableAddListener() override { Dispose(); }
    void Dispose() {
        if (BeginDispose()) _eventHandler.Reset();
    }

private:
    typename engine::Hook<Args...>::Subscription _eventHandler;
    std::function<void(Args...)> _eventAction;
};

class DisposableEnableComponent final : public ScopeObject {
public:
    DisposableEnableComponent(engine::Component* component, bool isStartingEnabled);
    ~DisposableEnableComponent() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::Component> _component;
    bool _isStartingEnabled;
};

// Global time scale 0 for the scope; the previous scale comes back at the end.
class DisposableFreezeTime final : public ScopeObject {
public:
    DisposableFreezeTime();
    ~DisposableFreezeTime() override { Dispose(); }
    void Dispose();

private:
    float _previousTimeScale;
};

// Button (any UI component) enabled = !locked for the scope, enabled = locked afterwards.
class DisposableLockButton final : public ScopeObject {
public:
    DisposableLockButton(engine::Component* button, bool isStartingLocked);
    ~DisposableLockButton() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::Component> _button;
    bool _isStartingLocked;
};

// The graphic stops catching pointer hits for the scope (clicks go to what lies behind).
class DisposableLockUIInput final : public ScopeObject {
public:
    explicit DisposableLockUIInput(engine::ui::Graphic* graphic);
    ~DisposableLockUIInput() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::ui::Graphic> _graphic;
};

// Plays a clip on a legacy animation component (stopped at the end), or enables an animation
// controller and plays a state by hash (the controller is disabled at the end).
class DisposablePlayAnimation final : public ScopeObject {
public:
    DisposablePlayAnimation(engine::Animation* animation, std::string_view clipName);
    DisposablePlayAnimation(engine::Animator* animator, int stateNameHash, int layer = 0);
    ~DisposablePlayAnimation() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::Animation> _animation;
    engine::Ref<engine::Animator> _animator;
};

// Plays the enter clip (or state) now and the exit clip (or state) at the end.
class DisposablePlayEnterExitAnimation final : public ScopeObject {
public:
    DisposablePlayEnterExitAnimation(engine::Animation* animation, std::string_view enterClip, std::string exitClip);
    DisposablePlayEnterExitAnimation(engine::Animator* animator, int enterStateNameHash, int exitStateNameHash,
                                     int layer = 0);
    ~DisposablePlayEnterExitAnimation() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::Animation> _animation;
    engine::Ref<engine::Animator> _animator;
    std::string _exitAnimationClip;
    int _exitStateNameHash = 0;
    int _layer = 0;
};

class DisposableSetObjectActive final : public ScopeObject {
public:
    DisposableSetObjectActive(engine::SceneObject* sceneObject, bool isStartingActive);
    ~DisposableSetObjectActive() override { Dispose(); }
    void Dispose();

private:
    engine::Ref<engine::SceneObject> _sceneObject;
    bool _isStartingActive;
};

}  // namespace Tovrin::Extensions
