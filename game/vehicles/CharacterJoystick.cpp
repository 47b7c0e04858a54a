/*
 * Turns drags of a knob into values from -1 to 1 on one or two named virtual axes, and can lock
 * the knob onto a run button. OnCreate builds a hidden unlock overlay; SetUp then stores the rest
 * position and registers the axes. Dragging moves the knob and feeds the axes, and letting go
 * returns both to rest unless the lock is on. A drag can lock only while isRunning is set; a new
 * press, the overlay's button, SetRunning(false) or disabling the component releases the lock.
 */
#include "game/vehicles/CharacterJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"

using engine::Vector2;
using engine::Vector3;
using engine::ui::RectTransform;

void CharacterJoystick::RegisterMethods() {
    engine::RegisterMethod<CharacterJoystick>("SetRunning", &CharacterJoystick::SetRunning);
    engine::RegisterMethod<CharacterJoystick>("OnLockToRun", &CharacterJoystick::OnLockToRun);
    engine::RegisterMethod<CharacterJoystick>("UnlockJoystick", &CharacterJoystick::UnlockJoystick);
}

RectTransform* CharacterJoystick::Knob() {
    auto* rt = GetComponent<RectTransform>();
    return rt ? rt : gameObject()->AddComponent<RectTransform>();
}

void CharacterJoystick::OnCreate() {
    auto* image = GetComponent<engine::ui::Image>();
    if (!image) {
        image = gameObject()->AddComponent<engine::ui::Image>();
        image->color = engine::Color(1, 1, 1, 0);
    }
    // The image has to be a raycast target to receive the pointer, even when it is fully
    // transparent.
    image->raycastTarget = true;
    Knob();

    engine::SceneObject* overlay = engine::SceneObject::Create("UnlockOverlay");
    // The overlay is the knob's sibling, not its child, so moving the knob does not drag it along;
    // OnDrag places it.
    overlay->transform()->SetParent(transform()->parent(), false);
    auto* rect = overlay->AddComponent<RectTransform>();
    rect->SetSizeDelta(runButton ? runButton->rect().size() : Vector2(100, 100));
    rect->SetAnchoredPosition({0, 0});
    overlay->AddComponent<engine::ui::Image>()->color = engine::Color(1, 1, 1, 0);
    auto* button = overlay->AddComponent<engine::ui::Button>();
    button->transition = engine::ui::Transition::None;
    unlockOverlay = overlay;
    unlockButton = button;
    overlay->SetActive(false);
}

void CharacterJoystick::OnStart() {
    Component::StartRoutine(SetUp());
}

engine::Routine CharacterJoystick::SetUp() {
    // Drag offsets and axis values are all measured from this point.
    m_StartPos = Knob()->localPosition();
    co_await engine::EndOfFrame();  // the layout has settled
    CreateVirtualAxes();
    if (unlockButton) {
        unlockButton->onClick.RemoveAllListeners();
        engine::Ref<CharacterJoystick> self(this);
        unlockButton->onClick.AddListener([self] {
            if (self && self->lockedToRun) self->UnlockJoystick();
        });
    }
}

void CharacterJoystick::CreateVirtualAxes() {
    m_UseX = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyHorizontal;
    m_UseY = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyVertical;
    // Registering a name that exists shares its entry, so two joysticks naming one axis drive one
    // value; each registration is given back when this joystick goes.
    if (m_UseX && !registeredX_) {
        m_HorizontalVirtualAxis = &engine::VirtualInput::RegisterAxis(horizontalAxisName);
        registeredX_ = true;
    }
    if (m_UseY && !registeredY_) {
        m_VerticalVirtualAxis = &engine::VirtualInput::RegisterAxis(verticalAxisName);
        registeredY_ = true;
    }
}

void CharacterJoystick::OnDisable() {
    if (!isDragging && !lockedToRun) return;
    isDragging = false;
    isRunning = false;
    ReturnToRest();
    ShowOverlay(false);
    // Comes last so that listeners of the lock change find the knob and axes already at rest.
    SetLocked(false);
}

void CharacterJoystick::OnDestroy() {
    // The engine or its input system may already be gone at shutdown, and then there is nothing to
    // give back.
    auto* e = engine::Engine::CurrentOrNull();
    auto* input = e ? e->GetSystem<engine::InputSystem>() : nullptr;
    if (!input) return;
    if (registeredX_) input->UnregisterAxis(horizontalAxisName);
    if (registeredY_) input->UnregisterAxis(verticalAxisName);
    registeredX_ = registeredY_ = false;
}

