#pragma once
// Tween shorthands for UI elements. Each binds its component as the target, so KillTweensOf(the
// component or its scene object) stops it and it dies silently with the element. A missing
// element gives a tween that is already dead (logged). From(...) works as on any value tween.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::tween {

// Anchored position of a UI rectangle (all axes, or one).
Tween DoAnchorPos(ui::RectTransform* rect, Vector2 end, float duration);
Tween DoAnchorPosX(ui::RectTransform* rect, float endX, float duration);
Tween DoAnchorPosY(ui::RectTransform* rect, float endY, float duration);
// Opacity of a canvas group (its whole subtree).
Tween DoFade(ui::CanvasGroup* group, float endAlpha, float duration);
// Alpha of a graphic's colour, the other channels left to whoever else sets them.
Tween DoFade(ui::Graphic* graphic, float endAlpha, float duration);
Tween DoColor(ui::Graphic* graphic, Color end, float duration);
// Portion shown by a filled image, 0..1.
Tween DoFillAmount(ui::Image* image, float end, float duration);

}  // namespace engine::tween
