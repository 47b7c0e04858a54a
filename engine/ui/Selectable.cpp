/*
 * Turns pointer, drag, key and focus events into control state, tints and hook calls. Selectable
 * decides whether a control may react and tints its graphic; the other controls call its handlers
 * first where they extend them, then act on their own state. Toggles, sliders and input fields
 * send changes through one private setter that returns early when nothing changes, stores the new
 * state, updates the visuals and then invokes the hook if asked. A toggle group and its toggles
 * call each other, so state must be stored before the group is told.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// ---------------- Selectable ----------------
void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    RefreshVisual();
}

bool Selectable::IsInteractable() const {
    return interactable_ && enableCalled() && EffectiveGroupState(*gameObject()).interactable;
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    pointerDown_ = true;
    RefreshVisual();
}

// Interactability is not checked here, so a control switched off while held still clears its
// pressed state.
void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    pointerDown_ = false;
    RefreshVisual();
}

// Disabled wins over pressed, and pressed over normal. The graphic is looked up again while none
// is set, so one added after creation is still picked up.
void Selectable::RefreshVisual() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    Graphic* g = targetGraphic.get();
    if (!g || transition != Transition::ColorTint) return;
    Color c = !IsInteractable() ? colors.disabledColor : pointerDown_ ? colors.pressedColor : colors.normalColor;
    g->SetTint(c * colors.colorMultiplier);
}

void Selectable::OnCreate() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    UiSystem::Get().AddSelectable(this);
    RefreshVisual();
}

// The normal tint is applied directly because RefreshVisual picks its colour from IsInteractable,
// which depends on the enabled state.
void Selectable::OnDisable() {
    UiSystem::Get().RemoveSelectable(this);
    pointerDown_ = false;
    if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint)
        g->SetTint(colors.normalColor * colors.colorMultiplier);
}

// ---------------- Button ----------------
void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsInteractable()) return;
    onClick.Invoke();
}

// ---------------- HoldButton ----------------
void HoldButton::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    // A press already in progress ignores further pointers, so a second finger neither repeats
    // onButtonDown nor takes over the hold.
    if (data.button != PointerButton::Left || pressed_ || !IsInteractable()) return;
    pressed_ = true;
    pressingPointer_ = data.pointerId;
    onButtonDown.Invoke();
}

void HoldButton::OnPointerUp(PointerEventData& data) {
    Selectable::OnPointerUp(data);
    // Only the pointer that began the press can end it: if pointer 1 holds and pointer 2 taps,
    // lifting pointer 2 changes nothing.
    if (!pressed_ || data.pointerId != pressingPointer_) return;
    Release();
}

void HoldButton::OnDisable() {
    Selectable::OnDisable();
    if (pressed_) Release();
}

// The flag is cleared before the hook runs, so a handler that disables this button does not cause
// a second onButtonUp.
void HoldButton::Release() {
    pressed_ = false;
    onButtonUp.Invoke();
}

// ---------------- ToggleGroup ----------------
void ToggleGroup::Add(Toggle* t) {
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Remove(Toggle* t) {
    // Entries whose toggle no longer exists are swept out along with the one being removed.
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& r) { return r && r->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool keep = allowSwitchOff;
    // Without this override the last toggle on would refuse to switch off in Toggle::Set. The
    // previous setting is put back after the loop.
    allowSwitchOff = true;
    // Callbacks run inside the loop and may add or remove toggles, which would invalidate
    // iterators into the live list.
    auto snapshot = toggles_;
    for (auto& r : snapshot)
        if (r) r->Set(false, sendCallback);
    allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
    auto snapshot = toggles_;
    for (auto& r : snapshot)
        if (r && r.get() != on && r->isOn()) r->Set(false, sendCallback);
}

// ---------------- Toggle ----------------
void Toggle::SetGroup(ToggleGroup* g) {
    if (group_.get() == g) return;
    // The old group is left before the new one is joined, so a toggle is listed in one group at a
    // time.
    if (ToggleGroup* old = group_.get()) old->Remove(this);
    group_ = g;
    if (!g) return;
    g->Add(this);
    // Joining a group settles who is on quietly: content wires groups while building screens.
    if (isOn_) g->NotifyToggleOn(this, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.get();
    // Group rules hold only while both the group and this toggle are active and enabled; otherwise
    // the toggle switches freely.
    bool groupRules = g && g->isActiveAndEnabled() && isActiveAndEnabled();
    // Without allowSwitchOff the last toggle on stays on.
    if (!on && groupRules && !g->allowSwitchOff) {
        bool othersOn = false;
        for (auto& r : g->toggles_)
            if (r && r.get() != this && r->isOn()) othersOn = true;
        if (!othersOn) return;
    }
    // Stored before the group is told: each toggle being switched off looks for another one on,
    // and must find this one or it would refuse. With A on and B clicked, A goes off and reports
    // first, then B reports on.
    isOn_ = on;
    if (on && groupRules) g->NotifyToggleOn(this, notify);
    ShowGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) {
        // Only the alpha changes, so the checkmark keeps its tint colour.
        Color t = g->tint();
        t.a = isOn_ ? 1.0f : 0.0f;
        g->SetTint(t);
    }
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) g->Add(this);
    ShowGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.get()) g->Remove(this);
}

// ---------------- Slider ----------------
float Slider::Clamp(float v) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::clamp(std::nearbyint(v), lo, hi);
    return v;
}

void Slider::Set(float v, bool notify) {
    // NaN passes through a clamp and compares unequal to everything, so it would be stored and
    // reported as a change.
    if (std::isnan(v)) return;
    float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    if (std::isnan(v)) return;
    minValue_ = v;
    // Pulls the value into the new range and reports it if it moved: 0.2 with a new minimum of 0.5
    // becomes 0.5.
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    if (std::isnan(v)) return;
    maxValue_ = v;
    Set(value_, true);
    // Needed even when the value stays put, since Set then returns early: 0.5 sits halfway along
    // 0..1 but a quarter along 0..2.
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // A range with no width has no proportion to compute, so it reads as 0.
    if (Mathf::Approximately(minValue_, maxValue_)) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}
void Slider::SetNormalizedValue(float t) {
    SetValue(Mathf::Lerp(minValue_, maxValue_, t));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (data.button == PointerButton::Left && IsInteractable()) SetFromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
    if (data.button == PointerButton::Left && IsInteractable()) SetFromPointer(data);
}

// Measures the pointer against the parent of the fill, else of the handle, else the slider's own
// rectangle, because the visuals are anchored within that parent. With x from -50, width 200 and
// the pointer at 0, t is 0.25; right to left makes it 0.75, which is 7.5 on a 0..10 range.
void Slider::SetFromPointer(const PointerEventData& data) {
    RectTransform* area = nullptr;
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
    if (!area)
        if (RectTransform* h = handleRect.get()) area = h->parentRect();
    if (!area) area = gameObject()->GetOrAddComponent<RectTransform>();
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*area, data.position, local)) return;
    Rect r = area->rect();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    float extent = horizontal ? r.width : r.height;
    if (extent <= 0) return;
    float t = horizontal ? (local.x - r.x) / extent : (local.y - r.y) / extent;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    SetNormalizedValue(Mathf::Clamp01(t));
}

// Moves anchors on the sliding axis and leaves the other axis alone. At t = 0.3 the fill spans
// 0..0.3 with the handle at 0.3; reversed, it spans 0.7..1 with the handle at 0.7.
void Slider::UpdateVisuals() {
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = horizontal ? 0 : 1;
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        Vector2 min = f->anchorMin(), max = f->anchorMax();
        min[axis] = reversed ? 1 - t : 0;
        max[axis] = reversed ? 1 : t;
        f->SetAnchors(min, max);
    }
    if (RectTransform* h = handleRect.get()) {
        Vector2 min = h->anchorMin(), max = h->anchorMax();
        min[axis] = max[axis] = reversed ? 1 - t : t;
        h->SetAnchors(min, max);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

// ---------------- InputField ----------------
namespace {

// Counts the bytes that start a UTF-8 character; continuation bytes have the form 10xxxxxx and are
// skipped.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Keeps at most `limit` characters (0 = all), never splitting one.
std::string Truncate(std::string s, int limit) {
    if (limit <= 0) return s;
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        // This is the first byte of the character past the limit, so cutting here leaves the one
        // before it whole.
        if (count++ == static_cast<size_t>(limit)) {
            s.resize(i);
            break;
        }
    }
    return s;
}

}  // namespace

void InputField::SetText(std::string text) {
    Assign(std::move(text), true);
}
void InputField::SetTextWithoutNotify(std::string text) {
    Assign(std::move(text), false);
}

void InputField::Assign(std::string text, bool notify) {
    text = Truncate(std::move(text), characterLimit);
    if (text == text_) return;
    text_ = std::move(text);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::AppendText(std::string_view typed) {
    if (!focused_ || !IsInteractable()) return;
    std::string add;
    // Drops control characters such as tabs and newlines. The unsigned cast lets UTF-8 bytes of
    // 0x80 and above through, which a signed char would make negative.
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) add += c;
    if (add.empty()) return;
    // Returning here keeps existing text that is longer than a lowered limit from being cut by
    // typing. Below the limit, Assign trims the surplus: "abc" plus "xyz" with a limit of 5 gives
    // "abcxy".
    if (characterLimit > 0 && CodePoints(text_) >= static_cast<size_t>(characterLimit)) return;
    Assign(text_ + add, true);
}

void InputField::ProcessKey(KeyCode key) {
    if (!focused_) return;
    if (key == KeyCode::Backspace && !text_.empty() && IsInteractable()) {
        // Steps back over continuation bytes to the start of the last character, so a two-byte
        // letter goes in one press.
        size_t cut = text_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
        Assign(text_.substr(0, cut), true);
    } else if (key == KeyCode::Return) {
        DeactivateInputField();
    } else if (key == KeyCode::Escape) {
        // The text is restored before the edit ends, so onEndEdit receives the restored text.
        Assign(textWhenFocused_, true);
        DeactivateInputField();
    }
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (EventSystem* es = EventSystem::current())
        es->SetSelectedGameObject(gameObject());
    else
        OnSelect();
}

// Gives up the event system's selection if this field holds it; otherwise ends the edit directly.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == gameObject())
        es->SetSelectedGameObject(nullptr);
    else
        OnDeselect();
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (data.button == PointerButton::Left) ActivateInputField();
}

void InputField::OnSelect() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    // Kept for Escape. The focused check above stops a repeated select from overwriting it
    // mid-edit.
    textWhenFocused_ = text_;
}

void InputField::OnDeselect() {
    if (!focused_) return;
    // Cleared before the hook, so a handler that ends the edit again returns at once and onEndEdit
    // is not repeated.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    // A screen closing mid-edit keeps what was typed, as finishing the edit would.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

}  // namespace engine::ui
