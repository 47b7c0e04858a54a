// Mode and level choice: the level grid's locks and badges, and the choice that reaches gameplay.
#include <gtest/gtest.h>

#include "game/menu/AttentionPulse.h"
#include "game/menu/LevelSelect.h"
#include "game/menu/ModeSelect.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;

// Holds one LevelSelect with three modes, where a mode has its own content object and six buttons.
// The screen is wired by hand and then loaded, so a test can store progress, raise the mode event
// and read the result from the children's active flags and the setup indices. No frame has to be
// stepped, because the tests read these results straight after the event.
class LevelSelectTest : public menu_test::MenuTest {
protected:
    LevelSelectTest() {
        MakeMenuManager();
        SceneObject* o = Make("LevelSelect");
        select = o->AddComponent<LevelSelect>();
        select->modeLevels.resize(3);
        for (int m = 0; m < 3; ++m) {
            SceneObject* content = Make("Content" + std::to_string(m));
            content->AddComponent<engine::ui::RectTransform>();
            select->modeLevels[m].contentRectTransfrom = content->GetComponent<engine::ui::RectTransform>();
            // Six buttons against the four levels that the grid test expects of mode 1, so that
            // buttons 4 and 5 are there to be hidden.
            for (int L = 0; L < kButtons; ++L) {
                engine::ui::Button* b = ButtonOn("Level" + std::to_string(L), content->transform());
                // Child() finds these objects by position, so their order has to agree with the
                // child indices stored in the mode's asset. Swapping two names here would leave
                // the tests looking at the wrong badge.
                for (const char* child : {"Number", "Lock", "Current", "Completed"}) Make(child, b->transform());
                // The pulse starts disabled, so finding it enabled later proves that opening the
                // grid switched it on.
                b->gameObject()->AddComponent<AttentionPulse>()->SetEnabled(false);
                select->modeLevels[m].buttons.push_back(b);
            }
        }
        // The fixture assigns no levelSelectSO itself, so modeSO may be read only after this call;
        // the grid test asserts that it is not null.
        select->LoadData();
        modeSO = select->modeLevels[1].levelSelectSO;
    }
    // Reads the child's own flag, which does not depend on whether the button or the content above
    // it is shown.
    bool Child(int L, int child, int mode = 1) {
        return select->modeLevels[mode].buttons[L]->transform()->GetChild(child)->gameObject()->activeSelf();
    }
    engine::ui::Button* Button(int L, int mode = 1) { return select->modeLevels[mode].buttons[L].get(); }
    // The event is raised with default contents, so the chosen mode travels through sModeIndex and
    // has to be stored first.
    void OpenMode(int m) {
        setup().sModeIndex = m;
        Tovrin::Events::EventBus<OnModeSelected>::Raise({});
    }

    static constexpr int kButtons = 6;
    LevelSelect* select = nullptr;
    LevelSelectSO* modeSO = nullptr;
};

// The badge and the selection are separate expectations: with progress 4 no level is marked
// current (-1), yet level 3 is selected.
struct ProgressCase {
    const char* name;
    int progress;      // -1: nothing stored
    int currentLevel;  // -1: none
    int expectedSelection;
};

class LevelGridTest : public LevelSelectTest, public ::testing::WithParamInterface<ProgressCase> {};

// Level L is unlocked when the progress is at least L and completed when L is below it. With
// progress 1, level 0 is completed, level 1 is current, and levels 2 and 3 are locked.
TEST_P(LevelGridTest, LocksCurrentAndCompletedFollowTheStoredProgress) {
    const ProgressCase c = GetParam();
    ASSERT_NE(modeSO, nullptr);
    ASSERT_EQ(modeSO->totalLevels, 4) << "the content's modes have four levels each";
    // A negative progress skips the write, so the key stays absent instead of holding 0; the grid
    // has to treat both alike.
    if (c.progress >= 0) engine::Prefs::SetInt(modeSO->prefName, c.progress);
    OpenMode(1);
    const int p = std::max(0, c.progress);
    for (int L = 0; L < 4; ++L) {
        SCOPED_TRACE("level " + std::to_string(L));
        const bool unlocked = p >= L;
        EXPECT_EQ(Button(L)->gameObject()->activeSelf(), true);
        EXPECT_EQ(Button(L)->interactable(), unlocked);
        EXPECT_EQ(Child(L, modeSO->levelLockChildCount), !unlocked);
        EXPECT_EQ(Child(L, modeSO->levelNumberChildCount), unlocked);
        // The badges are checked on unlocked levels alone, so the state of those children under a
        // lock is left open.
        if (unlocked) {
            EXPECT_EQ(Child(L, modeSO->currentLevelChildCount), L == c.currentLevel);
            EXPECT_EQ(Child(L, modeSO->levelCompleteChildCount), L < p);
            EXPECT_EQ(Button(L)->GetComponent<AttentionPulse>()->enabled(), L == c.currentLevel);
        }
    }
    // Buttons beyond the mode's levels are hidden.
    EXPECT_FALSE(Button(4)->gameObject()->activeSelf());
    EXPECT_FALSE(Button(5)->gameObject()->activeSelf());
    EXPECT_EQ(setup().sLevelIndex, c.expectedSelection);
}

