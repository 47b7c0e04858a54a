/*
 * Checks that clicks, presses and releases sent to a button by its scene path behave like pointer
 * input, and that a key shortcut clicks its button only when a player could. Most tests pass a
 * feed function to RunMenu, which builds a fresh world and Menu, calls the feed just before it
 * steps a frame, and returns the log. The Menu's listeners write to that same log, so comparing
 * the whole list of lines checks order, frame numbers and warnings together, and an unexpected
 * extra line fails too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/ui/KeyShortcut.h"
#include "tests/engine/ui/UiFixture.h"

namespace ui_test {
namespace {

using Strings = std::vector<std::string>;

// Canvas/Menu/Play (a button that logs its clicks), Canvas/Menu/Label (text only),
// Canvas/Menu/Gas (a hold button) and an EventSystem.
struct Menu {
    Canvas* canvas;
    RectTransform* menu;
    Button* play;
    HoldButton* gas;
    EventSystem* events;

    Menu() {
        events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
        menu = SceneObject::Create("Menu", canvas->transform())->AddComponent<RectTransform>();
        menu->SetSizeDelta({600, 400});
        auto* playObj = SceneObject::Create("Play", menu->transform());
        playObj->AddComponent<RectTransform>()->SetAnchoredPosition({-150, 100});
        playObj->AddComponent<Image>();
        play = playObj->AddComponent<Button>();
        play->onClick.AddListener([] { Log::Info("Play pressed at frame " + std::to_string(Time::frameCount())); });
        // No button sits on this text or on the objects above it, so a click sent to it has
        // nothing to land on, unlike a caption placed under Play.
        auto* label = SceneObject::Create("Label", menu->transform())->AddComponent<Text>();
        label->rectTransform()->SetAnchoredPosition({150, 100});
        auto* gasObj = SceneObject::Create("Gas", menu->transform());
        gasObj->AddComponent<RectTransform>()->SetAnchoredPosition({0, -100});
        gasObj->AddComponent<Image>();
        gas = gasObj->AddComponent<HoldButton>();
        // The listeners hold the button itself, not this record: the world lets go of a held pedal
        // when it tears down, after the record has gone.
        HoldButton* pedal = gas;
        // Logging isPressed from inside the listener pins the order: the state has already changed
        // when the event fires, so going down reads yes and coming up reads no.
        gas->onButtonDown.AddListener(
            [pedal] { Log::Info(std::string("Gas down, pressed ") + (pedal->isPressed() ? "yes" : "no")); });
        gas->onButtonUp.AddListener(
            [pedal] { Log::Info(std::string("Gas up, pressed ") + (pedal->isPressed() ? "yes" : "no")); });
    }
};

Strings RunMenu(const std::function<void(Menu&, InputSystem&, int64_t nextFrame)>& feed, int frames = 6) {
    // Declared before the menu, so it exists when the menu's objects are created and is destroyed
    // after the record.
    testing_support::HeadlessWorld world;
    Menu menu;
    auto& input = world.engine().GetOrAddSystem<InputSystem>();
    for (int i = 0; i < frames; ++i) {
        // The counter still holds the last finished frame, so adding one names the frame that Step
        // is about to run. With the default six frames the feed sees 1 to 6, and a click it
        // applies at 3 is handled in frame 3.
        feed(menu, input, Time::frameCount() + 1);
        world.Step();
    }
    // The lines are copied out before the locals are destroyed, so a button let go during teardown
    // adds nothing to the result.
    return world.log().Lines();
}

TEST(ScriptedClick, InputFileClickPlaysBackLikeADirectClick) {
    Strings direct = RunMenu([](Menu& m, InputSystem& input, int64_t frame) {
        if (frame != 3) return;
        Vector2 p = m.play->GetComponent<RectTransform>()->ScreenRect().center();
        input.Apply(InputEvent::PointerEvent(InputEvent::PointerPhase::Down, p.x, p.y));
        input.Apply(InputEvent::PointerEvent(InputEvent::PointerPhase::Up, p.x, p.y));
    });
    std::istringstream file("# one click\n{\"frame\": 3, \"click\": \"Canvas/Menu/Play\"}\n");
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(file, script, error)) << error;
    // std::function copies what the lambda captures, so a shared pointer keeps the one playback,
    // and its place in the script, across copies and frames.
    auto playback = std::make_shared<InputPlayback>(script);
    Strings scripted = RunMenu([playback](Menu&, InputSystem&, int64_t) { playback->ApplyDue(); });
    // The literal line is checked first, since two empty logs would also be equal.
    EXPECT_EQ(direct, Strings{"[info] Play pressed at frame 3"});
    EXPECT_EQ(scripted, direct);
}

TEST(ScriptedClick, ClickOnAHoldButtonPressesAndReleasesIt) {
    Strings lines = RunMenu([](Menu&, InputSystem& input, int64_t frame) {
        if (frame == 2) input.Apply(InputEvent::ClickEvent("Canvas/Menu/Gas"));
    });
    EXPECT_EQ(lines, (Strings{"[info] Gas down, pressed yes", "[info] Gas up, pressed no"}));
}

TEST(ScriptedClick, ClickOnAButtonsLabelClicksTheButton) {
    Strings lines = RunMenu([](Menu& m, InputSystem& input, int64_t frame) {
        if (frame != 2) return;
        // Caption has no button of its own, so the click has to be passed up to Play, its parent.
        // It is created just before the click in the same feed call, so the path already resolves.
        SceneObject::Create("Caption", m.play->transform())->AddComponent<Text>();
        input.Apply(InputEvent::ClickEvent("Canvas/Menu/Play/Caption"));
    });
    EXPECT_EQ(lines, Strings{"[info] Play pressed at frame 2"});
}

TEST(ScriptedClick, ClicksThatCannotHappenAreReportedAndTheRunGoesOn) {
    struct Case {
        const char* path;
        std::function<void(Menu&)> setup;
        std::string reason;
        bool gasStillWorks;  // the hold button beside it, clicked two frames later
    };
    // Rows that touch only Play, or name a wrong path, leave Gas working. Rows that change Menu,
    // the canvas or the event system take in Gas as well, so its click is refused for the same
    // reason.
    const Case cases[] = {
        {"Canvas/Menu/Nope", [](Menu&) {}, "no such button", true},
        {"Canvas/Menu/Label", [](Menu&) {}, "no such button", true},
        {"Canvas/Menu/Play", [](Menu& m) { m.play->gameObject()->SetActive(false); }, "button is inactive", true},
        {"Canvas/Menu/Play", [](Menu& m) { m.menu->gameObject()->SetActive(false); }, "button is inactive", false},
        {"Canvas/Menu/Play", [](Menu& m) { m.play->SetInteractable(false); }, "button is not interactable", true},
        {"Canvas/Menu/Play", [](Menu& m) { m.play->SetEnabled(false); }, "button is not interactable", true},
        {"Canvas/Menu/Play", [](Menu& m) { m.menu->gameObject()->AddComponent<CanvasGroup>()->interactable = false; },
         "blocked by a canvas group", false},
        {"Canvas/Menu/Play", [](Menu& m) { m.menu->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
         "blocked by a canvas group", false},
        {"Canvas/Menu/Play", [](Menu& m) { m.canvas->SetEnabled(false); }, "button is not on an enabled canvas", false},
        {"Canvas/Menu/Play", [](Menu& m) { m.events->gameObject()->SetActive(false); }, "no active EventSystem", false},
    };
    for (const Case& c : cases) {
        Strings lines = RunMenu([&](Menu& m, InputSystem& input, int64_t frame) {
            if (frame == 2) {
                c.setup(m);
                input.Apply(InputEvent::ClickEvent(c.path));
            }
            // The setup is not undone, so this click shows both that the run survived the first
            // refusal and how far the change reaches.
            if (frame == 4) input.Apply(InputEvent::ClickEvent("Canvas/Menu/Gas"));
        });
        Strings expected{"[warning] Click on " + std::string(c.path) + ": " + c.reason};
        if (c.gasStillWorks) {
            expected.push_back("[info] Gas down, pressed yes");
            expected.push_back("[info] Gas up, pressed no");
        } else {
            expected.push_back("[warning] Click on Canvas/Menu/Gas: " + c.reason);
        }
        EXPECT_EQ(lines, expected) << c.path << ": " << c.reason;
    }
}

TEST(ScriptedClick, ClickIsHandledDuringTheEventSystemsUpdate) {
    // A component that reads state before the event system updates sees the click's effect only
    // in the next frame; one after it sees it at once.
    testing_support::HeadlessWorld world;
    struct Watch : Component {
        Button* button = nullptr;
        int* clicks = nullptr;
        std::vector<int>* seen = nullptr;
        void OnUpdate() override { seen->push_back(*clicks); }
    };
    int clicks = 0;
    std::vector<int> before, after;
    // Early is created before the Menu's event system and Late after it; that creation order
    // decides which of them updates first.
    auto* early = SceneObject::Create("Early")->AddComponent<Watch>();
    Menu menu;
    auto* late = SceneObject::Create("Late")->AddComponent<Watch>();
    menu.play->onClick.AddListener([&] { ++clicks; });
    // OnUpdate follows these pointers without a check, so they must be set before the first Step.
    early->clicks = late->clicks = &clicks;
    early->seen = &before;
    late->seen = &after;
    world.engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::ClickEvent("Canvas/Menu/Play"));
    world.Step(2);
    // Frame 1: Early records 0, the event system handles the click, Late records 1. Frame 2: both
    // record 1, as no second click comes.
    EXPECT_EQ(before, (std::vector<int>{0, 1}));
    EXPECT_EQ(after, (std::vector<int>{1, 1}));
}

TEST(ScriptedPress, APressHoldsTheButtonAcrossFramesUntilItsRelease) {
    std::vector<bool> held;
    Strings lines = RunMenu([&held](Menu& m, InputSystem& input, int64_t frame) {
        held.push_back(m.gas->isPressed());
        // Nothing is fed at frames 3 and 4, so the button has to stay down by itself until the
        // release at 5.
        if (frame == 2) input.Apply(InputEvent::PressEvent("Canvas/Menu/Gas"));
        if (frame == 5) input.Apply(InputEvent::ReleaseEvent("Canvas/Menu/Gas"));
    });
    EXPECT_EQ(lines, (Strings{"[info] Gas down, pressed yes", "[info] Gas up, pressed no"}));
    // Seen before each frame's input: up, then held through frames 2..4, up again after the release.
    EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, true, false}));
}

TEST(ScriptedPress, ReleasingOnTheButtonClicksItAndPressesThatCannotHappenAreReported) {
    struct Case {
        const char* what;
        std::function<void(Menu&, InputSystem&, int64_t)> feed;
        Strings expected;
    };
    const Case cases[] = {
        {"press and release a plain button: one click, when let go",
         [](Menu&, InputSystem& input, int64_t frame) {
             if (frame == 2) input.Apply(InputEvent::PressEvent("Canvas/Menu/Play"));
             if (frame == 4) input.Apply(InputEvent::ReleaseEvent("Canvas/Menu/Play"));
         },
         {"[info] Play pressed at frame 4"}},
        {"the button went away while held: no click",
         [](Menu& m, InputSystem& input, int64_t frame) {
             if (frame == 2) input.Apply(InputEvent::PressEvent("Canvas/Menu/Play"));
             // Hidden between press and release: the release at 4 gives neither a click nor a
             // warning, so the log stays empty.
             if (frame == 3) m.play->gameObject()->SetActive(false);
             if (frame == 4) input.Apply(InputEvent::ReleaseEvent("Canvas/Menu/Play"));
         },
         {}},
        {"release without a press",
         [](Menu&, InputSystem& input, int64_t frame) {
             if (frame == 2) input.Apply(InputEvent::ReleaseEvent("Canvas/Menu/Gas"));
         },
         {"[warning] Release on Canvas/Menu/Gas: not held"}},
        {"pressed twice",
         [](Menu&, InputSystem& input, int64_t frame) {
             // The second press is refused and the first hold goes on. No release is sent, so the
             // run ends with Gas still down and no up line is logged before RunMenu reads the log.
             if (frame == 2 || frame == 3) input.Apply(InputEvent::PressEvent("Canvas/Menu/Gas"));
         },
         {"[info] Gas down, pressed yes", "[warning] Press on Canvas/Menu/Gas: already held"}},
        {"no such button",
         [](Menu&, InputSystem& input, int64_t frame) {
             if (frame == 2) input.Apply(InputEvent::PressEvent("Canvas/Menu/Brake"));
         },
         {"[warning] Press on Canvas/Menu/Brake: no such button"}},
        {"the event system goes while the pedal is held: let go without a click",
         [](Menu& m, InputSystem& input, int64_t frame) {
             if (frame == 2) input.Apply(InputEvent::PressEvent("Canvas/Menu/Gas"));
             // Switching the event system off is what lets the pedal go, so its up line comes
             // first; the release at 5 then finds no event system to act on.
             if (frame == 4) m.events->gameObject()->SetActive(false);
             if (frame == 5) input.Apply(InputEvent::ReleaseEvent("Canvas/Menu/Gas"));
         },
         {"[info] Gas down, pressed yes", "[info] Gas up, pressed no",
          "[warning] Release on Canvas/Menu/Gas: no active EventSystem"}},
    };
    for (const Case& c : cases) EXPECT_EQ(RunMenu(c.feed), c.expected) << c.what;
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

TEST(KeyShortcut, TheKeyClicksTheButtonOnlyWhileAPlayerCouldClickIt) {
    struct Case {
        const char* what;
        std::function<void(Menu&)> setup;
        bool clicks;
    };
    const Case cases[] = {
        {"shown", [](Menu&) {}, true},
        {"hidden", [](Menu& m) { m.play->gameObject()->SetActive(false); }, false},
        {"not interactable", [](Menu& m) { m.play->SetInteractable(false); }, false},
        {"typing into a field",
         [](Menu& m) {
             auto* fieldObj = SceneObject::Create("Name", m.menu->transform());
             fieldObj->AddComponent<RectTransform>();
             m.events->SetSelectedGameObject(fieldObj);
             fieldObj->AddComponent<InputField>();
         },
         false},
    };
    for (const Case& c : cases) {
        Strings lines = RunMenu([&c](Menu& m, InputSystem& input, int64_t frame) {
            if (frame == 1) {
                // Return is the second key in the list, so a shortcut that looked only at the
                // first would fail the shown case. The component is added before setup runs, while
                // Play is still active.
                m.play->gameObject()->AddComponent<KeyShortcut>()->keys = {KeyCode::F, KeyCode::Return};
                c.setup(m);
            }
            // The expected line names frame 3, so the click comes on key down; the key up at 4
            // must add nothing.
            if (frame == 3) input.Apply(InputEvent::KeyEvent(KeyCode::Return, true));
            if (frame == 4) input.Apply(InputEvent::KeyEvent(KeyCode::Return, false));
        });
        // Where no click is due the log must be empty, so a refused shortcut gives no warning
        // either, unlike a refused click event.
        EXPECT_EQ(lines, c.clicks ? Strings{"[info] Play pressed at frame 3"} : Strings{}) << c.what;
    }
}

}  // namespace
}  // namespace ui_test
