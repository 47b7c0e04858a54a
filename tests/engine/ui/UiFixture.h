#pragma once
// Small UI scenes for tests: a 1280 x 720 screen, canvases at one pixel per unit, buttons that
// report their clicks by name, and pointer helpers that feed the input layer as the window would.
#include <string>
#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/HeadlessWorld.h"

namespace ui_test {

using namespace engine;
using namespace engine::ui;

class UiTest : public testing_support::WorldTest {
protected:
    std::vector<std::string> clicks;

    InputSystem& input() { return engine().GetOrAddSystem<InputSystem>(); }

    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto* c = Make(name)->AddComponent<Canvas>();
        c->scaleMode = CanvasScaleMode::ConstantPixelSize;
        c->sortingOrder = sortingOrder;
        return c;
    }
    // Centred anchors: position (0, 0) is the middle of the parent.
    RectTransform* MakeRect(const std::string& name, Component* parent, Vector2 position, Vector2 size) {
        auto* rt = Make(name, parent->transform())->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }
    Image* MakeImage(const std::string& name, Component* parent, Vector2 position = {}, Vector2 size = {100, 100}) {
        return MakeRect(name, parent, position, size)->gameObject()->AddComponent<Image>();
    }
    Button* MakeButton(const std::string& name, Component* parent, Vector2 position = {}, Vector2 size = {100, 100}) {
        Image* image = MakeImage(name, parent, position, size);
        auto* b = image->gameObject()->AddComponent<Button>();
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    EventSystem* MakeEventSystem() { return Make("EventSystem")->AddComponent<EventSystem>(); }

    void Pointer(InputEvent::PointerPhase phase, Vector2 p) {
        input().Apply(InputEvent::PointerEvent(phase, p.x, p.y));
    }
    void Down(Vector2 p) { Pointer(InputEvent::PointerPhase::Down, p); }
    void Move(Vector2 p) { Pointer(InputEvent::PointerPhase::Move, p); }
    void Up(Vector2 p) { Pointer(InputEvent::PointerPhase::Up, p); }
    void Finger(int finger, InputEvent::PointerPhase phase, Vector2 p) {
        input().Apply(InputEvent::TouchEvent(finger, phase, p.x, p.y));
    }
    // A press and release at one point, handled during the next frame.
    void Tap(Vector2 p) {
        Down(p);
        Up(p);
        Step();
    }
    static constexpr Vector2 kCentre{640, 360};
};

}  // namespace ui_test
