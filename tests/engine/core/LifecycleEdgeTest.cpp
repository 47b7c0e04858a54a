// The lifecycle corners the game leans on: nested activation, destruction from inside callbacks and
// routines, scene teardown, kept objects, singleton look-ups, delayed calls and weak references.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "tests/engine/core/CallTrace.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using core_testing::CallTrace;
using core_testing::Lines;
using core_testing::TraceComponent;
using core_testing::TraceScope;

namespace {
// gtest builds a new fixture for each test, so no lines carry over from one test to the next
// through trace. Take() hands out the lines gathered so far and empties the trace, so an
// expectation covers just what happened since the previous Take().
class LifecycleEdgeTest : public testing_support::WorldTest {
protected:
    TraceScope trace;
    // The id becomes the prefix of the lines this component writes, as in "p:create". On an active
    // object outside a build scope, create and enable run inside AddComponent, so both lines are
    // already in the trace when this returns.
    TraceComponent* Traced(SceneObject* o, const std::string& id) { return o->AddComponent<TraceComponent>(id); }
    // Uses one string as both the object's name and the trace id, which keeps expected lines
    // readable.
    TraceComponent* Traced(const std::string& name) { return Traced(Make(name), name); }
};

class Host : public Component {};

// Counts once before its first wait, so StartRoutine already makes the count 1 and each resumed
// frame adds one more. It has no end of its own: something must stop it, and the int behind the
// pointer has to outlive the last resume.
Routine CountFrames(int* frames) {
    for (;;) {
        ++*frames;
        co_await NextFrame();
    }
}
}  // namespace

TEST_F(LifecycleEdgeTest, ActivatingANestedInactiveSubtreeWakesOnlyWhatBecameActive) {
    SceneObject* p = Make("P");
    // Switched off before the children and components are added; otherwise each Traced call below
    // would run create and enable at once.
    p->SetActive(false);
    SceneObject* c = Make("C", p->transform());
    SceneObject* g = Make("G", c->transform());
    // G now sleeps for two reasons, its own flag and its inactive parent. Waking P removes just
    // the second one, and D stays asleep with G.
    g->SetActive(false);
    SceneObject* d = Make("D", g->transform());
    Traced(p, "p");
    Traced(c, "c");
    Traced(g, "g");
    Traced(d, "d");
    EXPECT_EQ(trace.Take(), Lines{}) << "nothing is created under an inactive parent";

    p->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"p:create", "p:enable", "c:create", "c:enable"}))
        << "G stays asleep: it is inactive itself";
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"p:start", "c:start", "p:update", "c:update", "p:late", "c:late"}));

    // G and D are woken between frames and P is put to sleep before the next one, so both are
    // created and enabled here but have not started. That pending start is what the last check of
    // this test relies on.
    g->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"g:create", "g:enable", "d:create", "d:enable"}));
    p->SetActive(false);
    EXPECT_EQ(trace.Take(), (Lines{"p:disable", "c:disable", "g:disable", "d:disable"}));
    // A whole frame with the tree asleep: no update, and no start for G and D either. Their start
    // must be kept for later, not spent or lost.
    Step();
    EXPECT_EQ(trace.Take(), Lines{});

    p->SetActive(true);
    EXPECT_EQ(trace.Take(), (Lines{"p:enable", "c:enable", "g:enable", "d:enable"}))
        << "re-activation enables again but never creates again";
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"g:start", "d:start", "p:update", "c:update", "g:update", "d:update", "p:late",
                                   "c:late", "g:late", "d:late"}))
        << "only the two that never had a frame start; nobody starts twice";
}

