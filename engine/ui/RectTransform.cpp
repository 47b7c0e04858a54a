/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a local position for
 * the Transform, and takes moves made on the Transform back into the layout. SyncSelf decides the
 * direction by comparing the pose with written_, the last one it settled. Most setters adopt a
 * pending move, change the values and then sync the subtree, while SetAnchoredPosition discards
 * the move. World positions and corners first sync the ancestors, from the top down, because they
 * depend on every pose above.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/device/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

// The canvas on this very object when it is a root canvas (its rectangle is the screen's).
const Canvas* RootCanvasHere(const SceneObject& obj) {
    const Canvas* c = obj.GetComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

// ---------------- layout values ----------------
Rect RectTransform::rect() const {
    // A root canvas takes its size from the canvas and is centred on its origin; its own anchors,
    // pivot and size delta play no part.
    if (const Canvas* c = RootCanvasHere(*gameObject())) {
        Vector2 size = c->SizeInCanvasUnits();
        return {-size.x / 2, -size.y / 2, size.x, size.y};
    }
    return RectIn(ParentRectValue());
}

Rect RectTransform::RectIn(const Rect& parent) const {
    if (const Canvas* c = RootCanvasHere(*gameObject())) {
        Vector2 size = c->SizeInCanvasUnits();
        return {-size.x / 2, -size.y / 2, size.x, size.y};
    }
    // The anchors take a share of the parent and the size delta is added. In a parent 800 wide,
    // anchors 0.25 and 0.75 with delta -20 give 800 * 0.5 - 20 = 380; a pivot of 0.5 then puts the
    // left edge at -190.
    Vector2 size(parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                 parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y);
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::ParentRectValue() const {
    // Only the direct parent counts: if it has no RectTransform, a default Rect stands in, even
    // when an object higher up has one.
    RectTransform* p = parentRect();
    return p ? p->rect() : Rect{};
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    return RootCanvasOf(*gameObject());
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    // The pivot picks the point between the anchors. For a parent from -400 to 400, anchors 0 and
    // 1 and pivot 0.25, the reference is -400 + 800 * 0.25 = -200.
    Vector2 a(Mathf::LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x),
              Mathf::LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y));
    return {parentRect.x + parentRect.width * a.x, parentRect.y + parentRect.height * a.y};
}

// ---------------- keeping the transform in line ----------------
void RectTransform::SyncSelf(const Rect& parentRect) {
    Transform* t = transform();
    if (const Canvas* c = RootCanvasHere(*gameObject())) {
        // A root canvas sits on the screen: centred, scaled so its units become pixels.
        float s = c->EffectiveScaleFactor();
        Vector3 centre(Screen::width() / 2.0f, Screen::height() / 2.0f, 0);
        if (!t->position().ExactlyEquals(centre)) t->SetPosition(centre);
        Vector3 scale(s, s, 1);
        if (!t->localScale().ExactlyEquals(scale)) t->SetLocalScale(scale);
        written_ = t->localPosition();
        synced_ = true;
        return;
    }
    Vector3 local = t->localPosition();
    Vector2 ref = AnchorReference(parentRect);
    // Before the first sync, a differing pose is not a move and the layout wins. Afterwards any
    // exact difference counts as one: with the reference at 10, a transform moved to 30 gives an
    // anchored position of 20.
    if (synced_ && !local.ExactlyEquals(written_)) {
        // Someone moved the transform itself: that is the new anchored position.
        anchoredPosition_ = Vector2(local.x - ref.x, local.y - ref.y);
        written_ = local;
        return;
    }
    // The layout has no depth, so the transform's own z is kept.
    Vector3 want(ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, local.z);
    if (!want.ExactlyEquals(local)) t->SetLocalPosition(want);
    written_ = want;
    synced_ = true;
}

// Must run before a layout value changes; otherwise a pending move would be measured from the new
// anchor reference. With no move pending it writes the layout to the transform instead.
void RectTransform::AdoptPendingMove() {
    SyncSelf(ParentRectValue());
}

// Marks the present pose as already settled, so the next SyncSelf overwrites it from the layout
// instead of adopting it.
void RectTransform::DiscardPendingMove() {
    written_ = transform()->localPosition();
    synced_ = true;
}

void RectTransform::SyncWithAncestors() {
    if (RectTransform* p = parentRect()) p->SyncWithAncestors();
    SyncSelf(ParentRectValue());
}

void RectTransform::SyncSubtree() {
    // A new shape: layout groups and the next pass must see it even where no pose moved.
    Transform::NoteUiChange();
    // After a setter the pose still equals written_, so this call writes the new layout rather
    // than adopting anything.
    AdoptPendingMove();
    // Children's anchor references follow this rectangle.
    for (Transform* ch : transform()->children())
        if (auto* crt = ch->gameObject()->GetComponent<RectTransform>()) crt->SyncSubtree();
}

