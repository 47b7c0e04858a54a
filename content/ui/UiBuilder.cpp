/*
 * Builds trees of UI objects in code, attaching their components and returning raw pointers that
 * the caller can go on adjusting. The small builders stack into larger ones: Panel, Image and
 * Label place themselves through Rect, a Button is an Image with a Label on it, and both slider
 * builders hang Image children on a background Image. A parent has to exist first, since a child
 * is created directly under its transform. Nothing is remembered between calls.
 */
#include "content/ui/UiBuilder.h"

#include "engine/ui/EventSystem.h"

namespace content::ui {
using namespace engine;
using engine::ui::RectTransform;

engine::SceneObject* Canvas(const std::string& name, int sortingOrder, Transform* parent) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(5);  // UI
    auto* c = o->AddComponent<engine::ui::Canvas>();
    c->sortingOrder = sortingOrder;
    return o;
}

engine::SceneObject* EventSystem() {
    SceneObject* o = SceneObject::Create("EventSystem");
    o->AddComponent<engine::ui::EventSystem>();
    return o;
}

// Reuses a RectTransform the object already has, so a second call moves the object. Size and
// position go in last because they are measured against the anchors and pivot.
RectTransform* Rect(SceneObject* obj, const Place& p) {
    RectTransform* r = obj->GetOrAddComponent<RectTransform>();
    r->SetAnchors(p.anchorMin, p.anchorMax);
    r->SetPivot(p.pivot);
    r->SetSizeDelta(p.size);
    r->SetAnchoredPosition(p.position);
    return r;
}

SceneObject* Panel(const std::string& name, Transform* parent, const Place& place, Color color) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(5);
    Rect(o, place);
    // With zero alpha the object is a bare layout frame: it has no graphic to draw or to catch
    // clicks.
    if (color.a > 0) {
        auto* img = o->AddComponent<engine::ui::Image>();
        img->color = color;
    }
    return o;
}

engine::ui::Image* Image(const std::string& name, Transform* parent, const Place& place, Color color,
                         const std::string& sprite) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(5);
    Rect(o, place);
    auto* img = o->AddComponent<engine::ui::Image>();
    img->color = color;
    if (!sprite.empty()) img->SetSprite(sprite);
    return img;
}

engine::ui::Text* Label(const std::string& name, Transform* parent, const Place& place, const std::string& text,
                        int fontSize, Color color) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetLayer(5);
    Rect(o, place);
    auto* t = o->AddComponent<engine::ui::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = engine::ui::TextAnchor::MiddleCenter;
    // Otherwise the text could take the pointer instead of the graphic behind it, which in Button
    // is the background that carries the component.
    t->raycastTarget = false;
    return t;
}

engine::ui::Button* Button(const std::string& name, Transform* parent, const Place& place, const std::string& label,
                           Color color, int fontSize) {
    engine::ui::Image* bg = Image(name, parent, place, color);
    auto* b = bg->gameObject()->AddComponent<engine::ui::Button>();
    b->targetGraphic = bg;
    Label("Label", bg->transform(), Place::Fill(), label, fontSize);
    return b;
}

engine::ui::Slider* ProgressBar(const std::string& name, Transform* parent, const Place& place) {
    engine::ui::Image* bg = Image(name, parent, place, Color(0.1f, 0.1f, 0.12f, 0.9f));
    engine::ui::Image* fill = Image("Fill", bg->transform(), Place::Fill(), Color(0.2f, 0.75f, 0.35f, 1));
    fill->raycastTarget = false;
    auto* s = bg->gameObject()->AddComponent<engine::ui::Slider>();
    s->fillRect = fill->gameObject()->GetComponent<RectTransform>();
    // Display only: the value comes from code, not from dragging.
    s->SetInteractable(false);
    return s;
}

engine::ui::Slider* SliderControl(const std::string& name, Transform* parent, const Place& place, float min, float max,
                                  bool wholeNumbers, Color fillColor) {
    engine::ui::Image* bg = Image(name, parent, place, Color(0.1f, 0.11f, 0.14f, 1));
    SceneObject* area = Panel("FillArea", bg->transform(), Place::Fill());
    engine::ui::Image* fill = Image("Fill", area->transform(), Place::Fill(), fillColor);
    fill->raycastTarget = false;
    SceneObject* handleArea = Panel("HandleArea", bg->transform(), Place::Fill());
    // The handle is 14 taller than the track, so a track 20 high gets a handle 34 high. This reads
    // size.y as the real height, which holds while both anchors share the same y; under
    // Place::Fill size.y is 0 and the handle is 14 high.
    engine::ui::Image* handle = Image("Handle", handleArea->transform(), Place::Center({0, 0}, {22, place.size.y + 14}),
                                      Color(0.95f, 0.95f, 0.97f, 1));
    // Fill and handle both let the pointer through, so a press lands on the background, which
    // holds the Slider.
    handle->raycastTarget = false;
    auto* s = bg->gameObject()->AddComponent<engine::ui::Slider>();
    s->targetGraphic = bg;
    s->fillRect = fill->gameObject()->GetComponent<RectTransform>();
    s->handleRect = handle->gameObject()->GetComponent<RectTransform>();
    s->SetMinValue(min);
    s->SetMaxValue(max);
    s->SetWholeNumbers(wholeNumbers);
    return s;
}

}  // namespace content::ui
