/*
 * Checks the order and timing of component callbacks from creation to shutdown, along with scene
 * loads, templates, delayed destruction and object look-ups. Recorder components append "id:event"
 * lines to the vector that g_trace points at, and the fixture supplies that vector for the length
 * of one test. Tests change objects, advance time with Step, StepSeconds or Tick, and then call
 * Take(), which also empties the vector, so a check covers what happened since the previous
 * Take().
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
// Lets a Recorder reach the running test's vector without being handed it. Null outside a test
// body, in which case notes are dropped.
std::vector<std::string>* g_trace = nullptr;

class Recorder : public Component {
public:
    // On an active object outside a load or a template build, create and enable run before the
    // caller can set another id, so those two lines carry "r". Within a load or a build the
    // callbacks wait, and the new id is already in place.
    std::string id = "r";
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnFixedUpdate() override { Note("fixed"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationQuit() override { Note("quit"); }
    void Note(const char* what) {
        if (g_trace) g_trace->push_back(id + ":" + what);
    }
};

class LifecycleTest : public WorldTest {
protected:
    std::vector<std::string> trace;
    void SetUp() override { g_trace = &trace; }
    // The vector is destroyed before the WorldTest base, so a callback that runs while the base is
    // torn down must not find this pointer still set.
    void TearDown() override { g_trace = nullptr; }
    // Returns the lines so far and leaves an empty vector behind, ready for the next check.
    std::vector<std::string> Take() { return std::exchange(trace, {}); }
};
}  // namespace

TEST_F(LifecycleTest, AddComponentOnActiveObjectCreatesAndEnablesInsideTheCall) {
    SceneObject* o = Make("A");
    auto* r = o->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:create", "r:enable"}));
    r->id = "r";
    Step();
    // Started before its first frame; no physics step yet at 1/60 s.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:start", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, SceneLoadRunsCreateAndEnableObjectByObjectAndStartsLater) {
    // Each id is set after AddComponent, yet the create lines already show "a" and "b", because
    // callbacks wait until the builder is done. Create and enable then go object by object, while
    // the frame goes phase by phase over both objects.
    world.StartScene(0, [] {
        SceneObject::Create("first")->AddComponent<Recorder>()->id = "a";
        SceneObject::Create("second")->AddComponent<Recorder>()->id = "b";
    });
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable"}));
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late"}));
}

TEST_F(LifecycleTest, ActivationIsSynchronousAndCreateRunsOnlyOnce) {
    SceneObject* parent = Make("P");
    parent->SetActive(false);
    SceneObject* child = Make("C", parent->transform());
    child->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:create", "r:enable"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:disable"}));
    Step();
    EXPECT_TRUE(Take().empty()) << "no callbacks while inactive";
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:enable"}));
    // The first frame the child sees while active. It was enabled once before but switched off
    // again with no frame between, so its start is still due.
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:start", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredDisablesFirstAndEmptiesReferences) {
    SceneObject* o = Make("Doomed");
    auto* r = o->AddComponent<Recorder>();
    Ref<SceneObject> objRef(o);
    Ref<Recorder> compRef(r);
    Take();
    // Requested before any frame has run, so the component still gets its start and one full frame
    // before it is disabled and destroyed.
    Destroy(o);
    EXPECT_TRUE(objRef) << "the rest of the frame still sees the object";
    EXPECT_TRUE(Take().empty());
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:start", "r:update", "r:late", "r:disable", "r:destroy"}));
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
}

TEST_F(LifecycleTest, DelayedDestroySurvivesTheComponentThatAskedForIt) {
    SceneObject* target = Make("Target");
    SceneObject* asker = Make("Asker");
    Ref<SceneObject> t(target);
    Destroy(target, 0.5f);
    Destroy(asker);
    // The two steps bracket the delay of 0.5 s: at 0.4 s the target is still there, at 0.6 s it is
    // gone. The other object has left in the meantime without affecting the request.
    StepSeconds(0.4f);
    EXPECT_TRUE(t);
    StepSeconds(0.2f);
    EXPECT_FALSE(t);
}

TEST_F(LifecycleTest, InstanceIdsAreNeverReused) {
    SceneObject* a = Make("a");
    int32_t idA = a->GetInstanceID();
    Destroy(a);
    Step();
    SceneObject* b = Make("b");
    // Greater, not merely different: ids keep rising after an object has gone. The transform has
    // an id of its own, which must not pick up the freed one either.
    EXPECT_GT(b->GetInstanceID(), idA);
    EXPECT_NE(b->transform()->GetInstanceID(), idA);
}

TEST_F(LifecycleTest, InstantiateRunsCallbacksBeforeReturningWithTemplateFields) {
    Template t = MakeTemplate("Thing", [] {
        SceneObject* root = SceneObject::Create("Thing");
        root->AddComponent<Recorder>()->id = "tpl";
        return root;
    });
    SceneObject* parent = Make("Parent");
    // Moves the parent off the origin so that the position check means something: read as a local
    // position, (1, 2, 3) would end up at (11, 2, 3) in the world.
    parent->transform()->SetPosition({10, 0, 0});
    SceneObject* copy = Instantiate(t, Vector3(1, 2, 3), Quaternion::identity, parent->transform());
    EXPECT_EQ(Take(), (std::vector<std::string>{"tpl:create", "tpl:enable"}));
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFramesAndStartsWhenFirstEnabled) {
    SceneObject* o = Make("o");
    auto* r = o->AddComponent<Recorder>();
    // Create and enable have already run inside AddComponent. Switching the component off before
    // the first frame leaves its start pending until it is enabled again.
    r->SetEnabled(false);
    Take();
    Step(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:enable"}));
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:start", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, FixedStepsFollowTimeScaleAndCatchUpCap) {
    SceneObject* o = Make("o");
    o->AddComponent<Recorder>();
    Step();  // start
    Take();
    // Counts through Take(), so each call also clears the trace and the next count begins at zero.
    auto countFixed = [&] {
        int n = 0;
        for (auto& s : Take()) n += s == "r:fixed";
        return n;
    };
    engine().Tick(0.1f);
    EXPECT_EQ(countFixed(), 5);  // 0.1 s = five steps of 0.02 s
    // Without the cap, 1/3 s would hold 16 whole steps of 0.02 s.
    engine().Tick(1.0f);         // clamped to 1/3 s, then capped at five steps
    EXPECT_EQ(countFixed(), 5);
    // With time standing still, a tick brings no fixed step and a delta of zero, whatever real
    // time is passed in.
    Time::SetTimeScale(0);
    engine().Tick(0.1f);
    EXPECT_EQ(countFixed(), 0);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
}

TEST_F(LifecycleTest, SceneChangeDestroysSceneObjectsButKeepsPersistentOnes) {
    engine().RegisterScene({1, "One", [] {
                                SceneObject::Create("scene1")->AddComponent<Recorder>()->id = "s1";
                                SceneObject* keep = SceneObject::Create("keeper");
                                keep->AddComponent<Recorder>()->id = "keep";
                                DontDestroyOnLoad(keep);
                            }});
    engine().RegisterScene({2, "Two", [] { SceneObject::Create("scene2")->AddComponent<Recorder>()->id = "s2"; }});
    int loaded = 0;
    // Added before the first scene is started, because that load has to be counted as well.
    engine().sceneLoaded.AddListener([&](Scene& s, LoadSceneMode m) {
        ++loaded;
        EXPECT_EQ(m, LoadSceneMode::Single);
        EXPECT_FALSE(s.name().empty());
    });
    engine().StartWithScene(1);
    EXPECT_EQ(loaded, 1) << "fired for the first scene too";
    Step();
    Take();
    SceneManager::LoadScene(2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1) << "a blocking load takes effect at the end of the frame";
    Step();
    // Kept in a local because Take() empties the trace and two searches are made in it.
    auto t = Take();
    EXPECT_NE(std::find(t.begin(), t.end(), "s1:destroy"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "keep:destroy"), t.end());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 2);
    EXPECT_NE(FindObjectByName("keeper"), nullptr);
    EXPECT_EQ(FindObjectByName("scene1"), nullptr);
    EXPECT_EQ(loaded, 2);
}

TEST_F(LifecycleTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    engine().RegisterScene({0, "Zero", [] {}});
    engine().RegisterScene({1, "One", [] {}, 10});
    engine().StartWithScene(0);
    auto op = SceneManager::LoadSceneAsync(1);
    // Set before the first Step, so the load cannot finish on its own. Thirty frames later it is
    // still waiting and the old scene is still active.
    op->allowSceneActivation = false;
    Step(30);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
    // Releasing the hold is enough: the scene is activated and the operation reports done within
    // the next frame.
    op->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST_F(LifecycleTest, QuitCallsQuitOnEveryLiveComponentBeforeTeardown) {
    Make("o")->AddComponent<Recorder>();
    Take();
    // No frame has run, so the component never started, and it still gets quit, then disable and
    // destroy.
    engine().Shutdown();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:quit", "r:disable", "r:destroy"}));
    EXPECT_TRUE(Application::isQuitting());
}

TEST_F(LifecycleTest, FindByTypeAndTagWalkTheLoadedScenesInOrder) {
    SceneObject* a = Make("a");
    a->SetTag("Player");
    a->AddComponent<Recorder>()->id = "first";
    SceneObject* b = Make("b");
    b->AddComponent<Recorder>()->id = "second";
    EXPECT_EQ(FindObjectOfType<Recorder>()->id, "first");
    // The default search skips the inactive object and moves on to the next match; passing true
    // brings it back in its old place.
    a->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Recorder>()->id, "second");
    EXPECT_EQ(FindObjectOfType<Recorder>(true)->id, "first");
    EXPECT_EQ(FindWithTag("Player"), nullptr) << "inactive objects are not found by tag";
    a->SetActive(true);
    EXPECT_EQ(FindWithTag("Player"), a);
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 2u);
}

TEST_F(LifecycleTest, GetComponentInChildrenAndParentHonourInactive) {
    SceneObject* root = Make("root");
    SceneObject* mid = Make("mid", root->transform());
    SceneObject* leaf = Make("leaf", mid->transform());
    leaf->AddComponent<Recorder>()->id = "leaf";
    // Leaf's own flag stays on. It counts as inactive through its parent, which is what the
    // searches from root have to notice.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
    root->AddComponent<Recorder>()->id = "root";
    // The search begins at the object itself, so leaf's own component is found before root's. It
    // needs true because leaf is inactive in the hierarchy.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(true)->id, "leaf");
    // Includes the component on root itself: one on root and one on leaf make two.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(FindObjectByPath("root/mid/leaf", true), leaf);
    EXPECT_EQ(FindObjectByPath("root/mid/leaf"), nullptr);
    EXPECT_EQ(ObjectPath(*leaf), "root/mid/leaf");
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateIsFirstUpdatedNextFrame) {
    class Spawner : public Component {
    public:
        bool done = false;
        void OnUpdate() override {
            // Without this guard each later frame would add another Recorder, and the second
            // frame's trace would not stay at three lines.
            if (done) return;
            done = true;
            gameObject()->AddComponent<Recorder>()->id = "late";
        }
    };
    Make("s")->AddComponent<Spawner>();
    Step();
    // Both lines carry the default "r", as they ran inside AddComponent before the id was changed.
    // The newcomer gets no late update in this frame either; it starts in the next one, as "late".
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:create", "r:enable"}));
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"late:start", "late:update", "late:late"}));
}
