/*
 * Covers the events that designers wire up through data assets and components: game events with
 * listeners, typed channels that carry a value, and named animation events. A listener registers
 * itself with the asset it points to when it is enabled or created, and raising the asset then
 * runs the listener's own response. Since assets and listeners can be destroyed in either order,
 * several tests check the registered counts and what is left after one side is gone. Listeners
 * that need their fields set first are added to an inactive object, which is then activated.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/DataAssets.h"
#include "game/core/AnimationEventReceiver.h"
#include "game/core/EventChannel.h"
#include "game/core/EventListener.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameEventSO.h"
#include "tests/support/HeadlessWorld.h"

using namespace Tovrin::Events;

namespace {

// Data assets live for the whole process in the game; tests keep theirs the same way, so that
// listeners torn down with the world never outlive the asset they talk to.
template <class T>
T& NewAsset() {
    // One list per asset type. The elements are held by pointer, so references handed out earlier
    // stay valid when the vector grows.
    static std::vector<std::unique_ptr<T>> assets;
    return *assets.emplace_back(std::make_unique<T>());
}

class DesignerEventsTest : public testing_support::WorldTest {
protected:
    // Builds an object with a listener whose response records the object's name. The trace is
    // captured by reference and must outlive any raise; the name is copied.
    GameEventListener* MakeListener(const std::string& name, GameEventSO* ev, std::vector<std::string>& trace) {
        auto* obj = engine::SceneObject::Create(name);
        auto* l = obj->AddComponent<GameEventListener>();
        l->_event = ev;
        l->_response.AddListener([&trace, name] { trace.push_back(name); });
        // Enabled before the event was set: register the way content does, by re-enabling.
        l->SetEnabled(false);
        l->SetEnabled(true);
        return l;
    }
};

TEST_F(DesignerEventsTest, GameEventCallsListenersLastRegisteredFirst) {
    GameEventSO& ev = NewAsset<GameEventSO>();
    std::vector<std::string> trace;
    MakeListener("A", &ev, trace);
    MakeListener("B", &ev, trace);
    MakeListener("C", &ev, trace);
    ev.Raise();
    // The last to register is called first, so content that depends on order has to register in
    // reverse.
    EXPECT_EQ(trace, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(DesignerEventsTest, ListenerDisablingItselfOrAnotherDuringRaise) {
    GameEventSO& ev = NewAsset<GameEventSO>();
    std::vector<std::string> trace;
    auto* a = MakeListener("A", &ev, trace);
    auto* b = MakeListener("B", &ev, trace);
    auto* c = MakeListener("C", &ev, trace);
    // C (called first) disables itself and A; A is skipped, B still runs once.
    c->_response.AddListener([&] {
        c->SetEnabled(false);
        a->SetEnabled(false);
    });
    ev.Raise();
    // The list shrinks from three to one while it is being walked. A must not run after its
    // removal, and B must be neither skipped nor called twice.
    EXPECT_EQ(trace, (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(ev.ListenerCount(), 1);
    trace.clear();
    ev.Raise();
    EXPECT_EQ(trace, std::vector<std::string>{"B"});
    (void)b;
}

TEST_F(DesignerEventsTest, RegisteringTwiceMeansCalledTwiceAndUnregisterRemovesOne) {
    GameEventSO& ev = NewAsset<GameEventSO>();
    std::vector<std::string> trace;
    auto* a = MakeListener("A", &ev, trace);
    // MakeListener has already registered it once. The event keeps duplicates, unlike the
    // channels, so one raise now gives two calls and one removal leaves one.
    ev.RegisterListener(a);
    ev.Raise();
    EXPECT_EQ(trace, (std::vector<std::string>{"A", "A"}));
    ev.UnRegisterListener(a);
    trace.clear();
    ev.Raise();
    EXPECT_EQ(trace, std::vector<std::string>{"A"});
}

TEST_F(DesignerEventsTest, DestroyedListenerIsNotCalled) {
    GameEventSO& ev = NewAsset<GameEventSO>();
    std::vector<std::string> trace;
    auto* a = MakeListener("A", &ev, trace);
    MakeListener("B", &ev, trace);
    // Destroy takes effect during the following step, so the raise comes after it.
    engine::Destroy(a->gameObject());
    Step();
    ev.Raise();
    EXPECT_EQ(trace, std::vector<std::string>{"B"});
}

TEST_F(DesignerEventsTest, ChannelsPassValuesToTheirListeners) {
    auto& speed = NewAsset<Platformer::FloatEventChannel>();
    auto& laps = NewAsset<Platformer::IntEventChannel>();
    auto& horn = NewAsset<Platformer::EventChannel<>>();
    std::vector<float> speeds;
    std::vector<int> lapCounts;
    int honks = 0;

    auto* obj = Make("HUD");
    auto* f = obj->AddComponent<Platformer::FloatEventListener>();
    // Fields are set by the builder before the object's creation: mimic with an inactive object.
    obj->SetActive(false);
    auto* inactive = Make("Dash");
    inactive->SetActive(false);
    auto* fl = inactive->AddComponent<Platformer::FloatEventListener>();
    fl->eventChannel = &speed;
    fl->onRaised.AddListener([&](float v) { speeds.push_back(v); });
    auto* il = inactive->AddComponent<Platformer::IntEventListener>();
    il->eventChannel = &laps;
    il->onRaised.AddListener([&](int v) { lapCounts.push_back(v); });
    auto* el = inactive->AddComponent<Platformer::EventListener<>>();
    el->eventChannel = &horn;
    // A channel without a value still passes an Empty object, so its listeners take one parameter
    // like the others.
    el->onRaised.AddListener([&](Platformer::Empty) { ++honks; });
    inactive->SetActive(true);  // creation: the listeners register
    (void)f;

    speed.Invoke(12.5f);
    laps.Invoke(3);
    horn.Invoke({});
    horn.Invoke({});
    EXPECT_EQ(speeds, std::vector<float>{12.5f});
    EXPECT_EQ(lapCounts, std::vector<int>{3});
    EXPECT_EQ(honks, 2);

    // A set by identity: registering again changes nothing.
    speed.Register(fl);
    EXPECT_EQ(speed.ObserverCount(), 1);

    // Deactivating does not deregister (only destruction does).
    inactive->SetActive(false);
    speed.Invoke(1.0f);
    // The inactive listener still received 1.0, making two values. Code that must stay quiet while
    // inactive cannot rely on deactivation.
    EXPECT_EQ(speeds.size(), 2u);
    engine::Destroy(inactive);
    Step();
    EXPECT_EQ(speed.ObserverCount(), 0);
    EXPECT_EQ(laps.ObserverCount(), 0);
}

TEST_F(DesignerEventsTest, ChannelSkipsListenerDeregisteredByAnEarlierOneAndPassesExceptionsOn) {
    auto& ch = NewAsset<Platformer::IntEventChannel>();
    auto* host = Make("Host");
    host->SetActive(false);
    auto* first = host->AddComponent<Platformer::IntEventListener>();
    auto* second = host->AddComponent<Platformer::IntEventListener>();
    first->eventChannel = &ch;
    second->eventChannel = &ch;
    host->SetActive(true);
    int secondCalls = 0;
    // Runs while the channel is calling its listeners: the second is still waiting for its turn
    // when it is removed, and must not be called for this value.
    first->onRaised.AddListener([&](int) { ch.Deregister(second); });
    second->onRaised.AddListener([&](int) { ++secondCalls; });
    ch.Invoke(1);
    EXPECT_EQ(secondCalls, 0);

    // SetListener replaces the earlier response, so the throw is all that is left. The exception
    // comes out of Invoke to the caller; the channel does not swallow it.
    first->onRaised.SetListener([](int) { throw std::runtime_error("bad wiring"); });
    EXPECT_THROW(ch.Invoke(2), std::runtime_error);
}

TEST_F(DesignerEventsTest, AnimationEventReceiverRunsTheFirstExactMatch) {
    auto* obj = Make("Rider");
    auto* r = obj->AddComponent<AnimationEventReceiver>();
    std::vector<std::string> trace;
    // Two entries share a name on purpose: the search stops at the first, so foot-2 must never
    // appear.
    r->animationEvents.resize(3);
    r->animationEvents[0].eventName = "OnRightFootIk";
    r->animationEvents[0].OnAnimationEvent.AddListener([&] { trace.push_back("foot-1"); });
    r->animationEvents[1].eventName = "OnRightFootIk";
    r->animationEvents[1].OnAnimationEvent.AddListener([&] { trace.push_back("foot-2"); });
    r->animationEvents[2].eventName = "Door";
    r->animationEvents[2].OnAnimationEvent.AddListener([&] { trace.push_back("door"); });

    const struct {
        const char* name;
        std::vector<std::string> expected;
    } cases[] = {
        {"OnRightFootIk", {"foot-1"}}, {"onrightfootik", {}}, {"Door", {"door"}}, {"Door ", {}}, {"", {}},
    };
    for (const auto& c : cases) {
        trace.clear();
        // Names are compared exactly. A different case or a trailing blank matches nothing, and
        // the trace stays empty.
        r->OnAnimationEventTriggered(c.name);
        EXPECT_EQ(trace, c.expected) << '"' << c.name << '"';
    }
    // Clip events reach it by name.
    trace.clear();
    // The result is the number of receivers that took the message, here the one component on the
    // rider.
    EXPECT_EQ(engine::SendMessage(*obj, "OnAnimationEventTriggered", std::string("Door")), 1);
    EXPECT_EQ(trace, std::vector<std::string>{"door"});
}

TEST(DesignerEventAssetsTest, EventsLoadAsSharedDataAssets) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing files.
    const fs::path dir = fs::temp_directory_path() / ("citydrive-events-" + std::to_string(::getpid()));
    const fs::path folder = dir / "DesignerEventsTest";
    fs::create_directories(folder);
    // The type string in the file selects the asset class. The temporary stream closes at the end
    // of the statement, so the text is on disk before anything loads it.
    std::ofstream(folder / "LevelWon.json") << R"({"type": "GameEventSO"})";
    std::ofstream(folder / "Speed.json") << R"({"type": "FloatEventChannel"})";
    std::ofstream(folder / "Horn.json") << R"({"type": "EventChannel"})";
    engine::LogCapture log;
    // Other assets stay loaded: only paths of this test's own folder are read from the temp dir.
    const fs::path previous = engine::ContentDir();
    engine::SetContentDir(dir);
    // The loader has to know the type names before the first load below.
    RegisterDesignerEventAssetTypes();

    auto* won = engine::LoadDataAsset<GameEventSO>("DesignerEventsTest/LevelWon");
    ASSERT_NE(won, nullptr);
    // A second load of the same path returns the same object, which is how a raiser and its
    // listeners come to share one event.
    EXPECT_EQ(won, engine::LoadDataAsset<GameEventSO>("DesignerEventsTest/LevelWon"));
    EXPECT_NE(engine::LoadDataAsset<Platformer::FloatEventChannel>("DesignerEventsTest/Speed"), nullptr);
    EXPECT_NE(engine::LoadDataAsset<Platformer::EventChannel<>>("DesignerEventsTest/Horn"), nullptr);
    // The file holds a float channel, so asking for an int channel gives null rather than an
    // object of the wrong type.
    EXPECT_EQ(engine::LoadDataAsset<Platformer::IntEventChannel>("DesignerEventsTest/Speed"), nullptr);

    // The content folder is process-wide, so it is put back before the temporary one is deleted.
    engine::SetContentDir(previous);
    fs::remove_all(dir);
}

}  // namespace

// An asset can go first (a test's cache cleared, the process ending in another order): its
// listeners then read it as gone, and their teardown never touches the freed asset.
TEST_F(DesignerEventsTest, ListenersOfAnAssetThatWentFirstSeeItGoneAndTearDownSafely) {
    // Owned here instead of through NewAsset, because the test has to free the assets while their
    // listeners are still alive.
    auto event = std::make_unique<GameEventSO>();
    auto channel = std::make_unique<Platformer::FloatEventChannel>();
    std::vector<std::string> trace;
    GameEventListener* gl = MakeListener("Door", event.get(), trace);
    auto* host = Make("Gauge");
    host->SetActive(false);
    auto* fl = host->AddComponent<Platformer::FloatEventListener>();
    fl->eventChannel = channel.get();
    host->SetActive(true);
    // Both must be registered before the assets go, or the teardown below would have nothing to
    // unregister and would prove nothing.
    ASSERT_EQ(event->ListenerCount(), 1);
    ASSERT_EQ(channel->ObserverCount(), 1);

    event.reset();
    channel.reset();
    // The listeners' fields notice the loss by themselves: nothing here clears them, yet both now
    // read as empty.
    EXPECT_FALSE(gl->_event);
    EXPECT_FALSE(fl->eventChannel);
    gl->SetEnabled(false);  // would unregister from the freed event
    engine::Destroy(gl->gameObject());
    engine::Destroy(host);  // would deregister from the freed channel
    Step();
    // Finding no object at that path, inactive ones included, shows that the teardown ran to its
    // end.
    EXPECT_EQ(engine::FindObjectByPath("Gauge", true), nullptr);

    // A copy of an asset is an asset of its own: it keeps nothing of the original alive.
    auto original = std::make_unique<GameEventSO>();
    GameEventListener* ol = MakeListener("Original", original.get(), trace);
    // Copied while one listener is registered, so the copy's list starts with that entry. The
    // listener's field still refers to the original and reads as empty once that is freed.
    const GameEventSO copy = *original;
    original.reset();
    EXPECT_FALSE(ol->_event);
    engine::Destroy(ol->gameObject());
    Step();
    EXPECT_EQ(copy.ListenerCount(), 1) << "the copy's own list is left as it was";
}
