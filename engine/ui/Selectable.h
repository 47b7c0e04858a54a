#pragma once
// Controls: buttons, hold buttons, toggles, sliders and input fields.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

class Graphic;
class RectTransform;
class Text;

enum class Transition { None, ColorTint };

struct ColorBlock {
    Color normalColor = Color::white;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

// Base of every control: the interactable switch and the colour-tint feedback on its target
// graphic (the graphic on the same object unless set). A control reacts only while it is
// interactable, enabled, active, and every canvas group above it is interactable.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool IsInteractable() const;
    bool isPointerDown() const { return pointerDown_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // Re-applies the tint for the current state (the event system calls it every frame).
    void RefreshVisual();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool interactable_ = true;
    bool pointerDown_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Hook<> onClick;
    void OnPointerClick(PointerEventData& data) override;
};

// Reports press and release instead of clicks (pedals, steering buttons, fire buttons):
// pointer down -> isPressed() true, then onButtonDown; pointer up -> false, then onButtonUp.
// Being disabled or deactivated while held counts as a release, so a hidden pedal never sticks.
class HoldButton : public Selectable {
public:
    Hook<> onButtonDown;
    Hook<> onButtonUp;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnDisable() override;

private:
    void Release();
    bool pressed_ = false;
    int pressingPointer_ = 0;
};

class Toggle;

// At most one toggle of a group is on; without allowSwitchOff one always stays on.
class ToggleGroup final : public Component {
public:
    bool allowSwitchOff = false;
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

private:
    friend class Toggle;
    void Add(Toggle* t);
    void Remove(Toggle* t);
    void NotifyToggleOn(Toggle* on, bool sendCallback);
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Hook<bool> onValueChanged;
    Ref<Graphic> graphic;  // the checkmark, shown while on

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& data) override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// The value stays within [minValue, maxValue] (whole numbers when asked). Setting the value in code
// fires onValueChanged when the value changes, exactly as a drag does; SetValueWithoutNotify does not.
class Slider : public Selectable, public IDragHandler {
public:
    Hook<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    // stretched from the start to the value
    Ref<RectTransform> handleRect;  // placed at the value

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void SetFromPointer(const PointerEventData& data);
    void UpdateVisuals();
    float value_ = 0;
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
};

// Single-line text entry. Pressing it focuses it; typed text (InputEvent Text) and Backspace edit
// it; Return, or pressing anywhere else, ends the edit (onEndEdit); Escape restores the text it had
// when focused and ends the edit.
class InputField : public Selectable, public ISelectHandler, public IDeselectHandler {
public:
    Hook<std::string> onValueChanged;
    Hook<std::string> onEndEdit;
    int characterLimit = 0;  // characters (not bytes); 0 = no limit
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while the text is empty

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // From the event system while focused.
    void AppendText(std::string_view typed);
    void ProcessKey(KeyCode key);

    void OnPointerDown(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Assign(std::string text, bool notify);
    void UpdateLabel();
    std::string text_;
    std::string textWhenFocused_;
    bool focused_ = false;
};

}  // namespace engine::ui
