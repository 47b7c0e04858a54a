/*
 * Drives the ad manager singleton inside a headless engine and checks the outcome through scene
 * objects found by path, callback counters and log lines. A typical test adjusts the global ad
 * settings, requests an ad and then steps the engine, since full-screen ads close and pay out only
 * as time passes. Failures are the exception: they are expected before the request returns.
 * Because the settings are shared by the whole process, the fixture resets them around each test.
 * The last test follows logged events on into the analytics singleton and reads back the file it
 * writes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "packages/ads/AdManager.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using ads::AdManager;
using ads::RewardedBehaviour;

// Puts an event system in the world and keeps changed ad settings from leaking between tests.
// Tests built on it may write to ads::Settings() without restoring it.
class AdManagerTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        // Done here as well as in TearDown, so a test starts from the defaults even if something
        // outside this fixture changed the settings.
        ads::ResetSettingsForTests();
        Make("EventSystem")->AddComponent<engine::ui::EventSystem>();
    }
    void TearDown() override { ads::ResetSettingsForTests(); }
    AdManager& net() { return AdManager::Instance(); }
    // Sends a click addressed to the object at this scene path, then runs one frame so it can be
    // handled. Callers that expect an ad to disappear step once more before they check.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    // Keeps whole lines with their level prefix and in log order, so comparing the result with a
    // list also proves that no other ad line was written in between.
    std::vector<std::string> AdLines() const {
        std::vector<std::string> out;
        // The cast lets this const helper reach the fixture's log; the lines are only read.
        for (const std::string& l : const_cast<AdManagerTest*>(this)->log().Lines())
            if (l.find("Ads: ") != std::string::npos) out.push_back(l);
        return out;
    }
};

TEST(AdSettings, TheCommandLineWordsNameTheThreeBehaviours) {
    struct Case {
        const char* word;
        std::optional<RewardedBehaviour> behaviour;
    };
    // Matching is exact and case sensitive: "Reward" and "rewards" both give no value, as does an
    // empty word.
    const Case cases[] = {{"reward", RewardedBehaviour::Reward},
                          {"close", RewardedBehaviour::Close},
                          {"unavailable", RewardedBehaviour::Unavailable},
                          {"Reward", std::nullopt},
                          {"", std::nullopt},
                          {"rewards", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(ads::ParseRewardedBehaviour(c.word), c.behaviour) << c.word;
        // Recognised words must also survive the way back from value to name. The others hold no
        // value, so they must not be dereferenced.
        if (c.behaviour) {
            EXPECT_EQ(ads::RewardedBehaviourName(*c.behaviour), c.word);
        }
    }
}

TEST_F(AdManagerTest, EachBannerSlotShowsAndHidesItsOwnBannerWithALogLine) {
    // Indexed by slot number, so it needs one entry for each slot up to kBannerSlotCount; slot 0
    // is "small, top" and slot 4 is "medium, bottom right".
    const char* names[] = {"small, top", "small, top left", "small, top right", "medium, bottom left",
                           "medium, bottom right"};
    for (int slot = 0; slot < ads::kBannerSlotCount; ++slot) {
        // The comparison at the end of the round covers the complete log, so lines from the
        // previous slot have to go first.
        log().Clear();
        net().ShowBanner(slot);
        for (int other = 0; other < ads::kBannerSlotCount; ++other)
            EXPECT_EQ(net().IsBannerShown(other), other == slot) << "slot " << slot << " showing, checking " << other;
        net().HideBanner(slot);
        net().HideBanner(slot);  // already hidden: nothing more to say
        EXPECT_FALSE(net().IsBannerShown(slot));
        // For slot 0 this gives "0 (small, top)", the tail shared by the shown and hidden
        // messages.
        const std::string where = std::to_string(slot) + " (" + names[slot] + ")";
        EXPECT_EQ(log().Lines(), (std::vector<std::string>{"[info] Ads: banner shown in slot " + where,
                                                           "[info] Ads: banner hidden in slot " + where}));
    }
}

TEST_F(AdManagerTest, BannersAreRealObjectsOnTopOfTheGameAndSurviveSceneChanges) {
    engine().RegisterScene({1, "A", [] {}});
    engine().RegisterScene({2, "B", [] {}});
    engine().StartWithScene(1);
    net().ShowBanner(3);
    // Slot 3 must exist as a named object under the manager's own root, not just as a flag that
    // IsBannerShown reports.
    engine::SceneObject* banner = engine::FindObjectByPath("AdNetwork/Banner 3");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->activeInHierarchy());
    ASSERT_NE(banner->GetComponent<engine::ui::Image>(), nullptr);
    // At or above this order the ad canvas is drawn over game canvases with lower values.
    EXPECT_GE(net().gameObject()->GetComponent<engine::ui::Canvas>()->sortingOrder, ads::kAdCanvasSortingOrder);
    engine::SceneManager::LoadScene(2);
    // Two frames leave time for the requested scene change to take place before the banner is
    // checked again.
    Step(2);
    EXPECT_TRUE(net().IsBannerShown(3));
    // Exactly one manager: the change of scene neither destroyed it nor made a second.
    EXPECT_EQ(engine::FindObjectsOfType<AdManager>().size(), 1u);
}

TEST_F(AdManagerTest, HideAllAndUnknownSlots) {
    net().ShowBanner(0);
    net().ShowBanner(4);
    net().HideAllBanners();
    for (int slot = 0; slot < ads::kBannerSlotCount; ++slot) EXPECT_FALSE(net().IsBannerShown(slot));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Ads: all banners hidden"));
    // Both sides of the range are tried: 5 is one past the last slot and -1 is just below the
    // first. Each must end in a warning naming the rejected number.
    net().ShowBanner(5);
    net().HideBanner(-1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Ads: banner slot 5 does not exist (0 to 4)"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Ads: banner slot -1 does not exist (0 to 4)"));
}

TEST_F(AdManagerTest, AnInterstitialIsAFullScreenCardThatClosesByItselfInRealTime) {
    // The steps below add up to 0.4 and then 0.6 seconds, one on each side of this limit.
    ads::Settings().closeAfterSeconds = 0.5f;
    engine::Time::SetTimeScale(0);  // a paused game must not keep the ad up
    net().ShowInterstitial();
    ASSERT_TRUE(net().IsShowingFullScreenAd());
    engine::SceneObject* card = engine::FindObjectByPath("AdNetwork/Interstitial Ad/Card");
    ASSERT_NE(card, nullptr);
    auto* title = engine::FindObjectByPath("AdNetwork/Interstitial Ad/Card/Title")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(title->text, "Advertisement");
    ASSERT_NE(engine::FindObjectByPath("AdNetwork/Interstitial Ad/Card/Close")->GetComponent<engine::ui::Button>(),
              nullptr);

    net().ShowInterstitial();  // one ad at a time
    // The refused second request must not restart the timer, or the ad would still be up at 0.6
    // seconds. It must not raise the shown count either.
    StepSeconds(0.4f);
    EXPECT_TRUE(net().IsShowingFullScreenAd());
    StepSeconds(0.2f);
    EXPECT_FALSE(net().IsShowingFullScreenAd());
    // The ad stops counting as shown first; one more frame is allowed before its object has to be
    // gone.
    Step();
    EXPECT_EQ(engine::FindObjectByPath("AdNetwork/Interstitial Ad", true), nullptr);
    EXPECT_EQ(net().interstitialsShown(), 1);
    EXPECT_EQ(AdLines(), (std::vector<std::string>{"[info] Ads: interstitial shown",
                                                   "[info] Ads: interstitial not shown: another ad is on screen",
                                                   "[info] Ads: interstitial closed"}));
}

TEST_F(AdManagerTest, RewardedAdsEndInOneOfThreeWays) {
    // One expected outcome: whether a panel is up right after the request, how often each callback
    // runs in total, and the exact ad lines.
    struct Case {
        RewardedBehaviour behaviour;
        bool panelShown;
        int rewards;
        int failures;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {RewardedBehaviour::Reward,
         true,
         1,
         0,
         {"[info] Ads: rewarded ad shown", "[info] Ads: rewarded ad watched to the end; reward earned"}},
        {RewardedBehaviour::Close,
         true,
         0,
         0,
         {"[info] Ads: rewarded ad shown", "[info] Ads: rewarded ad closed early; no reward"}},
        {RewardedBehaviour::Unavailable, false, 0, 1, {"[info] Ads: rewarded ad not available; loading a new one"}},
    };
    for (const Case& c : cases) {
        log().Clear();
        ads::Settings().rewarded = c.behaviour;
        int rewards = 0, failures = 0;
        // The callbacks capture this round's counters by reference, so the ad has to be finished
        // before the round ends; the stepping below sees to that.
        net().ShowRewardedAd([&] { ++rewards; }, [&] { ++failures; });
        EXPECT_EQ(failures, c.failures) << "a missing ad reports at once";
        EXPECT_EQ(net().IsShowingFullScreenAd(), c.panelShown);
        EXPECT_EQ(rewards, 0) << "nothing is earned before the ad has run";
        // A tenth of a second beyond the closing time, so that rounding in the frame steps cannot
        // leave the ad open.
        StepSeconds(ads::Settings().closeAfterSeconds + 0.1f);
        EXPECT_FALSE(net().IsShowingFullScreenAd());
        EXPECT_EQ(rewards, c.rewards) << ads::RewardedBehaviourName(c.behaviour);
        // Checked a second time to catch a failure that is reported late or twice.
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(AdLines(), c.lines) << ads::RewardedBehaviourName(c.behaviour);
    }
}

TEST_F(AdManagerTest, ARewardedRequestWhileAnotherAdIsUpCountsAsNotAvailable) {
    net().ShowInterstitial();
    int failures = 0, rewards = 0;
    net().ShowRewardedAd([&] { ++rewards; }, [&] { ++failures; });
    // The failure arrives inside the request itself, before any frame has run.
    EXPECT_EQ(failures, 1);
    // Long enough to reveal a request that was queued behind the interstitial and paid out later.
    StepSeconds(1);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdManagerTest, WithAWindowTheAdWaitsForItsCloseButtonAndOnlyAFullWatchEarns) {
    ads::Settings().closeBySelf = false;
    ads::Settings().rewardedWatchSeconds = 2;
    int rewards = 0;
    // No failure callback is given, so the manager has to accept a null one.
    net().ShowRewardedAd([&] { ++rewards; }, nullptr);
    auto* status = engine::FindObjectByPath("AdNetwork/Rewarded Ad/Card/Status")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(status->text, "Reward in 2 s");
    // Well past the 2 second watch time: the reward is due, yet the ad stays until its button is
    // clicked.
    StepSeconds(5);
    EXPECT_TRUE(net().IsShowingFullScreenAd()) << "no self-closing with a window";
    EXPECT_EQ(status->text, "Reward earned: close the ad");
    Click("AdNetwork/Rewarded Ad/Card/Close");
    Step();
    EXPECT_FALSE(net().IsShowingFullScreenAd());
    EXPECT_EQ(rewards, 1);

    // The same counter carries on from 1, so an early close must leave it at 1.
    net().ShowRewardedAd([&] { ++rewards; }, nullptr);
    StepSeconds(1);
    Click("AdNetwork/Rewarded Ad/Card/Close");
    Step();
    EXPECT_FALSE(net().IsShowingFullScreenAd());
    EXPECT_EQ(rewards, 1) << "closed after 1 of 2 seconds: no reward";
    EXPECT_TRUE(log().Contains("Ads: rewarded ad closed early; no reward"));
}

TEST_F(AdManagerTest, TheLoadingVariantCountsDownBeforeTheAd) {
    ads::Settings().loadingCountdownSeconds = 3;
    int rewards = 0;
    net().ShowRewardedAdWithLoading([&] { ++rewards; }, nullptr);
    auto* count = engine::FindObjectByPath("AdNetwork/Ad Loading/Card/Count")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(count->text, "Ad starts in 3");
    // 1.05 seconds into a countdown of 3 shows 2. The next 2 seconds bring the total to 3.05, just
    // past the end, when the ad itself must be up.
    StepSeconds(1.05f);
    EXPECT_EQ(count->text, "Ad starts in 2");
    StepSeconds(2);
    EXPECT_NE(engine::FindObjectByPath("AdNetwork/Rewarded Ad"), nullptr);
    StepSeconds(ads::Settings().closeAfterSeconds + 0.1f);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(AdLines(),
              (std::vector<std::string>{"[info] Ads: rewarded ad loading, starts in 3", "[info] Ads: rewarded ad shown",
                                        "[info] Ads: rewarded ad watched to the end; reward earned"}));

    ads::Settings().rewarded = RewardedBehaviour::Unavailable;
    int failures = 0;
    // This time the reward callback is null, and the failure must come at once with no loading
    // panel first.
    net().ShowRewardedAdWithLoading(nullptr, [&] { ++failures; });
    EXPECT_EQ(failures, 1) << "no countdown for an ad that is not there";
    EXPECT_FALSE(net().IsShowingFullScreenAd());
}

TEST_F(AdManagerTest, EventsGoToTheAnalyticsSdk) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time from sharing one file.
    const fs::path file =
        fs::temp_directory_path() / ("citydrive-ads-analytics-" + std::to_string(::getpid()) + ".jsonl");
    // Analytics appends to an existing file, so a leftover would add lines to the comparison
    // below.
    fs::remove(file);
    auto& sdk = analytics::Analytics::Instance();
    sdk.ResetForTests();
    // Start-up is begun and finished by hand, so no frame has to pass before events are recorded.
    sdk.BeginInitialization(file);
    sdk.FinishInitialization();
    net().LogEvent("Main_Menu");
    net().LogEvent("Mode_1", "Level_", "3");
    net().LogEvent("Group", {{"a", "1"}, {"b", "2"}});
    // The file can be read while analytics still has it in use, because each event is written out
    // before LogEvent returns.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"event": "Main_Menu", "params": {}})",
                                               R"({"event": "Mode_1", "params": {"Level_": "3"}})",
                                               R"({"event": "Group", "params": {"a": "1", "b": "2"}})"}));
    // Reset first, so that the singleton is done with the file when it is deleted.
    sdk.ResetForTests();
    fs::remove(file);
}

}  // namespace
