/*
 * Checks which UI element a pointer reaches when several overlap, and what becomes of the press,
 * click or drag that follows. Tests stack buttons, images and canvases over one point, usually the
 * screen centre, tap there and compare the names that button listeners put in the fixture's
 * clicks. Front to back order comes from the canvas sorting order first and then from the
 * hierarchy, while disabled objects, group flags and filters take candidates out. Taps need an
 * active event system, but the raycast functions can be called without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiFixture.h"

namespace ui_test {
namespace {

using Strings = std::vector<std::string>;

TEST_F(UiTest, ClickReachesOnlyTheFrontMostButton) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Back", canvas);
    MakeButton("Front", canvas);  // later sibling: drawn over Back
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Front"});

    // Outside Front but inside Back.
    clicks.clear();
    canvas->transform()->Find("Front")->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({60, 0});
    Tap(kCentre - Vector2(40, 0));
    EXPECT_EQ(clicks, Strings{"Back"});
}

TEST_F(UiTest, HigherSortingOrderCanvasIsInFrontWhateverTheHierarchy) {
    MakeEventSystem();
    Canvas* popup = MakeCanvas("Popup", 5);
    MakeButton("Ok", popup);
    Canvas* hud = MakeCanvas("Hud", 0);  // later in the scene, yet behind
    MakeButton("Pause", hud);
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Ok"});

    clicks.clear();
    // The new order counts from the next tap on; the canvas need not be rebuilt.
    hud->sortingOrder = 9;
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Pause"});
}

TEST_F(UiTest, ButtonThatIsNotInteractableStillBlocksWhatIsBehind) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Back", canvas);
    Button* front = MakeButton("Front", canvas);
    front->SetInteractable(false);
    Tap(kCentre);
    // Empty rather than "Back": the front button swallows the tap although it does not react to
    // it.
    EXPECT_TRUE(clicks.empty());
    front->SetInteractable(true);
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Front"});
}

TEST_F(UiTest, NoPointerReachesTheUiWhileTheEventSystemIsInactiveOrAbsent) {
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Play", canvas);
    // This tap is lost, not stored: after the event system appears, one further tap gives exactly
    // one click.
    Tap(kCentre);
    EXPECT_TRUE(clicks.empty());

    EventSystem* es = MakeEventSystem();
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Play"});

    clicks.clear();
    es->gameObject()->SetActive(false);
    Tap(kCentre);
    EXPECT_TRUE(clicks.empty());
    es->gameObject()->SetActive(true);
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Play"});
}

TEST_F(UiTest, CanvasGroupFlagsDecideWhetherThePanelBlocksOrReacts) {
    struct Case {
        bool blocksRaycasts, interactable;
        Strings clicked;
    };
    const Case cases[] = {
        {true, true, {"PanelButton"}},
        {false, true, {"Behind"}},  // the fading panel lets the tap through
        {true, false, {}},          // visible, blocking, but dead
        {false, false, {"Behind"}},
    };
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Behind", canvas);
    // The panel covers the whole 1280 x 720 screen, so Behind can be reached only when the group
    // lets raycasts through.
    Image* panel = MakeImage("Panel", canvas, {}, {1280, 720});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    MakeButton("PanelButton", panel);
    for (const Case& c : cases) {
        clicks.clear();
        // Both flags are written for every row, so no row depends on the one before it.
        group->blocksRaycasts = c.blocksRaycasts;
        group->interactable = c.interactable;
        Tap(kCentre);
        EXPECT_EQ(clicks, c.clicked) << c.blocksRaycasts << c.interactable;
    }
}

TEST_F(UiTest, NestedCanvasGroupsMultiplyAlphaAndAndTheirFlags) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* outer = MakeImage("Outer", canvas);
    auto* g1 = outer->gameObject()->AddComponent<CanvasGroup>();
    Image* inner = MakeImage("Inner", outer);
    auto* g2 = inner->gameObject()->AddComponent<CanvasGroup>();
    g1->alpha = 0.5f;
    g2->alpha = 0.5f;
    g1->interactable = false;
    // Alpha multiplies along the parents, 0.5 * 0.5 = 0.25, and a flag that is false on the outer
    // group is false for the inner object too.
    GroupState s = EffectiveGroupState(*inner->gameObject());
    EXPECT_FLOAT_EQ(s.alpha, 0.25f);
    EXPECT_FALSE(s.interactable);
    EXPECT_TRUE(s.blocksRaycasts);
    // The inner group now cuts off its parents, so its own values remain: alpha 0.5 and
    // interactable true.
    g2->ignoreParentGroups = true;
    s = EffectiveGroupState(*inner->gameObject());
    EXPECT_FLOAT_EQ(s.alpha, 0.5f);
    EXPECT_TRUE(s.interactable);
}

TEST_F(UiTest, HiddenOrUntargetedCoversAreNotHit) {
    // One way to take the cover out of hit testing, with a name for failure messages.
    struct Case {
        const char* what;
        std::function<void(Image&)> hide;
    };
    const Case cases[] = {
        {"inactive object", [](Image& i) { i.gameObject()->SetActive(false); }},
        {"inactive parent", [](Image& i) { i.transform()->parent()->gameObject()->SetActive(false); }},
        {"graphic disabled", [](Image& i) { i.SetEnabled(false); }},
        {"not a raycast target", [](Image& i) { i.raycastTarget = false; }},
        {"collapsed to nothing",
         [](Image& i) {
             i.rectTransform()->SetSizeDelta({0, 0});
         }},
        {"moved away",
         [](Image& i) {
             i.rectTransform()->SetAnchoredPosition({400, 0});
         }},
    };
    MakeEventSystem();
    for (const Case& c : cases) {
        clicks.clear();
        Canvas* canvas = MakeCanvas("Canvas");
        MakeButton("Back", canvas);
        Image* holder = MakeImage("Holder", canvas, {}, {300, 300});
        // The holder exists so that the cover has a parent to deactivate. It must not take hits
        // itself, or it would block Back once the cover is hidden.
        holder->raycastTarget = false;
        Image* cover = MakeImage("Cover", holder);
        // A first tap proves that the cover really blocks; without it, a cover that had no effect
        // would pass the row.
        Tap(kCentre);
        EXPECT_TRUE(clicks.empty()) << c.what << ": the cover should block before it is hidden";
        c.hide(*cover);
        Tap(kCentre);
        EXPECT_EQ(clicks, Strings{"Back"}) << c.what;
        // Removed at once, so that the buttons and covers of this row are not in the way of the
        // next one.
        DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(UiTest, DisabledCanvasTakesNoPointers) {
    MakeEventSystem();
    Canvas* back = MakeCanvas("Back", 0);
    MakeButton("Behind", back);
    Canvas* front = MakeCanvas("Front", 1);
    MakeButton("Hidden", front);
    // Front has the higher sorting order and would win the tap if it were enabled.
    front->SetEnabled(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Behind"});
}

// A round button: only the disc inside its square takes hits.
struct RoundImage : Image {
    // Compares squared lengths, which avoids a square root. The position is the pivot, so it is
    // the middle of the disc only while the pivot is centred, and the radius is taken in canvas
    // units, which match pixels at scale 1.
    bool IsRaycastLocationValid(Vector2 p) override {
        Vector3 c = rectTransform()->position();
        float r = rectTransform()->rect().width / 2;
        return (p - Vector2(c.x, c.y)).SqrMagnitude() <= r * r;
    }
};

// Vetoes every hit on the left half of the screen for everything below it.
struct LeftHalfBlocker : Component, IRaycastFilter {
    // 640 is half of the 1280 pixel screen width; the middle column itself still passes.
    bool IsRaycastLocationValid(Vector2 p) override { return p.x >= 640; }
};

TEST_F(UiTest, HitTestFiltersVetoHits) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Back", canvas, {}, {200, 200});
    // Made as a bare rect, so that RoundImage is the graphic the test adds to it.
    auto* round = MakeRect("Round", canvas, {}, {200, 200})->gameObject();
    round->AddComponent<RoundImage>();
    round->AddComponent<Button>()->onClick.AddListener([this] { clicks.push_back("Round"); });

    Tap(kCentre);
    EXPECT_EQ(clicks, Strings{"Round"});
    clicks.clear();
    // The radius is 100, and 90 * 90 + 90 * 90 = 16200 is more than 100 * 100 = 10000, so the disc
    // refuses the point and Back gets it.
    Tap(kCentre + Vector2(90, 90));  // the square's corner, outside the disc
    EXPECT_EQ(clicks, Strings{"Back"});

    clicks.clear();
    // Placed on the canvas object, the filter applies to both buttons: a vetoed tap on Round does
    // not fall through to Back.
    canvas->gameObject()->AddComponent<LeftHalfBlocker>();
    Tap(kCentre - Vector2(10, 0));
    EXPECT_TRUE(clicks.empty());
    Tap(kCentre + Vector2(10, 0));
    EXPECT_EQ(clicks, Strings{"Round"});
}

TEST_F(UiTest, PressOnOneButtonAndReleaseOnAnotherIsNoClick) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    MakeButton("Left", canvas, {-100, 0});
    MakeButton("Right", canvas, {100, 0});
    // Press and release come in the same frame, yet the two targets are still compared.
    Down(kCentre - Vector2(100, 0));
    Up(kCentre + Vector2(100, 0));
    Step();
    EXPECT_TRUE(clicks.empty());
    // Pressed on a label inside the button: the button is the one clicked.
    auto* label = Make("Label", canvas->transform()->Find("Left"))->AddComponent<Text>();
    label->text = "Left";
    Tap(kCentre - Vector2(100, 0));
    EXPECT_EQ(clicks, Strings{"Left"});
}

TEST_F(UiTest, DraggingTheListUnderAButtonCancelsItsClick) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    Image* view = MakeImage("View", canvas, {}, {400, 200});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    // The content is wider than the view by 800 and centred, so it can move 400 either way and the
    // drag below stays clear of the edges.
    RectTransform* content = MakeRect("Content", view, {}, {1200, 200});
    scroll->content = content;
    MakeButton("Level1", content);

    Down(kCentre);
    Move(kCentre - Vector2(5, 0));  // under the drag threshold: still a tap
    Up(kCentre - Vector2(5, 0));
    Step();
    EXPECT_EQ(clicks, Strings{"Level1"});

    clicks.clear();
    Down(kCentre);
    // 30 is past the drag threshold, so from here the gesture belongs to the list and the button
    // loses its click.
    Move(kCentre - Vector2(30, 0));
    Move(kCentre - Vector2(60, 0));
    Up(kCentre - Vector2(60, 0));
    Step();
    EXPECT_TRUE(clicks.empty());
    // The content follows the finger from where it was pressed.
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -60.0f);
}

TEST_F(UiTest, FingersHoldTwoButtonsAtOnce) {
    using P = InputEvent::PointerPhase;
    MakeEventSystem();
    Canvas* canvas = MakeCanvas("Canvas");
    auto* gas = MakeImage("Gas", canvas, {300, 0})->gameObject()->AddComponent<HoldButton>();
    auto* brake = MakeImage("Brake", canvas, {-300, 0})->gameObject()->AddComponent<HoldButton>();
    // Each finger has its own id, so the presses are followed separately and lifting finger 1
    // releases just the brake.
    Finger(0, P::Down, kCentre + Vector2(300, 0));
    Finger(1, P::Down, kCentre - Vector2(300, 0));
    Step();
    EXPECT_TRUE(gas->isPressed());
    EXPECT_TRUE(brake->isPressed());
    Finger(1, P::Up, kCentre - Vector2(300, 0));
    Step();
    EXPECT_TRUE(gas->isPressed());
    EXPECT_FALSE(brake->isPressed());
    // The event system going away releases what is held.
    engine::FindObjectByName("EventSystem")->SetActive(false);
    // No Step in between: the release happens while the event system is being deactivated.
    EXPECT_FALSE(gas->isPressed());
}

TEST_F(UiTest, RaycastAllListsEverythingUnderThePointFrontFirst) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* a = MakeImage("A", canvas);
    Image* b = MakeImage("B", canvas);
    Image* child = MakeImage("Child", a, {}, {20, 20});
    std::vector<RaycastResult> hits;
    // B comes first as the later sibling. Child is drawn over its parent A, so it precedes A, but
    // it stays behind B together with A's branch.
    RaycastAll(kCentre, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].graphic, b);
    EXPECT_EQ(hits[1].graphic, child);
    EXPECT_EQ(hits[2].graphic, a);
    // Nothing lies at this point, and the result is null.
    EXPECT_EQ(RaycastFront(kCentre + Vector2(300, 0)), nullptr);
}

}  // namespace
}  // namespace ui_test
