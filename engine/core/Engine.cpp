#include "engine/core/Engine.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
}

namespace {
// Snapshots of component and child lists, walked while callbacks may change the lists. A walk
// nested in another (a callback that activates or destroys more) gets a vector of its own; the
// vectors are kept, so toggling objects in play allocates nothing for them.
template <class T>
class SnapshotPool {
public:
    class Lease {
    public:
        Lease(SnapshotPool& pool, std::vector<T>& v) : pool_(pool), v_(v) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            v_.clear();
            --pool_.depth_;
        }
        typename std::vector<T>::iterator begin() { return v_.begin(); }
        typename std::vector<T>::iterator end() { return v_.end(); }
        std::vector<T>& operator*() { return v_; }
        std::vector<T>* operator->() { return &v_; }

    private:
        SnapshotPool& pool_;
        std::vector<T>& v_;
    };
    std::vector<T>& Push() {
        if (depth_ == pool_.size()) pool_.push_back(std::make_unique<std::vector<T>>());
        return *pool_[depth_++];
    }

private:
    std::vector<std::unique_ptr<std::vector<T>>> pool_;  // by pointer: a lease's vector never moves
    size_t depth_ = 0;
};

// An empty vector to work in, given back (still allocated) when the lease ends.
template <class T>
typename SnapshotPool<T>::Lease Scratch() {
    static SnapshotPool<T> pool;
    return typename SnapshotPool<T>::Lease(pool, pool.Push());
}

SnapshotPool<Ref<Component>>::Lease ComponentRefs(const SceneObject& o) {
    static SnapshotPool<Ref<Component>> pool;
    std::vector<Ref<Component>>& v = pool.Push();
    for (const auto& c : o.components()) v.emplace_back(c.get());
    return SnapshotPool<Ref<Component>>::Lease(pool, v);
}

SnapshotPool<Ref<SceneObject>>::Lease ChildRefs(const Transform& t) {
    static SnapshotPool<Ref<SceneObject>> pool;
    std::vector<Ref<SceneObject>>& v = pool.Push();
    for (Transform* ch : t.children()) v.emplace_back(ch->gameObject());
    return SnapshotPool<Ref<SceneObject>>::Lease(pool, v);
}
}  // namespace

Engine::Engine() : routines_(std::make_unique<RoutineScheduler>()) {
    previous_ = g_current;
    g_current = this;
    persistent_ = std::make_unique<Scene>();
    persistent_->buildIndex_ = Scene::kPersistentIndex;
    persistent_->name_ = "DontDestroyOnLoad";
    persistent_->loaded_ = true;
    activeStorage_ = std::make_unique<Scene>();
    activeStorage_->name_ = "Untitled";
    activeStorage_->buildIndex_ = -2;
    activeStorage_->loaded_ = true;
    active_ = activeStorage_.get();
}

Engine::~Engine() {
    if (!shutDown_) {
        quitting_ = true;
        UnloadSceneObjects(*active_);
        UnloadSceneObjects(*persistent_);
    }
    routines_->StopAll();
    objects_.clear();
    systems_.clear();
    systemSlots_.clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) {
        Log::Error("No engine is running");
        std::abort();
    }
    return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }

// ---------------- scenes ----------------
void Engine::RegisterScene(SceneDefinition def) {
    int idx = def.buildIndex;
    sceneDefs_[idx] = std::move(def);
}
bool Engine::HasScene(int buildIndex) const { return sceneDefs_.count(buildIndex) != 0; }
int Engine::SceneCountInBuildSettings() const { return static_cast<int>(sceneDefs_.size()); }

void Engine::StartWithScene(int buildIndex) { DoSceneChange(buildIndex); }

void Engine::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded because it is not in the build list");
        return;
    }
    pendingScene_ = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    if (!HasScene(buildIndex)) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded because it is not in the build list");
        op->done_ = true;
        return op;
    }
    op->framesNeeded_ = std::max(1, sceneDefs_[buildIndex].asyncLoadFrames);
    asyncLoads_.push_back(op);
    return op;
}

