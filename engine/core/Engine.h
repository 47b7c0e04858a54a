#pragma once
// The engine: owns every scene object, runs the frame loop, keeps time, hosts the systems
// (physics, navigation, animation, tweens, audio, rendering) that modules plug in.
//
// One frame, Tick(realDelta), in this exact order (tests/engine/core/FrameOrderTest.cpp pins it):
//   1. the frame time is clamped (maximumDeltaTime) and scaled by the time scale; asynchronous
//      scene loads advance (one whose activation is allowed becomes the pending scene change);
//   2. physics steps: 0..maxFixedStepsPerFrame steps of fixedDeltaTime (0.02 s); none at time
//      scale 0. Each step: fixed-step callbacks of started components -> system FixedSimulate
//      (the physics simulation) -> system FixedDispatch (contact and trigger callbacks) ->
//      routines waiting for the next physics step;
//   3. before-first-frame callbacks of components that became active since the last frame (so
//      a component's first fixed-step callback comes in the frame after its start);
//   4. per-frame callbacks of started, enabled, active components;
//   5. routines waiting a frame, N seconds or a condition, then delayed calls (Invoke) and
//      delayed destroys whose time has come (the latter join the deferred destroys of step 12);
//   6. system Navigation (agents move: every per-frame callback and routine has had its chance to
//      set a destination, and tweens, animation and late callbacks see this frame's positions);
//   7. system Tweens;
//   8. system Animation (state machines, events, IK pass, constraints);
//   9. after-frame callbacks, then system AfterLateUpdate;
//  10. system Render;
//  11. routines waiting for the end of the frame, then system EndOfFrame;
//  12. every deferred destroy (disable, then destroy callbacks, then the memory goes and every
//      Ref to it reads empty); a destroyed parent takes its children, all disabled before any
//      destroy callback;
//  13. a pending scene change: every object of the active scene except the kept ones is
//      disabled, then destroyed (objects made meanwhile go too); the new scene is built, creation
//      and enable run object by object, the scene-loaded notification fires, and destroys asked
//      for during the load are carried out, so none of those objects sees a frame.
// Every callback list is walked over a snapshot: entries added during the walk are first called
// in the next frame; entries destroyed during it are skipped.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/FramePhase.h"
#include "engine/core/Hook.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeId.h"

namespace engine {

enum class SystemPhase {
    FixedSimulate,
    FixedDispatch,
    Navigation,
    Tweens,
    Animation,
    AfterLateUpdate,
    Render,
    EndOfFrame
};

// A module's per-frame work (physics world, tween runner, animation runner, ...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void RunPhase(SystemPhase /*phase*/) {}
    // Called when a scene's objects are about to be torn down (before their destroy callbacks).
    virtual void OnSceneUnloading(Scene& /*scene*/) {}
};

struct TimeState {
    double time = 0;              // game time since start (scaled)
    double unscaledTime = 0;      // sum of clamped real frame deltas
    double realtime = 0;          // real time since start, unclamped
    double fixedTime = 0;
    float deltaTime = 0;          // game frame delta (0 at time scale 0)
    float unscaledDeltaTime = 0;  // real frame delta (clamped)
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int maxFixedStepsPerFrame = 5;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    double accumulator = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the static facades (Time, SceneManager, Find...) talk to.
    static Engine& Current();
    static Engine* CurrentOrNull();

    // ---- scenes ----
    void RegisterScene(SceneDefinition def);
    bool HasScene(int buildIndex) const;
    int SceneCountInBuildSettings() const;
    // Loads the first scene at once (start-up); later loads go through LoadScene/LoadSceneAsync.
    void StartWithScene(int buildIndex);
    void LoadScene(int buildIndex);  // takes effect at the end of the current frame
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    Scene& ActiveScene() { return *active_; }
    Scene& PersistentScene() { return *persistent_; }
    // Scene-loaded notification (scene, mode); fired for the first scene too.
    Hook<Scene&, LoadSceneMode> sceneLoaded;
    void DontDestroyOnLoad(SceneObject* obj);

