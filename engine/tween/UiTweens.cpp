/*
 * Builds tweens that animate UI components. Every builder pairs a getter and a setter over one
 * component, hands them to To with the end value and duration, and binds the component as the
 * tween's target. The lambdas capture raw pointers, so that binding is what ties the tween's life
 * to the element. A null component never reaches To: it goes through Dead, which logs a warning
 * and returns a killed tween.
 */
#include "engine/tween/UiTweens.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::tween {
namespace {
// Callers get a real Tween rather than an error, so calls chained on the result need no null
// check. It is killed before it is returned.
Tween Dead(const char* what) {
    Log::Warning(std::string("Tween: ") + what + " on a missing UI element; nothing will change");
    Tween t = Float(0, 0, 0, nullptr);
    t.Kill();
    return t;
}
}  // namespace

Tween DoAnchorPos(ui::RectTransform* rect, Vector2 end, float duration) {
    if (!rect) return Dead("DoAnchorPos");
    return To([rect] { return rect->anchoredPosition(); }, [rect](Vector2 v) { rect->SetAnchoredPosition(v); }, end,
              duration)
        .SetTarget(static_cast<Object*>(rect));
}

Tween DoAnchorPosX(ui::RectTransform* rect, float endX, float duration) {
    if (!rect) return Dead("DoAnchorPosX");
    return To([rect] { return rect->anchoredPosition().x; },
              [rect](float x) {
                  // The other axis is read again on every write, so an X and a Y tween can run on
                  // one rectangle together. A y captured at the start would undo the other tween's
                  // progress each frame.
                  rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
              },
              endX, duration)
        .SetTarget(static_cast<Object*>(rect));
}

Tween DoAnchorPosY(ui::RectTransform* rect, float endY, float duration) {
    if (!rect) return Dead("DoAnchorPosY");
    return To([rect] { return rect->anchoredPosition().y; },
              [rect](float y) {
                  rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
              },
              endY, duration)
        .SetTarget(static_cast<Object*>(rect));
}

Tween DoFade(ui::CanvasGroup* group, float endAlpha, float duration) {
    if (!group) return Dead("DoFade");
    // Alpha is written as it comes. ApplyGroups clamps it to 0..1 when the group is folded in, so
    // an overshooting value does no harm to the drawn opacity.
    return To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, endAlpha, duration)
        .SetTarget(static_cast<Object*>(group));
}

Tween DoFade(ui::Graphic* graphic, float endAlpha, float duration) {
    if (!graphic) return Dead("DoFade");
    return To([graphic] { return graphic->color.a; }, [graphic](float a) { graphic->color.a = a; }, endAlpha, duration)
        .SetTarget(static_cast<Object*>(graphic));
}

Tween DoColor(ui::Graphic* graphic, Color end, float duration) {
    if (!graphic) return Dead("DoColor");
    // Writes all four channels. If a DoFade runs on the same graphic, both set alpha and the later
    // write in the frame stands.
    return To([graphic] { return graphic->color; }, [graphic](Color c) { graphic->color = c; }, end, duration)
        .SetTarget(static_cast<Object*>(graphic));
}

Tween DoFillAmount(ui::Image* image, float end, float duration) {
    if (!image) return Dead("DoFillAmount");
    return To([image] { return image->fillAmount(); }, [image](float f) { image->SetFillAmount(f); }, end, duration)
        .SetTarget(static_cast<Object*>(image));
}

}  // namespace engine::tween