void Engine::AdvanceAsyncLoads() {
    for (auto& op : asyncLoads_) {
        if (op->activating_) continue;
        if (op->framesDone_ < op->framesNeeded_) {
            ++op->framesDone_;
            // Exactly 0.9 once loaded: callers test progress >= 0.9 to allow activation.
            op->progress_ = op->framesDone_ >= op->framesNeeded_
                                ? 0.9f
                                : 0.9f * static_cast<float>(op->framesDone_) / static_cast<float>(op->framesNeeded_);
        }
        if (op->framesDone_ >= op->framesNeeded_ && op->allowSceneActivation) {
            op->activating_ = true;
            pendingScene_ = op->buildIndex_;
        }
    }
}

void Engine::DontDestroyOnLoad(SceneObject* obj) {
    if (!obj) return;
    SceneObject* root = obj->transform()->root()->gameObject();
    if (root->scene_ == persistent_.get()) return;
    if (root->scene_) root->scene_->RemoveRoot(root);
    root->scene_ = persistent_.get();
    persistent_->AddRoot(root);
}

void Engine::UnloadSceneObjects(Scene& scene) {
    for (auto& s : systems_) s->OnSceneUnloading(scene);
    // Disable first for the whole scene, then destroy: a destroy callback may still look at
    // other objects of the scene, and none of them is still listening for events by then.
    {
        auto roots = Scratch<SceneObject*>();
        roots->assign(scene.GetRootGameObjects().begin(), scene.GetRootGameObjects().end());
        DestroyTrees(*roots);
    }
    FlushDestroys();
    // Objects made by those callbacks (a wreck left behind, an effect spawned on disable) landed
    // in this scene too; they go with it rather than outlive the scene they point into.
    for (int round = 0; round < 8 && !scene.GetRootGameObjects().empty(); ++round) {
        std::vector<SceneObject*> late(scene.GetRootGameObjects());
        for (SceneObject* o : late)
            Log::Warning(o->name() + " was created while scene " + scene.name() + " was unloading; it goes with it");
        DestroyTrees(late);
        FlushDestroys();
    }
    if (!scene.GetRootGameObjects().empty() && &scene != persistent_.get()) {
        Log::Error("Scene " + scene.name() + " kept creating objects while unloading; the last ones are kept");
        for (SceneObject* o : std::vector<SceneObject*>(scene.GetRootGameObjects())) DontDestroyOnLoad(o);
    }
}

