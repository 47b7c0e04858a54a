#pragma once
// One per-frame callback instead of many: handlers added to the static OnUpdate event run together
// on every interval-th frame (frames whose engine frame count is a multiple of interval). The event
// is static and outlives scenes, so subscribers add themselves when enabled and remove themselves
// when disabled:
//
//     void OnEnable() override  { token = UpdateManager::OnUpdate.AddListener([this] { UpdateMe(); }); }
//     void OnDisable() override { UpdateManager::OnUpdate.RemoveListener(token); }
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace Tovrin {

namespace detail {
// Keeps the engine's per-frame callback apart from the static event that shares its name.
class FrameThrottledComponent : public engine::Component {
protected:
    virtual void ThrottledFrame() = 0;

private:
    void OnUpdate() final { ThrottledFrame(); }
};
}  // namespace detail

class UpdateManager : public detail::FrameThrottledComponent {
public:
    // Editor data: frames between calls, at least 1.
    int interval = 3;

    static engine::Hook<> OnUpdate;

    int Interval() const { return interval; }
    void SetInterval(int value);

protected:
    void ThrottledFrame() override;
    // The event this manager drives; managers of other subsystems give their own.
    virtual engine::Hook<>& Event() { return OnUpdate; }

private:
    bool intervalReported_ = false;
};

}  // namespace Tovrin
