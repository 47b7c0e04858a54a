// Lookups that remember their answers and hooks that call without copying must still see every
// change made between and during calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/core/MethodRegistry.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
class LookupTest : public testing_support::WorldTest {};

// Not derived from Component, so a lookup by this type has to test each component for the
// interface instead of relying on the component class alone.
struct IHonk {
    virtual ~IHonk() = default;
    virtual int Honk() const = 0;
};
class Wheel : public Component {};
// IHonk is the second base, so its sub-object normally sits at a different address from the
// Component part. A lookup that handed back the component's address unadjusted would call Honk
// through the wrong table.
class Horn : public Component, public IHonk {
public:
    int Honk() const override { return 7; }
};
class LoudHorn final : public Horn {};
}  // namespace

TEST_F(LookupTest, RememberedLookupsFollowAddedAndDestroyedComponents) {
    SceneObject* car = SceneObject::Create("car");
    // Both types are asked for before any component is added, so the later lookups fail if a
    // stored miss outlives AddComponent.
    EXPECT_EQ(car->GetComponent<Horn>(), nullptr);  // a remembered "none" ...
    EXPECT_EQ(car->GetComponent<IHonk>(), nullptr);
    auto* loud = car->AddComponent<LoudHorn>();
    EXPECT_EQ(car->GetComponent<Horn>(), loud) << "... is forgotten when a component arrives";
    ASSERT_NE(car->GetComponent<IHonk>(), nullptr);
    EXPECT_EQ(car->GetComponent<IHonk>()->Honk(), 7) << "an interface resolves to the right sub-object";
    auto* plain = car->AddComponent<Horn>();
    EXPECT_EQ(car->GetComponent<Horn>(), loud) << "still the first in order";
    // DestroyImmediate must show in the very next lookup, with no Step between. Destroy, used for
    // the second horn, is checked only after the Step that carries it out.
    DestroyImmediate(loud);
    EXPECT_EQ(car->GetComponent<Horn>(), plain);
    EXPECT_EQ(car->GetComponent<LoudHorn>(), nullptr);
    Destroy(plain);
    Step();
    EXPECT_EQ(car->GetComponent<Horn>(), nullptr);
    EXPECT_EQ(car->GetComponent<IHonk>(), nullptr);
    EXPECT_EQ(car->GetComponent<Transform>(), car->transform());
}

TEST_F(LookupTest, AComponentMarkedDestroyedIsNotFoundByItsNeighboursDuringTeardown) {
    // Writes its result through a pointer to a local of the test, because the Looker itself is
    // gone by the time the result is checked.
    struct Looker : Component {
        Wheel** seen = nullptr;
        void OnDestroy() override { *seen = GetComponent<Wheel>(); }
    };
    SceneObject* car = SceneObject::Create("car");
    // A non-null marker that is compared but never dereferenced. Ending as null therefore proves
    // both that OnDestroy ran and that its lookup found nothing.
    Wheel* seen = reinterpret_cast<Wheel*>(1);
    // The wheel is added before the looker so that its turn in the teardown comes first. The
    // lookup that follows stores a hit, which would be stale during OnDestroy if it were not
    // dropped.
    car->AddComponent<Wheel>();
    car->GetComponent<Wheel>();  // remembered before the teardown starts
    car->AddComponent<Looker>()->seen = &seen;
    Destroy(car);
    Step();
    EXPECT_EQ(seen, nullptr) << "the wheel was already destroyed when the looker's turn came";
}

TEST_F(LookupTest, ManySiblingsDestroyedInOneFrameLeaveTheRestInOrder) {
    SceneObject* street = SceneObject::Create("street");
    std::vector<SceneObject*> props;
    for (int i = 0; i < 50; ++i) props.push_back(SceneObject::Create("p" + std::to_string(i), street->transform()));
    std::vector<SceneObject*> roots;
    for (int i = 0; i < 20; ++i) roots.push_back(SceneObject::Create("r" + std::to_string(i)));
    Step();
    // Removes p0, p2 up to p48, leaving 25 children. The survivor at index k must be p(2k+1), so
    // index 3 holds p7.
    for (int i = 0; i < 50; i += 2) Destroy(props[static_cast<size_t>(i)]);
    // Removes r1, r4, r7, r10, r13, r16 and r19, the indexes with i % 3 == 1, which the expected
    // list below leaves out by the same test.
    for (int i = 1; i < 20; i += 3) Destroy(roots[static_cast<size_t>(i)]);
    Step();
    ASSERT_EQ(street->transform()->childCount(), 25);
    for (int k = 0; k < 25; ++k) EXPECT_EQ(street->transform()->GetChild(k)->gameObject()->name(), "p" + std::to_string(2 * k + 1));
    std::vector<std::string> left;
    for (SceneObject* r : SceneManager::GetActiveScene().GetRootGameObjects()) left.push_back(r->name());
    // The street was created first and so leads the roots. The props never appear in this list
    // because they have a parent.
    std::vector<std::string> expected = {"street"};
    for (int i = 0; i < 20; ++i)
        if (i % 3 != 1) expected.push_back("r" + std::to_string(i));
    EXPECT_EQ(left, expected);
}