void Engine::DoSceneChange(int buildIndex) {
    auto it = sceneDefs_.find(buildIndex);
    if (it == sceneDefs_.end()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded because it is not in the build list");
        return;
    }
    UnloadSceneObjects(*active_);
    activeStorage_->loaded_ = false;
    auto next = std::make_unique<Scene>();
    next->buildIndex_ = buildIndex;
    next->name_ = it->second.name;
    activeStorage_ = std::move(next);
    active_ = activeStorage_.get();
    building_ = active_;
    BeginBuild();
    if (it->second.build) it->second.build();
    building_ = nullptr;
    EndBuild();
    active_->loaded_ = true;
    for (auto& op : asyncLoads_)
        if (op->activating_) {
            op->done_ = true;
            op->progress_ = 1.0f;
        }
    std::erase_if(asyncLoads_, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
    sceneLoaded.Invoke(*active_, LoadSceneMode::Single);
    // The load is the end of a frame: destroys asked for during it (a duplicate singleton removing
    // itself in its creation step) are carried out now, before the new scene's first frame.
    FlushDestroys();
}

// ---------------- object lifecycle ----------------
void Engine::RegisterObject(std::unique_ptr<SceneObject> obj) {
    obj->objectSlot_ = static_cast<int32_t>(objects_.size());
    objects_.push_back(std::move(obj));
}

void Engine::BeginBuild() { ++buildDepth_; }
void Engine::NoteCreatedInBuild(SceneObject* obj) { builtObjects_.emplace_back(obj); }

void Engine::EndBuild() {
    if (--buildDepth_ > 0) return;
    auto built = std::move(builtObjects_);
    builtObjects_.clear();
    for (auto& ref : built)
        if (SceneObject* o = ref.get()) AwakenSubtree(*o);
}

void Engine::OnComponentAttached(Component& c) {
    if (InBuild()) {
        // An object made in this build is woken when it closes; one that is already awake (its
        // transform was created) has to be remembered, or the new component would never wake.
        if (c.owner_->transform_ && c.owner_->transform_->created_) NoteCreatedInBuild(c.owner_);
        return;
    }
    if (!c.owner_->activeInHierarchy()) return;
    // Creation and enable run inside AddComponent, so the caller can rely on them having happened.
    // Either callback may destroy the component at once; nothing is touched after that.
    Ref<Component> alive(&c);
    if (!c.created_) {
        c.created_ = true;
        RegisterCreated(c);
        c.OnCreate();
        if (!alive) return;
    }
    if (c.destroyed_ || c.destroyPending_) return;
    if (c.enabled_ && !c.enableCalled_ && c.owner_->activeInHierarchy()) {
        c.enableCalled_ = true;
        MarkMayRun(c);
        startsWaitingForEnable_ = true;
        c.OnEnable();
        if (!alive) return;
    }
    if (!c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
    }
}


void Engine::AwakenSubtree(SceneObject& obj) {
    if (obj.destroyPending_ || !obj.activeInHierarchy()) return;
    // Walked over references: a creation or enable callback may destroy its own component, a
    // neighbour or the whole object at once. Components it adds are woken by AddComponent itself.
    Ref<SceneObject> self(&obj);
    for (const Ref<Component>& ref : ComponentRefs(obj)) {
        if (!self || !obj.activeInHierarchy()) return;
        Component* c = ref.get();
        if (!c || c->destroyed_) continue;
        if (!c->created_) {
            c->created_ = true;
            RegisterCreated(*c);
            c->OnCreate();
            if (!self) return;
            if (!ref) continue;
        }
        if (c->destroyPending_ || c->destroyed_) continue;
        if (c->enabled_ && !c->enableCalled_ && obj.activeInHierarchy()) {
            c->enableCalled_ = true;
            MarkMayRun(*c);
            startsWaitingForEnable_ = true;
            c->OnEnable();
            if (!self) return;
            if (!ref) continue;
        }
        if (!c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.emplace_back(c);
        }
    }
    if (!self) return;
    for (auto& k : ChildRefs(*obj.transform_))
        if (SceneObject* o = k.get())
            if (o->transform_->parent() == obj.transform_) AwakenSubtree(*o);
}

void Engine::Activate(SceneObject& obj) {
    if (InBuild()) {
        NoteCreatedInBuild(&obj);  // woken, with everything made in the build, when it closes
        return;
    }
    AwakenSubtree(obj);
}

void Engine::Deactivate(SceneObject& obj) {
    // Called once the subtree is no longer active in the hierarchy; children that were already
    // inactive on their own have nothing enabled and no routines.
    Ref<SceneObject> self(&obj);
    for (const Ref<Component>& ref : ComponentRefs(obj)) {
        Component* c = ref.get();
        if (!c || c->destroyed_) continue;
        if (c->hostedRoutine_) routines_->StopAllOf(c);
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
            if (!self) return;
        }
    }
    for (auto& k : ChildRefs(*obj.transform_))
        if (SceneObject* o = k.get())
            if (o->activeSelf_) Deactivate(*o);
}

void Engine::Destroy(Object* obj, float delay) {
    if (!obj) return;
    if (delay > 0) {
        Timer t;
        Ref<Object> target(obj);
        t.due = time_.time + delay;
        t.fn = [target] {
            if (Object* o = target.get())
                if (auto* e = Engine::CurrentOrNull()) e->Destroy(o, 0);
        };
        AddTimer(std::move(t));
        return;
    }
    if (auto* so = dynamic_cast<SceneObject*>(obj)) {
        if (so->destroyPending_) return;
        so->destroyPending_ = true;
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Warning("Destroying the transform of " + c->name() + " is not allowed; destroy its object instead");
            return;
        }
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
    }
    destroyQueue_.emplace_back(obj);
}

void Engine::DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (auto* so = dynamic_cast<SceneObject*>(obj)) {
        so->destroyPending_ = true;
        DestroyNow(*so);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (!dynamic_cast<Transform*>(c)) DestroyComponentNow(*c);
    }
}

void Engine::FlushDestroys() {
    for (int guard = 0; guard < 64 && !destroyQueue_.empty(); ++guard) {
        // Requests are held by reference: one may name something an earlier one already took
        // with it (a component of a destroyed object, an object destroyed at once meanwhile).
        std::vector<Ref<Object>> batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : batch) {
            Object* o = r.get();
            if (!o) continue;
            if (auto* so = dynamic_cast<SceneObject*>(o))
                DestroyNow(*so);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(*c);
        }
    }
    CompactRegistry();
    CompactObjects();
}

