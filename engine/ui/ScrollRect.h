#pragma once
// Scroll views and the horizontal layout group.
#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class RectTransform;

// A viewport over a larger content rectangle. Normalized positions run 0..1 per axis (0 = content's
// left / bottom edge at the viewport's, 1 = right / top edge at the viewport's); an axis whose content
// is no larger than the viewport reads 0 and does not move. Dragging moves the content with the
// pointer, clamped to its edges (no elastic overshoot or inertia). onValueChanged fires once per
// frame in which the position changed, however it changed (drag, code, content resize).
class ScrollRect final : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty = this object's own rectangle
    bool horizontal = true;
    bool vertical = true;
    Hook<Vector2> onValueChanged;

    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float v);
    bool isDragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnLateUpdate() override;
    void OnEnable() override;

private:
    RectTransform* View();
    // Content extent along an axis in viewport units, and the viewport's own.
    bool Extents(int axis, float& contentMin, float& contentMax, float& viewMin, float& viewMax);
    float GetNormalized(int axis);
    void SetNormalized(int axis, float v);
    void MoveContent(int axis, float viewportUnits);
    void ClampContent();

    bool dragging_ = false;
    Vector2 dragStartCursor_;
    Vector2 dragStartContent_;
    Vector2 lastReported_;
    bool reported_ = false;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Lines up the active children left to right (each keeps its own size), every frame while enabled.
// Disable it to let something else (a transition) move the children; they keep their places.
class HorizontalLayoutGroup final : public Component {
public:
    float spacing = 0;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // The layout pass calls this every frame; call it to lay out at once.
    void LayoutChildren();

private:
    friend class UiSystem;
    // Places the children without bringing their transforms in line (the layout pass does that).
    void Arrange();
};

}  // namespace engine::ui