TEST_F(LifecycleEdgeTest, DestroyFromAnotherComponentsUpdate) {
    // Destroys its victim from inside an update and notes whether a reference still sees it
    // straight afterwards, which is what separates Destroy from DestroyImmediate.
    class Killer : public Component {
    public:
        Ref<SceneObject> victim;
        bool immediate = false;
        void OnUpdate() override {
            SceneObject* v = victim.get();
            // Covers the warm-up frame, before the test has set a victim, and the frames after the
            // kill, when the reference has been cleared.
            if (!v) return;
            if (immediate)
                DestroyImmediate(v);
            else
                Destroy(v);
            // Asks the Ref and not v: after DestroyImmediate the raw pointer is stale, while the
            // Ref reads empty.
            CallTrace::Note(victim ? "victim still there" : "victim gone");
            // Without this a victim destroyed the deferred way would still be visible to a later
            // update in the same frame. Clearing it makes the request and the note happen once.
            victim.reset();
        }
    };
    struct Case {
        const char* what;
        // victimFirst decides which component is created first, and so whether the victim's update
        // runs before or after the killer's.
        bool immediate, victimFirst;
        Lines expected;
    } cases[] = {
        {"deferred, victim updates later in the frame",
         false,
         false,
         {"victim still there", "v:update", "v:late", "v:disable", "v:destroy"}},
        {"deferred, victim already updated",
         false,
         true,
         {"v:update", "victim still there", "v:late", "v:disable", "v:destroy"}},
        {"immediate: gone at once, no more callbacks this frame",
         true,
         false,
         {"v:disable", "v:destroy", "victim gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Per-frame callbacks run in the order the components were created.
        SceneObject* killerObj = Make("killer");
        SceneObject* victim = Make("victim");
        if (c.victimFirst) Traced(victim, "v");
        auto* killer = killerObj->AddComponent<Killer>();
        if (!c.victimFirst) Traced(victim, "v");
        // Warm-up frame: start and the first update happen here and are thrown away, so the next
        // frame shows plain updates plus the kill.
        Step();
        trace.Take();
        killer->victim = victim;
        killer->immediate = c.immediate;
        // A second reference, held by the test, because the killer clears its own. It must read
        // empty once the frame is over, in the deferred cases as well as the immediate one.
        Ref<SceneObject> watch(victim);
        Step();
        EXPECT_EQ(trace.Take(), c.expected);
        EXPECT_FALSE(watch);
        // Destroy is deferred, so the Step that follows is what really removes the killer before
        // the next case builds its own pair.
        Destroy(killerObj);
        Step();
    }
}

TEST_F(LifecycleEdgeTest, DestroyingAParentDisablesTheWholeSubtreeBeforeAnyDestroyCallback) {
    SceneObject* root = Make("root");
    SceneObject* child = Make("child", root->transform());
    SceneObject* grand = Make("grand", child->transform());
    SceneObject* napper = Make("napper", root->transform());
    SceneObject* never = Make("never", root->transform());
    // Inactive before its component is added, so that component is never created. Napper differs:
    // it gets its create and enable first and is switched off afterwards.
    never->SetActive(false);
    Traced(root, "root");
    Traced(child, "child");
    Traced(grand, "grand");
    Traced(napper, "napper");
    Traced(never, "never");
    napper->SetActive(false);  // created and enabled once, now disabled
    Step();
    trace.Take();
    std::vector<Ref<SceneObject>> refs{root, child, grand, napper, never};

    // Requested between frames, so the active objects still get a full update and late update.
    // Then come two passes from parent to child: all the disables, then all the destroys. Napper
    // has no line in the first pass, and never has none in either.
    Destroy(root);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"root:update", "child:update", "grand:update", "root:late", "child:late",
                                   "grand:late", "root:disable", "child:disable", "grand:disable", "root:destroy",
                                   "child:destroy", "grand:destroy", "napper:destroy"}))
        << "a component that was never created gets no destroy callback; a disabled one no second disable";
    // The references empty for all five objects, including never, which went without a single
    // callback.
    for (auto& r : refs) EXPECT_FALSE(r);
}

namespace {
enum class SelfDestruct { Component, ComponentAtOnce, Object, ObjectAtOnce };
class Suicidal : public Component {
public:
    SelfDestruct mode = SelfDestruct::Component;
    // The mode has to arrive through the constructor: on an active object OnCreate runs inside
    // AddComponent, so a field set after that call would come too late to steer it.
    explicit Suicidal(SelfDestruct m) : mode(m) {}
    // Notes its line first and then destroys, so the trace shows create even when the destroy
    // callback runs inside this very call.
    void OnCreate() override {
        CallTrace::Note("suicidal:create");
        switch (mode) {
            case SelfDestruct::Component:
                Destroy(this);
                break;
            case SelfDestruct::ComponentAtOnce:
                // The component is gone when this returns, so nothing after it in OnCreate may
                // touch a member. The switch just breaks and the method ends.
                DestroyImmediate(this);
                break;
            case SelfDestruct::Object:
                Destroy(gameObject());
                break;
            case SelfDestruct::ObjectAtOnce:
                DestroyImmediate(gameObject());
                break;
        }
    }
    void OnEnable() override { CallTrace::Note("suicidal:enable"); }
    void OnStart() override { CallTrace::Note("suicidal:start"); }
    void OnUpdate() override { CallTrace::Note("suicidal:update"); }
    void OnDisable() override { CallTrace::Note("suicidal:disable"); }
    void OnDestroy() override { CallTrace::Note("suicidal:destroy"); }
};
}  // namespace