void Engine::RegisterCreated(Component& c) {
    c.registrySlot_ = static_cast<int32_t>(components_.size());
    components_.push_back(&c);
    for (int l = 0; l < 3; ++l) {
        c.callSlot_[l] = static_cast<int32_t>(callLists_[l].size());
        callLists_[l].push_back(&c);
        SetMayRun(l, static_cast<size_t>(c.callSlot_[l]), true);
    }
}

void Engine::MarkMayRun(Component& c) {
    for (int l = 0; l < 3; ++l)
        if (c.callSlot_[l] >= 0) SetMayRun(l, static_cast<size_t>(c.callSlot_[l]), true);
}

void Engine::UnregisterCreated(Component& c) {
    ++destroyCount_;
    for (int l = 0; l < 3; ++l)
        if (c.callSlot_[l] >= 0) {
            callLists_[l][static_cast<size_t>(c.callSlot_[l])] = nullptr;
            c.callSlot_[l] = -1;
            ++callHoles_[l];
        }
    if (c.registrySlot_ < 0) return;
    components_[static_cast<size_t>(c.registrySlot_)] = nullptr;
    c.registrySlot_ = -1;
    ++registryHoles_;
}

void Engine::CompactRegistry() {
    // Holes are skipped by every walk; closing them costs a pass over the list, so it waits until
    // they are a sizeable share of it. Destroying stays constant work per component.
    for (int l = 0; l < 3 && walkingCallLists_ == 0; ++l) {
        std::vector<Component*>& calls = callLists_[l];
        if (callHoles_[l] == 0 || callHoles_[l] * 4 < calls.size()) continue;
        size_t out = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            Component* c = calls[i];
            if (!c) continue;
            const bool mayRun = MayRun(l, i);
            c->callSlot_[l] = static_cast<int32_t>(out);
            calls[out] = c;
            SetMayRun(l, out++, mayRun);
        }
        calls.resize(out);
        callMayRun_[l].resize((out + 63) / 64);
        if (out % 64 != 0) callMayRun_[l].back() &= (uint64_t{1} << (out % 64)) - 1;
        callHoles_[l] = 0;
    }
    if (registryHoles_ == 0 || registryHoles_ * 4 < components_.size()) return;
    size_t out = 0;
    for (Component* c : components_) {
        if (!c) continue;
        c->registrySlot_ = static_cast<int32_t>(out);
        components_[out++] = c;
    }
    components_.resize(out);
    registryHoles_ = 0;
}

void Engine::CompactObjects() {
    if (objectHoles_ == 0 || objectHoles_ * 4 < objects_.size()) return;
    size_t out = 0;
    for (auto& o : objects_) {
        if (!o) continue;
        o->objectSlot_ = static_cast<int32_t>(out);
        objects_[out++] = std::move(o);
    }
    objects_.resize(out);
    objectHoles_ = 0;
}

namespace {
void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* t : o.transform()->children()) CollectSubtree(*t->gameObject(), out);
}
}  // namespace

void Engine::DestroyNow(SceneObject& obj) {
    SceneObject* one = &obj;
    DestroyTrees(std::span<SceneObject* const>(&one, 1));
}

