/*
 * Copies the UI's draw list into a UiFrame, in list order, and adds what has to be looked up in
 * the object tree. For each item CaptureUi finds the clip rectangle left by the scroll views above
 * it; for text it also works out the pixel size and whether a focused field owns it. Both lookups
 * climb the tree through ParentObject until it returns null at the root.
 */
#include "app/window/UiCapture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace app::window {
namespace {
using engine::Rect;

// Rectangles that do not meet give a size of 0, never a negative one: x 0..10 and 20..30 give x0 =
// 20, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

engine::SceneObject* ParentObject(engine::SceneObject* o) {
    engine::Transform* p = o->transform()->parent();
    return p ? p->gameObject() : nullptr;
}

// The viewports of every enabled scroll view above the object, intersected.
bool ClipOf(engine::SceneObject* obj, Rect& clip) {
    // The caller's clip is written only when a viewport is found, so it means something only if
    // the result is true. The walk starts at the parent, so a scroll view on the object itself
    // does not clip it.
    bool any = false;
    for (engine::SceneObject* o = ParentObject(obj); o; o = ParentObject(o)) {
        auto* scroll = o->GetComponent<engine::ui::ScrollRect>();
        if (!scroll || !scroll->isActiveAndEnabled()) continue;
        engine::ui::RectTransform* view =
            scroll->viewport ? scroll->viewport.get() : o->GetComponent<engine::ui::RectTransform>();
        if (!view) continue;
        const Rect r = view->ScreenRect();
        clip = any ? Intersect(clip, r) : r;
        any = true;
    }
    return any;
}

// Comparing with the field's own text component keeps the caret off other labels inside the field.
bool IsFocusedFieldText(const engine::ui::Graphic* text, engine::SceneObject* obj) {
    for (engine::SceneObject* o = obj; o; o = ParentObject(o)) {
        auto* field = o->GetComponent<engine::ui::InputField>();
        if (field && field->isFocused() && field->textComponent.get() == text) return true;
    }
    return false;
}

}  // namespace

void CaptureUi(UiFrame& out, int screenWidth, int screenHeight) {
    out.Clear();
    out.screenWidth = screenWidth;
    out.screenHeight = screenHeight;
    static thread_local std::vector<engine::ui::DrawItem> list;
    engine::ui::CollectDrawList(list);
    out.items.reserve(list.size());
    for (const engine::ui::DrawItem& d : list) {
        UiItem it;
        it.kind = d.kind;
        it.corners = d.corners;
        it.screenRect = d.screenRect;
        it.color = d.color;
        engine::SceneObject* obj = d.graphic ? d.graphic->gameObject() : nullptr;
        if (obj) it.clipped = ClipOf(obj, it.clip);
        if (d.kind == engine::ui::DrawKind::Text) {
            // An offset stays valid when a later append moves the string's storage. If the text so
            // far is "Play", the label "Quit" gets begin 4 and length 4.
            it.textBegin = out.text.size();
            it.textLength = d.text.size();
            out.text.append(d.text);
            it.alignment = d.alignment;
            it.fontStyle = d.fontStyle;
            // Font sizes are in canvas units: scale them as the rectangle was scaled onto the screen.
            float scale = 1;
            if (auto* rt = obj ? obj->GetComponent<engine::ui::RectTransform>() : nullptr) {
                // Corner 0 to corner 1 is the left edge, so its length is the height on screen
                // even for a rotated element. A height of 30 units shown as 60 pixels gives scale
                // 2, and font size 14 becomes 28; a flat rectangle keeps scale 1.
                const float local = rt->rect().height;
                const float screen = (d.corners[1] - d.corners[0]).Magnitude();
                if (local > 1e-4f && screen > 0) scale = screen / local;
            }
            it.fontPixels = static_cast<float>(d.fontSize) * scale;
            it.caret = obj && IsFocusedFieldText(d.graphic, obj);
        } else {
            it.imageType = d.imageType;
            it.fillMethod = d.fillMethod;
            it.fillOrigin = d.fillOrigin;
            it.fillClockwise = d.fillClockwise;
            it.fillAmount = d.fillAmount;
            it.preserveAspect = d.preserveAspect;
            if (d.spriteInfo) {
                it.color = it.color * d.spriteInfo->color;
                it.spriteSize = d.spriteInfo->size;
            }
        }
        out.items.push_back(it);
    }
}

}  // namespace app::window