TEST_F(LifecycleEdgeTest, ComponentThatDestroysItselfDuringItsOwnCreation) {
    struct Case {
        const char* what;
        SelfDestruct mode;
        // whileBuilding is the trace once the build scope has closed, nextFrame what one Step adds
        // to it. A component that was never enabled shows destroy without a disable before it.
        Lines whileBuilding, nextFrame;
        bool objectSurvives;
    } cases[] = {
        {"deferred destroy of itself: never enabled, never started",
         SelfDestruct::Component,
         {"suicidal:create", "other:create", "other:enable"},
         {"other:start", "other:update", "other:late", "suicidal:destroy"},
         true},
        {"immediate destroy of itself: its neighbour is still woken",
         SelfDestruct::ComponentAtOnce,
         {"suicidal:create", "suicidal:destroy", "other:create", "other:enable"},
         {"other:start", "other:update", "other:late"},
         true},
        {"immediate destroy of its object: nothing after it runs",
         SelfDestruct::ObjectAtOnce,
         {"suicidal:create", "suicidal:destroy"},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the block so that it can be asked after the scope has closed; in the
        // immediate-object case the object is already gone by then.
        Ref<SceneObject> watch;
        {
            BuildScope scope;  // as in a scene load or an instantiate: callbacks run when the scope closes
            SceneObject* obj = Make("obj");
            watch = obj;
            // Added before its neighbour, so it destroys itself while the other component is still
            // waiting for its own create and enable. This is where skipping a neighbour, or waking
            // one on a dead object, would show.
            obj->AddComponent<Suicidal>(c.mode);
            Traced(obj, "other");
        }
        EXPECT_EQ(trace.Take(), c.whileBuilding);
        Step();
        EXPECT_EQ(trace.Take(), c.nextFrame);
        EXPECT_EQ(static_cast<bool>(watch), c.objectSurvives);
        if (watch) {
            EXPECT_EQ(watch->GetComponent<Suicidal>(), nullptr);
            // Removes the survivor so that the next case starts without it. The disable and
            // destroy lines of its neighbour are dropped by the Take() below.
            DestroyImmediate(watch.get());
        }
        trace.Take();
    }
}

TEST_F(LifecycleEdgeTest, ComponentAddedAtRunTimeThatDestroysItselfAtOnce) {
    SceneObject* obj = Make("obj");
    // No build scope here, so the component is created and destroyed before AddComponent returns.
    // The result is deliberately not used, since there is no live component left to point to.
    obj->AddComponent<Suicidal>(SelfDestruct::ComponentAtOnce);
    EXPECT_EQ(trace.Take(), (Lines{"suicidal:create", "suicidal:destroy"}));
    EXPECT_EQ(obj->GetComponent<Suicidal>(), nullptr);
    Step();
    EXPECT_EQ(trace.Take(), Lines{});
}

TEST_F(LifecycleEdgeTest, DuplicateSingletonInANewSceneDestroysItselfBeforeItsFirstFrame) {
    // The keep-across-scenes singleton: the first copy keeps itself, later copies remove their object
    // in their creation step, and must never get a frame of their own.
    class Manager : public Component {
    public:
        std::string id;
        explicit Manager(std::string i) : id(std::move(i)) {}
        void OnCreate() override {
            // Kept objects are searched first, so once "first" has been kept, a later copy finds
            // that one and not itself. The very first manager finds itself and goes on to the keep
            // call.
            if (FindObjectOfType<Manager>() != this) {
                CallTrace::Note(id + ":duplicate");
                Destroy(gameObject());
                // Without the return the duplicate would go on to mark its own doomed object as
                // kept across scenes.
                return;
            }
            DontDestroyOnLoad(gameObject());
        }
        void OnStart() override { CallTrace::Note(id + ":start"); }
        void OnUpdate() override { CallTrace::Note(id + ":update"); }
    };
    auto build = [] { SceneObject::Create("Manager")->AddComponent<Manager>("copy"); };
    engine().RegisterScene({1, "One", [] { SceneObject::Create("Manager")->AddComponent<Manager>("first"); }});
    engine().RegisterScene({2, "Two", build});
    engine().StartWithScene(1);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"first:start", "first:update"}));

    // The load takes effect at the end of the next Step. That frame therefore shows the old
    // manager's update first and the duplicate's creation after it.
    SceneManager::LoadScene(2);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"first:update", "copy:duplicate"}));
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"first:update"})) << "the duplicate neither started nor updated";
    EXPECT_EQ(FindObjectsOfType<Manager>().size(), 1u);

    // Also when the load runs outside a frame (as the start-up load does): the duplicates are gone
    // before the next frame begins.
    engine().RegisterScene({3, "Three", [] {
                                SceneObject::Create("A")->AddComponent<Manager>("a");
                                SceneObject::Create("B")->AddComponent<Manager>("b");
                            }});
    // Two duplicates in one load. A must not be taken for the original by B: both find the kept
    // "first", and both are gone when the frame runs.
    engine().StartWithScene(3);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"a:duplicate", "b:duplicate", "first:update"}));
}

