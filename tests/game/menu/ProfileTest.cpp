// The player profile: opens by itself only on the first run, stores every edit at once.
#include <gtest/gtest.h>

#include "game/menu/PlayerProfile.h"
#include "game/menu/PlayerProfileSO.h"
#include "game/menu/UpdateProfile.h"
#include "tests/game/menu/MenuFixture.h"

namespace {
using engine::SceneObject;
using Tovrin::PlayerProfile;

// Runs PlayerProfile through its component start-up and checks what it writes to engine::Prefs.
// MakeProfile wires the panel, the two input fields and two groups of four choices on an inactive
// object and activates it last, so a test that needs stored values must write them before calling
// it. The prefs keys end in an index: the name is User_Name_Age0, the age User_Name_Age1, and each
// choice group has its own User_Avatar_Gender_Country key. The last two tests follow those keys to
// their readers, UpdateProfile and PlayerProfileSO.
class ProfileTest : public menu_test::MenuTest {
protected:
    // The arguments are the texts already in the fields at start-up. A first run stores them,
    // while a later run replaces them with the stored ones.
    PlayerProfile* MakeProfile(const std::string& name = "Driver", const std::string& age = "18") {
        SceneObject* o = Make("Profile");
        // Inactive while it is wired, so PlayerProfile cannot start before its panel, fields and
        // groups are set.
        o->SetActive(false);
        auto* p = o->AddComponent<PlayerProfile>();
        panel = Make("Panel");
        panel->SetActive(false);
        p->profilePanel = panel;
        auto field = [&](const std::string& text) {
            auto* f = Make("Field")->AddComponent<engine::ui::InputField>();
            f->SetTextWithoutNotify(text);
            return f;
        };
        p->inputFields = {field(name), field(age)};
        // Each group holds three parallel lists, so index i means the same choice in its
        // highlight, its chosen look and its plain look.
        p->selects.resize(2);
        for (auto& group : p->selects)
            for (int i = 0; i < 4; ++i) {
                group.select.push_back(Make("Highlight")->AddComponent<engine::ui::Image>());
                group.selected.push_back(Make("Chosen"));
                group.unSelected.push_back(Make("Plain"));
            }
        o->SetActive(true);
        Step();
        return p;
    }
    SceneObject* panel = nullptr;
};

TEST_F(ProfileTest, TheFirstRunOpensThePanelAndStoresTheStartingValues) {
    PlayerProfile* p = MakeProfile();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(engine::Prefs::GetInt("Profile_Setup"), 1);
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age0"), "Driver");
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age1"), "18");
    for (int g = 0; g < 2; ++g) {
        // The -1 default tells a stored 0 from a key that was never written.
        EXPECT_EQ(engine::Prefs::GetInt("User_Avatar_Gender_Country" + std::to_string(g), -1), 0);
        EXPECT_TRUE(p->selects[g].select[0]->enabled());
        EXPECT_FALSE(p->selects[g].select[1]->enabled());
        EXPECT_TRUE(p->selects[g].selected[0]->activeSelf());
        EXPECT_FALSE(p->selects[g].unSelected[0]->activeSelf());
    }
    EXPECT_EQ(p->currentAge, 18);
}

TEST_F(ProfileTest, LaterRunsKeepThePanelClosedAndShowTheStoredProfile) {
    engine::Prefs::SetInt("Profile_Setup", 1);
    engine::Prefs::SetString("User_Name_Age0", "Mara");
    engine::Prefs::SetString("User_Name_Age1", "31");
    engine::Prefs::SetInt("User_Avatar_Gender_Country1", 3);
    PlayerProfile* p = MakeProfile("Driver", "18");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(p->inputFields[0]->text(), "Mara");
    EXPECT_EQ(p->currentAge, 31);
    EXPECT_TRUE(p->selects[1].select[3]->enabled());
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age0"), "Mara") << "the editor text does not overwrite it";
}

// From 98 the first press gives 99 and the second changes nothing. From 6 the same happens
// downwards, stopping at 5.
TEST_F(ProfileTest, AgeStaysBetweenFiveAndNinetyNine) {
    PlayerProfile* p = MakeProfile("Driver", "98");
    p->OnIncrementAgeButton();
    p->OnIncrementAgeButton();
    EXPECT_EQ(p->currentAge, 99);
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age1"), "99");
    p->currentAge = 6;
    p->OnDecrementAgeButton();
    p->OnDecrementAgeButton();
    EXPECT_EQ(p->currentAge, 5);
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age1"), "5");
}

// One press ends at 6, so the unreadable "old" counted as 5, the lower limit, before the press.
TEST_F(ProfileTest, AnAgeThatIsNotANumberDoesNotStopThePanel) {
    engine::Prefs::SetInt("Profile_Setup", 1);
    engine::Prefs::SetString("User_Name_Age1", "old");
    PlayerProfile* p = MakeProfile();
    p->OnIncrementAgeButton();
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age1"), "6");
}

TEST_F(ProfileTest, AnEditIsStoredAtOnceAndTheCardShowsTheChosenPictures) {
    PlayerProfile* p = MakeProfile();
    p->inputFields[0]->SetTextWithoutNotify("Rin");
    // SetTextWithoutNotify raises no change event, so the edit handler is called by hand.
    p->OnInputField(0);
    // The first call picks the group and the second the choice within it, so the value 2 lands
    // under the key ending in 1.
    p->OnSelectIndex(1);
    p->OnSelectButton(2);
    EXPECT_EQ(engine::Prefs::GetInt("User_Avatar_Gender_Country1"), 2);
    EXPECT_EQ(engine::Prefs::GetString("User_Name_Age0"), "Rin");

    PlayerProfileSO so;
    // The outer index is the group and the inner one the choice: group 1 with choice 2 gives "f2",
    // and group 0, still at 0, gives "a0".
    so.profileDetails = {{{"a0", "a1", "a2", "a3"}}, {{"f0", "f1", "f2", "f3"}}};
    SceneObject* card = Make("Card");
    card->SetActive(false);
    auto* update = card->AddComponent<UpdateProfile>();
    update->avatar = Make("Avatar")->AddComponent<engine::ui::Image>();
    update->flag = Make("Flag")->AddComponent<engine::ui::Image>();
    update->nameText = Make("Name")->AddComponent<engine::ui::Text>();
    update->ageText = Make("Age")->AddComponent<engine::ui::Text>();
    update->profileSO = &so;
    // The card fills itself in on activation, with no Step needed, so its images, texts and
    // profileSO must be set by now.
    card->SetActive(true);
    EXPECT_EQ(update->flag->sprite(), "f2");
    EXPECT_EQ(update->avatar->sprite(), "a0");
    EXPECT_EQ(update->nameText->text, "Rin");
    EXPECT_EQ(update->ageText->text, "Age: 18");
}

// Two different misses: group 0 exists but has no picture 5, and group 3 does not exist at all.
TEST_F(ProfileTest, AStoredChoiceWithoutAPictureShowsNone) {
    PlayerProfileSO so;
    so.profileDetails = {{{"a0"}}};
    engine::Prefs::SetInt("User_Avatar_Gender_Country0", 5);
    EXPECT_EQ(so.GetSprite(0), "");
    EXPECT_EQ(so.GetSprite(3), "");
}

}  // namespace