void CharacterJoystick::UpdateVirtualAxes(Vector3 value) {
    // The floor of 1 prevents a division by zero. With rest x 100 and range 50, a knob at 125
    // gives 0.5, and one at 300 gives 4, clamped to 1.
    const float range = static_cast<float>(std::max(MovementRange, 1));
    // The knob parked on a run button further away than the range still means "full stick".
    if (m_UseX && m_HorizontalVirtualAxis)
        m_HorizontalVirtualAxis->Update(std::clamp((value.x - m_StartPos.x) / range, -1.0f, 1.0f));
    if (m_UseY && m_VerticalVirtualAxis)
        m_VerticalVirtualAxis->Update(std::clamp((value.y - m_StartPos.y) / range, -1.0f, 1.0f));
}

Vector3 CharacterJoystick::ToParentLocal(Vector3 world) {
    engine::Transform* parent = transform()->parent();
    if (!parent) return world;
    // The parent's rectangle is brought up to date first, because the conversion depends on its
    // current transform.
    if (auto* parentRect = parent->gameObject()->GetComponent<RectTransform>()) parentRect->SyncWithAncestors();
    return parent->InverseTransformPoint(world);
}

void CharacterJoystick::MoveKnob(Vector3 local) {
    Knob()->SetLocalPosition(local);
}

void CharacterJoystick::ReturnToRest() {
    MoveKnob(m_StartPos);
    UpdateVirtualAxes(m_StartPos);
}

void CharacterJoystick::ShowOverlay(bool show) {
    if (unlockOverlay) unlockOverlay->SetActive(show);
}

// The flag is stored before the hook fires, so a listener that reads lockedToRun sees the new
// state. Calls that change nothing raise no event.
void CharacterJoystick::SetLocked(bool locked) {
    const bool changed = locked != lockedToRun;
    lockedToRun = locked;
    if (!changed) return;
    engine::Log::Info(locked ? "Joystick locked to run" : "Joystick run lock released");
    OnRunLockChanged.Invoke(locked);
}

void CharacterJoystick::OnPointerDown(engine::ui::PointerEventData&) {
    SetLocked(false);
    isDragging = true;
    ShowOverlay(false);
}

void CharacterJoystick::OnDrag(engine::ui::PointerEventData& data) {
    // Once locked, the rest of the same drag is ignored and the knob stays parked.
    if (lockedToRun) return;
    if (isRunning && runButton) {
        const Vector3 buttonWorld = runButton->position();
        const Vector2 buttonScreen = engine::ui::WorldToScreenPoint(buttonWorld);
        // Only the height counts: a pointer above the button's centre locks, however far it is to
        // the side.
        if (data.position.y > buttonScreen.y) {
            const Vector3 parked = ToParentLocal(buttonWorld);
            MoveKnob(parked);
            UpdateVirtualAxes(parked);
            if (unlockOverlay) {
                if (auto* rect = unlockOverlay->GetComponent<RectTransform>()) rect->SetPosition(buttonWorld);
            }
            ShowOverlay(true);
            SetLocked(true);
            return;
        }
    }
    const Vector3 pointer = ToParentLocal(Vector3(data.position.x, data.position.y, 0));
    // An unused axis keeps offset 0. With rest at (0, 0) and range 100, a pointer at (150.7,
    // 200.2) truncates to (150, 200), length 250, and is scaled to (60, 80), so the axes read 0.6
    // and 0.8.
    Vector3 offset(m_UseX ? std::trunc(pointer.x - m_StartPos.x) : 0.0f,
                   m_UseY ? std::trunc(pointer.y - m_StartPos.y) : 0.0f, 0.0f);
    const float range = static_cast<float>(MovementRange);
    if (offset.Magnitude() > range) offset = offset.Normalized() * range;
    MoveKnob(m_StartPos + offset);
    UpdateVirtualAxes(Knob()->localPosition());
}

void CharacterJoystick::OnPointerUp(engine::ui::PointerEventData&) {
    isDragging = false;
    // A locked knob keeps feeding its parked position, so the character runs on with no finger
    // down.
    if (lockedToRun)
        UpdateVirtualAxes(Knob()->localPosition());
    else
        ReturnToRest();
}

void CharacterJoystick::SetRunning(bool running) {
    isRunning = running;
    if (running) return;
    // During a drag the knob stays under the finger, and OnPointerUp brings it back later.
    if (!isDragging) ReturnToRest();
    SetLocked(false);
    ShowOverlay(false);
}

void CharacterJoystick::UnlockJoystick() {
    isRunning = false;
    ReturnToRest();
    SetLocked(false);
    ShowOverlay(false);
}

// Points inside the run button are refused, so the joystick does not claim presses meant for the
// button. Without a button every point is accepted.
bool CharacterJoystick::IsRaycastLocationValid(Vector2 screenPoint) {
    return !(runButton && engine::ui::RectangleContainsScreenPoint(*runButton, screenPoint));
}