TEST_F(LifecycleEdgeTest, DeferredDestroyInsideARoutine) {
    auto* host = Traced("h");
    Step();
    auto local = std::make_shared<int>(7);
    // The weak pointer shows when the routine's memory is freed: the sole strong reference is
    // moved into the routine below, so it expires when the routine's frame is released.
    std::weak_ptr<int> watch = local;
    // The host and the pointer come in as parameters and not as captures. A coroutine copies its
    // parameters into its own frame, whereas captures stay in the lambda object, which may be gone
    // by the time the routine resumes.
    auto body = [](Component* self, std::shared_ptr<int> keep) -> Routine {
        // Waits once so that the destroy request is made from a resume within a frame. The trace
        // shows that point lying between update and late update.
        co_await NextFrame();
        Ref<SceneObject> obj(self->gameObject());
        Destroy(self->gameObject());
        CallTrace::Note(obj ? "still there after Destroy" : "gone at once");
        co_await NextFrame();
        CallTrace::Note("resumed after its host was destroyed");
        (void)keep;
    };
    RoutineHandle h = host->StartRoutine(body(host, std::move(local)));
    trace.Take();
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"h:update", "still there after Destroy", "h:late", "h:disable", "h:destroy"}));
    // The second wait is never resumed: the host goes at the end of the frame, and the routine is
    // ended with it instead of being left suspended.
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(watch.expired()) << "the routine's frame and its locals were released";
    Step(2);
    EXPECT_EQ(trace.Take(), Lines{});
}

TEST_F(LifecycleEdgeTest, RoutinesStopWhenAnAncestorIsDeactivatedAndStayStopped) {
    SceneObject* root = Make("root");
    SceneObject* mid = Make("mid", root->transform());
    auto* host = Make("leaf", mid->transform())->AddComponent<Host>();
    int frames = 0;
    RoutineHandle h = host->StartRoutine(CountFrames(&frames));
    Step(2);
    // One count inside StartRoutine plus one for each of the two frames: 1 + 2 = 3.
    EXPECT_EQ(frames, 3);
    // The host sits two levels below root and its own flag is untouched. Losing its active state
    // through an ancestor is enough to stop the routine.
    root->SetActive(false);
    EXPECT_FALSE(h.IsRunning()) << "stopped inside the deactivate call";
    root->SetActive(true);
    Step(3);
    EXPECT_EQ(frames, 3) << "re-activation does not bring a stopped routine back";

    // A routine that deactivates its own object runs on to its next wait and ends there.
    auto selfOff = [](Component* self) -> Routine {
        co_await NextFrame();
        self->gameObject()->SetActive(false);
        CallTrace::Note("after deactivating itself");
        co_await NextFrame();
        CallTrace::Note("never");
    };
    // The same component can start a new routine after its earlier one was stopped. The stop
    // applies to the routine, not to the host.
    RoutineHandle h2 = host->StartRoutine(selfOff(host));
    Step();
    EXPECT_FALSE(h2.IsRunning());
    // Switched on again to prove that the second wait was dropped and not just paused; otherwise
    // "never" would show up in the trace.
    host->gameObject()->SetActive(true);
    Step(2);
    EXPECT_EQ(trace.Take(), (Lines{"after deactivating itself"}));
}