    // ---- frame loop ----
    void Tick(float realDeltaSeconds);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    // Application quit: quit callbacks on every live component, then teardown.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    bool IsQuitting() const { return quitting_; }
    void Shutdown();
    void SetFocus(bool hasFocus);
    // Told where each frame's time goes (the --profile report, the frame-stats overlay); null stops it.
    void SetPhaseObserver(FramePhaseObserver* observer) { phaseObserver_ = observer; }
    FramePhaseObserver* phaseObserver() const { return phaseObserver_; }

    // ---- objects ----
    void Destroy(Object* obj, float delay = 0);
    void DestroyImmediate(Object* obj);
    // Visits every object of the loaded scenes in scene order (persistent scene first, then the
    // active scene), depth-first.
    void ForEachObject(const std::function<bool(SceneObject&)>& fn, bool includeInactive) const;
    int ObjectCount() const { return static_cast<int>(objects_.size() - objectHoles_); }
    // Grows with every object or component destroyed: a system holding references can skip
    // pruning them while it stays the same.
    uint64_t DestroyCount() const { return destroyCount_; }

    // ---- systems ----
    // Indexed by a per-type number: reaching a system (the device state behind Screen::width(),
    // the physics world) is an array read, not a hash of the type's name.
    template <class T>
    T* GetSystem() const {
        const TypeIdValue id = TypeIdOf<T>();
        return id < systemSlots_.size() ? static_cast<T*>(systemSlots_[id]) : nullptr;
    }
    template <class T, class... Args>
    T& GetOrAddSystem(Args&&... args) {
        if (auto* s = GetSystem<T>()) return *s;
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *p;
        const TypeIdValue id = TypeIdOf<T>();
        if (systemSlots_.size() <= id) systemSlots_.resize(id + 1, nullptr);
        systemSlots_[id] = p.get();
        systems_.push_back(std::move(p));
        return ref;
    }

    // ---- internal (used by SceneObject, Component, routines) ----
    void RegisterObject(std::unique_ptr<SceneObject> obj);
    void OnComponentAttached(Component& c);
    void Activate(SceneObject& obj);    // after a subtree became active in the hierarchy
    void Deactivate(SceneObject& obj);  // before/after a subtree became inactive
    bool InBuild() const { return buildDepth_ > 0; }
    void BeginBuild();
    void EndBuild();
    void NoteCreatedInBuild(SceneObject* obj);
    Scene* SceneForNewObjects() { return building_ ? building_ : active_; }
    uint64_t NextPhaseSequence() { return ++phaseSequence_; }
    uint64_t PhaseSequence() const { return phaseSequence_; }
    // A component that was waiting for its first enable got it: starts have work next frame.
    void NoteComponentEnabled() { startsWaitingForEnable_ = true; }
    // A component was enabled or started: its per-step callbacks are looked at again.
    void MarkMayRun(Component& c);

    struct RoutineScheduler;
    RoutineScheduler& routines() { return *routines_; }
    struct Timer {
        Ref<Object> owner;  // empty owner = engine-owned (delayed destroy)
        bool hasOwner = false;
        double due = 0;
        double repeat = -1;  // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
        int64_t id = 0;
    };
    int64_t AddTimer(Timer t);
    void CancelTimersOf(const Object* owner);
    bool HasTimersOf(const Object* owner) const;

private:
    void RunFixedStep();
    void RunStarts();
    // The per-step callbacks, each called over its own list: fixed step, frame, after frame.
    enum CallList { kFixedList = 0, kUpdateList = 1, kLateList = 2 };
    void RunComponents(CallList list);
    void RunSystems(SystemPhase phase);
    void RunTimers();
    void FlushDestroys();
    void DestroyNow(SceneObject& obj);
    void DestroyTrees(std::span<SceneObject* const> roots);  // all disabled before any is destroyed
    void DestroyComponentNow(Component& c);
    void DoSceneChange(int buildIndex);
    void UnloadSceneObjects(Scene& scene);
    void AdvanceAsyncLoads();
    void AwakenSubtree(SceneObject& obj);

    TimeState time_;
    std::unordered_map<int, SceneDefinition> sceneDefs_;
    std::unique_ptr<Scene> activeStorage_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    Scene* building_ = nullptr;
    int pendingScene_ = -1;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;

