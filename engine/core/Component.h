#pragma once
// Components: behaviour attached to a scene object. The engine calls the virtual callbacks below
// at fixed moments; the order within a frame is written down once, in Engine.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject* gameObject() const { return owner_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the scene.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Starts a routine hosted by this component: it runs up to its first wait before this returns.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Delayed and repeating calls on game time. Unlike routines they survive deactivation and
    // end only when cancelled or when this component is destroyed.
    void Invoke(std::function<void()> fn, float delay);
    void InvokeRepeating(std::function<void()> fn, float delay, float repeatRate);
    void CancelInvoke();
    bool IsInvoking() const;

    // ---- callbacks, called by the engine only ----
    virtual void OnCreate() {}     // once, when first active (synchronous on activation/instantiate/add)
    virtual void OnEnable() {}
    virtual void OnStart() {}      // once, before this component's first frame
    // The three per-step callbacks: the versions here do nothing and tell the engine so, which then
    // stops calling them (most components never use them). Overrides never call these versions.
    virtual void OnFixedUpdate() { unusedCallbacks_ |= kNoFixedUpdate; }
    virtual void OnUpdate() { unusedCallbacks_ |= kNoUpdate; }
    virtual void OnLateUpdate() { unusedCallbacks_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnAnimatorIK(int /*layer*/) {}

    // Engine bookkeeping (read-only for game code).
    bool created() const { return created_; }
    bool started() const { return started_; }
    bool enableCalled() const { return enableCalled_; }
    bool destroyPending() const { return destroyPending_; }

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableCalled_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    int32_t registrySlot_ = -1;  // position in the engine's list of created components
    // Whether it ever hosted a routine or a delayed call: a destroy searches those lists only then.
    bool hostedRoutine_ = false;
    bool hadTimer_ = false;
    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
    uint8_t unusedCallbacks_ = 0;
    int32_t callSlot_[3] = {-1, -1, -1};  // positions in the engine's per-step call lists
};

}  // namespace engine