TEST_F(LifecycleEdgeTest, SceneChangeEndsRoutinesOfTheSceneButNotOfKeptObjectsOrGlobalOnes) {
    engine().RegisterScene({1, "One", [] {
                                SceneObject::Create("local")->AddComponent<Host>();
                                SceneObject* kept = SceneObject::Create("kept");
                                kept->AddComponent<Host>();
                                DontDestroyOnLoad(kept);
                            }});
    engine().RegisterScene({2, "Two", [] {}});
    engine().StartWithScene(1);
    int local = 0, kept = 0, global = 0;
    // Each counter stands at 1 as soon as its routine is started, before any frame has run.
    RoutineHandle hl = FindObjectByName("local")->GetComponent<Host>()->StartRoutine(CountFrames(&local));
    RoutineHandle hk = FindObjectByName("kept")->GetComponent<Host>()->StartRoutine(CountFrames(&kept));
    RoutineHandle hg = StartGlobalRoutine(CountFrames(&global));
    SceneManager::LoadScene(2);
    Step();
    EXPECT_FALSE(hl.IsRunning());
    EXPECT_TRUE(hk.IsRunning());
    EXPECT_TRUE(hg.IsRunning());
    // For the kept and global routines the sum is 1 at the start, 1 in the frame of the change and
    // 2 here, which gives 4. The local one stays at 2.
    Step(2);
    EXPECT_EQ(local, 2) << "started, resumed once in the frame of the change, then ended with its scene";
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(global, 4);
    // This routine has no host that could end it, and it writes through a pointer to a local of
    // this test, so it is stopped before that local goes out of scope.
    StopRoutine(hg);
}