void Engine::DestroyTrees(std::span<SceneObject* const> roots) {
    // Scratch vectors kept from earlier destroys: a destroy allocates nothing of its own.
    auto topsLease = Scratch<Ref<SceneObject>>();
    auto subtreeLease = Scratch<SceneObject*>();
    auto refsLease = Scratch<Ref<SceneObject>>();
    std::vector<Ref<SceneObject>>& tops = *topsLease;
    std::vector<SceneObject*>& subtree = *subtreeLease;
    std::vector<Ref<SceneObject>>& refs = *refsLease;
    for (SceneObject* r : roots) {
        if (!r || r->objectSlot_ < 0) continue;  // already gone
        tops.emplace_back(r);
        CollectSubtree(*r, subtree);
    }
    if (tops.empty()) return;
    refs.assign(subtree.begin(), subtree.end());
    for (SceneObject* o : subtree) o->destroyPending_ = true;
    // Disable everything first, then destroy callbacks, then free. Objects are held by reference,
    // because any callback may destroy something of the same trees at once. Components are walked
    // by position, which stays valid as long as nothing is freed; once a callback frees anything,
    // the rest of that object is walked over references (both steps may safely meet a component
    // twice). Components added by the callbacks are left alone, as they were not there when the
    // walk began.
    auto eachComponent = [this](SceneObject& o, const Ref<SceneObject>& self, auto&& step) {
        const uint64_t freesBefore = frees_;
        const int32_t newerFrom = PeekNextInstanceID();
        const size_t n = o.components_.size();
        for (size_t i = 0; i < n; ++i) {
            step(o, *o.components_[i]);
            if (frees_ == freesBefore) continue;
            if (!self) return;
            for (const Ref<Component>& ref : ComponentRefs(o))
                if (Component* c = ref.get(); c && c->GetInstanceID() < newerFrom) step(o, *c);
            return;
        }
    };
    auto disable = [this](SceneObject&, Component& c) {
        if (c.hostedRoutine_) routines_->StopAllOf(&c);
        if (c.enableCalled_) {
            c.enableCalled_ = false;
            c.OnDisable();
        }
    };
    auto destroy = [this](SceneObject& o, Component& c) {
        if (c.destroyed_) return;
        c.destroyed_ = true;
        o.ComponentsChanged();
        if (c.hostedRoutine_) routines_->StopAllOf(&c);
        if (c.hadTimer_) CancelTimersOf(&c);
        if (c.created_) c.OnDestroy();
    };
    for (auto& r : refs)
        if (SceneObject* o = r.get()) eachComponent(*o, r, disable);
    for (auto& r : refs)
        if (SceneObject* o = r.get()) eachComponent(*o, r, destroy);
    // Children the callbacks hung under a dying object would be left pointing at a freed parent:
    // they go too, while their parent still exists to be unlinked from.
    {
        auto newcomers = Scratch<SceneObject*>();
        for (auto& r : refs)
            if (SceneObject* o = r.get())
                for (Transform* t : o->transform_->children())
                    if (!t->gameObject()->destroyPending_) newcomers->push_back(t->gameObject());
        if (!newcomers->empty()) DestroyTrees(*newcomers);
    }
    UnlinkTops(tops);
    for (auto& r : refs)
        if (SceneObject* o = r.get()) {
            for (auto& c : o->components_) UnregisterCreated(*c);
            std::unique_ptr<SceneObject> gone = std::move(objects_[static_cast<size_t>(o->objectSlot_)]);
            o->objectSlot_ = -1;
            ++objectHoles_;
            ++frees_;
        }
}

void Engine::UnlinkTops(const std::vector<Ref<SceneObject>>& tops) {
    // Every tree leaves its parent's child list or its scene's root list. Many trees usually share
    // one list (a scene torn down, a street of props), so each list is filtered once, not once per
    // tree.
    auto leavingLease = Scratch<SceneObject*>();
    std::vector<SceneObject*>& leaving = *leavingLease;
    for (const auto& top : tops)
        if (SceneObject* root = top.get()) {
            root->leaving_ = true;
            leaving.push_back(root);
        }
    // Filtering a list takes every leaving entry out and clears its mark, so a later tree of the
    // same list finds nothing left to do.
    auto takeOut = [](SceneObject* o) {
        if (!o->leaving_) return false;
        o->leaving_ = false;
        return true;
    };
    for (SceneObject* root : leaving) {
        if (!root->leaving_) continue;
        Transform* t = root->transform_;
        if (Transform* p = t->parent_) {
            if (p->uiNode_) Transform::NoteUiChange();
            std::erase_if(p->children_, [&](Transform* ch) {
                if (!takeOut(ch->gameObject())) return false;
                ch->parent_ = nullptr;
                return true;
            });
        } else if (root->scene_) {
            root->scene_->RemoveRoot(root);
        }
        root->leaving_ = false;  // not found in its list (already detached): nothing to take out
    }
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    c.destroyPending_ = true;
    if (c.hostedRoutine_) routines_->StopAllOf(&c);
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
    c.destroyed_ = true;
    c.owner_->ComponentsChanged();
    if (c.hadTimer_) CancelTimersOf(&c);
    if (c.created_) c.OnDestroy();
    UnregisterCreated(c);
    ++frees_;
    SceneObject* owner = c.owner_;
    auto& v = owner->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == &c) {
            v.erase(it);
            break;
        }
    owner->ComponentsChanged();
}

// ---------------- timers ----------------
int64_t Engine::AddTimer(Timer t) {
    t.id = nextTimerId_++;
    int64_t id = t.id;
    timers_.push_back(std::move(t));
    return id;
}

void Engine::CancelTimersOf(const Object* owner) {
    for (auto& t : timers_)
        if (t.hasOwner && t.owner.get() == owner) t.cancelled = true;
}

