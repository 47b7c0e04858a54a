/*
 * These tests cover two singleton bases for components: one whose instance goes with its scene,
 * and one whose object is kept in a persistent scene. GetInstance returns the live instance, finds
 * one placed in the scene or creates an object named after the type; once the engine has shut down
 * it returns null. The instance is remembered statically per type and so outlives a test, which is
 * why the fixture resets both types before and after each one.
 */
#include <gtest/gtest.h>

#include "game/core/Singleton.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;
using Tovrin::Singleton::Singleton;
using Tovrin::Singleton::SingletonPresistent;

namespace {
class SceneManagerThing : public Singleton<SceneManagerThing> {
public:
    // Shows which copy a pointer refers to; 0 means freshly made.
    int tag = 0;
};
class KeptManager : public SingletonPresistent<KeptManager> {
public:
    int tag = 0;
};

class SingletonTest : public WorldTest {
protected:
    void SetUp() override {
        SceneManagerThing::ResetForTests();
        KeptManager::ResetForTests();
    }
    void TearDown() override {
        SceneManagerThing::ResetForTests();
        KeptManager::ResetForTests();
    }
};
}  // namespace

TEST_F(SingletonTest, GetInstanceFindsThePlacedOneOrCreatesANamedObject) {
    auto* placed = Make("Placed")->AddComponent<SceneManagerThing>();
    EXPECT_EQ(SceneManagerThing::GetInstance(), placed);
    // Saved now, because placed must not be read once its object is destroyed.
    const int32_t placedId = placed->GetInstanceID();
    Destroy(placed->gameObject());
    Step();
    SceneManagerThing* made = SceneManagerThing::GetInstance();
    ASSERT_NE(made, nullptr);
    // Compares ids and not pointers, since a new component may be given the old one's address.
    EXPECT_NE(made->GetInstanceID(), placedId) << "the stale instance counts as empty";
    EXPECT_EQ(made->gameObject()->name(), "SceneManagerThing");
}

TEST_F(SingletonTest, SceneScopedInstanceAfterASceneChangeIsTheNewScenesOne) {
    engine().RegisterScene({1, "A", [] { SceneObject::Create("m")->AddComponent<SceneManagerThing>()->tag = 1; }});
    engine().RegisterScene({2, "B", [] { SceneObject::Create("m")->AddComponent<SceneManagerThing>()->tag = 2; }});
    engine().StartWithScene(1);
    EXPECT_EQ(SceneManagerThing::GetInstance()->tag, 1);
    SceneManager::LoadScene(2);
    Step();
    // A pointer remembered from scene 1 must not be returned; the lookup has to find the new
    // scene's component.
    EXPECT_EQ(SceneManagerThing::GetInstance()->tag, 2);
}

TEST_F(SingletonTest, OnlyTheFirstPersistentCopySurvivesAndTheDuplicateObjectGoes) {
    engine().RegisterScene({1, "A", [] {
                                SceneObject* o = SceneObject::Create("Kept");
                                o->AddComponent<KeptManager>()->tag = 1;
                            }});
    engine().RegisterScene({2, "B", [] {
                                SceneObject* o = SceneObject::Create("KeptCopy");
                                o->AddComponent<KeptManager>()->tag = 2;
                            }});
    engine().StartWithScene(1);
    Step();
    SceneManager::LoadScene(2);
    Step();
    // Both the load and the removal of the duplicate have to be over before objects are counted.
    Step();
    EXPECT_EQ(KeptManager::GetInstance()->tag, 1);
    EXPECT_EQ(FindObjectsOfType<KeptManager>().size(), 1u);
    // The whole object has to go, not just the extra component on it.
    EXPECT_EQ(FindObjectByName("KeptCopy"), nullptr);
    EXPECT_TRUE(KeptManager::GetInstance()->gameObject()->scene()->IsPersistent());
}

TEST_F(SingletonTest, CreatedPersistentInstanceIsMarkedToSurvive) {
    KeptManager* k = KeptManager::GetInstance();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->gameObject()->scene()->IsPersistent());
    EXPECT_EQ(k->gameObject()->name(), "KeptManager");
}