TEST_F(LifecycleEdgeTest, DontDestroyOnLoadOfAChildKeepsItsWholeRoot) {
    engine().RegisterScene({1, "One", [] {
                                SceneObject* root = SceneObject::Create("Root");
                                SceneObject* child = SceneObject::Create("Child", root->transform());
                                child->AddComponent<TraceComponent>("child");
                                SceneObject::Create("Other");
                                // Called on the child on purpose. Root must move along with it, or
                                // the child would lose its parent; Other stays behind in the
                                // scene.
                                DontDestroyOnLoad(child);
                            }});
    engine().RegisterScene({2, "Two", [] {}});
    engine().StartWithScene(1);
    SceneObject* root = FindObjectByName("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->scene()->IsPersistent());
    EXPECT_TRUE(FindObjectByPath("Root/Child")->scene()->IsPersistent());
    // An assert, not an expectation, because the next line indexes the first element.
    ASSERT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects()[0]->name(), "Other");

    SceneManager::LoadScene(2);
    Step();
    // The root pointer was taken before the load and is used after it, which works because a kept
    // object is moved and not rebuilt.
    EXPECT_EQ(FindObjectByPath("Root/Child"), root->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(FindObjectByName("Other"), nullptr);
    EXPECT_EQ(trace.Count("child:destroy"), 0);
    EXPECT_EQ(engine().PersistentScene().GetRootGameObjects(), std::vector<SceneObject*>{root});
}

TEST_F(LifecycleEdgeTest, FindObjectOfTypeLooksAtKeptObjectsFirstThenTheSceneInHierarchyOrder) {
    SceneObject* a = Make("A");
    Traced(a, "A");
    Traced("B");
    Traced(Make("A1", a->transform()), "A1");  // created last, but comes right after its parent
    SceneObject* kept = Make("Kept");
    Traced(kept, "Kept");
    DontDestroyOnLoad(kept);

    std::vector<std::string> order;
    for (auto* t : FindObjectsOfType<TraceComponent>()) order.push_back(t->id);
    EXPECT_EQ(order, (Lines{"Kept", "A", "A1", "B"}));
    EXPECT_EQ(FindObjectOfType<TraceComponent>()->id, "Kept");
    // No Step follows, so the object still exists here. The look-up has to skip it from the moment
    // the request is made.
    Destroy(kept);
    EXPECT_EQ(FindObjectOfType<TraceComponent>()->id, "A") << "an object on its way out is not found any more";
    // Also hides A1, which is active in itself but sits under A, so the search falls through to B.
    a->SetActive(false);
    EXPECT_EQ(FindObjectOfType<TraceComponent>()->id, "B");
    EXPECT_EQ(FindObjectOfType<TraceComponent>(true)->id, "A");
}

TEST_F(LifecycleEdgeTest, InvokeSurvivesDeactivationButNotDestruction) {
    auto* host = Make("host")->AddComponent<Host>();
    int once = 0, repeats = 0;
    host->Invoke([&] { ++once; }, 0.1f);
    host->InvokeRepeating([&] { ++repeats; }, 0.1f, 0.1f);
    host->gameObject()->SetActive(false);
    // The single call fires at 0.1 s; the repeating one at 0.1, 0.2 and 0.3 s, three times within
    // 0.35 s.
    StepSeconds(0.35f);
    EXPECT_EQ(once, 1) << "delayed calls keep going while the object is inactive";
    EXPECT_EQ(repeats, 3);

    host->gameObject()->SetActive(true);
    host->Invoke([&] { ++once; }, 0.1f);
    // Two calls are waiting here: the new one, due in 0.1 s, and the repeat, due about 0.05 s from
    // now. Both belong to the component and must be dropped with it, although its object lives on.
    Destroy(host);  // the component alone
    StepSeconds(0.5f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeats, 3);

    auto* other = Make("other")->AddComponent<Host>();
    other->Invoke([&] { ++once; }, 0.1f);
    // The same rule when the whole object goes, not just the component.
    Destroy(other->gameObject());
    StepSeconds(0.5f);
    EXPECT_EQ(once, 1);
}

namespace {
// Has no engine base class, so a pointer of this type does not reveal by its static type whether
// an engine object stands behind it.
struct IDriveable {
    virtual ~IDriveable() = default;
    virtual int Seats() const = 0;
};
class Car : public Component, public IDriveable {
public:
    int Seats() const override { return 4; }
};
// Implements the interface but is no engine object: a weak reference to it cannot track its life.
struct Cardboard : IDriveable {
    int Seats() const override { return 0; }
};
}  // namespace

TEST_F(LifecycleEdgeTest, RefToAnInterfaceTracksTheComponentBehindIt) {
    Car* car = Make("car")->AddComponent<Car>();
    // Looks the component up by interface, which gives a pointer of another type to the same Car.
    // The references built from either pointer must agree.
    IDriveable* asInterface = car->gameObject()->GetComponent<IDriveable>();
    ASSERT_NE(asInterface, nullptr);
    Ref<IDriveable> viaInterface(asInterface);
    Ref<IDriveable> viaClass(car);
    Ref<Car> direct(car);
    Ref<Component> asComponent = viaInterface.As<Component>();
    ASSERT_TRUE(viaInterface);
    EXPECT_EQ(viaInterface->Seats(), 4);
    EXPECT_EQ(asComponent.get(), car);
    // One object, whatever type the reference names it by.
    EXPECT_TRUE(viaInterface == direct);
    EXPECT_TRUE(viaInterface == asComponent);
    EXPECT_TRUE(viaClass == viaInterface);
    Car* other = Make("other")->AddComponent<Car>();
    // Guards against a comparison that looks at the type or at being non-empty: both sides hold a
    // live Car, but two different ones.
    EXPECT_FALSE(viaInterface == Ref<Car>(other));

    Cardboard cardboard;
    // The object is alive, yet the reference reads empty, because nothing could later tell it that
    // the object had gone.
    EXPECT_FALSE(Ref<IDriveable>(&cardboard)) << "not an engine object";

    Destroy(car->gameObject());
    EXPECT_TRUE(viaInterface) << "still there for the rest of the frame";
    Step();
    EXPECT_FALSE(viaInterface);
    EXPECT_EQ(viaInterface.get(), nullptr);
    EXPECT_TRUE(viaInterface == nullptr);
    EXPECT_TRUE(viaInterface == direct) << "two references to the same destroyed object both read empty";
    EXPECT_FALSE(asComponent);
}

TEST_F(LifecycleEdgeTest, DestroyRequestsLeftOverAtShutdownAreHarmless) {
    SceneObject* a = Make("a");
    Traced(a, "a");
    SceneObject* b = Make("b");
    Traced(b, "b");
    // Deferred, and no frame runs in this test, so the request is still waiting when the engine
    // shuts down.
    Destroy(a);
    Destroy(b);
    // The earlier request for b is still queued while b itself goes now. Handling that leftover
    // must not touch the dead object or repeat its callbacks.
    DestroyImmediate(b);  // the same object asked for both ways
    EXPECT_EQ(trace.Take(), (Lines{"a:create", "a:enable", "b:create", "b:enable", "b:disable", "b:destroy"}));
    // Shutdown removes a, which is also still queued. It gets one disable and one destroy, and b
    // adds no further lines.
    engine().Shutdown();
    EXPECT_EQ(trace.Take(), (Lines{"a:disable", "a:destroy"}));
}

TEST_F(LifecycleEdgeTest, ComponentRemovedByAComponentOfAnObjectBeingDestroyed) {
    // Tidies up a helper it added, as soon as it is disabled (also when its whole object goes).
    class Owner : public Component {
    public:
        // Owner is added before the helper, so on teardown this runs while the helper is still
        // enabled. Its Destroy is then a second request for a component that is already going with
        // the object, and the helper must still see one disable and one destroy.
        void OnDisable() override {
            if (auto* helper = GetComponent<TraceComponent>()) Destroy(helper);
        }
    };
    SceneObject* o = Make("o");
    o->AddComponent<Owner>();
    Traced(o, "helper");
    Step();
    trace.Take();
    Destroy(o);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"helper:update", "helper:late", "helper:disable", "helper:destroy"}));

    SceneObject* p = Make("p");
    p->AddComponent<Owner>();
    Traced(p, "helper2");
    Step();
    trace.Take();
    // Here the object stays. The helper is disabled by the deactivation itself, and the request
    // made in OnDisable is carried out in the next Step, though the object is inactive by then.
    p->SetActive(false);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"helper2:disable", "helper2:destroy"}));
    EXPECT_TRUE(Ref<SceneObject>(p)) << "only the helper went";
}

