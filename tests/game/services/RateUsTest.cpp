/*
 * Tests two rating prompts: the RateUsHandler screen, with glowing stars, a thank-you dialogue and
 * a sound that lowers the game volume, and the simpler RateUs panel, which swaps star sprites.
 * Stars are tapped through their buttons' click events, and the results are read from object
 * states, the global listener volume and the logged store openings. Leaving for the store and
 * coming back is played through focus changes on the device. Since the listener volume is global,
 * several tests check that it returns to its earlier value.
 */
#include <gtest/gtest.h>

#include "content/services/ServicesScreens.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/services/RateUs.h"
#include "game/services/RateUsHandler.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using Tovrin::Advertisement::RateUs;
using Tovrin::Advertisement::RateUsHandler;

class RateUsHandlerTest : public services_test::ServicesTest {
protected:
    RateUsHandler* Prompt() {
        root = content::BuildRateUsScreen();
        Step();
        return root->GetComponent<RateUsHandler>();
    }
    // An empty glow slot counts as unlit, so a missing object shows up as a failed comparison and
    // not as a crash.
    std::vector<bool> Glows(RateUsHandler* h) {
        std::vector<bool> lit;
        for (auto& g : h->rateusStarGlows) lit.push_back(g && g->activeSelf());
        return lit;
    }
    // Stars are numbered from 1 here, as in the object names, while the glow list is indexed from
    // 0.
    void Tap(int star) {
        engine::FindObjectByPath("RateUs/Card/Star" + std::to_string(star))
            ->GetComponent<engine::ui::Button>()
            ->onClick.Invoke();
    }
    int StoreOpens() { return log().Count("Open URL: https://citydrive.example/store"); }
    engine::SceneObject* root = nullptr;
};

TEST_F(RateUsHandlerTest, EachStarLightsUpToItselfAndFromThreeOnThanksAndFromFourOnOpensTheStore) {
    struct Case {
        int star;  // 1..5 as the player counts
        bool dialogue;
        bool store;
    };
    // Two thresholds are covered: three stars bring the dialogue, four also open the store.
    // Tapping star 4 lights indices 0 to 3 and leaves index 4 dark.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {4, true, true}, {5, true, true}};
    for (const Case& c : cases) {
        RateUsHandler* h = Prompt();
        log().Clear();
        Tap(c.star);
        std::vector<bool> expected(5, false);
        for (int i = 0; i < c.star; ++i) expected[static_cast<size_t>(i)] = true;
        EXPECT_EQ(Glows(h), expected) << c.star;
        EXPECT_EQ(h->rateusThanksObj->activeSelf(), c.dialogue) << c.star;
        EXPECT_EQ(StoreOpens(), c.store ? 1 : 0) << c.star;
        EXPECT_EQ(h->hasOpened, c.store);
        engine::Destroy(root);
        Step();
        // For three stars and more the screen is destroyed while the sound has barely begun, so
        // the volume must be restored by the teardown and not by the end of the sound.
        EXPECT_EQ(engine::AudioListener::volume(), 1.0f) << "volume back after star " << c.star;
    }
}

TEST_F(RateUsHandlerTest, TheThankYouSoundDucksTheGameWhileItPlaysAndTheDialogueStaysFiveSeconds) {
    RateUsHandler* h = Prompt();
    engine::AudioListener::SetVolume(0.8f);
    Tap(3);
    EXPECT_TRUE(h->thanksAudio->isPlaying());
    // The duck halves the current volume, 0.8 to 0.4, and the end of the sound must bring back
    // 0.8, not a fixed 1.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.4f);
    StepSeconds(h->thanksAudio->clip->length() + 0.1f);
    EXPECT_FALSE(h->thanksAudio->isPlaying());
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.8f);
    EXPECT_TRUE(h->rateusThanksObj->activeSelf());
    // Together with the wait above this makes 5.1 seconds since the tap, just past the dialogue's
    // five.
    StepSeconds(5.0f - h->thanksAudio->clip->length());
    EXPECT_FALSE(h->rateusThanksObj->activeSelf());
}

TEST_F(RateUsHandlerTest, TappingAgainWhileTheDialogueShowsRestartsNeitherItNorItsSound) {
    RateUsHandler* h = Prompt();
    Tap(3);
    StepSeconds(0.3f);
    const float soundAt = h->thanksAudio->time();
    Tap(3);
    EXPECT_GE(h->thanksAudio->time(), soundAt);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.5f) << "ducked once, not twice";
    // This is 5.1 seconds after the first tap but 4.8 after the second, so a restarted dialogue
    // would still be showing. A second duck would have given 0.25 above.
    StepSeconds(4.8f);
    EXPECT_FALSE(h->rateusThanksObj->activeSelf()) << "still the first five seconds";
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
}

TEST_F(RateUsHandlerTest, ComingBackFromTheStoreShowsTheDialogueAgainOneSecondLater) {
    RateUsHandler* h = Prompt();
    Tap(5);
    // Losing focus ends the thank-you at once: dialogue hidden, sound stopped and volume restored,
    // without waiting for either timer.
    engine::Device::SetFocus(false);
    EXPECT_FALSE(h->rateusThanksObj->activeSelf());
    EXPECT_FALSE(h->thanksAudio->isPlaying());
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
    StepSeconds(10);
    engine::Device::SetFocus(true);
    EXPECT_FALSE(h->hasOpened);
    // The delay counts from the return, not from the ten seconds away. The dialogue is absent at
    // 0.9 seconds, present at 1.1 and 5.95, and gone at 6.15, which fits one second of delay plus
    // five of display.
    StepSeconds(0.9f);
    EXPECT_FALSE(h->rateusThanksObj->activeSelf());
    StepSeconds(0.2f);
    EXPECT_TRUE(h->rateusThanksObj->activeSelf());
    StepSeconds(4.85f);
    EXPECT_TRUE(h->rateusThanksObj->activeSelf());
    StepSeconds(0.2f);
    EXPECT_FALSE(h->rateusThanksObj->activeSelf());
    // A focus change without a store visit does nothing.
    engine::Device::SetFocus(false);
    engine::Device::SetFocus(true);
    StepSeconds(2);
    EXPECT_FALSE(h->rateusThanksObj->activeSelf());
}

