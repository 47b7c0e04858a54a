#pragma once
// Rectangles of the UI, laid out against their parent's rectangle by anchors, pivot, anchored
// position and size delta. A RectTransform is a component beside the object's Transform: the
// Transform keeps the pose every other system reads, the RectTransform keeps the layout and writes
// the Transform's local position from it. Moving the Transform directly (a tween, SetPosition) is
// taken over as the new anchored position, so both stay one truth.
//
// Units: a root canvas spans the screen, its world units are screen pixels with the origin at the
// bottom-left corner and y up. Local units of elements are canvas units (pixels / scale factor).
#include <array>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine::ui {

class Canvas;

enum class RectAxis { Horizontal, Vertical };

class RectTransform final : public Component {
public:
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);  // keeps the anchored position: the rectangle moves around the pivot
    void SetSizeDelta(Vector2 v);

    // Position of the pivot relative to the anchor reference point, in the parent's units.
    Vector2 anchoredPosition();
    void SetAnchoredPosition(Vector2 v);
    // Lower-left and upper-right corners relative to the anchors (the "left/bottom" and "right/top"
    // margins of stretched elements). Setting one keeps the other.
    Vector2 offsetMin();
    Vector2 offsetMax();
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // The rectangle in its own local units, relative to the pivot.
    Rect rect() const;
    // World (screen-pixel) and local positions, always in line with the layout.
    Vector3 position();
    void SetPosition(Vector3 world);
    Vector3 localPosition();
    void SetLocalPosition(Vector3 local);
    // Bottom-left, top-left, top-right, bottom-right, in world units (screen pixels).
    std::array<Vector3, 4> GetWorldCorners();
    // Axis-aligned screen rectangle of the corners.
    Rect ScreenRect();

    RectTransform* parentRect() const;
    // The root canvas this element is drawn on (null when it is on none).
    Canvas* canvas() const;

    // Brings this element and its ancestors' transforms in line with the layout.
    void SyncWithAncestors();

private:
    friend class UiSystem;
    friend class HorizontalLayoutGroup;
    Rect ParentRectValue() const;
    // The rectangle given the parent's, for walks that already hold it (no climb up the chain).
    Rect RectIn(const Rect& parentRect) const;
    Vector2 AnchorReference(const Rect& parentRect) const;
    // Writes the transform's local position from the layout, or adopts a direct move of it.
    void SyncSelf(const Rect& parentRect);
    void SyncSubtree();
    void AdoptPendingMove();
    void DiscardPendingMove();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    Vector3 written_;
    bool synced_ = false;
};

// Screen-space overlay helpers: world units are screen pixels, so no camera is involved.
Vector2 WorldToScreenPoint(Vector3 world);
bool RectangleContainsScreenPoint(RectTransform& rect, Vector2 screenPoint);
// The screen point in the rectangle's local units (relative to its pivot); false for a collapsed rectangle.
bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vector2 screenPoint, Vector2& localPoint);

}  // namespace engine::ui