bool Engine::HasTimersOf(const Object* owner) const {
    for (auto& t : timers_)
        if (t.hasOwner && !t.cancelled && t.owner.get() == owner) return true;
    return false;
}

void Engine::RunTimers() {
    const size_t n = timers_.size();
    for (size_t i = 0; i < n && i < timers_.size(); ++i) {
        if (timers_[i].cancelled || time_.time < timers_[i].due) continue;
        if (timers_[i].hasOwner && !timers_[i].owner) {
            timers_[i].cancelled = true;
            continue;
        }
        auto fn = timers_[i].fn;  // the call may add timers and move the vector
        if (timers_[i].repeat > 0)
            timers_[i].due += timers_[i].repeat;
        else
            timers_[i].cancelled = true;
        fn();
    }
    std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
}

// ---------------- frame loop ----------------
void Engine::RunComponents(CallList list) {
    static constexpr uint8_t kUnusedBit[3] = {Component::kNoFixedUpdate, Component::kNoUpdate, Component::kNoLateUpdate};
    std::vector<Component*>& calls = callLists_[list];
    const uint8_t unused = kUnusedBit[list];
    ++walkingCallLists_;
    const size_t n = calls.size();  // components created during the walk are first called next time
    std::vector<uint64_t>& may = callMayRun_[list];
    // Only entries whose bit is set are looked at, a word of 64 at a time. The word is read again
    // after every call, as a callback may switch entries further on (but not yet walked) on or off.
    for (size_t word = 0, words = (n + 63) / 64; word < words; ++word) {
        const uint64_t inRange = (word + 1) * 64 <= n ? ~uint64_t{0} : (uint64_t{1} << (n % 64)) - 1;
        for (uint64_t from = ~uint64_t{0};;) {
            const uint64_t pending = may[word] & inRange & from;
            if (!pending) break;
            const int bit = std::countr_zero(pending);
            from = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
            const uint64_t mask = uint64_t{1} << bit;
            const size_t i = word * 64 + static_cast<size_t>(bit);
            Component* c = calls[i];
            if (!c || !c->started_ || !c->enableCalled_ || c->destroyed_) {
                may[word] &= ~mask;
                continue;
            }
            switch (list) {
                case kFixedList: c->OnFixedUpdate(); break;
                case kUpdateList: c->OnUpdate(); break;
                case kLateList: c->OnLateUpdate(); break;
            }
            // Still here (a destroy during the call leaves a hole) and found to have no such
            // callback: it leaves the list for good.
            if (calls[i] == c && (c->unusedCallbacks_ & unused)) {
                calls[i] = nullptr;
                c->callSlot_[list] = -1;
                ++callHoles_[list];
                may[word] &= ~mask;
            }
        }
    }
    --walkingCallLists_;
}

void Engine::RunStarts() {
    // Components that are not enabled yet wait apart, so a scene full of switched-off objects costs
    // nothing here until one of them is enabled.
    const bool waitingMayStart = startsWaitingForEnable_ && !startWaiting_.empty();
    if (startQueue_.empty() && !waitingMayStart) return;
    startsWaitingForEnable_ = false;
    // The waiting ones go first, as they have stood in line longest. Held by reference: a start
    // callback may destroy a later entry, or a waiting one, at once.
    startBatch_.clear();
    if (waitingMayStart) {
        for (auto& r : startWaiting_) startBatch_.push_back(std::move(r));
        startWaiting_.clear();
    }
    for (auto& r : startQueue_) startBatch_.push_back(std::move(r));
    startQueue_.clear();
    for (size_t i = 0; i < startBatch_.size(); ++i) {
        Component* c = startBatch_[i].get();
        if (!c || c->destroyed_) continue;
        if (!c->enableCalled_) {
            startWaiting_.push_back(std::move(startBatch_[i]));  // starts once it is first active and enabled
            continue;
        }
        c->started_ = true;
        MarkMayRun(*c);
        c->OnStart();
    }
    startBatch_.clear();
}

void Engine::RunSystems(SystemPhase phase) {
    const size_t n = systems_.size();
    for (size_t i = 0; i < n; ++i) systems_[i]->RunPhase(phase);
}

