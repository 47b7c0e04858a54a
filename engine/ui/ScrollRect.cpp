/*
 * Scrolls a content rectangle behind a viewport and lines up children in a row. Scrolling measures
 * the content in the viewport's local units through Extents, and changes it only by setting its
 * anchored position. Dragging works from the state saved at its start and then clamps, whereas
 * change reports come from comparing positions once per late update, whatever caused the move. The
 * layout group writes its children's layout fields directly and then syncs them in one walk.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// ---------------- ScrollRect ----------------
RectTransform* ScrollRect::View() {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject()->GetOrAddComponent<RectTransform>();
}

bool ScrollRect::Extents(int axis, float& contentMin, float& contentMax, float& viewMin, float& viewMax) {
    RectTransform* c = content.get();
    // On false the four outputs stay unset, so callers must not read them.
    if (!c) return false;
    RectTransform* v = View();
    auto corners = c->GetWorldCorners();
    contentMin = Mathf::Infinity;
    contentMax = -Mathf::Infinity;
    for (const Vector3& w : corners) {
        // Measuring in the viewport's space keeps the comparison right when content and viewport
        // differ in scale; taking all four corners also covers rotation.
        float p = v->transform()->InverseTransformPoint(w)[axis];
        contentMin = std::min(contentMin, p);
        contentMax = std::max(contentMax, p);
    }
    Rect r = v->rect();
    viewMin = axis == 0 ? r.xMin() : r.yMin();
    viewMax = axis == 0 ? r.xMax() : r.yMax();
    return true;
}

float ScrollRect::GetNormalized(int axis) {
    float cMin, cMax, vMin, vMax;
    if (!Extents(axis, cMin, cMax, vMin, vMax)) return 0;
    float hidden = (cMax - cMin) - (vMax - vMin);
    if (hidden <= 0) return 0;
    // For a viewport from -100 to 100 and content from -400 to 400, 600 units are hidden and the
    // result is (-100 + 400) / 600 = 0.5. Content that fits reads as 0.
    return (vMin - cMin) / hidden;
}

void ScrollRect::SetNormalized(int axis, float v) {
    float cMin, cMax, vMin, vMax;
    if (std::isnan(v) || !Extents(axis, cMin, cMax, vMin, vMax)) return;
    float hidden = (cMax - cMin) - (vMax - vMin);
    if (hidden <= 0) return;
    // Inverts GetNormalized: 0 lines up the minimum edges and 1 the maximum edges. With 600 hidden
    // and a viewport minimum of -100, a value of 1 puts the content's minimum at -700.
    float wantMin = vMin - Mathf::Clamp01(v) * hidden;
    MoveContent(axis, wantMin - cMin);
}

void ScrollRect::MoveContent(int axis, float viewportUnits) {
    if (viewportUnits == 0) return;
    // Not checked for null here: callers come only after Extents has succeeded.
    RectTransform* c = content.get();
    Vector3 along = axis == 0 ? Vector3(viewportUnits, 0, 0) : Vector3(0, viewportUnits, 0);
    // The distance goes from viewport units through world units to those of the content's parent,
    // in which anchored positions are measured. Vector transforms leave out translation.
    Vector3 world = View()->transform()->TransformVector(along);
    Transform* parent = c->transform()->parent();
    Vector3 local = parent ? parent->InverseTransformVector(world) : world;
    c->SetAnchoredPosition(c->anchoredPosition() + Vector2(local.x, local.y));
}

void ScrollRect::ClampContent() {
    for (int axis = 0; axis < 2; ++axis) {
        float cMin, cMax, vMin, vMax;
        // Content that fits is left where it is. Larger content can leave a gap on one side only:
        // at -60 to 740 in a viewport from -100 to 100 it moves by -40.
        if (!Extents(axis, cMin, cMax, vMin, vMax) || (cMax - cMin) <= (vMax - vMin)) continue;
        if (cMin > vMin)
            MoveContent(axis, vMin - cMin);
        else if (cMax < vMax)
            MoveContent(axis, vMax - cMax);
    }
}

Vector2 ScrollRect::normalizedPosition() {
    return {GetNormalized(0), GetNormalized(1)};
}
void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalized(0, v.x);
    SetNormalized(1, v.y);
}
float ScrollRect::horizontalNormalizedPosition() {
    return GetNormalized(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    SetNormalized(0, v);
}
float ScrollRect::verticalNormalizedPosition() {
    return GetNormalized(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
    SetNormalized(1, v);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != PointerButton::Left || !isActiveAndEnabled() || !content) return;
    // From the press, not from where the drag threshold was passed, so the content stays under the finger.
    if (!ScreenPointToLocalPointInRectangle(*View(), data.pressPosition, dragStartCursor_)) return;
    dragStartContent_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* c = content.get();
    if (!dragging_ || !c || !isActiveAndEnabled()) return;
    Vector2 cursor;
    if (!ScreenPointToLocalPointInRectangle(*View(), data.position, cursor)) return;
    // Movement is counted from the press, not from the last event, so after overshooting an end
    // the content stays put until the cursor has come back the same distance.
    Vector2 moved = cursor - dragStartCursor_;
    Vector3 world = View()->transform()->TransformVector({moved.x, moved.y, 0});
    Transform* parent = c->transform()->parent();
    Vector3 local = parent ? parent->InverseTransformVector(world) : world;
    Vector2 next = dragStartContent_ + Vector2(local.x, local.y);
    // An axis that is switched off, or has nothing hidden, stays where the drag began.
    float cMin, cMax, vMin, vMax;
    if (!horizontal || (Extents(0, cMin, cMax, vMin, vMax) && cMax - cMin <= vMax - vMin)) next.x = dragStartContent_.x;
    if (!vertical || (Extents(1, cMin, cMax, vMin, vMax) && cMax - cMin <= vMax - vMin)) next.y = dragStartContent_.y;
    c->SetAnchoredPosition(next);
    ClampContent();
}

void ScrollRect::OnEndDrag(PointerEventData& /*data*/) {
    dragging_ = false;
}

