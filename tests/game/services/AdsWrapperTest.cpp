/*
 * Drives the ads facade through simulated frames and checks which panels show, when an
 * interstitial is counted and which continuation runs. Each test builds the overlay, sets the
 * network state or time scale, makes a request, then steps to just before and just after the
 * expected moment. Requests made offline are answered inside the call itself, so those checks come
 * before any stepping. Network state, ad settings and the ad manager are reached through static
 * calls, so the fixture resets ad state on both sides of a test. A derived fixture adds an
 * analytics file that is read back line by line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/services/ServicesScreens.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/flow/SoundManager.h"
#include "game/services/AdsWrapper.h"
#include "packages/ads/AdManager.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using engine::NetworkReachability;
using Tovrin::Advertisement::AdAction;
using Tovrin::Advertisement::AdsWrapper;

class AdsWrapperTest : public services_test::ServicesTest {
protected:
    // The ad settings and the facade's static state outlive a single test, so both are reset here
    // as well as in TearDown. A test that changes the rewarded behaviour then cannot influence the
    // next one.
    void SetUp() override {
        ads::ResetSettingsForTests();
        AdsWrapper::ResetForTests();
        Make("EventSystem")->AddComponent<engine::ui::EventSystem>();
    }
    void TearDown() override {
        ads::ResetSettingsForTests();
        AdsWrapper::ResetForTests();
    }
    // Keeps the overlay's root in the fixture, for tests that need the object after the call, and
    // returns the facade component on it. With checkInternet true the step made here already
    // belongs to the network watch's first second.
    AdsWrapper* Facade(bool checkInternet = false) {
        root = content::BuildAdsOverlay(checkInternet);
        Step();  // calls come from inside a running game, as they do in play
        return root->GetComponent<AdsWrapper>();
    }
    static void Online(bool on) {
        engine::Device::SetInternetReachability(on ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : NetworkReachability::NotReachable);
    }
    // A null reference and a panel under an inactive parent both count as not shown, so a panel is
    // visible here only if its canvas is active too.
    static bool Shown(const engine::Ref<engine::SceneObject>& panel) { return panel && panel->activeInHierarchy(); }
    int Interstitials() { return ads::AdManager::Instance().interstitialsShown(); }
    // The step after the event gives the interface a frame to handle the click before the caller
    // checks the result.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    engine::SceneObject* root = nullptr;
};

// Both continuations have to run, in this order, before the call returns, as no frame passes
// before the first check. The three seconds afterwards would expose a delayed ad or a second call.
TEST_F(AdsWrapperTest, OfflineLoadingPanelRunsTheContinuationThenNoInternetAtOnceAndShowsNothing) {
    AdsWrapper* ads = Facade();
    Online(false);
    std::vector<std::string> calls;
    ads->ShowInterstitialWithLoadingPanel([&] { calls.push_back("behaviour"); },
                                          [&] { calls.push_back("noInternet"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"behaviour", "noInternet"}));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
    EXPECT_FALSE(Shown(ads->loadingPanel));
    StepSeconds(3);
    EXPECT_EQ(Interstitials(), 0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AdsWrapperTest, OfflineEveryPresentationStillContinuesAtOnce) {
    AdsWrapper* ads = Facade();
    Online(false);
    int calls = 0;
    ads->ShowInterstitialWithLoadingText([&] { ++calls; });
    ads->ShowInterstitialWithLoadingCount([&] { ++calls; });
    ads->ShowInterstitialWithFillerLoading([&] { ++calls; });
    ads->ShowInterstitialWithLoadingPanel(nullptr, nullptr);  // empty continuations are fine
    // Three calls passed a counter and the fourth passed nothing, so the total is 3.
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(Shown(ads->loadingCanvas));
    EXPECT_EQ(Interstitials(), 0);
}

TEST_F(AdsWrapperTest, TheLoadingPanelEndsOnRealTimeEvenWhileTheGameIsPaused) {
    AdsWrapper* ads = Facade();
    engine::Time::SetTimeScale(0);
    int calls = 0;
    ads->ShowInterstitialWithLoadingPanel([&] { ++calls; }, [&] { calls += 100; });
    EXPECT_TRUE(Shown(ads->loadingCanvas));
    EXPECT_TRUE(Shown(ads->loadingPanel));
    StepSeconds(1.4f);
    EXPECT_EQ(Interstitials(), 0);
    StepSeconds(0.2f);
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_TRUE(Shown(ads->loadingPanel));
    EXPECT_EQ(calls, 0);
    StepSeconds(0.45f);
    EXPECT_EQ(calls, 1) << "about 2 s of real time, with the time scale at 0";
    EXPECT_FALSE(Shown(ads->loadingCanvas));
    EXPECT_FALSE(Shown(ads->loadingPanel));
}

// Unlike the loading panel, this presentation has no pause after the ad: interstitial,
// continuation and hidden panel all fall between 1.4 and 1.6 s.
TEST_F(AdsWrapperTest, TheLoadingTextShowsTheInterstitialAfterOneAndAHalfSeconds) {
    AdsWrapper* ads = Facade();
    int calls = 0;
    ads->ShowInterstitialWithLoadingText([&] { ++calls; });
    EXPECT_TRUE(Shown(ads->loadingTextPanel));
    StepSeconds(1.4f);
    EXPECT_EQ(calls, 0);
    StepSeconds(0.2f);
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Shown(ads->loadingTextPanel));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
}

TEST_F(AdsWrapperTest, TheCountdownShowsThreeThenTwoOneZeroAndEndsWithTheInterstitial) {
    AdsWrapper* ads = Facade();
    int calls = 0;
    ads->ShowInterstitialWithLoadingCount([&] { ++calls; });
    EXPECT_TRUE(Shown(ads->loadingCountPanel));
    EXPECT_EQ(ads->loadingCountText->text, "3");
    // The first frame already takes the text from 3 to 2, and each later number lasts one second.
    // The extra 0.02 s in the next step moves the checks just past each change, so 1, 0 and the
    // end are read after they happen.
    Step();
    EXPECT_EQ(ads->loadingCountText->text, "2");
    StepSeconds(1.02f);
    EXPECT_EQ(ads->loadingCountText->text, "1");
    StepSeconds(1.0f);
    EXPECT_EQ(ads->loadingCountText->text, "0");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Interstitials(), 0);
    StepSeconds(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_FALSE(Shown(ads->loadingCountPanel));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
    EXPECT_EQ(ads->currentTime, 0.0f);
}

// The countdown runs on scaled time, in contrast to the loading panel. One frame brings it to 2,
// and ten seconds at time scale 0 must leave it there with its panel still up.
TEST_F(AdsWrapperTest, ThePausedCountdownStandsStill) {
    AdsWrapper* ads = Facade();
    int calls = 0;
    ads->ShowInterstitialWithLoadingCount([&] { ++calls; });
    Step();
    engine::Time::SetTimeScale(0);
    StepSeconds(10);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Shown(ads->loadingCountPanel));
    EXPECT_EQ(ads->loadingCountText->text, "2");
}

TEST_F(AdsWrapperTest, ASecondCountdownRestartsAtThreeAndDropsTheFirstContinuation) {
    AdsWrapper* ads = Facade();
    std::vector<int> calls;
    ads->ShowInterstitialWithLoadingCount([&] { calls.push_back(1); });
    StepSeconds(1.5f);
    ads->ShowInterstitialWithLoadingCount([&] { calls.push_back(2); });
    EXPECT_EQ(ads->loadingCountText->text, "3");
    // This is 4 s after the first request and 2.5 s after the second, so a surviving first
    // countdown would have called back by now. Another 0.6 s makes 3.1 s, enough for the restarted
    // one to finish.
    StepSeconds(2.5f);
    EXPECT_TRUE(calls.empty()) << "the restarted countdown runs its full three seconds";
    StepSeconds(0.6f);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    EXPECT_EQ(Interstitials(), 1);
}

// The AdAction ties the continuation to an owner object. Once the owner is destroyed, the
// countdown must stop by itself within two frames, hide its panels and show no ad, even after 4 s
// more, which is longer than a whole countdown.
TEST_F(AdsWrapperTest, ACountdownWhoseOwnerIsGoneStopsAndHidesItsPanels) {
    AdsWrapper* ads = Facade();
    engine::SceneObject* owner = Make("GameManagerStandIn");
    int calls = 0;
    ads->ShowInterstitialWithLoadingCount(AdAction(owner, [&] { ++calls; }));
    StepSeconds(1);
    engine::Destroy(owner);  // the gameplay scene went away mid-countdown
    Step(2);
    EXPECT_FALSE(ads->IsCountdownRunning());
    EXPECT_FALSE(Shown(ads->loadingCountPanel));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
    StepSeconds(4);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Interstitials(), 0);
}

TEST_F(AdsWrapperTest, CancellingTheCountdownHidesItsPanelsAndDropsTheContinuation) {
    AdsWrapper* ads = Facade();
    int calls = 0;
    ads->ShowInterstitialWithLoadingCount([&] { ++calls; });
    Step();
    // The time scale is set to 0 before cancelling, so hiding the panel cannot depend on scaled
    // time moving on. Later the scale returns to 1 for 4 s, long enough for a countdown that was
    // merely frozen to finish and call back.
    engine::Time::SetTimeScale(0);  // the pause screen arrives mid-countdown
    ads->CancelLoadingCount();
    EXPECT_FALSE(Shown(ads->loadingCountPanel));
    StepSeconds(2);
    EXPECT_FALSE(Shown(ads->loadingCountPanel)) << "nothing re-shows the panel over the pause screen";
    engine::Time::SetTimeScale(1);
    StepSeconds(4);
    EXPECT_EQ(calls, 0);
}

TEST_F(AdsWrapperTest, TheCountdownPlaysTheTimerSoundAndStopsTheEffectsAtTheEnd) {
    AdsWrapper* ads = Facade();
    engine::SceneObject* soundObj = Make("SoundManager");
    auto* sfx = soundObj->AddComponent<engine::AudioSource>();
    // With playOnAwake off, sound heard after the request comes from the countdown and not from
    // the source starting on its own.
    sfx->playOnAwake = false;
    auto* sound = soundObj->AddComponent<SoundManager>();
    sound->sfxAudioSource = sfx;
    sound->timerAudioClip = engine::AudioClip::Silent("Timer", 0.5f);
    Step();
    ads->ShowInterstitialWithLoadingCount(nullptr);
    EXPECT_TRUE(sfx->isPlaying());
    EXPECT_EQ(sfx->clip, sound->timerAudioClip);
    StepSeconds(0.3f);
    // After 0.3 s the playback position must be beyond 0.2 s. If the clip were started again each
    // frame, the position would stay near zero.
    const float position = sfx->time();
    EXPECT_GT(position, 0.2f) << "the timer is not restarted every frame";
    StepSeconds(3);
    EXPECT_FALSE(sfx->isPlaying());
    EXPECT_EQ(Interstitials(), 1);
}

TEST_F(AdsWrapperTest, TheFillerBarTriggersTheAdOnceAtThreeQuartersAndFinishesAfterTwoSeconds) {
    AdsWrapper* ads = Facade();
    // The game is paused before the request to show that this presentation sets the time scale
    // back to 1 itself; the bar's later progress is measured from there.
    engine::Time::SetTimeScale(0);
    int calls = 0;
    std::vector<std::string> labels;
    ads->ShowInterstitialWithFillerLoading([&] { ++calls; });
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(Shown(ads->fillerLoadingPanel));
    EXPECT_LT(ads->fillerImage->fillAmount(), 0.01f) << "the bar starts empty; its first step is this frame's";
    float shownAtTrigger = -1;
    // Steps one frame at a time and stops when the continuation runs; the limit of 200 frames,
    // about 3.3 s, keeps a stuck bar from looping forever. The fill is noted in the frame where
    // the interstitial count changes.
    for (int frame = 0; frame < 200 && calls == 0; ++frame) {
        const int before = Interstitials();
        Step();
        labels.push_back(ads->fillerProgressText->text);
        if (Interstitials() != before) shownAtTrigger = ads->fillerImage->fillAmount();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Interstitials(), 1);
    // A two-second bar at 60 frames per second grows by about 0.0083 per frame, so the tolerance
    // of 0.01 allows roughly one frame of delay.
    EXPECT_NEAR(shownAtTrigger, 0.75f, 0.01f);
    // One label is stored per frame, so the number of labels divided by 60 is the duration in
    // seconds: 120 labels make 2.0 s.
    EXPECT_NEAR(static_cast<float>(labels.size()) / 60.0f, 2.0f, 0.05f);
    for (const std::string& l : labels) {
        ASSERT_EQ(l.back(), '%');
        // stoi stops at the percent sign, so "87%" is read as 87.
        EXPECT_LE(std::stoi(l), 100) << l;
    }
    EXPECT_EQ(labels.back(), "100%");
    EXPECT_FALSE(Shown(ads->fillerLoadingPanel));
}

TEST_F(AdsWrapperTest, TheRuntimeCommercialComesEverySixtySecondsAndStopLeavesARunningCountdown) {
    AdsWrapper* ads = Facade();
    ads->StartRuntimeCommercial();
    StepSeconds(59.9f);
    EXPECT_FALSE(ads->IsCountdownRunning());
    StepSeconds(0.2f);
    EXPECT_TRUE(ads->IsCountdownRunning());
    StepSeconds(3.1f);
    EXPECT_EQ(Interstitials(), 1);
    // The clock now stands at 123.4 s. The first countdown began at 60 s and ended near 63, and
    // the next 60 s wait starts from that end, so the second countdown begins near 123 and is
    // still running here.
    StepSeconds(60.2f);
    EXPECT_TRUE(ads->IsCountdownRunning()) << "the next cycle started by itself";
    ads->StopRuntimeCommercial();
    StepSeconds(3.1f);
    EXPECT_EQ(Interstitials(), 2) << "stopping the cycle does not stop a countdown already running";
    StepSeconds(70);
    EXPECT_EQ(Interstitials(), 2) << "but that countdown does not start the cycle again";
    EXPECT_FALSE(ads->IsCountdownRunning());

    ads->StartRuntimeCommercial();
    StepSeconds(60.2f);
    EXPECT_TRUE(ads->IsCountdownRunning()) << "started again, the cycle runs as before";
}

// Offline, a cycle that comes due starts no countdown but must keep the routine alive. The steps
// reach 125 s, then 181 s, one second into the countdown of the cycle at 180, and then 184.1 s,
// after its ad.
TEST_F(AdsWrapperTest, OfflineTheRuntimeCycleGoesOnWithoutAds) {
    AdsWrapper* ads = Facade();
    Online(false);
    ads->StartRuntimeCommercial();
    StepSeconds(125);  // cycles at 60 and 120 found no network
    EXPECT_EQ(Interstitials(), 0);
    EXPECT_FALSE(ads->IsCountdownRunning());
    EXPECT_TRUE(ads->runtimeInterstitial.IsRunning());
    Online(true);
    StepSeconds(56);  // the cycle at 180 finds it
    EXPECT_TRUE(ads->IsCountdownRunning());
    StepSeconds(3.1f);
    EXPECT_EQ(Interstitials(), 1);
}

TEST_F(AdsWrapperTest, RewardedAdsThroughTheFacade) {
    struct Case {
        ads::RewardedBehaviour behaviour;
        bool online;
        std::string expected;
    };
    // An empty expected string means that no continuation runs: closing the ad early gives neither
    // a reward nor an error. The last row would pay a reward if the network were there, so being
    // offline has to take precedence.
    const Case cases[] = {{ads::RewardedBehaviour::Reward, true, "reward"},
                          {ads::RewardedBehaviour::Close, true, ""},
                          {ads::RewardedBehaviour::Unavailable, true, "notAvailable"},
                          {ads::RewardedBehaviour::Reward, false, "noInternet"}};
    AdsWrapper* ads = Facade();
    for (const Case& c : cases) {
        ads::Settings().rewarded = c.behaviour;
        Online(c.online);
        std::string got;
        ads->ShowRewardedAds([&] { got += "reward"; }, [&] { got += "noInternet"; }, [&] { got += "notAvailable"; });
        // Refusals must be answered inside the call, whereas a reward may come later, within the
        // second stepped below. Comparing again after that second also catches a refusal reported
        // twice.
        if (c.behaviour == ads::RewardedBehaviour::Unavailable || !c.online) {
            EXPECT_EQ(got, c.expected) << "at once";
        }
        StepSeconds(1);
        EXPECT_EQ(got, c.expected) << ads::RewardedBehaviourName(c.behaviour) << (c.online ? " online" : " offline");
    }
}

// The owner disappears while the ad is being handled. The ad manager still counts one earned
// reward, which shows that the ad ran to its end, but the continuation must not run for a
// destroyed owner.
TEST_F(AdsWrapperTest, ARewardWhoseOwnerIsGoneIsNotPaidOut) {
    AdsWrapper* ads = Facade();
    engine::SceneObject* owner = Make("Phone");
    int rewards = 0;
    ads->ShowRewardedAdsLoading(AdAction(owner, [&] { ++rewards; }), nullptr);
    StepSeconds(1);
    engine::Destroy(owner);
    StepSeconds(5);
    EXPECT_FALSE(ads::AdManager::Instance().IsShowingFullScreenAd());
    EXPECT_EQ(ads::AdManager::Instance().rewardsEarned(), 1);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsWrapperTest, TheNotAvailableNoticeStaysTwoSecondsOfRealTime) {
    AdsWrapper* ads = Facade();
    engine::Time::SetTimeScale(0);
    ads->ShowAdNotAvailable();
    EXPECT_TRUE(Shown(ads->adNotAvailable));
    StepSeconds(1.9f);
    EXPECT_TRUE(Shown(ads->adNotAvailable));
    StepSeconds(0.2f);
    EXPECT_FALSE(Shown(ads->adNotAvailable));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
}

// Checks fall at 1 s and 6 s. The steps reach 0.9 and 1.05 s around the first check, then 4.85 and
// 6.15 s around the second, so the panel stays up for a while after the network has returned.
TEST_F(AdsWrapperTest, TheNetworkWatchShowsAndHidesTheNoInternetPanel) {
    Online(false);
    AdsWrapper* ads = Facade(true);
    EXPECT_FALSE(Shown(ads->noInternetPanel));
    StepSeconds(0.9f);
    EXPECT_FALSE(Shown(ads->noInternetPanel));
    StepSeconds(0.15f);
    EXPECT_TRUE(Shown(ads->noInternetPanel)) << "first check after one second";
    EXPECT_TRUE(Shown(ads->loadingCanvas));
    Online(true);
    StepSeconds(3.8f);
    EXPECT_TRUE(Shown(ads->noInternetPanel)) << "the next check comes five seconds after the last";
    StepSeconds(1.3f);
    EXPECT_FALSE(Shown(ads->noInternetPanel));
    EXPECT_FALSE(Shown(ads->loadingCanvas));

    Online(false);
    engine::Time::SetTimeScale(0);
    StepSeconds(20);
    EXPECT_FALSE(Shown(ads->noInternetPanel)) << "paused game time pauses the checks";
}

TEST_F(AdsWrapperTest, WithoutTheNetworkWatchNoPanelIsEverShownForLackOfNetwork) {
    AdsWrapper* ads = Facade(false);
    Online(false);
    // With the watch on, twelve seconds would cover checks at 1, 6 and 11 s.
    StepSeconds(12);
    EXPECT_FALSE(Shown(ads->noInternetPanel));
    EXPECT_FALSE(Shown(ads->loadingCanvas));
}

TEST_F(AdsWrapperTest, TheWifiButtonOpensTheSettingsWithoutAskingForAnyPermission) {
    Facade(true);
    Online(false);
    // The button sits inside the no-internet panel, so the click has to wait for the first check
    // at one second. The log is cleared afterwards, which limits the search below to lines written
    // from the click on.
    StepSeconds(1.1f);
    log().Clear();
    Click("AdsWrapper/LoadingCanvas/NoInternetPanel/WifiButton");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Intent: android.settings.WIFI_SETTINGS"));
    for (const std::string& line : log().Lines())
        EXPECT_EQ(line.find("Permission requested"), std::string::npos) << line;
    EXPECT_FALSE(engine::Android::HasUserAuthorizedPermission("android.permission.ACCESS_FINE_LOCATION"));
}

TEST_F(AdsWrapperTest, LeftSidedAdScreensMoveTheTopRightBannerOutOfTheWay) {
    Facade();
    auto& net = ads::AdManager::Instance();
    net.ShowBanner(2);
    // Raising the enter event twice shows that repeating it changes nothing: banner 2 stays hidden
    // and banner 3 stays shown until a single exit event swaps them back.
    for (int i = 0; i < 2; ++i) {
        Tovrin::Events::EventBus<Tovrin::Advertisement::OnEnterLeftSidedAd>::Raise({});
        EXPECT_FALSE(net.IsBannerShown(2));
        EXPECT_TRUE(net.IsBannerShown(3));
    }
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnExitLeftSidedAd>::Raise({});
    EXPECT_TRUE(net.IsBannerShown(2));
    EXPECT_FALSE(net.IsBannerShown(3));

    root->GetComponent<AdsWrapper>()->SetEnabled(false);
    Tovrin::Events::EventBus<Tovrin::Advertisement::OnEnterLeftSidedAd>::Raise({});
    EXPECT_TRUE(net.IsBannerShown(2)) << "a disabled facade no longer listens";
}

TEST_F(AdsWrapperTest, TheSlotOperationsReachTheirBanners) {
    AdsWrapper* ads = Facade();
    auto& net = ads::AdManager::Instance();
    // Pairs each show and hide operation with its banner slot through member pointers, so a new
    // pair needs just one more row. Every row hides its banner again before the next one starts.
    struct Case {
        void (AdsWrapper::*show)();
        void (AdsWrapper::*hide)();
        int slot;
    };
    const Case cases[] = {{&AdsWrapper::ShowSmallBannerTop, &AdsWrapper::HideSmallBannerTop, 0},
                          {&AdsWrapper::ShowSmallBannerTopLeft, &AdsWrapper::HideSmallBannerTopLeft, 1},
                          {&AdsWrapper::ShowSmallBannerTopRight, &AdsWrapper::HideSmallBannerTopRight, 2},
                          {&AdsWrapper::ShowMediumBannerBottomLeft, &AdsWrapper::HideMediumBannerBottomLeft, 3},
                          {&AdsWrapper::ShowMediumBannerBottomRight, &AdsWrapper::HideMediumBannerBottomRight, 4}};
    Online(false);  // banners need no network check
    for (const Case& c : cases) {
        (ads->*c.show)();
        EXPECT_TRUE(net.IsBannerShown(c.slot)) << c.slot;
        (ads->*c.hide)();
        EXPECT_FALSE(net.IsBannerShown(c.slot)) << c.slot;
    }
    // The adaptive banner occupies none of the numbered slots, so all of them must still read as
    // hidden.
    ads->ShowAdaptiveBannerTop();
    for (int slot = 0; slot < ads::kBannerSlotCount; ++slot) EXPECT_FALSE(net.IsBannerShown(slot));
}

TEST_F(AdsWrapperTest, ReachabilityOverloadsPickTheMatchingBranch) {
    AdsWrapper* ads = Facade();
    std::string got;
    // The lambda's reference capture lives in the lambda object and not in the coroutine frame, so
    // this variable must outlive the routines made from it. The tag is taken by value and is
    // therefore kept in the frame.
    auto routine = [&](std::string tag) -> engine::Routine {
        got += tag;
        co_return;
    };
    for (bool online : {true, false}) {
        Online(online);
        got.clear();
        ads->InternetReachability([&] { got += "on,"; }, [&] { got += "off,"; });
        ads->InternetReachability([&] { got += "only-on,"; });
        ads->InternetReachability(routine("r-on,"), [&] { got += "a-off,"; });
        ads->InternetReachability([&] { got += "a-on,"; }, routine("r-off,"));
        // Both routines are created before the call, yet just one tag may appear. That holds only
        // if creating a routine does not run its body and the facade starts the matching one
        // alone.
        ads->InternetReachability(routine("rr-on,"), routine("rr-off,"));
        EXPECT_EQ(got, online ? "on,only-on,r-on,a-on,rr-on," : "off,a-off,r-off,rr-off,");
    }
}

// Adds a real analytics log to the facade tests. Analytics is a shared instance, so it is reset
// before it is pointed at this test's file, and reset again before that file is deleted.
class AdsAnalyticsTest : public AdsWrapperTest {
protected:
    void SetUp() override {
        AdsWrapperTest::SetUp();
        // The process id in the name keeps test processes running at the same time from writing to
        // one file. A leftover from an earlier process with the same id is removed next.
        file = std::filesystem::temp_directory_path() / ("citydrive-facade-" + std::to_string(::getpid()) + ".jsonl");
        std::filesystem::remove(file);
        analytics::Analytics::Instance().ResetForTests();
        analytics::Analytics::Instance().BeginInitialization(file);
        analytics::Analytics::Instance().FinishInitialization();
    }
    void TearDown() override {
        analytics::Analytics::Instance().ResetForTests();
        std::filesystem::remove(file);
        AdsWrapperTest::TearDown();
    }
    // Reads the file afresh on each call. If the file was never created, the stream fails at once
    // and the result is empty, which the tests treat as nothing sent.
    std::vector<std::string> Lines() {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::filesystem::path file;
};

TEST_F(AdsAnalyticsTest, EventsAreWrittenOnlineAndDroppedOffline) {
    AdsWrapper* ads = Facade();
    ads->AnalyticsLog("Main_Menu");
    ads->AnalyticsLog("Level_Pause_", "Mode_0", "Level_0");
    // The count decides how many pairs are sent: with 2 announced and three given, a and b are
    // written and c is left out.
    ads->AnalyticsLogGroup("Group", 2, {"a", "b", "c"}, {"1", "2", "3"});
    Online(false);
    ads->AnalyticsLog("Offline");
    ads->AnalyticsLog("Offline", "x", "y");
    ads->AnalyticsLogGroup("Offline", 1, {"a"}, {"1"});
    EXPECT_EQ(Lines(), (std::vector<std::string>{R"({"event": "Main_Menu", "params": {}})",
                                                 R"({"event": "Level_Pause_", "params": {"Mode_0": "Level_0"}})",
                                                 R"({"event": "Group", "params": {"a": "1", "b": "2"}})"}));
}

// A group is refused as a whole when the count exceeds the names or values supplied, or is
// negative. Here three are announced with two values, and then -1 with none; neither may leave a
// partial event in the file, and each is reported in the log.
TEST_F(AdsAnalyticsTest, AGroupWithShortArraysIsAConfigurationErrorAndIsNotSent) {
    AdsWrapper* ads = Facade();
    ads->AnalyticsLogGroup("Short", 3, {"a", "b", "c"}, {"1", "2"});
    ads->AnalyticsLogGroup("Negative", -1, {}, {});
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Error,
                       "AdsWrapper: event Short announces 3 parameters but has 3 names and 2 values; it is not sent"));
    EXPECT_EQ(
        log().Count("AdsWrapper: event Negative announces -1 parameters but has 0 names and 0 values; it is not sent"),
        1);
}

}  // namespace