void Engine::RunFixedStep() {
    time_.inFixedStep = true;
    time_.fixedTime += time_.fixedDeltaTime;
    PhaseBegin(FramePhase::Updates);
    RunComponents(kFixedList);
    PhaseEnd(FramePhase::Updates);
    PhaseBegin(FramePhase::Physics);
    RunSystems(SystemPhase::FixedSimulate);
    PhaseEnd(FramePhase::Physics);
    PhaseBegin(FramePhase::Contacts);
    RunSystems(SystemPhase::FixedDispatch);
    PhaseEnd(FramePhase::Contacts);
    time_.inFixedStep = false;
    PhaseBegin(FramePhase::Routines);
    routines_->RunPhase(RoutineScheduler::Phase::FixedStep, time_, NextPhaseSequence());
    PhaseEnd(FramePhase::Routines);
}

void Engine::Tick(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    time_.realtime += realDelta;
    float clamped = std::min(realDelta, time_.maximumDeltaTime);
    time_.frameCount += 1;
    time_.unscaledDeltaTime = clamped;
    time_.unscaledTime += clamped;
    time_.deltaTime = clamped * time_.timeScale;
    time_.time += time_.deltaTime;
    if (phaseObserver_) phaseObserver_->FrameBegin();

    AdvanceAsyncLoads();

    if (time_.timeScale > 0) {
        time_.accumulator += time_.deltaTime;
        int steps = 0;
        const double step = time_.fixedDeltaTime;
        while (time_.accumulator + 1e-9 >= step && steps < time_.maxFixedStepsPerFrame) {
            time_.accumulator -= step;
            RunFixedStep();
            ++steps;
        }
        // Past the catch-up cap the backlog is dropped rather than carried into later frames.
        if (time_.accumulator > step) time_.accumulator = step;
    }

    NextPhaseSequence();
    PhaseBegin(FramePhase::Updates);
    RunStarts();
    RunComponents(kUpdateList);
    PhaseEnd(FramePhase::Updates);
    PhaseBegin(FramePhase::Routines);
    routines_->RunPhase(RoutineScheduler::Phase::Frame, time_, NextPhaseSequence());
    RunTimers();
    PhaseEnd(FramePhase::Routines);
    PhaseBegin(FramePhase::Navigation);
    RunSystems(SystemPhase::Navigation);
    PhaseEnd(FramePhase::Navigation);
    PhaseBegin(FramePhase::Tweens);
    RunSystems(SystemPhase::Tweens);
    PhaseEnd(FramePhase::Tweens);
    PhaseBegin(FramePhase::Animation);
    RunSystems(SystemPhase::Animation);
    PhaseEnd(FramePhase::Animation);
    PhaseBegin(FramePhase::Late);
    RunComponents(kLateList);
    RunSystems(SystemPhase::AfterLateUpdate);
    PhaseEnd(FramePhase::Late);
    PhaseBegin(FramePhase::RenderList);
    RunSystems(SystemPhase::Render);
    PhaseEnd(FramePhase::RenderList);
    PhaseBegin(FramePhase::Routines);
    routines_->RunPhase(RoutineScheduler::Phase::EndOfFrame, time_, NextPhaseSequence());
    RunSystems(SystemPhase::EndOfFrame);
    PhaseEnd(FramePhase::Routines);
    PhaseBegin(FramePhase::Destroys);
    FlushDestroys();
    if (pendingScene_ >= 0) {
        int idx = pendingScene_;
        pendingScene_ = -1;
        DoSceneChange(idx);
    }
    PhaseEnd(FramePhase::Destroys);
    if (phaseObserver_) phaseObserver_->FrameEnd();
}

const char* FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Physics: return "physics";
        case FramePhase::Contacts: return "contacts";
        case FramePhase::Updates: return "updates";
        case FramePhase::Routines: return "routines";
        case FramePhase::Navigation: return "navigation";
        case FramePhase::Tweens: return "tweens";
        case FramePhase::Animation: return "animation";
        case FramePhase::Late: return "late";
        case FramePhase::RenderList: return "render list";
        case FramePhase::Destroys: return "destroys";
        case FramePhase::Count: break;
    }
    return "?";
}

void Engine::SetFocus(bool hasFocus) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && !c->destroyed_ && c->enableCalled_) c->OnApplicationFocus(hasFocus);
}

void Engine::Shutdown() {
    if (shutDown_) return;
    quitting_ = true;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]; c && !c->destroyed_) c->OnApplicationQuit();
    UnloadSceneObjects(*active_);
    UnloadSceneObjects(*persistent_);
    routines_->StopAll();
    shutDown_ = true;
}

