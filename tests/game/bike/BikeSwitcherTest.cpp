// The bike switcher keeps exactly one of several bikes (and its camera rig) active and cycles
// through them both ways; the reset buttons stand a crashed rider back on the current bike.
#include <gtest/gtest.h>

#include "content/ui/UiBuilder.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Selectable.h"
#include "game/bike/BikeSwitcher.h"
#include "tests/game/bike/RidingFixture.h"

using namespace riding_test;

namespace {

// Three live bikes, a HUD with four buttons, and one object that carries both the switcher and the
// reset component, which reaches the current bike through the switcher. Tests drive it by clicking
// HUD paths and read the result back from which bike roots are active.
class SwitcherTest : public RidingTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            // Models 0, 1, 0 stand at x = 0, 4 and 8, so their bodies do not overlap. The reset
            // test relies on bike 0 starting at the origin.
            bikes[i] = MakeBike(i % 2, {4.0f * static_cast<float>(i), 0, 0});
            // Ridden bikes with their camera rigs shown, as a bike demo scene has them.
            bikes[i].controller->SetEnabled(true);
            bikes[i].drive->BikeState();
        }
        Step();
        content::ui::EventSystem();
        SceneObject* canvas = content::ui::Canvas("Hud");
        next = content::ui::Button("Next", canvas->transform(), content::ui::Place::At({1, 0}, {-100, 100}, {120, 60}),
                                   ">");
        prev = content::ui::Button("Prev", canvas->transform(), content::ui::Place::At({0, 0}, {100, 100}, {120, 60}),
                                   "<");
        unragdoll = content::ui::Button("UnRagdoll", canvas->transform(),
                                        content::ui::Place::At({0, 1}, {100, -100}, {120, 60}), "Up");
        reset = content::ui::Button("Reset", canvas->transform(),
                                    content::ui::Place::At({1, 1}, {-100, -100}, {120, 60}), "R");
        SceneObject* o = Make("Switcher");
        switcher = o->AddComponent<Kestro::BikeSwitcher>();
        // The push order keeps index i of the switcher's list equal to bikes[i], which the index
        // comparisons below depend on.
        for (Bike& b : bikes) switcher->bikes.push_back(b.controller);
        switcher->nextBikeButton = next;
        switcher->previousBikeButton = prev;
        auto* resets = o->AddComponent<Kestro::ResetBike>();
        resets->bikeSwitcher = switcher;
        resets->UnRagdollBikeButton = unragdoll;
        resets->resetBikeButton = reset;
        // The list and buttons are filled in after AddComponent, so a frame has to run with them
        // in place. Both tests start from its result, with bike 0 as the current one.
        Step();
    }
    // The frame after the click lets its effects show before the caller looks.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    int ActiveIndex() const {
        int found = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (bikes[i].root->activeSelf()) {
                found = i;
                ++count;
            }
        // Exactly one active root gives its index; none or several give -2, which no test expects.
        // With bikes 0 and 2 both active, found alone would be 2 and hide the error.
        return count == 1 ? found : -2;
    }
    Bike bikes[3];
    Kestro::BikeSwitcher* switcher = nullptr;
    engine::ui::Button *next = nullptr, *prev = nullptr, *unragdoll = nullptr, *reset = nullptr;
};

TEST_F(SwitcherTest, OneBikeAtATimeAndTheButtonsCycleBothWaysWithWrapAround) {
    EXPECT_EQ(ActiveIndex(), 0);
    EXPECT_TRUE(bikes[0].camera->gameObject()->activeSelf());
    EXPECT_FALSE(bikes[1].camera->gameObject()->activeSelf());
    struct Step_ {
        const char* button;
        int expected;
    };
    // From bike 0 the clicks lead to 1, 2, 0 (wrapping past the end), 2 (wrapping past the start)
    // and 1.
    for (Step_ s : {Step_{"Hud/Next", 1}, Step_{"Hud/Next", 2}, Step_{"Hud/Next", 0}, Step_{"Hud/Prev", 2},
                    Step_{"Hud/Prev", 1}}) {
        SCOPED_TRACE(s.button);
        Click(s.button);
        EXPECT_EQ(ActiveIndex(), s.expected);
        EXPECT_EQ(switcher->GetCurrentBike(), bikes[s.expected].controller);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bikes[i].camera->gameObject()->activeSelf(), i == s.expected);
    }
    EXPECT_EQ(bikes[1].camera->gameObject()->name(), "CameraController_Vehicle_Bike_1");
    // An index past the three bikes must yield null instead of a read beyond the list.
    switcher->currentBikeIndex = 7;
    EXPECT_EQ(switcher->GetCurrentBike(), nullptr);
    switcher->EnableBike(9);  // out of range: nothing happens
    switcher->DisableBike(-1);
}

TEST_F(SwitcherTest, TheResetButtonsStandACrashedRiderBackOnTheCurrentBike) {
    Bike& b = bikes[0];
    b.crash->recoverAfter = 0;
    b.crash->ForceActivateRagdoll();
    ASSERT_TRUE(b.crash->isRagdollActivated());
    Click("Hud/UnRagdoll");
    EXPECT_FALSE(b.crash->isRagdollActivated());
    EXPECT_TRUE(b.root->activeSelf());

    // With forward speed set first, a reset that merely stood the rider up would fail the velocity
    // check.
    b.body->SetVelocity({0, 0, 6});
    b.crash->ForceActivateRagdoll();
    Click("Hud/Reset");
    EXPECT_FALSE(b.crash->isRagdollActivated());
    // The limit is on the square: 1e-6 means a speed of at most 1 mm/s, and on the next check 1 mm
    // of distance.
    EXPECT_LT(b.body->velocity().SqrMagnitude(), 1e-6f);
    EXPECT_LT(b.root->transform()->localPosition().SqrMagnitude(), 1e-6f) << "back at its start";
    EXPECT_TRUE(b.controller->canAccelerate);
}

}  // namespace