TEST_F(SingletonTest, DuringQuitGetInstanceAnswersNothingAndCreatesNothing) {
    Make("m")->AddComponent<SceneManagerThing>();
    // Gives this type a live instance as well, so both kinds are tested with one that existed
    // before the quit.
    KeptManager::GetInstance();
    engine().Shutdown();
    EXPECT_EQ(SceneManagerThing::GetInstance(), nullptr);
    EXPECT_EQ(KeptManager::GetInstance(), nullptr);
    // Catches a GetInstance that returns null but still leaves a new object behind.
    EXPECT_EQ(engine().ObjectCount(), 0);
}

namespace {
// Types that never had an instance: nothing ever told them the application quits.
class NeverMadeManager : public Singleton<NeverMadeManager> {};
class NeverMadeKeptManager : public SingletonPresistent<NeverMadeKeptManager> {};

// Asks for another manager while the scene is torn down, as a manager's cleanup would.
class AsksOnTeardown : public engine::Component {
public:
    // Runs while the engine is shutting down, when creating a manager would add an object to a
    // scene that is being torn down.
    void OnDestroy() override {
        sceneScoped = NeverMadeManager::GetInstance();
        kept = NeverMadeKeptManager::GetInstance();
    }
    // Static, because the component is already gone when the test reads the result.
    static inline NeverMadeManager* sceneScoped = nullptr;
    static inline NeverMadeKeptManager* kept = nullptr;
};
}  // namespace

TEST_F(SingletonTest, DuringQuitTypesThatNeverHadAnInstanceAnswerNothingEither) {
    NeverMadeManager::ResetForTests();
    NeverMadeKeptManager::ResetForTests();
    Make("asker")->AddComponent<AsksOnTeardown>();
    // A marker that is not null and is not dereferenced. The fields start out null, so without it
    // the checks would pass even if OnDestroy had not run.
    AsksOnTeardown::sceneScoped = reinterpret_cast<NeverMadeManager*>(1);
    AsksOnTeardown::kept = reinterpret_cast<NeverMadeKeptManager*>(1);
    engine().Shutdown();
    EXPECT_EQ(AsksOnTeardown::sceneScoped, nullptr);
    EXPECT_EQ(AsksOnTeardown::kept, nullptr);
    EXPECT_EQ(NeverMadeManager::GetInstance(), nullptr);
    EXPECT_EQ(NeverMadeKeptManager::GetInstance(), nullptr);
    EXPECT_EQ(NeverMadeManager::ExistingInstance(), nullptr);
    EXPECT_EQ(engine().ObjectCount(), 0);
    // The fixture resets only its own two types, so these have to be reset here.
    NeverMadeManager::ResetForTests();
    NeverMadeKeptManager::ResetForTests();
}

TEST_F(SingletonTest, ASecondGameSessionInTheProcessFindsItsManagersAgain) {
    Make("m")->AddComponent<SceneManagerThing>()->tag = 1;
    KeptManager::GetInstance()->tag = 1;
    engine().Shutdown();
    // The first session has quit; the static state this leaves must not block the next engine.
    ASSERT_EQ(SceneManagerThing::GetInstance(), nullptr);
    {
        Engine second;  // the next session, as a benchmark or a test runner starts one
        auto* placed = SceneObject::Create("m")->AddComponent<SceneManagerThing>();
        placed->tag = 2;
        EXPECT_EQ(SceneManagerThing::GetInstance(), placed);
        EXPECT_EQ(SceneManagerThing::ExistingInstance(), placed);
        KeptManager* kept = KeptManager::GetInstance();
        ASSERT_NE(kept, nullptr);
        // The first session's instance had tag 1, so a pointer kept from it would show here.
        EXPECT_EQ(kept->tag, 0) << "a new one, not the first session's";
        // Shut down inside the scope, so the checks that follow run after this engine's own quit
        // but before it is destroyed.
        second.Shutdown();
        EXPECT_EQ(SceneManagerThing::GetInstance(), nullptr) << "its own quit still holds";
        EXPECT_EQ(KeptManager::GetInstance(), nullptr);
    }
}
