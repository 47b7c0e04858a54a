#pragma once
// The knob of the on-screen joystick that walks the character. Dragging the knob writes two named
// virtual axes ("Horizontal" and "Vertical" by default) that the walking character reads like a
// stick; the knob travels at most MovementRange units from where it rests in its parent (the
// joystick base) and springs back when let go.
//
// Run lock: while the character runs, dragging the knob above the run button parks the knob on
// the button and keeps the axes there, so the player can let go and keep running. An invisible
// overlay ("UnlockOverlay", made under the base) then lies over the run button; a tap on it
// unlocks the joystick. The overlay must be in front of the run button to get that tap: put the
// joystick base after the run button in the HUD.
//
// Positions: the pointer is converted into the base's local space (the knob's own space) and the
// knob's rest position subtracted, so the knob follows the finger whatever the canvas scale.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/input/Input.h"
#include "engine/math/Vector.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

enum class AxisOption : int32_t { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };

class CharacterJoystick final : public engine::Component,
                                public engine::ui::IPointerDownHandler,
                                public engine::ui::IDragHandler,
                                public engine::ui::IPointerUpHandler,
                                public engine::ui::IRaycastFilter {
public:
    // Editor data.
    int32_t MovementRange = 100;
    AxisOption axesToUse = AxisOption::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    engine::Ref<engine::ui::RectTransform> runButton;

    // State.
    bool isRunning = false;
    bool lockedToRun = false;
    bool isDragging = false;
    engine::Vector3 m_StartPos;
    bool m_UseX = false;
    bool m_UseY = false;
    // Axis entries live as long as the engine, so these never dangle.
    engine::VirtualAxis* m_HorizontalVirtualAxis = nullptr;
    engine::VirtualAxis* m_VerticalVirtualAxis = nullptr;
    engine::Ref<engine::SceneObject> unlockOverlay;
    engine::Ref<engine::ui::Button> unlockButton;
    // Raised when the run lock engages (true) or lets go (false), so the walker can keep running
    // with nobody holding its run button.
    engine::Hook<bool> OnRunLockChanged;

    void OnPointerDown(engine::ui::PointerEventData& data) override;
    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnPointerUp(engine::ui::PointerEventData& data) override;
    // Bound to the run button and the character's sprint state by content.
    void SetRunning(bool running);
    void OnLockToRun(bool value) { SetLocked(value); }
    void UnlockJoystick();
    void UpdateVirtualAxes(engine::Vector3 value);
    void CreateVirtualAxes();
    // Touches on the run button's rectangle belong to the run button.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint) override;

    // Registers SetRunning, OnLockToRun and UnlockJoystick for content-wired hooks.
    static void RegisterMethods();

    void OnCreate() override;
    void OnStart() override;
    // Hidden under the finger (the HUD it sits on went away), the knob lets go: no axis stays held.
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine SetUp();
    engine::ui::RectTransform* Knob();
    // A screen-pixel point in the base's local space.
    engine::Vector3 ToParentLocal(engine::Vector3 world);
    void MoveKnob(engine::Vector3 local);
    void ReturnToRest();
    void ShowOverlay(bool show);
    void SetLocked(bool locked);
    bool registeredX_ = false;
    bool registeredY_ = false;
};
