/*
 * Exercises the daily reward screen from start to payout: claims, the 24-hour wait, the weekly
 * wrap, the shortcut through a rewarded ad and recovery from bad stored values. A typical test
 * seeds the preferences, builds the screen with Screen(), acts through its public methods, then
 * reads coins, flags and label texts back. Time passes by setting the clock, and labels and
 * buttons follow on the next Step. The test of a failed save runs outside the fixture, on an
 * SQLite store in a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "content/services/ServicesScreens.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/services/AdsWrapper.h"
#include "game/services/DailyReward7.h"
#include "packages/ads/AdManager.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using Tovrin::Advertisement::AdsWrapper;
using Tovrin::Advertisement::DailyReward7;

constexpr int64_t kSecond = engine::kTicksPerSecond;
constexpr int64_t kHour = 3600 * kSecond;

class DailyRewardTest : public services_test::ServicesTest {
protected:
    // Ad settings and wrapper state outlive a single test, so they are reset on the way in and
    // out; a behaviour such as Unavailable would otherwise reach the next test.
    void SetUp() override {
        ads::ResetSettingsForTests();
        AdsWrapper::ResetForTests();
    }
    void TearDown() override {
        ads::ResetSettingsForTests();
        AdsWrapper::ResetForTests();
    }
    // Builds the screen and runs one frame, so stored values the screen must find at its start
    // have to be written before this call. The root is kept so that looping tests can destroy it.
    DailyReward7* Screen() {
        root = content::BuildDailyRewardScreen();
        Step();
        return root->GetComponent<DailyReward7>();
    }
    // The lookup has to reach inactive objects too, since tests read the popup through it after it
    // has closed.
    engine::SceneObject* Find(const std::string& path) { return engine::FindObjectByPath("DailyReward/" + path, true); }
    // Days count from 0 as in the stored Day value, but the card objects count from 1: day 0 is
    // looked up as Day1.
    bool DayTappable(int day) {
        return Find("DailyRewardPanel/Card/Day" + std::to_string(day + 1))
            ->GetComponent<engine::ui::Button>()
            ->interactable();
    }
    std::string Status() { return Find("DailyRewardPanel/Card/Status")->GetComponent<engine::ui::Text>()->text; }
    int Coins() { return prefs().GetInt(setup().totalCoinsPref); }
    int ClaimFlag(int day) { return prefs().GetInt("ClaimDay" + std::to_string(day)); }
    // Moves the clock without running a frame; Step must follow before labels or button states are
    // read.
    void Advance(int64_t ticks) { clock->Set(clock->UtcNowTicks() + ticks); }
    std::string LocalNowText() { return std::to_string(clock->LocalNowTicks()); }

    engine::SceneObject* root = nullptr;
};

TEST_F(DailyRewardTest, AFreshInstallOpensThePanelWithDayZeroReady) {
    DailyReward7* reward = Screen();
    EXPECT_TRUE(reward->dailyRewardPanel->activeSelf()) << "the panel opens by itself";
    EXPECT_FALSE(reward->rewardedAdBtn->activeSelf());
    Step();
    EXPECT_TRUE(DayTappable(0));
    for (int d = 1; d < 7; ++d) EXPECT_FALSE(DayTappable(d)) << d;
    EXPECT_EQ(Status(), "Claim Now!");
    EXPECT_EQ(reward->coinPref, setup().totalCoinsPref);
}

TEST_F(DailyRewardTest, ClaimingDayZeroPaysIntoTheBalanceTheGameSpendsAndStartsTheWait) {
    DailyReward7* reward = Screen();
    // Written after the screen is built, so the claim must read the balance at the moment it pays:
    // 40 plus 100 for day 0 gives 140.
    prefs().SetInt(setup().totalCoinsPref, 40);
    const std::string claimedAt = LocalNowText();
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 140);
    EXPECT_FALSE(prefs().HasKey("TotalCoins")) << "the editor default key is not the balance";
    EXPECT_EQ(prefs().GetInt("Day"), 1);
    EXPECT_EQ(ClaimFlag(0), 1);
    EXPECT_EQ(prefs().GetString("LastRewarded"), claimedAt) << "decimal ticks of local time, as always stored";
    EXPECT_TRUE(reward->rewardedAdBtn->activeSelf());
    EXPECT_TRUE(Find("DailyRewardPanel/Card/Day1/Claimed")->activeSelf());

    auto* popupText = Find("RewardGranted/Card/Message")->GetComponent<engine::ui::Text>();
    EXPECT_TRUE(Find("RewardGranted")->activeSelf());
    EXPECT_EQ(popupText->text, "YOU HAVE GOT 100$ COINS");
    EXPECT_EQ(Find("RewardGranted/Card/Picture")->GetComponent<engine::ui::Image>()->sprite(), "DailyReward_Day1");

    Step();
    // A full wait is 86400 seconds and the hours are shown modulo 24, so the label starts at zeros
    // and drops to 23h 59m 59s a second later.
    EXPECT_EQ(Status(), "00h 00m 00s") << "a full day left shows no whole days";
    Advance(kSecond);
    Step();
    EXPECT_EQ(Status(), "23h 59m 59s");
    EXPECT_FALSE(DayTappable(1));
    StepSeconds(5.1f);
    EXPECT_FALSE(Find("RewardGranted")->activeSelf()) << "the popup goes after five seconds";
}

TEST_F(DailyRewardTest, AClaimDuringTheWaitIsIgnoredAndTheNextDayComesAfterTheWait) {
    DailyReward7* reward = Screen();
    reward->OnGetRewardButton();
    Advance(23 * kHour);
    Step();
    // One hour short of the wait, both forms of the call must do nothing, including the one that
    // names day 1.
    reward->OnGetRewardButton();
    reward->OnGetRewardButton(1);
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(prefs().GetInt("Day"), 1);
    // Exactly 24 hours have now passed, which already counts as enough. Day 1 pays 150, so 100
    // becomes 250.
    Advance(kHour);
    Step();
    EXPECT_EQ(Status(), "Claim Now!");
    EXPECT_TRUE(DayTappable(1));
    EXPECT_FALSE(reward->rewardedAdBtn->activeSelf());
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 250);
    EXPECT_EQ(prefs().GetInt("Day"), 2);
}

TEST_F(DailyRewardTest, TurningTheClockBackNeverGivesASecondClaimWithinTheWait) {
    DailyReward7* reward = Screen();
    reward->OnGetRewardButton();
    const int64_t claimUtc = clock->UtcNowTicks();

    // Back before the claim: with unsigned tick arithmetic this wrapped round into "days ago".
    clock->Set(claimUtc - 2 * kHour);
    // The clock now stands two hours before the stored claim. The stamp is moved back to the
    // current local time, and a new 24-hour wait runs from there without a payment.
    Step();
    EXPECT_FALSE(reward->CanGetReward());
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(prefs().GetString("LastRewarded"), LocalNowText()) << "the wait is anchored at the turned-back time";

    // Forward again to just after the claim, and a little more: still within a wait.
    clock->Set(claimUtc + 3 * kHour);
    // Measured from the moved stamp, two hours before the claim, five of the 24 hours have passed.
    Step();
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 100);
    EXPECT_NE(Status(), "Claim Now!");

    // Far back, then a second claim attempt, then forward by less than a day.
    clock->Set(claimUtc - 30 * 24 * kHour);
    // The same rule with a jump of 30 days: the stamp follows the clock back, and 23 hours forward
    // from there is still one hour short.
    Step();
    reward->OnGetRewardButton();
    clock->Set(clock->UtcNowTicks() + 23 * kHour);
    Step();
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 100);
}

TEST_F(DailyRewardTest, ATimeZoneChangeDoesNotMoveTheWait) {
    DailyReward7* reward = Screen();
    reward->OnGetRewardButton();
    // Same instant, the phone now five hours further east.
    engine::Clock::Use(std::make_shared<engine::ManualClock>(clock->UtcNowTicks(), 7 * kHour));
    // Local time jumped five hours while UTC stood still. If the shift counted as waiting time,
    // the label would read 19h 00m 00s. CanGetReward is checked as well because zeros alone could
    // also mean an expired wait.
    Step();
    EXPECT_EQ(Status(), "00h 00m 00s");
    EXPECT_FALSE(reward->CanGetReward());
}

TEST_F(DailyRewardTest, AfterDaySixTheWeekStartsAgainAndTheFlagsAreClearedOnce) {
    prefs().SetInt("Day", 6);
    for (int d = 0; d < 6; ++d) prefs().SetInt("ClaimDay" + std::to_string(d), 1);
    DailyReward7* reward = Screen();
    EXPECT_TRUE(Find("DailyRewardPanel/Card/Day3/Claimed")->activeSelf()) << "claimed days show as claimed";
    reward->OnGetRewardButton();
    // The day index wraps from 6 to 0 at the claim itself, but the claimed flags stay set until
    // the wait is over.
    EXPECT_EQ(prefs().GetInt("Day"), 0);
    EXPECT_EQ(Coins(), 1000);
    EXPECT_EQ(ClaimFlag(6), 1);
    Advance(24 * kHour);
    Step();
    for (int d = 0; d < 7; ++d) EXPECT_EQ(ClaimFlag(d), 0) << d;

    // Written once when the wait ended, not every frame: a flag written afterwards stays.
    prefs().SetInt("ClaimDay4", 1);
    // Several frames run here, because clearing on any of them would wipe the flag just written.
    Step(3);
    EXPECT_EQ(ClaimFlag(4), 1);
}

TEST_F(DailyRewardTest, ARewardedAdSkipsTheWaitWithoutChangingTheDay) {
    DailyReward7* reward = Screen();
    reward->OnGetRewardButton();
    Step();
    EXPECT_TRUE(reward->rewardedAdBtn->activeSelf());
    reward->OnRewardAdButton();
    StepSeconds(ads::Settings().closeAfterSeconds + 0.1f);
    // A stamp of 0 counts as never claimed, which ends the wait. Day stays 1, so the next claim
    // pays 150, not the 100 of day 0 again.
    EXPECT_EQ(prefs().GetString("LastRewarded"), "0");
    EXPECT_EQ(prefs().GetInt("Day"), 1);
    Step();
    EXPECT_EQ(Status(), "Claim Now!");
    EXPECT_FALSE(reward->rewardedAdBtn->activeSelf());
    EXPECT_TRUE(DayTappable(1));
    reward->OnGetRewardButton();
    EXPECT_EQ(Coins(), 250);
}

TEST_F(DailyRewardTest, WithoutARewardTheAdButtonChangesNothing) {
    for (auto behaviour : {ads::RewardedBehaviour::Close, ads::RewardedBehaviour::Unavailable}) {
        prefs().DeleteAll();
        clock->Set(engine::TicksFromDate(2024, 3, 10, 12, 0, 0));
        ads::Settings().rewarded = behaviour;
        DailyReward7* reward = Screen();
        reward->OnGetRewardButton();
        const std::string stamp = prefs().GetString("LastRewarded");
        reward->OnRewardAdButton();
        StepSeconds(1);
        EXPECT_EQ(prefs().GetString("LastRewarded"), stamp) << ads::RewardedBehaviourName(behaviour);
        EXPECT_NE(Status(), "Claim Now!");
        // The old screen must be gone before the next round builds one with the same object paths,
        // or Find could return the wrong one.
        engine::Destroy(root);
        Step();
    }
}

TEST_F(DailyRewardTest, DamagedStoredValuesFallBackToTheirDefaults) {
    // dayClaimed is the day whose flag the claim must set. The two stored values fail
    // independently: a broken stamp keeps the valid Day 2, while a Day of 9 or -3 falls back to 0.
    struct Case {
        const char* lastRewarded;
        int day;
        bool claimable;
        int dayClaimed;
        const char* warning;
    };
    // The 20-digit stamp is all digits but exceeds the signed 64-bit maximum of about 9.2e18, so
    // it must be refused just like text.
    const Case cases[] = {
        {"not a number", 2, true, 2,
         "DailyReward7: the stored LastRewarded \"not a number\" is not a tick count; the reward counts as never "
         "claimed"},
        {"99999999999999999999", 0, true, 0,
         "DailyReward7: the stored LastRewarded \"99999999999999999999\" is not a tick count; the reward counts as "
         "never claimed"},
        {"0", 9, true, 0, "DailyReward7: the stored Day 9 is outside 0 to 6; the week starts again at day 0"},
        {"0", -3, true, 0, "DailyReward7: the stored Day -3 is outside 0 to 6; the week starts again at day 0"},
    };
    for (const Case& c : cases) {
        prefs().DeleteAll();
        log().Clear();
        prefs().SetString("LastRewarded", c.lastRewarded);
        prefs().SetInt("Day", c.day);
        DailyReward7* reward = Screen();
        EXPECT_EQ(reward->CanGetReward(), c.claimable) << c.lastRewarded;
        EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, c.warning)) << c.warning;
        reward->OnGetRewardButton();
        EXPECT_EQ(ClaimFlag(c.dayClaimed), 1) << c.lastRewarded << " / " << c.day;
        engine::Destroy(root);
        Step();
    }
}

TEST_F(DailyRewardTest, StoredTicksWithBlanksAreReadAndARecentClaimKeepsWaiting) {
    // Treating the padded value as damaged would make the reward claimable at once. Read
    // correctly, 24 minus 2 leaves 22 hours, and the panel stays closed at start.
    prefs().SetString("LastRewarded", "  " + std::to_string(clock->LocalNowTicks() - 2 * kHour) + " ");
    DailyReward7* reward = Screen();
    EXPECT_FALSE(reward->CanGetReward());
    EXPECT_TRUE(reward->rewardedAdBtn->activeSelf());
    EXPECT_FALSE(reward->dailyRewardPanel->activeSelf());
    EXPECT_EQ(reward->GetRemainingTimeText(), "22h 00m 00s");
}

TEST_F(DailyRewardTest, TheRemainingTimeShowsHoursOfTheDayOnly) {
    DailyReward7* reward = Screen();
    // 18429 is 5 * 3600 + 7 * 60 + 9. 90061 is one day, one hour, one minute and one second, and
    // the day is dropped from the text.
    const std::pair<float, const char*> cases[] = {{86400, "00h 00m 00s"},
                                                   {86399, "23h 59m 59s"},
                                                   {18429, "05h 07m 09s"},
                                                   {90061, "01h 01m 01s"},
                                                   {59, "00h 00m 59s"}};
    for (auto [seconds, text] : cases) {
        reward->secondsLeft = seconds;
        EXPECT_EQ(reward->GetRemainingTimeText(), text) << seconds;
    }
}

TEST_F(DailyRewardTest, DayButtonsClaimDirectlyWhenBothOptionsAreAllowed) {
    Screen();
    Find("DailyRewardPanel/Card/Day1")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(ClaimFlag(0), 1);
}

TEST(DailyRewardStore, AClaimThatCannotBeSavedGrantsNothing) {
    namespace fs = std::filesystem;
    testing_support::HeadlessWorld world;
    const fs::path dir = fs::temp_directory_path() / ("citydrive-daily-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto store = engine::PreferenceStore::Open(dir / "prefs.sqlite");
    ASSERT_TRUE(store);
    // Prefs is given a bare pointer, so the store has to outlive its use; that is why Use(nullptr)
    // comes before store.reset() at the end.
    engine::Prefs::Use(store.get());
    RegisterGameDataAssetTypes();
    const std::string coinsKey = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)->totalCoinsPref;
    store->SetInt(coinsKey, 5);

    engine::SceneObject* root = content::BuildDailyRewardScreen();
    world.Step();
    auto* reward = root->GetComponent<DailyReward7>();
    // No room to grow, and every page filled with small rows: a claim's new rows cannot fit.
    ASSERT_TRUE(store->SetPageLimitForTests(1));
    int fillers = 0;
    // The counter runs on across the sizes, so each write needs a new key and row. A size ends
    // when SetString fails, and the later check against 100000 proves that a full store, not the
    // cap, stopped the loops.
    for (size_t size : {512u, 64u, 8u})  // big rows first, then ever smaller ones into the gaps
        while (fillers < 100000 && store->SetString("filler" + std::to_string(fillers), std::string(size, 'f')))
            ++fillers;
    ASSERT_GT(fillers, 0);
    ASSERT_LT(fillers, 100000);
    world.log().Clear();
    reward->OnGetRewardButton();
    // Overwriting the existing coin row might still fit in a full store while the new rows cannot,
    // so an unchanged 5 shows that the claim is saved as a whole or not at all.
    EXPECT_EQ(store->GetInt(coinsKey), 5);
    EXPECT_FALSE(store->HasKey("LastRewarded") && store->GetString("LastRewarded") != "0");
    EXPECT_EQ(store->GetInt("ClaimDay0"), 0);
    EXPECT_TRUE(world.log().Contains(engine::LogLevel::Error,
                                     "DailyReward7: the claim of day 0 could not be saved; nothing was granted"));
    EXPECT_TRUE(reward->CanGetReward()) << "the player may try again";

    engine::Prefs::Use(nullptr);
    store.reset();
    fs::remove_all(dir);
}

}  // namespace

TEST_F(DailyRewardTest, AClaimNeverWrapsTheBalanceAndANegativeStoredBalanceCountsAsNone) {
    // With a 32-bit int, 2147483617 plus 100 would pass the maximum, so the balance stops at
    // 2147483647. A stored -5000 is taken as 0, leaving just the 100 of day 0.
    const struct {
        int stored;
        int expected;
    } cases[] = {
        {std::numeric_limits<int>::max() - 30, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {-5000, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().DeleteAll();
        DailyReward7* reward = Screen();
        prefs().SetInt(setup().totalCoinsPref, c.stored);
        reward->OnGetRewardButton();
        EXPECT_EQ(Coins(), c.expected);
        engine::Destroy(reward->gameObject());
        Step();
    }
}