void ScrollRect::OnEnable() {
    // The first position after enabling is recorded without a report, and a drag cut off by
    // disabling does not resume.
    reported_ = false;
    dragging_ = false;
}

void ScrollRect::OnLateUpdate() {
    Vector2 now = normalizedPosition();
    if (reported_ && now.x == lastReported_.x && now.y == lastReported_.y) return;
    bool first = !reported_;
    reported_ = true;
    // Stored before the listeners run, so a scroll made by a listener is reported on the next late
    // update.
    lastReported_ = now;
    if (!first) onValueChanged.Invoke(now);
}

// ---------------- HorizontalLayoutGroup ----------------
void HorizontalLayoutGroup::Arrange() {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    Rect area = rt->rect();
    // Alignments count row by row, three to a row: 7 gives column 1 and row 2, so alignX is 0.5
    // and alignY is 1.
    int column = static_cast<int>(childAlignment) % 3;
    int row = static_cast<int>(childAlignment) / 3;
    float alignX = column * 0.5f, alignY = row * 0.5f;

    float total = 0;
    int count = 0;
    for (Transform* ch : transform()->children()) {
        auto* crt = ch->gameObject()->GetComponent<RectTransform>();
        // Inactive children take no room. The second loop must skip the same ones, or the total
        // would not match the row.
        if (!crt || !ch->gameObject()->activeSelf()) continue;
        total += crt->sizeDelta_.x;
        ++count;
    }
    if (count == 0) return;
    total += spacing * static_cast<float>(count - 1);

    float available = area.width - padding.left - padding.right;
    float availableHeight = area.height - padding.top - padding.bottom;
    // With width 400, padding 10 on both sides, children of 100 and 60 and spacing 20, the total
    // is 180. Centred, the row starts at 10 + (380 - 180) * 0.5 = 110, and the second child at
    // 230.
    float x = padding.left + (available - total) * alignX;
    for (Transform* ch : transform()->children()) {
        auto* crt = ch->gameObject()->GetComponent<RectTransform>();
        if (!crt || !ch->gameObject()->activeSelf()) continue;
        Vector2 size = crt->sizeDelta_;
        float fromTop = padding.top + (availableHeight - size.y) * alignY;
        // Children hang from the group's top-left corner.
        crt->anchorMin_ = crt->anchorMax_ = Vector2(0, 1);
        // Y points up, so going down is negative: a child 40 high with pivot 0.5, placed 30 from
        // the top, gets -30 - 20 = -50.
        crt->anchoredPosition_ = Vector2(x + crt->pivot_.x * size.x, -fromTop - (1 - crt->pivot_.y) * size.y);
        // The group owns its children's positions, so a direct move of a child is dropped.
        crt->DiscardPendingMove();
        x += size.x + spacing;
    }
}

void HorizontalLayoutGroup::LayoutChildren() {
    Arrange();
    // Arrange moves no transform itself; this walk writes the new poses, including those of deeper
    // descendants.
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->SyncSubtree();
}

}  // namespace engine::ui
