/*
 * Implements what a component can do through its owner and the engine: forwarded object
 * properties, enabling, and delayed calls. Without an owner the queries return null, an empty
 * string or false.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }
const std::string& Component::name() const {
    static const std::string empty;
    return owner_ ? owner_->name() : empty;
}
const std::string& Component::tag() const {
    static const std::string empty;
    return owner_ ? owner_->tag() : empty;
}
bool Component::CompareTag(std::string_view t) const { return owner_ && owner_->CompareTag(t); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->transform()->IsUiNodeOrChildOfOne()) Transform::NoteUiChange();
    // On an inactive object only the flag changes; OnEnable follows when the engine wakes the
    // object.
    if (!created_ || destroyed_ || !owner_ || !owner_->activeInHierarchy()) return;
    if (on && !enableCalled_) {
        // Set before the callback, so a SetEnabled(false) made inside OnEnable still gets its
        // OnDisable.
        enableCalled_ = true;
        // RunComponents clears the run bits of a component it finds disabled; they must be set
        // again here.
        Engine::Current().MarkMayRun(*this);
        if (!started_) Engine::Current().NoteComponentEnabled();
        OnEnable();
    } else if (!on && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

void Component::Invoke(std::function<void()> fn, float delay) {
    Engine::Timer t;
    // Held as a reference, so RunTimers can drop the call once the component is gone.
    t.owner = Ref<Object>(this);
    t.hasOwner = true;
    hadTimer_ = true;
    t.due = Time::timeAsDouble() + delay;
    t.fn = std::move(fn);
    Engine::Current().AddTimer(std::move(t));
}

void Component::InvokeRepeating(std::function<void()> fn, float delay, float repeatRate) {
    Engine::Timer t;
    t.owner = Ref<Object>(this);
    t.hasOwner = true;
    hadTimer_ = true;
    t.due = Time::timeAsDouble() + delay;
    // Zero makes RunTimers call once and then cancel, so a rate of 0 or less does not repeat.
    t.repeat = repeatRate > 0 ? repeatRate : 0;
    t.fn = std::move(fn);
    Engine::Current().AddTimer(std::move(t));
}

void Component::CancelInvoke() { Engine::Current().CancelTimersOf(this); }
bool Component::IsInvoking() const { return Engine::Current().HasTimersOf(this); }

}  // namespace engine
