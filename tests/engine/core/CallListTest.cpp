// Per-step callbacks go only to components that have them, in creation order, however many
// components come and go around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
class CallListTest : public testing_support::WorldTest {};

std::vector<std::string>* g_calls = nullptr;

class Ticker : public Component {
public:
    void OnUpdate() override { g_calls->push_back(name() + ":u"); }
    void OnLateUpdate() override { g_calls->push_back(name() + ":l"); }
};
class FixedTicker : public Component {
public:
    void OnFixedUpdate() override { g_calls->push_back(name() + ":f"); }
};
class Scenery : public Component {};
class SelfDestroyer : public Component {
public:
    void OnUpdate() override {
        g_calls->push_back(name() + ":u");
        DestroyImmediate(this);
    }
};
}  // namespace

TEST_F(CallListTest, OnlyComponentsWithTheCallbackAreCalledAndOrderSurvivesChurn) {
    std::vector<std::string> calls;
    g_calls = &calls;
    auto* a = SceneObject::Create("a")->AddComponent<Ticker>();
    std::vector<SceneObject*> scenery;
    for (int i = 0; i < 40; ++i) {
        scenery.push_back(SceneObject::Create("s"));
        scenery.back()->AddComponent<Scenery>();
    }
    auto* off = SceneObject::Create("off")->AddComponent<Ticker>();
    off->SetEnabled(false);
    SceneObject::Create("b")->AddComponent<Ticker>();
    SceneObject::Create("me")->AddComponent<SelfDestroyer>();
    Step();
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:u", "b:u", "a:l", "b:l"})) << "the self-destroyer went last frame";
    // Most scenery goes, which compacts the lists; the survivors keep their order.
    for (size_t i = 0; i < scenery.size(); i += 1)
        if (i % 8 != 0) Destroy(scenery[i]);
    Step();
    off->SetEnabled(true);
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:u", "off:u", "b:u", "a:l", "off:l", "b:l"}))
        << "a component enabled late is called in its creation place";
    Destroy(a->gameObject());
    SceneObject::Create("c")->AddComponent<Ticker>();
    Step();
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"off:u", "b:u", "c:u", "off:l", "b:l", "c:l"}));
}

TEST_F(CallListTest, FixedStepCallbacksStayWithTheirComponents) {
    std::vector<std::string> calls;
    g_calls = &calls;
    for (int i = 0; i < 10; ++i) SceneObject::Create("s")->AddComponent<Scenery>();
    SceneObject::Create("f")->AddComponent<FixedTicker>();
    Step();
    calls.clear();
    engine().Tick(0.04f);  // two fixed steps
    EXPECT_EQ(calls, (std::vector<std::string>{"f:f", "f:f"}));
}

TEST_F(CallListTest, ComponentsPassedOverWhileOffAreCalledAgainOnceOnInCreationOrder) {
    // Each way a component can be off for a while: disabled, on an inactive object, under an
    // inactive parent, and created disabled before its first frame. Each is passed over while off
    // and called again, in its creation place, once it is on.
    std::vector<std::string> calls;
    g_calls = &calls;
    auto* first = SceneObject::Create("first")->AddComponent<Ticker>();
    auto* disabled = SceneObject::Create("disabled")->AddComponent<Ticker>();
    SceneObject* hidden = SceneObject::Create("hidden");
    hidden->AddComponent<Ticker>();
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject::Create("child", parent->transform())->AddComponent<Ticker>();
    SceneObject* late = SceneObject::Create("late");
    late->SetActive(false);
    late->AddComponent<Ticker>()->SetEnabled(false);
    Step();
    disabled->SetEnabled(false);
    hidden->SetActive(false);
    parent->SetActive(false);
    for (int i = 0; i < 5; ++i) Step();
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:u", "first:l"}));
    disabled->SetEnabled(true);
    hidden->SetActive(true);
    parent->SetActive(true);
    late->SetActive(true);
    late->GetComponent<Ticker>()->SetEnabled(true);
    calls.clear();
    Step();  // the late one starts this frame and updates from the next
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first:u", "disabled:u", "hidden:u", "child:u", "late:u", "first:l",
                                               "disabled:l", "hidden:l", "child:l", "late:l"}));
    (void)first;
}
