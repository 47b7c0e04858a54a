/*
 * Drives sliders, hold buttons, toggles, an input field and a scroll view with simulated input and
 * direct setter calls, and checks their state together with the events they send. Listeners append
 * to vectors, so a comparison covers the number and order of events as well as their values.
 * Gestures built from Down, Move and Up need a Step before their result is read, and an event
 * system has to exist before they are sent. Slider and toggle setters notify at once, while the
 * scroll view saves its report for the end of the frame.
 */
#include <gtest/gtest.h>

#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiFixture.h"

namespace ui_test {
namespace {

using Strings = std::vector<std::string>;

// Slider fixture: a 200 unit wide slider in the middle of the screen, with its notifications
// recorded in fired. No event system is made here, so a test that uses the pointer has to create
// one itself.
class SliderTest : public UiTest {
protected:
    Slider* slider = nullptr;
    std::vector<float> fired;
    void SetUp() override {
        Canvas* canvas = MakeCanvas("Canvas");
        slider = MakeImage("Volume", canvas, {}, {200, 20})->gameObject()->AddComponent<Slider>();
        slider->onValueChanged.AddListener([this](float v) { fired.push_back(v); });
    }
};

TEST_F(SliderTest, ValueIsClampedAndChangesFire) {
    slider->SetMaxValue(10);
    struct Case {
        float set;
        float value;
        bool fires;
    };
    // The rows share one slider and run in order, so each starts from the value the row before
    // left. That is why 11 fires nothing: the value is already 10 and clamping gives 10 again. NAN
    // is ignored, which leaves the 2.5 of the previous row.
    const Case cases[] = {
        {4, 4, true},   {4, 4, false},    // no change, no event
        {12, 10, true}, {11, 10, false},  // saturates at the maximum
        {-3, 0, true},  {2.5f, 2.5f, true}, {NAN, 2.5f, false},
    };
    for (const Case& c : cases) {
        fired.clear();
        slider->SetValue(c.set);
        EXPECT_EQ(slider->value(), c.value) << c.set;
        EXPECT_EQ(fired, c.fires ? std::vector<float>{c.value} : std::vector<float>{}) << c.set;
    }
}

TEST_F(SliderTest, SettingWithoutNotifyAndRangeChanges) {
    slider->SetValueWithoutNotify(0.75f);
    EXPECT_EQ(slider->value(), 0.75f);
    EXPECT_TRUE(fired.empty());

    // Shrinking the range below the value pulls the value in, and says so.
    slider->SetMaxValue(0.5f);
    EXPECT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(fired, std::vector<float>{0.5f});

    fired.clear();
    // Raising the maximum leaves 0.5 in range and fires nothing. The 0 in the list below comes
    // from switching to whole numbers.
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->value(), 3.0f);
    // Half of the range 0 to 10 is 5, already a whole number.
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(slider->value(), 5.0f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
    EXPECT_EQ(fired, (std::vector<float>{0.0f, 3.0f, 5.0f}));  // rounding 0.5 gave 0 first
}

TEST_F(SliderTest, PointerSetsTheValueAndMovesTheFill) {
    MakeEventSystem();
    RectTransform* fillArea = MakeRect("FillArea", slider, {}, {200, 20});
    RectTransform* fill = MakeRect("Fill", fillArea, {}, {0, 0});
    slider->fillRect = fill;
    // The slider reaches 100 to either side of the centre, so 50 to the right is 150 of 200, or
    // 0.75.
    Down(kCentre + Vector2(50, 0));  // three quarters along
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    Move(kCentre - Vector2(100, 0));
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    // Move and release fall into the same frame at the same point and produce a single event,
    // 0.25.
    Move(kCentre - Vector2(50, 0));
    Up(kCentre - Vector2(50, 0));
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    // The fill is sized through its anchors: the right one follows the normalized value, while the
    // vertical anchors keep their 0.5.
    EXPECT_EQ(fill->anchorMin(), Vector2(0, 0.5f));
    EXPECT_EQ(fill->anchorMax(), Vector2(0.25f, 0.5f));
    EXPECT_EQ(fired, (std::vector<float>{0.75f, 0.0f, 0.25f}));
}

TEST_F(UiTest, HoldButtonReportsPressBeforeItsHooksAndReleaseBeforeItsHooks) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    auto* pedal = MakeImage("Gas", canvas)->gameObject()->AddComponent<HoldButton>();
    Strings seen;
    // Reading isPressed inside the listener records the state the hook sees, which shows that the
    // state changes before the event goes out.
    pedal->onButtonDown.AddListener([&] { seen.push_back(pedal->isPressed() ? "down:pressed" : "down:released"); });
    pedal->onButtonUp.AddListener([&] { seen.push_back(pedal->isPressed() ? "up:pressed" : "up:released"); });