TEST_F(RateUsHandlerTest, LeavingMidSoundNeverLeavesTheGameAtHalfVolume) {
    for (bool destroy : {false, true}) {
        RateUsHandler* h = Prompt();
        Tap(4);
        ASSERT_FLOAT_EQ(engine::AudioListener::volume(), 0.5f);
        if (destroy) {
            engine::Destroy(root);
        } else {
            h->SetEnabled(false);
        }
        Step();
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << (destroy ? "destroyed" : "disabled");
        // Runs on for a while to catch a leftover timer that would change the volume after the
        // component has stopped.
        StepSeconds(2);
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
        if (!destroy) engine::Destroy(root);
        Step();
    }
}

TEST_F(RateUsHandlerTest, OnlyAnHttpsStorePageIsOpened) {
    struct Case {
        const char* link;
        bool opened;
        const char* error;
    };
    const Case cases[] = {
        {"https://citydrive.example/store", true, nullptr},
        {"", false, "RateUsHandler: no store page address is set; nothing is opened"},
        {"http://citydrive.example/store", false,
         "RateUsHandler: the store page address is not an https link; nothing is opened"},
        {"javascript:alert(1)", false, "RateUsHandler: the store page address is not an https link; nothing is opened"},
        {"file:///etc/passwd", false, "RateUsHandler: the store page address is not an https link; nothing is opened"},
    };
    RateUsHandler* h = Prompt();
    std::vector<std::string> opened;
    // The opener records addresses in place of a browser, so a refused link is proven by an empty
    // list and not just by the error message.
    engine::Device::SetUrlOpening(engine::UrlOpening::Desktop);
    engine::Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const Case& c : cases) {
        opened.clear();
        log().Clear();
        h->link = c.link;
        h->OpenURL();
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.link;
        if (c.error) {
            EXPECT_TRUE(log().Contains(engine::LogLevel::Error, c.error)) << c.link;
        }
    }
}

class RateUsSimpleTest : public services_test::ServicesTest {
protected:
    RateUs* Panel() {
        root = content::BuildSimpleRateUsPanel();
        Step();
        return root->GetComponent<RateUs>();
    }
    // Returns the sprite names in button order, so one comparison covers the whole row of stars.
    std::vector<std::string> Sprites(RateUs* r) {
        std::vector<std::string> out;
        for (auto& b : r->rateUsButtons) out.push_back(b->gameObject()->GetComponent<engine::ui::Image>()->sprite());
        return out;
    }
    engine::SceneObject* root = nullptr;
};

TEST_F(RateUsSimpleTest, StarsSwapSpritesAndFourOrFiveOpenTheStore) {
    RateUs* r = Panel();
    // Index 2 is the third star, one below the threshold for the store; index 3 below is the first
    // that opens it.
    r->rateUsButtons[2]->onClick.Invoke();
    const std::string p = "RateUs_StarPlain", g = "RateUs_StarGlow";
    EXPECT_EQ(Sprites(r), (std::vector<std::string>{g, g, g, p, p}));
    EXPECT_EQ(log().Count("Open URL: https://citydrive.example/store"), 0) << "three stars do not open the store";
    r->rateUsButtons[3]->onClick.Invoke();
    EXPECT_EQ(Sprites(r), (std::vector<std::string>{g, g, g, g, p}));
    EXPECT_EQ(log().Count("Open URL: https://citydrive.example/store"), 1);
    EXPECT_TRUE(r->hasOpened);
    // Coming back into focus clears hasOpened, so a later focus change is not taken for another
    // return from the store.
    engine::Device::SetFocus(false);
    engine::Device::SetFocus(true);
    EXPECT_FALSE(r->hasOpened);

    // With the glow sprite name empty, a tap on the fifth star must be ignored as a whole: the row
    // keeps its four lit stars, and the store count stays at 1 although five stars would normally
    // open it.
    r->glowStar.clear();
    r->rateUsButtons[4]->onClick.Invoke();
    EXPECT_EQ(Sprites(r), (std::vector<std::string>{g, g, g, g, p})) << "without both sprites nothing changes";
    EXPECT_EQ(log().Count("Open URL: https://citydrive.example/store"), 1);
}

TEST_F(RateUsSimpleTest, TheThankYouHelperPlaysItsSoundThenShowsTheDialogue) {
    RateUs* r = Panel();
    // Here the dialogue waits for the sound to end, unlike in RateUsHandler, where both start with
    // the tap. The 2 is the time the dialogue then stays, so it is hidden again 2.2 seconds after
    // the sound's end.
    r->DisableGameObectStateAfterDelay(r->rateusThanksObj.get(), 2);
    EXPECT_TRUE(r->thanksAudio->isPlaying());
    EXPECT_FALSE(r->rateusThanksObj->activeSelf());
    StepSeconds(r->thanksAudio->clip->length() + 0.1f);
    EXPECT_TRUE(r->rateusThanksObj->activeSelf());
    StepSeconds(2.1f);
    EXPECT_FALSE(r->rateusThanksObj->activeSelf());
}

}  // namespace