TEST(HookInvokeTest, ChangesDuringAnInvocationFollowTheSnapshotRules) {
    // Table: what a listener does to the hook during the first invocation, and which listeners
    // the first and the second invocation reach.
    struct Case {
        const char* what;
        std::string first, second;
    };
    // A listener added during a call waits for the next one, while a removed listener that has not
    // yet run is skipped at once. In "set", B is dropped from the running call and N starts only
    // with the second, giving "A" and then "N".
    const std::vector<Case> cases = {
        {"add", "AB", "ABN"},
        {"remove-later", "A", "A"},
        {"remove-self", "AB", "B"},
        {"remove-all", "A", ""},
        {"set", "A", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hook<> hook;
        std::string calls;
        const std::string what = c.what;
        // Declared before the listeners because the first one captures them by reference, and b
        // gets its value only after that listener has been added.
        HookToken b = 0, a = 0;
        bool done = false;
        a = hook.AddListener([&] {
            calls += 'A';
            // Limits the change to the first invocation. Without it "add" would add another N
            // during the second call, and the final count would be 4 instead of 3.
            if (done) return;
            done = true;
            if (what == "add") hook.AddListener([&] { calls += 'N'; });
            if (what == "remove-later") hook.RemoveListener(b);
            if (what == "remove-self") hook.RemoveListener(a);
            if (what == "remove-all") hook.RemoveAllListeners();
            if (what == "set") hook.SetListener([&] { calls += 'N'; });
        });
        b = hook.AddListener([&] { calls += 'B'; });
        hook.Invoke();
        EXPECT_EQ(calls, c.first);
        calls.clear();
        hook.Invoke();
        EXPECT_EQ(calls, c.second);
        // Each listener left appends exactly one letter, so the length of the second result is
        // also the number of listeners: "ABN" means 3.
        EXPECT_EQ(hook.ListenerCount(), static_cast<int>(c.second.size()));
    }
}

TEST(HookInvokeTest, AListenerMayDestroyTheHookAndSubscriptionsOutliveIt) {
    auto hook = std::make_unique<Hook<int>>();
    int sum = 0;
    // Captures the owning pointer by reference, so reset() deletes the hook while its Invoke is
    // still on the stack. Invoke must therefore not depend on the hook's own storage afterwards.
    hook->AddListener([&](int v) {
        sum += v;
        hook.reset();
    });
    hook->AddListener([&](int v) { sum += 10 * v; });
    auto sub = hook->Subscribe([&](int v) { sum += 100 * v; });
    // The three listeners add 1, 10 and 100, so 111 shows that each ran once, including the two
    // that came after the deletion.
    hook->Invoke(1);
    EXPECT_EQ(hook, nullptr);
    EXPECT_EQ(sum, 111) << "the listeners present when the call began all ran";
    EXPECT_FALSE(sub.Active());
    sub.Reset();  // harmless once the hook is gone
}

TEST(HookInvokeTest, NestedInvocationSeesRemovalsOfTheOuterOne) {
    Hook<int> hook;
    std::string calls;
    HookToken c = 0;
    // Only depth 0 removes and invokes again, which stops the recursion after one level. The outer
    // call gives a0, the inner one a1 and b1, then the outer goes on with b0. The third listener
    // is gone for both calls, although the outer one began while it was still present.
    hook.AddListener([&](int depth) {
        calls += "a" + std::to_string(depth);
        if (depth == 0) {
            hook.RemoveListener(c);
            hook.Invoke(1);
        }
    });
    hook.AddListener([&](int depth) { calls += "b" + std::to_string(depth); });
    c = hook.AddListener([&](int depth) { calls += "c" + std::to_string(depth); });
    hook.Invoke(0);
    EXPECT_EQ(calls, "a0a1b1b0");
    EXPECT_EQ(hook.ListenerCount(), 2);
}

namespace {
// Passes a message on to another object from inside its own receiver, and records what it got.
class Relay : public Component {
public:
    // Records before forwarding or removing, so the tag is kept whatever happens next. Only
    // "outer" is forwarded, which keeps a forwarded message from travelling further. The pointer
    // in removeOnPing is not cleared after use, so a Relay that has it set must be pinged only
    // once.
    void Ping(std::string tag) {
        got.push_back(tag);
        if (next && tag == "outer") SendMessage(*next, "Ping", MethodArg(std::string("inner")));
        if (removeOnPing) DestroyImmediate(removeOnPing);
    }
    std::vector<std::string> got;
    SceneObject* next = nullptr;
    Component* removeOnPing = nullptr;
};
}  // namespace

TEST_F(LookupTest, MessagesSentFromInsideAReceiverReachTheirOwnReceiversAndTheOuterOneGoesOn) {
    RegisterMethod<Relay, std::string>("Ping", &Relay::Ping);
    SceneObject* a = Make("A");
    SceneObject* b = Make("B");
    auto* first = a->AddComponent<Relay>();
    auto* second = a->AddComponent<Relay>();
    auto* third = a->AddComponent<Relay>();
    auto* far1 = b->AddComponent<Relay>();
    auto* far2 = b->AddComponent<Relay>();
    first->next = b;
    second->removeOnPing = third;  // a receiver taking a later one away: that one is passed over
    // Three relays sit on A, but the second destroys the third before its turn, so 2 are counted.
    // The two receivers on B belong to the nested send and do not add to this result.
    EXPECT_EQ(SendMessage(*a, "Ping", MethodArg(std::string("outer"))), 2);
    EXPECT_EQ(first->got, (std::vector<std::string>{"outer"}));
    EXPECT_EQ(second->got, (std::vector<std::string>{"outer"}));
    EXPECT_EQ(far1->got, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(far2->got, (std::vector<std::string>{"inner"}));
    // Sent again, the lists kept from the first time serve the same receivers.
    EXPECT_EQ(SendMessage(*b, "Ping", MethodArg(std::string("again"))), 2);
    EXPECT_EQ(far2->got, (std::vector<std::string>{"inner", "again"}));
    // No method was registered under this name, so nothing receives it and the count is 0 rather
    // than an error.
    EXPECT_EQ(SendMessage(*a, "Nothing"), 0);
}
