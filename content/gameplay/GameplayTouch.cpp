// On-screen controls for a touch screen or the mouse: on foot a joystick (bottom left) with the
// run button above it, whose run lock keeps the walker running with the finger lifted; in a car
// the pedals (bottom right, beside the speedometer) and, as the settings choose, two steering
// buttons, a steering wheel (a knob slid left and right) or nothing (tilt steering), above the
// drift button.
#include <string>

#include "content/gameplay/GameplayParts.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/SceneObject.h"
#include "game/vehicles/CharacterJoystick.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DrivingControlsScheme.h"
#include "game/vehicles/OnFootTouchControls.h"
#include "game/vehicles/TouchAxisButton.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;

namespace {

const Color kBase(1, 1, 1, 0.16f);
const Color kKnob(1, 1, 1, 0.55f);
const Color kPedal(0.25f, 0.25f, 0.3f, 0.8f);

CharacterJoystick* Stick(const std::string& name, engine::Transform* parent, const ui::Place& place, float knob) {
    SceneObject* base = ui::Image(name, parent, place, kBase)->gameObject();
    SceneObject* k = ui::Image("Knob", base->transform(), ui::Place::Center({0, 0}, {knob, knob}), kKnob)->gameObject();
    return k->AddComponent<CharacterJoystick>();
}

void HoldButton(const std::string& name, engine::Transform* parent, const ui::Place& place, const std::string& label,
                Color color, const char* axis, float value) {
    engine::ui::Button* b = ui::Button(name, parent, place, label, color, 24);
    auto* hold = b->gameObject()->AddComponent<TouchAxisButton>();
    hold->axisName = axis;
    hold->pressedValue = value;
}

}  // namespace

void BuildOnFootTouchControls(engine::Transform* inGame, DriveableEnterExit* coordinator) {
    SceneObject* panel = ui::Panel("OnFootControls", inGame, ui::Place::Fill());
    // The run button first: the joystick's unlock overlay must lie in front of it.
    engine::ui::Button* run = ui::Button("RunButton", panel->transform(), ui::Place::At({0, 0}, {190, 420}, {120, 120}),
                                         "Run", Color(0.85f, 0.45f, 0.15f, 0.85f), 26);
    CharacterJoystick* stick =
        Stick("Joystick", panel->transform(), ui::Place::At({0, 0}, {190, 190}, {240, 240}), 100);
    stick->runButton = run->gameObject()->GetComponent<engine::ui::RectTransform>();
    auto* link = panel->AddComponent<OnFootTouchControls>();
    link->joystick = stick;
    link->runButton = run;
    coordinator->cameraCanvas.tps.push_back(panel);
}

void BuildCarTouchControls(engine::Transform* carHud) {
    SceneObject* panel = ui::Panel("TouchDriving", carHud, ui::Place::Fill());
    SceneObject* pedals = ui::Panel("Pedals", panel->transform(), ui::Place::Fill());
    HoldButton("GasPedal", pedals->transform(), ui::Place::At({1, 0}, {-300, 150}, {110, 160}), "Gas",
               Color(0.2f, 0.6f, 0.3f, 0.85f), "Vertical", 1);
    HoldButton("BrakePedal", pedals->transform(), ui::Place::At({1, 0}, {-420, 130}, {110, 120}), "Brake",
               Color(0.75f, 0.25f, 0.2f, 0.85f), "Vertical", -1);
    SceneObject* buttons = ui::Panel("SteeringButtons", panel->transform(), ui::Place::Fill());
    HoldButton("SteerLeft", buttons->transform(), ui::Place::At({0, 0}, {100, 300}, {130, 130}), "<", kPedal,
               "Horizontal", -1);
    HoldButton("SteerRight", buttons->transform(), ui::Place::At({0, 0}, {250, 300}, {130, 130}), ">", kPedal,
               "Horizontal", 1);
    SceneObject* wheel = ui::Panel("SteeringWheel", panel->transform(), ui::Place::Fill());
    CharacterJoystick* rim = Stick("Wheel", wheel->transform(), ui::Place::At({0, 0}, {190, 300}, {300, 110}), 110);
    ui::Label("Hint", rim->transform()->parent(), ui::Place::At({0.5f, 0}, {0, -16}, {300, 30}), "< steer >", 20,
              Color(1, 1, 1, 0.7f));
    rim->axesToUse = AxisOption::OnlyHorizontal;
    rim->MovementRange = 100;
    auto* scheme = panel->AddComponent<DrivingControlsScheme>();
    scheme->pedals = pedals;
    scheme->steeringButtons = buttons;
    scheme->steeringWheel = wheel;
}

}  // namespace content::gameplay