TEST_F(LifecycleEdgeTest, DestroyImmediateOfAComponentStillWaitingForItsStart) {
    class Culler : public Component {
    public:
        Ref<SceneObject> victim;
        // The culler is created first, so its start runs before the victim's. The victim is
        // removed from the middle of the start phase while its own start is still pending.
        void OnStart() override { DestroyImmediate(victim.get()); }
    };
    auto* culler = Make("culler")->AddComponent<Culler>();
    SceneObject* victim = Make("victim");
    Traced(victim, "v");
    // Setting the field after AddComponent is early enough, because OnStart waits for the next
    // frame.
    culler->victim = victim;
    trace.Take();
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"v:disable", "v:destroy"})) << "it never started";
}

TEST_F(LifecycleEdgeTest, ComponentsAddedOrWokenInsideABuildScopeGetTheirCallbacksWhenItCloses) {
    SceneObject* existing = Make("existing");
    SceneObject* sleeping = Make("sleeping");
    Traced(sleeping, "sleeper");
    // This component has already been created and enabled, so waking it inside the scope should
    // bring an enable line and no second create.
    sleeping->SetActive(false);
    trace.Take();
    // The builder runs inside Instantiate and also touches two objects that are not part of the
    // copy. Their callbacks are held back too, and come out in the order in which the builder
    // added or woke them.
    Template tpl = MakeTemplate("Thing", [&] {
        existing->AddComponent<TraceComponent>("added");
        sleeping->SetActive(true);
        SceneObject* copy = SceneObject::Create("Thing");
        copy->AddComponent<TraceComponent>("copy");
        return copy;
    });
    Instantiate(tpl);
    EXPECT_EQ(trace.Take(), (Lines{"added:create", "added:enable", "sleeper:enable", "copy:create", "copy:enable"}));
    Step();
    EXPECT_EQ(trace.Count("added:update") + trace.Count("sleeper:update") + trace.Count("copy:update"), 3);
}