    Down(kCentre);
    Step();
    EXPECT_TRUE(pedal->isPressed());
    Step(3);
    EXPECT_TRUE(pedal->isPressed());
    Up(kCentre + Vector2(500, 0));  // released off the button still releases it
    Step();
    EXPECT_FALSE(pedal->isPressed());
    EXPECT_EQ(seen, (Strings{"down:pressed", "up:released"}));

    // Hidden while held: released, so the car does not keep accelerating when the HUD comes back.
    seen.clear();
    Down(kCentre);
    Step();
    // Deactivating releases the button during the call itself, with no Step before the checks.
    pedal->gameObject()->SetActive(false);
    EXPECT_FALSE(pedal->isPressed());
    EXPECT_EQ(seen, (Strings{"down:pressed", "up:released"}));
    pedal->gameObject()->SetActive(true);
    // The finger lifts after the button has already been released, and this must not send a second
    // onButtonUp.
    Up(kCentre);
    Step();
    EXPECT_EQ(seen.size(), 2u);

    // Not interactable: no press at all.
    pedal->SetInteractable(false);
    Down(kCentre);
    Step();
    EXPECT_FALSE(pedal->isPressed());
}

TEST_F(UiTest, ToggleGroupKeepsExactlyOneOn) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    auto* group = canvas->gameObject()->AddComponent<ToggleGroup>();
    Strings events;
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        std::string name = "Mode" + std::to_string(i);
        // The toggles sit at -200, 0 and 200 from the centre, so a tap at +200 hits Mode2.
        auto* t = MakeImage(name, canvas, {-200.0f + 200.0f * static_cast<float>(i), 0})
                      ->gameObject()
                      ->AddComponent<Toggle>();
        // The state is set before joining the group and before the listener exists, so the group
        // starts with just Mode0 on and the setup leaves nothing in events.
        t->SetIsOnWithoutNotify(i == 0);
        t->SetGroup(group);
        t->onValueChanged.AddListener([&events, name](bool on) { events.push_back(name + (on ? " on" : " off")); });
        toggles.push_back(t);
    }
    Tap(kCentre + Vector2(200, 0));
    // The toggle that loses its place reports before the one that takes it.
    EXPECT_EQ(events, (Strings{"Mode0 off", "Mode2 on"}));
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[2]});

    events.clear();
    Tap(kCentre + Vector2(200, 0));  // the one that is on cannot be switched off
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(toggles[2]->isOn());

    group->allowSwitchOff = true;
    Tap(kCentre + Vector2(200, 0));
    EXPECT_EQ(events, Strings{"Mode2 off"});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiTest, ToggleShowsItsCheckmarkWhileOn) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* toggle = MakeImage("AlwaysAim", canvas)->gameObject()->AddComponent<Toggle>();
    Image* check = MakeImage("Check", toggle);
    toggle->graphic = check;
    // The checkmark is hidden through the alpha of its tint; its object stays active.
    toggle->SetIsOn(false);
    EXPECT_EQ(check->tint().a, 0.0f);
    toggle->SetIsOn(true);
    EXPECT_EQ(check->tint().a, 1.0f);
}

