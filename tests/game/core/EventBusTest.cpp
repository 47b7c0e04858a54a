/*
 * These tests raise events on a typed bus whose bindings are held statically per event type, then
 * check which handlers ran and in what order. A test builds bindings as locals, registers their
 * addresses, raises an event and reads counters or a text trace. Many cases change the bus or a
 * binding from inside a running handler and pin down one rule: what is removed is skipped at once,
 * what is added waits for the next raise. Because the bus outlives a test, the fixture clears the
 * test event types afterwards. Two tests without the fixture cover the bus catalogue and the
 * lookup of event types by module.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/EventBusUtil.h"
#include "game/core/Events.h"

using namespace Tovrin::Events;
using Driveable::Core::ControllerType;
using Driveable::Core::OnControllerChanged;

namespace {
struct TestEvent : IEvent {
    // Tells raises apart in the traces; an event raised as {} carries 0.
    int value = 0;
};
// No binding is registered for this type, so its bus is empty whenever it is raised.
struct OtherEvent : IEvent {};

class EventBusTest : public ::testing::Test {
protected:
    engine::LogCapture log;
    // Runs once the test body's own bindings are destroyed but while log still exists. Leftovers
    // on the static buses would otherwise show up in the BindingCount checks of the next test.
    void TearDown() override {
        EventBus<TestEvent>::Clear();
        EventBus<OtherEvent>::Clear();
    }
};
}  // namespace

TEST_F(EventBusTest, RaiseWithNoBindingsDoesNothing) {
    EventBus<OtherEvent>::Raise({});
    // An empty bus is an ordinary state, so the raise must not log anything about it either.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(EventBusTest, HandlerGetsItsOwnCopyAndNoArgsHandlerIsCalledOnce) {
    int seen = 0, calls = 0;
    EventBinding<TestEvent> withArg([&](TestEvent e) {
        seen = e.value;
        e.value = 99;  // a copy: the next handler must not see this
    });
    // Runs after withArg because it is registered after it; with one shared event object it would
    // read 99 here.
    EventBinding<TestEvent> other([&](TestEvent e) { EXPECT_EQ(e.value, 7); });
    EventBinding<TestEvent> noArg(std::function<void()>([&] { ++calls; }));
    EventBus<TestEvent>::Register(&withArg);
    EventBus<TestEvent>::Register(&other);
    EventBus<TestEvent>::Register(&noArg);
    TestEvent e;
    e.value = 7;
    EventBus<TestEvent>::Raise(e);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(calls, 1);
}

// Registration is keyed by the binding's address, so a repeat adds no second entry; otherwise this
// one raise would give 2 calls.
TEST_F(EventBusTest, SameBindingRegisteredTwiceIsCalledOnce) {
    int calls = 0;
    EventBinding<TestEvent> b(std::function<void()>([&] { ++calls; }));
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(calls, 1);
}

TEST_F(EventBusTest, DeregisteringALaterBindingDuringARaiseSkipsIt) {
    int calls = 0;
    EventBinding<TestEvent>* victim = nullptr;
    // Captures victim by reference, so the pointer can be filled in below, after second exists,
    // and is read only when the raise runs.
    EventBinding<TestEvent> first(std::function<void()>([&] { EventBus<TestEvent>::Deregister(victim); }));
    EventBinding<TestEvent> second(std::function<void()>([&] { ++calls; }));
    victim = &second;
    EventBus<TestEvent>::Register(&first);
    EventBus<TestEvent>::Register(&second);
    // This bus delivers in registration order, so the victim comes after the handler that removes it.
    EventBus<TestEvent>::Raise({});
    // The second raise makes first deregister the same binding again, which must change nothing:
    // the count stays at 1, for first itself.
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(EventBus<TestEvent>::BindingCount(), 1);
}

TEST_F(EventBusTest, BindingRegisteredDuringARaiseIsFirstCalledNextRaise) {
    int lateCalls = 0;
    EventBinding<TestEvent> late(std::function<void()>([&] { ++lateCalls; }));
    EventBinding<TestEvent> registrar(std::function<void()>([&] { EventBus<TestEvent>::Register(&late); }));
    EventBus<TestEvent>::Register(&registrar);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(lateCalls, 0);
    // The registrar runs again here and registers late a second time. As late is already on the
    // bus, it still gets one call, not two.
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(EventBusTest, BindingRemadeAtTheSameAddressDuringARaiseWaitsForTheNextRaise) {
    // A handler tears a later binding down and builds a new one in the very same storage (a
    // component re-enabled in place does exactly this). The new binding is a different listener:
    // it was registered during the raise, so it must not be called by it.
    int oldCalls = 0, newCalls = 0;
    bool rebuilt = false;
    // The optional keeps its value in fixed storage, so reset followed by emplace puts a new
    // binding at the old address. A bus that recognised bindings by address alone would take the
    // new one for the old and call it in this raise.
    std::optional<EventBinding<TestEvent>> slot;
    slot.emplace(std::function<void()>([&] { ++oldCalls; }));
    const void* oldAddress = &*slot;
    EventBinding<TestEvent> rebuilder(std::function<void()>([&] {
        // Rebuild only once: doing it again in the second raise would replace the new binding
        // before its turn, and newCalls would stay 0.
        if (rebuilt) return;
        rebuilt = true;
        // Destroying the old binding also takes it off the bus, which is why the count below is 2
        // (rebuilder and the new binding) and not 3.
        slot.reset();
        slot.emplace(std::function<void()>([&] { ++newCalls; }));
        // Confirms the premise of the test. Inside a lambda a failed ASSERT leaves only the
        // lambda, not the whole test.
        ASSERT_EQ(static_cast<const void*>(&*slot), oldAddress);
        EventBus<TestEvent>::Register(&*slot);
    }));
    EventBus<TestEvent>::Register(&rebuilder);
    EventBus<TestEvent>::Register(&*slot);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 0);
    EXPECT_EQ(EventBus<TestEvent>::BindingCount(), 2);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(newCalls, 1);
}

TEST_F(EventBusTest, NestedRaiseAndRemovalInsideItKeepTheOuterRaiseConsistent) {
    // Table of orders: which bindings each raise reaches when the first handler raises again and
    // the inner raise removes the third binding.
    std::vector<std::string> trace;
    EventBinding<TestEvent>* third = nullptr;
    int depth = 0;
    EventBinding<TestEvent> a([&](TestEvent e) {
        trace.push_back("a" + std::to_string(e.value));
        // Only the outer event starts a nested raise; without this check the handler would recurse
        // without end.
        if (e.value == 1) {
            ++depth;
            TestEvent inner;
            inner.value = 2;
            EventBus<TestEvent>::Raise(inner);
            --depth;
        }
    });
    EventBinding<TestEvent> b([&](TestEvent e) {
        trace.push_back("b" + std::to_string(e.value));
        // Runs in the inner raise, while the outer one is still inside a and has yet to reach b
        // and c.
        if (e.value == 2) EventBus<TestEvent>::Deregister(third);
    });
    EventBinding<TestEvent> c([&](TestEvent e) { trace.push_back("c" + std::to_string(e.value)); });
    third = &c;
    EventBus<TestEvent>::Register(&a);
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Register(&c);
    TestEvent outer;
    outer.value = 1;
    EventBus<TestEvent>::Raise(outer);
    // The outer raise calls a (a1), which raises 2: a2, then b2 removes c, so the inner raise
    // skips it. Back in the outer raise b1 follows, and c is skipped there too although it was
    // registered when that raise began.
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
    EXPECT_EQ(EventBus<TestEvent>::BindingCount(), 2);
    trace.clear();
    // The value 3 neither nests nor deregisters, so this raise shows the plain state left behind:
    // a, then b.
    outer.value = 3;
    EventBus<TestEvent>::Raise(outer);
    EXPECT_EQ(trace, (std::vector<std::string>{"a3", "b3"}));
}

TEST_F(EventBusTest, HandlerAddedToABindingDuringItsCallWaitsAndARemovedOneIsSkipped) {
    int added = 0, removedCalls = 0;
    EventBinding<TestEvent> b(std::function<void()>([] {}));
    // Make returns a handle that can be kept, so that the same handler can later be passed to
    // Remove.
    auto removed = Multicast<>::Make(std::function<void()>([&] { ++removedCalls; }));
    auto adder = Multicast<>::Make(std::function<void()>([&] {
        b.Add(std::function<void()>([&] { ++added; }));
        b.Remove(removed);
    }));
    b.Add(adder);
    // Added after adder, so its turn has not yet come when adder takes it off.
    b.Add(removed);
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(added, 0);
    EXPECT_EQ(removedCalls, 0);
    // With adder gone, the next raise runs the lambda it added without adding another one.
    b.Remove(adder);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removedCalls, 0);
}

TEST_F(EventBusTest, BindingDestroyedByItsOwnHandlerEndsItsTurnSafely) {
    int after = 0;
    std::unique_ptr<EventBinding<TestEvent>> doomed;
    // The handler destroys the very binding that is calling it. The pointer is declared empty
    // beforehand so that the lambda can capture it by reference.
    doomed = std::make_unique<EventBinding<TestEvent>>([&](TestEvent) { doomed.reset(); });
    doomed->Add(std::function<void()>([&] { ++after; }));
    EventBinding<TestEvent> next(std::function<void()>([&] { ++after; }));
    // The bus gets only a raw pointer; ownership stays with doomed, so the reset inside the
    // handler really ends the binding's life.
    EventBus<TestEvent>::Register(doomed.get());
    EventBus<TestEvent>::Register(&next);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(after, 1);  // only the other binding; the dead one's no-argument handler is gone
    EXPECT_EQ(EventBus<TestEvent>::BindingCount(), 1);
}

TEST_F(EventBusTest, DeregisterTwiceOrBeforeRegisterIsHarmlessAndADestroyedBindingLeaves) {
    {
        EventBinding<TestEvent> b(std::function<void()>([] {}));
        EventBus<TestEvent>::Deregister(&b);
        EventBus<TestEvent>::Register(&b);
        EventBus<TestEvent>::Deregister(&b);
        EventBus<TestEvent>::Deregister(&b);
        // Left registered on purpose when the scope ends: the count of 0 below shows that the
        // destructor takes the binding off the bus.
        EventBus<TestEvent>::Register(&b);
    }
    EXPECT_EQ(EventBus<TestEvent>::BindingCount(), 0);
    // Would reach a dead object if the bus still held its address.
    EventBus<TestEvent>::Raise({});
}

TEST_F(EventBusTest, AddAndRemoveHandlersOnABinding) {
    struct Receiver {
        int hits = 0;
        void OnHit(TestEvent) { ++hits; }
    } r;
    EventBinding<TestEvent> b(&r, &Receiver::OnHit);
    // Built from the same object and method as the handler given to the constructor, so b then
    // holds two equal entries.
    auto h = Multicast<TestEvent>::Make(&r, &Receiver::OnHit);
    b.Add(h);  // now twice
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(r.hits, 2);
    b.Remove(h);  // the last occurrence
    EventBus<TestEvent>::Raise({});
    // Two hits from the first raise and one from the entry that is left make 3.
    EXPECT_EQ(r.hits, 3);
}

TEST_F(EventBusTest, HandlerExceptionLeavesTheRaiseAndReachesTheRaiser) {
    EventBinding<TestEvent> thrower(std::function<void()>([] { throw std::runtime_error("boom"); }));
    EventBus<TestEvent>::Register(&thrower);
    // The bus neither swallows the exception nor logs it; the caller of Raise has to deal with it.
    EXPECT_THROW(EventBus<TestEvent>::Raise({}), std::runtime_error);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(EventBusTest, ClearLogsTheShortNameAndEmptiesTheBus) {
    int calls = 0;
    EventBinding<OnControllerChanged> b([&](OnControllerChanged e) {
        EXPECT_EQ(e.controller, ControllerType::Car);
        ++calls;
    });
    EventBus<OnControllerChanged>::Register(&b);
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(ControllerType::Car));
    // The fixture does not clear this event type, so the test has to empty the bus itself. The
    // raise that follows must then leave calls at 1.
    EventBus<OnControllerChanged>::Clear();
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(ControllerType::Car));
    EXPECT_EQ(calls, 1);
    // The logged name leaves out the namespace, although the type lives in Driveable::Core.
    EXPECT_TRUE(log.Contains("Clearing OnControllerChanged bindings"));
}

TEST(EventBusUtilTest, StartUpInitialisesSixteenBusesInCatalogueOrder) {
    engine::LogCapture log;
    // The work is done once per process, so its log lines can be captured here only if nothing in
    // the process called it earlier.
    EventBusUtil::Initialize();
    EventBusUtil::Initialize();  // once per process
    const std::vector<std::string> expected = {
        "Initialized EventBus<OnControllerChanged>", "Initialized EventBus<OnTPSActive>",
        "Initialized EventBus<OnProvideIK>",         "Initialized EventBus<OnDriveableCameraSwitch>",
        "Initialized EventBus<OnTrafficToDriveable>", "Initialized EventBus<OnActivePlayer>",
        "Initialized EventBus<OnBoostState>",        "Initialized EventBus<OnTPSSelected>",
        "Initialized EventBus<OnDriverSORemove>",    "Initialized EventBus<OnSettingSave>",
        "Initialized EventBus<OnCoinsCharged>",      "Initialized EventBus<OnModeSelected>",
        "Initialized EventBus<OnModeSkipLevelSelected>", "Initialized EventBus<OnSwitchPanel>",
        "Initialized EventBus<OnEnterLeftSidedAd>",  "Initialized EventBus<OnExitLeftSidedAd>"};
    std::vector<std::string> got;
    for (auto& e : log.Entries()) got.push_back(e.text);
    // Compares order as well as content; a second round of initialisation would give 32 entries in
    // place of 16.
    EXPECT_EQ(got, expected);
    ASSERT_EQ(EventBusUtil::EventBusTypes().size(), 16u);
    EXPECT_EQ(EventBusUtil::EventBusTypes()[5].name, "EventBus<OnActivePlayer>");
    log.Clear();
    EventBusUtil::ClearAllBuses();
    // One heading line and then one line for each of the 16 buses.
    ASSERT_EQ(log.Entries().size(), 17u);
    EXPECT_EQ(log.Entries()[0].text, "Clearing all buses...");
    EXPECT_EQ(log.Entries()[1].text, "Clearing OnControllerChanged bindings");
}

TEST(PredefinedAssemblyUtilTest, OnlyGameModulesAreSearchedAndEditorKindsAreRecognised) {
    using P = PredefinedAssemblyUtil;
    EXPECT_EQ(P::GetAssemblyType(P::kGameModule), P::AssemblyType::AssemblyGame);
    EXPECT_EQ(P::GetAssemblyType(P::kEditorModule), P::AssemblyType::AssemblyEditor);
    EXPECT_EQ(P::GetAssemblyType(P::kEditorFirstPassModule), P::AssemblyType::AssemblyEditorFirstPass);
    EXPECT_EQ(P::GetAssemblyType(P::kGameFirstPassModule), P::AssemblyType::AssemblyGameFirstPass);
    // An unknown module name gives an empty optional, not a default kind.
    EXPECT_FALSE(P::GetAssemblyType("libc").has_value());
    auto types = P::GetTypes(std::type_index(typeid(IEvent)));
    // TestEvent and OtherEvent also derive from IEvent but are not counted, so the lookup does not
    // return every derived type in the program.
    EXPECT_EQ(types.size(), 16u);
    // The search yields the types that implement the interface and leaves out the interface
    // itself.
    for (auto& t : types) EXPECT_NE(t.type, std::type_index(typeid(IEvent)));
}

TEST_F(EventBusTest, HandlerAddedToALaterBindingDuringARaiseWaitsForTheNextRaise) {
    // The first binding adds handlers to the second one, which this raise has yet to reach.
    std::vector<std::string> trace;
    EventBinding<TestEvent> later([&](TestEvent e) { trace.push_back("later" + std::to_string(e.value)); });
    EventBinding<TestEvent> first([&](TestEvent e) {
        trace.push_back("first" + std::to_string(e.value));
        // Adds only in the first raise, so each added handler appears once in the second trace.
        if (e.value == 1) {
            later.Add([&](TestEvent ev) { trace.push_back("added" + std::to_string(ev.value)); });
            later.Add(std::function<void()>([&] { trace.push_back("addedNoArgs"); }));
        }
    });
    EventBus<TestEvent>::Register(&first);
    EventBus<TestEvent>::Register(&later);
    TestEvent e;
    e.value = 1;
    EventBus<TestEvent>::Raise(e);
    // later is called with the handlers it had when the raise began, even though the new ones were
    // in place before its turn.
    EXPECT_EQ(trace, (std::vector<std::string>{"first1", "later1"}));
    trace.clear();
    e.value = 2;
    EventBus<TestEvent>::Raise(e);
    EXPECT_EQ(trace, (std::vector<std::string>{"first2", "later2", "added2", "addedNoArgs"}));
}

TEST_F(EventBusTest, HandlerRemovedDuringARaiseKeepsItsStateUntilItsCallEnds) {
    // A handler that takes itself off (and one that takes off a later one) must still be able to
    // use what it captured: its callable lives until the raise is over.
    struct Probe {
        bool* destroyed;
        explicit Probe(bool* d) : destroyed(d) {}
        // Declaring the copy constructor also suppresses the implicit move, so a lambda holding a
        // Probe copies it when moved, and each source left behind sets the flag when it dies.
        Probe(const Probe& o) : destroyed(o.destroyed) {}
        ~Probe() { *destroyed = true; }
    };
    bool selfDestroyed = false, laterDestroyed = false;
    bool selfAliveAfterRemove = false;
    int laterCalls = 0;
    EventBinding<TestEvent> b(std::function<void()>([] {}));
    // Declared before it is assigned, so that the lambda below can capture it by reference and
    // remove itself.
    typename Multicast<TestEvent>::Handler self;
    auto later = Multicast<TestEvent>::Make([probe = Probe(&laterDestroyed), &laterCalls](TestEvent) { ++laterCalls; });
    self = Multicast<TestEvent>::Make([probe = Probe(&selfDestroyed), &b, &self, &later, &selfAliveAfterRemove](TestEvent) {
        b.Remove(self);
        b.Remove(later);
        // Reads through the handler's own capture: if Remove had destroyed the callable, the flag
        // would already be true.
        selfAliveAfterRemove = !*probe.destroyed;
    });
    b.Add(self);
    b.Add(later);
    // Has to come after both handlers are built and added, since a flag set by a temporary would
    // make the check inside self fail.
    selfDestroyed = laterDestroyed = false;  // the copies made while building are gone
    EventBus<TestEvent>::Register(&b);
    EventBus<TestEvent>::Raise({});
    EXPECT_TRUE(selfAliveAfterRemove);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(b.OnEvent().Count(), 0);
    EventBus<TestEvent>::Raise({});
    EXPECT_EQ(laterCalls, 0);
}

TEST_F(EventBusTest, RaisesAfterChangesReachExactlyTheCurrentHandlers) {
    // Registration, handler changes and deregistration between raises: each raise reflects them.
    int a = 0, b = 0, c = 0;
    EventBinding<TestEvent> ba([&](TestEvent) { ++a; });
    EventBinding<TestEvent> bb(std::function<void()>([&] { ++b; }));
    EventBus<TestEvent>::Register(&ba);
    EventBus<TestEvent>::Raise({});
    EventBus<TestEvent>::Register(&bb);
    EventBus<TestEvent>::Raise({});
    auto hc = Multicast<TestEvent>::Make([&](TestEvent) { ++c; });
    ba.Add(hc);
    EventBus<TestEvent>::Raise({});
    ba.Remove(hc);
    EventBus<TestEvent>::Deregister(&bb);
    EventBus<TestEvent>::Raise({});
    {
        EventBinding<TestEvent> temp([&](TestEvent) { ++c; });
        EventBus<TestEvent>::Register(&temp);
        EventBus<TestEvent>::Raise({});
    }
    EventBus<TestEvent>::Raise({});
    // Six raises: a is called in all of them, b in the second and third, and c in the third
    // through hc and in the fifth through temp, which leaves the bus at the end of its scope.
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 2);
}