namespace {
// Leaves a wreck behind when it goes, as a crashed car does.
class Wrecker : public Component {
public:
    // Static because the Wrecker is already gone when the test wants to look at the wreck.
    static inline Ref<SceneObject> wreck;
    void OnDestroy() override {
        // Creates an object in the middle of an unload. It belongs to the scene that is going, so
        // it has to be found and torn down as well.
        SceneObject* w = SceneObject::Create("Wreck");
        w->AddComponent<TraceComponent>("wreck");
        wreck = w;
    }
};
}  // namespace

TEST_F(LifecycleEdgeTest, ObjectsMadeWhileASceneIsTornDownGoWithIt) {
    engine().RegisterScene({1, "One", [] { SceneObject::Create("car")->AddComponent<Wrecker>(); }});
    engine().RegisterScene({2, "Two", [] {}});
    engine().StartWithScene(1);
    SceneManager::LoadScene(2);
    Step();
    EXPECT_EQ(trace.Take(), (Lines{"wreck:create", "wreck:enable", "wreck:disable", "wreck:destroy"}));
    EXPECT_FALSE(Wrecker::wreck) << "made during the unload, it belonged to the scene that went";
    EXPECT_EQ(FindObjectByName("Wreck"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Wreck was created while scene One was unloading; it goes with it"));
    // The static outlives the test, so it is cleared here to keep a reference from reaching into
    // later tests.
    Wrecker::wreck.reset();
}

// Needs no world, hence a plain TEST. The sum tells the listeners apart: the first adds v, the
// later one 100 times v, so the calls give 1, then 1 + 10 = 11, then 11 + 100 = 111.
TEST(HookCopyTest, ACopiedHookKeepsItsOwnListeners) {
    Hook<int> original;
    int sum = 0;
    HookToken token = original.AddListener([&](int v) { sum += v; });
    Hook<int> copy = original;
    copy.Invoke(1);
    EXPECT_EQ(sum, 1) << "the wiring travels with the copy";
    original.RemoveListener(token);
    copy.Invoke(10);
    EXPECT_EQ(sum, 11) << "removing from the original leaves the copy alone";
    original.AddListener([&](int v) { sum += 100 * v; });
    copy.RemoveAllListeners();
    original.Invoke(1);
    EXPECT_EQ(sum, 111);
    EXPECT_EQ(copy.ListenerCount(), 0);
    EXPECT_EQ(original.ListenerCount(), 1);
}

// While an object goes, one of its components frees a sibling at once and adds a new one: the
// others are still disabled and destroyed in order, the freed one is not visited again, and the
// newcomer (made after the disable walk began) is only destroyed.
TEST_F(LifecycleEdgeTest, ACallbackFreeingASiblingDuringADestroyLeavesTheRestOfTheWalkIntact) {
    class Rearranger : public Component {
    public:
        Ref<Component> sibling;
        void OnDisable() override {
            // Runs while the object's disable walk is under way. The sibling is next in line, so
            // its disable and destroy both happen inside this call.
            DestroyImmediate(sibling.get());
            gameObject()->AddComponent<TraceComponent>("newcomer");
        }
    };
    // Both ways of going must give the same order. Shutdown comes second because it ends the
    // engine, and the other pass still needs a running one.
    for (bool wholeScene : {false, true}) {
        SCOPED_TRACE(wholeScene ? "scene teardown" : "object destroyed");
        SceneObject* o = Make("o");
        Traced(o, "a");
        auto* r = o->AddComponent<Rearranger>();
        // Added after the Rearranger and before "c", so the freed sibling lies between the current
        // position of the walk and a component it still has to reach.
        r->sibling = Traced(o, "b");
        Traced(o, "c");
        Ref<SceneObject> held(o);
        Step();
        trace.Take();
        if (wholeScene)
            engine().Shutdown();
        else
            DestroyImmediate(o);
        EXPECT_EQ(trace.Take(), (Lines{"a:disable", "b:disable", "b:destroy", "newcomer:create", "newcomer:enable",
                                       "c:disable", "a:destroy", "c:destroy", "newcomer:destroy"}));
        EXPECT_FALSE(held);
    }
}