// ---------------- setters ----------------
void RectTransform::SetAnchorMin(Vector2 v) {
    AdoptPendingMove();
    anchorMin_ = v;
    SyncSubtree();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    AdoptPendingMove();
    anchorMax_ = v;
    SyncSubtree();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    AdoptPendingMove();
    anchorMin_ = min;
    anchorMax_ = max;
    SyncSubtree();
}
void RectTransform::SetPivot(Vector2 v) {
    AdoptPendingMove();
    pivot_ = v;
    SyncSubtree();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    AdoptPendingMove();
    sizeDelta_ = v;
    SyncSubtree();
}

Vector2 RectTransform::anchoredPosition() {
    AdoptPendingMove();
    return anchoredPosition_;
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    Transform::NoteUiChange();
    // The given position replaces a pending move. The rectangle keeps its shape relative to the
    // pivot, so the children's references stay as they are and no subtree walk is needed.
    DiscardPendingMove();
    anchoredPosition_ = v;
    SyncSelf(ParentRectValue());
}

Vector2 RectTransform::offsetMin() {
    AdoptPendingMove();
    // With anchored position 10, size delta 100 and pivot 0.5, the lower offset is -40 and the
    // upper one 60.
    return anchoredPosition_ - Mul(sizeDelta_, pivot_);
}
Vector2 RectTransform::offsetMax() {
    AdoptPendingMove();
    return anchoredPosition_ + Mul(sizeDelta_, Vector2::one - pivot_);
}
void RectTransform::SetOffsetMin(Vector2 v) {
    // Reading the opposite offset also adopts a pending move. From offsets -40 and 60, a new
    // minimum of -20 gives size delta 80 and anchored position 20, which leaves the maximum at 60.
    Vector2 max = offsetMax();
    sizeDelta_ = max - v;
    anchoredPosition_ = v + Mul(sizeDelta_, pivot_);
    DiscardPendingMove();
    SyncSubtree();
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 min = offsetMin();
    sizeDelta_ = v - min;
    anchoredPosition_ = min + Mul(sizeDelta_, pivot_);
    DiscardPendingMove();
    SyncSubtree();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    AdoptPendingMove();
    // Solves the size formula of RectIn for the delta: a size of 300 stretched across a parent of
    // 800 needs 300 - 800 = -500.
    Rect parent = ParentRectValue();
    if (axis == RectAxis::Horizontal)
        sizeDelta_.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
    SyncSubtree();
}

Vector3 RectTransform::position() {
    SyncWithAncestors();
    return transform()->position();
}
void RectTransform::SetPosition(Vector3 world) {
    // Ancestors must be in line before the world position is converted to a local one. This also
    // sets synced_, without which the last call would overwrite the new pose instead of adopting
    // it.
    SyncWithAncestors();
    transform()->SetPosition(world);
    AdoptPendingMove();
}
Vector3 RectTransform::localPosition() {
    AdoptPendingMove();
    return transform()->localPosition();
}
void RectTransform::SetLocalPosition(Vector3 local) {
    // Settles the old pose first, so that the second call recognises the new one as a move, even
    // on an element never synced before.
    AdoptPendingMove();
    transform()->SetLocalPosition(local);
    AdoptPendingMove();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    SyncWithAncestors();
    Rect r = rect();
    Transform* t = transform();
    // The rectangle is relative to the pivot, which is the transform's origin, so its corners can
    // be transformed directly.
    return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

Rect RectTransform::ScreenRect() {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---------------- screen helpers ----------------
Vector2 WorldToScreenPoint(Vector3 world) {
    return {world.x, world.y};
}

bool RectangleContainsScreenPoint(RectTransform& rect, Vector2 p) {
    auto c = rect.GetWorldCorners();
    // Inside a convex quad: on the same side of all four edges. A collapsed quad contains nothing.
    float area = 0;
    // Both signs are counted because mirroring reverses the corner order. A point exactly on an
    // edge counts for neither, so edges belong to the rectangle.
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        Vector2 a(c[static_cast<size_t>(i)].x, c[static_cast<size_t>(i)].y);
        Vector2 b(c[static_cast<size_t>((i + 1) % 4)].x, c[static_cast<size_t>((i + 1) % 4)].y);
        // Sums to twice the signed area, used below to reject a collapsed quad, where every side
        // test could give zero.
        area += a.x * b.y - b.x * a.y;
        float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (side > 0) ++positive;
        if (side < 0) ++negative;
    }
    if (std::fabs(area) < 1e-6f) return false;
    return positive == 0 || negative == 0;
}

bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vector2 screenPoint, Vector2& localPoint) {
    // Syncs the element and its ancestors before the scale and inverse are read. A zero scale
    // cannot be inverted; localPoint is then left untouched.
    Vector3 world = rect.position();
    Vector3 scale = rect.transform()->lossyScale();
    if (scale.x == 0 || scale.y == 0) return false;
    Vector3 local = rect.transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, world.z});
    localPoint = {local.x, local.y};
    return true;
}

}  // namespace engine::ui