TEST_F(UiTest, InputFieldEditsWhileFocusedAndReportsTheEndOfTheEdit) {
    using P = InputEvent::PointerPhase;
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Save", canvas, {0, -200});
    auto* field = MakeImage("Name", canvas, {}, {300, 40})->gameObject()->AddComponent<InputField>();
    auto* label = Make("Text", field->transform())->AddComponent<Text>();
    field->textComponent = label;
    field->characterLimit = 6;
    field->SetTextWithoutNotify("Bob");
    Strings changes, ends;
    field->onValueChanged.AddListener([&](std::string s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](std::string s) { ends.push_back(s); });

    input().Apply(InputEvent::TextEvent("ignored"));  // nothing focused yet
    Tap(kCentre);
    EXPECT_TRUE(field->isFocused());
    input().Apply(InputEvent::TextEvent("b\xc3\xa9\n"));
    input().Apply(InputEvent::KeyEvent(KeyCode::Backspace, true));
    input().Apply(InputEvent::KeyEvent(KeyCode::Backspace, false));
    input().Apply(InputEvent::TextEvent("e1234"));
    Step();
    EXPECT_EQ(field->text(), "Bobbe1");  // the limit counts characters, control characters are dropped
    EXPECT_EQ(label->text, "Bobbe1");
    EXPECT_EQ(changes, (Strings{"Bobb\xc3\xa9", "Bobb", "Bobbe1"}));
    EXPECT_TRUE(ends.empty());

    // Pressing elsewhere ends the edit once.
    Pointer(P::Down, kCentre - Vector2(0, 200));
    Pointer(P::Up, kCentre - Vector2(0, 200));
    Step();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, Strings{"Bobbe1"});
    EXPECT_EQ(clicks, Strings{"Save"});

    // Escape puts back what the field held when it was focused.
    field->characterLimit = 0;
    Tap(kCentre);
    input().Apply(InputEvent::TextEvent("x"));
    // Putting the old text back is itself a change, so onValueChanged fires again, and the edit
    // also ends with the restored text.
    input().Apply(InputEvent::KeyEvent(KeyCode::Escape, true));
    Step();
    EXPECT_EQ(changes.back(), "Bobbe1");
    EXPECT_EQ(changes[changes.size() - 2], "Bobbe1x");
    EXPECT_EQ(field->text(), "Bobbe1");
    EXPECT_EQ(ends, (Strings{"Bobbe1", "Bobbe1"}));
}

// Scroll fixture: content 600 wide in a viewport 200 wide, which leaves 400 of horizontal travel
// and none vertically.
class ScrollTest : public UiTest {
protected:
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;
    void SetUp() override {
        MakeEventSystem();
        Canvas* canvas = MakeCanvas("Canvas");
        Image* view = MakeImage("Levels", canvas, {}, {200, 100});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        // Content hangs from the viewport's left edge, three viewports wide.
        content = MakeRect("Content", view, {}, {600, 100});
        // With anchor and pivot both on the left edge, an anchored x of 0 is the start of the
        // content and -400 its end.
        content->SetAnchors({0, 0.5f}, {0, 0.5f});
        content->SetPivot({0, 0.5f});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v); });
        Step();
    }
};

TEST_F(ScrollTest, NormalizedPositionMovesTheContentAndIsClamped) {
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
    // Half of the 400 of travel, so the content shifts left by 200.
    scroll->SetHorizontalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -200);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.5f);
    scroll->SetHorizontalNormalizedPosition(1.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -400);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1);
    // The content is no taller than the viewport: that axis reads 0 and stays put.
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);

    EXPECT_TRUE(changes.empty());  // reported once per frame, at the end of it
    Step();
    ASSERT_EQ(changes.size(), 1u);
    // The setter calls above collapse into one report that carries the final, clamped position.
    EXPECT_EQ(changes[0], Vector2(1, 0));
    Step();
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ScrollTest, DraggingScrollsAndStopsAtTheEdges) {
    Down(kCentre);
    Move(kCentre - Vector2(20, 0));
    Step();
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -20);
    // Measured from the press point, not from the last move: 100 of 400 is 0.25.
    Move(kCentre - Vector2(100, 0));
    Step();
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.25f);
    // Move and release arrive before the same Step, and the move still counts. The 900 is cut to
    // the 400 of travel.
    Move(kCentre - Vector2(900, 0));
    Up(kCentre - Vector2(900, 0));
    Step();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1);
    // One report for each of the three frames in which the content moved.
    EXPECT_EQ(changes.size(), 3u);

    // Dragging the other way past the start stops at the start.
    Down(kCentre);
    Move(kCentre + Vector2(900, 0));
    Up(kCentre + Vector2(900, 0));
    Step();
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
}

}  // namespace
}  // namespace ui_test