    // Every object, creation order; a destroyed one leaves a hole (constant work), closed once holes
    // are a sizeable share.
    std::vector<std::unique_ptr<SceneObject>> objects_;
    size_t objectHoles_ = 0;
    void RegisterCreated(Component& c);
    void UnregisterCreated(Component& c);
    void CompactRegistry();
    void CompactObjects();
    void UnlinkTops(const std::vector<Ref<SceneObject>>& tops);

    std::vector<Component*> components_;  // every created (awakened) component, creation order; holes are null
    size_t registryHoles_ = 0;
    // Components that may use each per-step callback, creation order; those found not to use it
    // leave, so idle scenery costs nothing per frame. Holes are null.
    std::vector<Component*> callLists_[3];
    // Beside each entry, a bit: clear once the walk found it not started, disabled or inactive (or
    // found a hole). Such a one is passed over without reading the component (a city keeps
    // thousands switched off), 64 to a word, until it is enabled or started again (MarkMayRun).
    std::vector<uint64_t> callMayRun_[3];  // one bit an entry
    bool MayRun(int list, size_t i) const { return (callMayRun_[list][i / 64] >> (i % 64)) & 1; }
    void SetMayRun(int list, size_t i, bool on) {
        std::vector<uint64_t>& bits = callMayRun_[list];
        if (bits.size() <= i / 64) bits.resize(i / 64 + 1, 0);
        if (on)
            bits[i / 64] |= uint64_t{1} << (i % 64);
        else
            bits[i / 64] &= ~(uint64_t{1} << (i % 64));
    }
    size_t callHoles_[3] = {0, 0, 0};
    int walkingCallLists_ = 0;
    uint64_t destroyCount_ = 0;
    uint64_t frees_ = 0;  // objects and components whose memory went (a walk by position must stop)
    // Components waiting for their first frame, held by reference so an immediate destroy needs
    // no search. Those not yet enabled wait apart and are looked at again only after an enable.
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Component>> startWaiting_;
    std::vector<Ref<Component>> startBatch_;
    bool startsWaitingForEnable_ = false;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemSlots_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::vector<Timer> timers_;
    int64_t nextTimerId_ = 1;
    int buildDepth_ = 0;
    std::vector<Ref<SceneObject>> builtObjects_;
    uint64_t phaseSequence_ = 0;
    bool quitRequested_ = false;
    bool quitting_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    FramePhaseObserver* phaseObserver_ = nullptr;
    void PhaseBegin(FramePhase p) {
        if (phaseObserver_) phaseObserver_->PhaseBegin(p);
    }
    void PhaseEnd(FramePhase p) {
        if (phaseObserver_) phaseObserver_->PhaseEnd(p);
    }
};

// ---- static facades over the current engine ----
struct Time {
    static float deltaTime();  // the fixed step while inside a physics step
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are treated as 0
    static int64_t frameCount();
};

struct SceneManager {
    static Scene& GetActiveScene();
    static void LoadScene(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static int sceneCountInBuildSettings();
};

struct Application {
    static void Quit();
    static bool isQuitting();
};

inline void Destroy(Object* obj, float delay = 0) {
    if (auto* e = Engine::CurrentOrNull()) e->Destroy(obj, delay);
}
inline void DestroyImmediate(Object* obj) {
    if (auto* e = Engine::CurrentOrNull()) e->DestroyImmediate(obj);
}
inline void DontDestroyOnLoad(SceneObject* obj) { Engine::Current().DontDestroyOnLoad(obj); }

// First active object's component of type T in all loaded scenes (scene order).
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (o.destroyPending()) return true;
            if (auto* t = o.GetComponent<T>()) {
                found = t;
                return false;
            }
            return true;
        },
        includeInactive);
    return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (o.destroyPending()) return true;
            for (auto* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}
SceneObject* FindWithTag(std::string_view tag);
std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);
SceneObject* FindObjectByName(std::string_view name);  // first active object with that name
// Follows a path of names from a root object ("Canvas/Panel/Button").
SceneObject* FindObjectByPath(std::string_view path, bool includeInactive = false);
std::string ObjectPath(const SceneObject& obj);

// RAII build scope: objects made inside are awakened when the outermost scope closes.
class BuildScope {
public:
    BuildScope() { Engine::Current().BeginBuild(); }
    ~BuildScope() { Engine::Current().EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace engine
