/*
 * Builds the driving HUD as a tree of UI objects and hands back pointers to the parts that change
 * at run time. BuildCarHud makes a full-screen panel, has BuildSpeedometer fill the bottom centre,
 * then adds the buttons around it, and small local helpers create each rectangle, text and button.
 * The dashboard component receives its three text fields here, while the buttons leave without
 * handlers for the caller to attach. The returned structs hold plain pointers to objects that live
 * in the scene tree.
 */
#include "content/vehicles/CarHud.h"

#include "content/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "packages/car/CarDashboard.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;

namespace {

// Both anchors are the same point, so size is the real size of the rectangle and pos is its offset
// from that point of the parent.
SceneObject* Rect(const std::string& name, engine::Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(layers::kUI);
    auto* r = o->AddComponent<engine::ui::RectTransform>();
    r->SetAnchors(anchor, anchor);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(pos);
    return o;
}

engine::ui::Text* Text(const std::string& name, engine::Transform* parent, Vector2 pos, Vector2 size,
                       const std::string& text, int fontSize) {
    SceneObject* o = Rect(name, parent, {0.5f, 0.5f}, pos, size);
    auto* t = o->AddComponent<engine::ui::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = Color::white;
    t->alignment = engine::ui::TextAnchor::MiddleCenter;
    // Labels ignore the pointer, so they cannot take a press meant for something beneath them.
    t->raycastTarget = false;
    return t;
}

engine::ui::Button* Button(const std::string& name, engine::Transform* parent, Vector2 anchor, Vector2 pos,
                           Vector2 size, const std::string& label, Color color) {
    SceneObject* o = Rect(name, parent, anchor, pos, size);
    auto* img = o->AddComponent<engine::ui::Image>();
    img->color = color;
    auto* b = o->AddComponent<engine::ui::Button>();
    // The image is the graphic the button acts through. It is also the part left to catch presses,
    // since the label below has its raycast target switched off.
    b->targetGraphic = img;
    SceneObject* l = Rect("Label", o->transform(), {0.5f, 0.5f}, {0, 0}, size);
    auto* t = l->AddComponent<engine::ui::Text>();
    t->text = label;
    t->fontSize = 26;
    t->color = Color::white;
    t->alignment = engine::ui::TextAnchor::MiddleCenter;
    t->raycastTarget = false;
    return b;
}

}  // namespace

CarHud BuildCarHud(engine::Transform* parent) {
    CarHud hud;
    hud.root = SceneObject::Create("CarHud", parent);
    hud.root->SetLayer(layers::kUI);
    auto* full = hud.root->AddComponent<engine::ui::RectTransform>();
    // Anchors at opposite corners with a zero size delta make the panel follow the size of its
    // parent, which lets the children anchor to screen corners.
    full->SetAnchors({0, 0}, {1, 1});
    full->SetSizeDelta({0, 0});

    const Speedometer meter = BuildSpeedometer(hud.root->transform());
    hud.speed = meter.speed;
    hud.unit = meter.unit;
    hud.gear = meter.gear;

    hud.drift = Button("DriftButton", hud.root->transform(), {0, 0}, {110, 130}, {170, 80}, "Drift",
                       Color(0.35f, 0.35f, 0.4f, 1));
    hud.engineStart = Button("EngineStartButton", hud.root->transform(), {1, 0}, {-110, 130}, {190, 80}, "Start engine",
                             Color(0.15f, 0.6f, 0.3f, 1));
    hud.engineStop = Button("EngineStopButton", hud.root->transform(), {1, 0}, {-110, 130}, {190, 80}, "Stop engine",
                            Color(0.7f, 0.3f, 0.15f, 1));
    // Start and stop share one position and size, so one of them has to be hidden. The HUD begins
    // with the engine off, showing start.
    hud.engineStop->gameObject()->SetActive(false);
    hud.exit = Button("ExitButton", hud.root->transform(), {1, 0}, {-110, 470}, {190, 90}, "Exit [F]",
                      Color(0.75f, 0.25f, 0.2f, 1));

    hud.dashboard = meter.dashboard;
    hud.root->SetActive(false);
    return hud;
}

Speedometer BuildSpeedometer(engine::Transform* parent) {
    Speedometer m;
    // Low and compact, so the chase camera's view of the vehicle stays clear.
    m.root = Rect("Speedometer", parent, {0.5f, 0}, {0, 62}, {220, 112});
    m.root->AddComponent<engine::ui::Image>()->color = Color(0.05f, 0.06f, 0.08f, 0.7f);
    m.speed = Text("Speed", m.root->transform(), {-22, 14}, {150, 64}, "0", 52);
    m.unit = Text("SpeedUnit", m.root->transform(), {-22, -34}, {150, 30}, "km/h", 22);
    m.gear = Text("Gear", m.root->transform(), {72, 0}, {60, 80}, "N", 42);
    m.gear->color = Color(1, 0.8f, 0.2f, 1);
    m.dashboard = m.root->AddComponent<car::CarDashboard>();
    // The dashboard gets the same text objects that are returned in the struct, so a caller
    // writing to them shares them with the dashboard.
    m.dashboard->speedText = m.speed;
    m.dashboard->unitText = m.unit;
    m.dashboard->gearText = m.gear;
    return m;
}

}  // namespace content