INSTANTIATE_TEST_SUITE_P(Progress, LevelGridTest,
                         ::testing::Values(ProgressCase{"NothingStored", -1, 0, 0},
                                           ProgressCase{"SecondLevel", 1, 1, 1}, ProgressCase{"AllWon", 4, -1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelSelectTest, OnlyTheChosenModesGridIsShown) {
    OpenMode(2);
    EXPECT_FALSE(select->modeLevels[0].contentRectTransfrom->gameObject()->activeSelf());
    EXPECT_FALSE(select->modeLevels[1].contentRectTransfrom->gameObject()->activeSelf());
    EXPECT_TRUE(select->modeLevels[2].contentRectTransfrom->gameObject()->activeSelf());
}

// With nothing stored, level 0 is the one unlocked level. Calling SelectLevel directly goes round
// the button's interactable flag, so the check inside the method is what is tested. The index
// would be 0 after the opening anyway; the log line shows that the request was refused.
TEST_F(LevelSelectTest, ALockedLevelCannotBeChosenEvenWhenItsHandlerRuns) {
    OpenMode(1);
    ASSERT_FALSE(Button(2)->interactable());
    select->SelectLevel(2);  // a stale binding or a scripted call
    EXPECT_EQ(setup().sLevelIndex, 0);
    EXPECT_TRUE(log().Contains("LevelSelect: level 2 is not playable in mode 1, level 0 chosen instead"));
}

struct StaleCase {
    const char* name;
    int previousLevel;
    int progress;
    int expected;
};

class StaleSelectionTest : public LevelSelectTest, public ::testing::WithParamInterface<StaleCase> {};

// This path enters mode 0 without raising the mode event in the test, so the old index has to be
// corrected by OnModeSkipLevel. Level 1 with progress 2 stays 1, level 2 with progress 0 is locked
// and becomes 0, and 7 comes down to 4 while -3 comes up to 0.
TEST_P(StaleSelectionTest, ASkippedLevelGridKeepsAValidIndexAndMendsAStaleOne) {
    const StaleCase c = GetParam();
    engine::Prefs::SetInt(select->modeLevels[0].levelSelectSO->prefName, c.progress);
    setup().sLevelIndex = c.previousLevel;  // left over from another mode
    SceneObject* o = Make("Modes");
    auto* modes = o->AddComponent<ModeSelect>();
    modes->OnModeSkipLevel(0);
    EXPECT_EQ(setup().sModeIndex, 0);
    EXPECT_EQ(setup().sLevelIndex, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Stale, StaleSelectionTest,
                         ::testing::Values(StaleCase{"ValidIsKept", 1, 2, 1}, StaleCase{"LockedFallsBack", 2, 0, 0},
                                           StaleCase{"BeyondTheModeClamps", 7, 5, 4},
                                           StaleCase{"NegativeClamps", -3, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flag has to be set before the mode is opened, because opening is when the count is written.
// The stored progress becomes 4, which also unlocks the last level, index 3.
TEST_F(LevelSelectTest, UnlockAllLevelsStoresTheModesLevelCountWhenOpened) {
    select->modeLevels[2].unlockAllLevels = true;
    OpenMode(2);
    EXPECT_EQ(engine::Prefs::GetInt(select->modeLevels[2].levelSelectSO->prefName), 4);
    EXPECT_TRUE(Button(3, 2)->interactable());
    EXPECT_EQ(LevelSelect::totalModeLevels, 3);
}

// OpenMode is not used here: OnModeSelect has to store the index and raise the event itself for
// the grid to be built.
TEST_F(LevelSelectTest, ChoosingAModeSetsItAndBuildsItsGridThroughTheBus) {
    SceneObject* o = Make("Modes");
    auto* modes = o->AddComponent<ModeSelect>();
    engine::Prefs::SetInt(select->modeLevels[1].levelSelectSO->prefName, 1);
    modes->OnModeSelect(1);
    EXPECT_EQ(setup().sModeIndex, 1);
    EXPECT_EQ(setup().sLevelIndex, 1) << "opening a mode preselects its current level";
    EXPECT_TRUE(Button(1)->interactable());
}

TEST_F(LevelSelectTest, TappingAnUnlockedLevelButtonChoosesIt) {
    engine::Prefs::SetInt(modeSO->prefName, 2);
    OpenMode(1);
    // Progress 2 already preselects level 2, so level 0 is tapped first; otherwise the tap on
    // level 2 could pass without changing anything.
    Button(0)->onClick.Invoke();
    EXPECT_EQ(setup().sLevelIndex, 0);
    Button(2)->onClick.Invoke();
    EXPECT_EQ(setup().sLevelIndex, 2);
}

}  // namespace