void Engine::ForEachObject(const std::function<bool(SceneObject&)>& fn, bool includeInactive) const {
    std::function<bool(SceneObject&)> walk = [&](SceneObject& o) -> bool {
        if (!includeInactive && !o.activeSelf()) return true;
        if (!fn(o)) return false;
        for (Transform* t : o.transform()->children())
            if (!walk(*t->gameObject())) return false;
        return true;
    };
    for (Scene* s : {persistent_.get(), active_}) {
        auto roots = s->GetRootGameObjects();
        for (SceneObject* r : roots)
            if (!walk(*r)) return;
    }
}

// ---------------- facades ----------------
float Time::deltaTime() {
    auto& t = Engine::Current().time();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(Engine::Current().time().time); }
double Time::timeAsDouble() { return Engine::Current().time().time; }
float Time::unscaledTime() { return static_cast<float>(Engine::Current().time().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Current().time().realtime); }
float Time::fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
float Time::timeScale() { return Engine::Current().time().timeScale; }
void Time::SetTimeScale(float s) { Engine::Current().time().timeScale = s > 0 ? s : 0.0f; }
int64_t Time::frameCount() { return Engine::Current().time().frameCount; }

Scene& SceneManager::GetActiveScene() { return Engine::Current().ActiveScene(); }
void SceneManager::LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    return Engine::Current().LoadSceneAsync(buildIndex);
}
int SceneManager::sceneCountInBuildSettings() { return Engine::Current().SceneCountInBuildSettings(); }

void Application::Quit() { Engine::Current().RequestQuit(); }
bool Application::isQuitting() {
    auto* e = Engine::CurrentOrNull();
    return e && e->IsQuitting();
}

SceneObject* Scene::FindRootByName(std::string_view n) const {
    for (SceneObject* r : GetRootGameObjects())
        if (r->name() == n && !r->destroyPending()) return r;
    return nullptr;
}

void Scene::AddRoot(SceneObject* obj) {
    obj->rootSlot_ = static_cast<int32_t>(roots_.size());
    roots_.push_back(obj);
}

void Scene::RemoveRoot(SceneObject* obj) {
    const int32_t slot = obj->rootSlot_;
    auto it = roots_.end();
    if (slot >= 0 && static_cast<size_t>(slot) < roots_.size() && roots_[static_cast<size_t>(slot)] == obj)
        it = roots_.begin() + slot;
    else
        it = std::find(roots_.begin(), roots_.end(), obj);  // not where it was last put: search
    if (it == roots_.end()) return;
    *it = nullptr;
    ++rootHoles_;
    obj->rootSlot_ = -1;
}

void Scene::CloseRootHoles() const {
    size_t out = 0;
    for (SceneObject* r : roots_) {
        if (!r) continue;
        r->rootSlot_ = static_cast<int32_t>(out);
        roots_[out++] = r;
    }
    roots_.resize(out);
    rootHoles_ = 0;
}

SceneObject* FindWithTag(std::string_view tag) {
    SceneObject* found = nullptr;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (!o.destroyPending() && o.activeInHierarchy() && o.CompareTag(tag)) {
                found = &o;
                return false;
            }
            return true;
        },
        false);
    return found;
}

std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (!o.destroyPending() && o.activeInHierarchy() && o.CompareTag(tag)) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

SceneObject* FindObjectByName(std::string_view name) {
    SceneObject* found = nullptr;
    Engine::Current().ForEachObject(
        [&](SceneObject& o) {
            if (!o.destroyPending() && o.name() == name) {
                found = &o;
                return false;
            }
            return true;
        },
        false);
    return found;
}

SceneObject* FindObjectByPath(std::string_view path, bool includeInactive) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    Engine& e = Engine::Current();
    for (Scene* s : {&e.PersistentScene(), &e.ActiveScene()}) {
        for (SceneObject* r : s->GetRootGameObjects()) {
            if (r->destroyPending() || r->name() != first) continue;
            if (!includeInactive && !r->activeSelf()) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform()->Find(path.substr(slash + 1))) {
                if (includeInactive || t->gameObject()->activeInHierarchy()) return t->gameObject();
            }
        }
    }
    return nullptr;
}

std::string ObjectPath(const SceneObject& obj) {
    std::string path = obj.name();
    for (Transform* p = obj.transform()->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
    return path;
}

}  // namespace engine
