/*
 * Creates canvas elements in code for screen builders. Box, FullScreen and Label each create an
 * object under a parent, pass it to Place for its anchors, size and position, then add one
 * graphic. ButtonWithLabel is built from Box and Label, while CanvasRoot makes the object whose
 * transform serves as the parent of the rest. What comes back is the part a caller is likely to go
 * on with: the scene object, the text or the button.
 */
#pragma once
// Small layout helpers shared by the services' screen builders.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace content::services_ui {

// With both anchors on one point, `size` is the rectangle's own size; with anchors spread over the
// parent it is added to the parent's span. An object that already has a RectTransform keeps it and
// is only laid out again.
inline engine::ui::RectTransform* Place(engine::SceneObject* obj, engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                                        engine::Vector2 size, engine::Vector2 position = {}) {
    auto* rt = obj->GetOrAddComponent<engine::ui::RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

// A rectangle centred at `position` (canvas units from its parent's centre).
inline engine::SceneObject* Box(const std::string& name, engine::Transform* parent, engine::Vector2 size,
                                engine::Vector2 position, engine::Color color) {
    engine::SceneObject* obj = engine::SceneObject::Create(name, parent);
    Place(obj, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    obj->AddComponent<engine::ui::Image>()->color = color;
    return obj;
}

// Covers its parent; a dark one is also a modal backdrop (it takes the touches behind it).
inline engine::SceneObject* FullScreen(const std::string& name, engine::Transform* parent, engine::Color color) {
    engine::SceneObject* obj = engine::SceneObject::Create(name, parent);
    // Anchors from corner to corner with a size of zero give exactly the parent's rectangle,
    // whatever its size.
    Place(obj, {0, 0}, {1, 1}, {0, 0});
    obj->AddComponent<engine::ui::Image>()->color = color;
    return obj;
}

inline engine::ui::Text* Label(const std::string& name, engine::Transform* parent, std::string text, int fontSize,
                               engine::Vector2 size, engine::Vector2 position = {},
                               engine::Color color = engine::Color::white) {
    engine::SceneObject* obj = engine::SceneObject::Create(name, parent);
    Place(obj, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    auto* t = obj->AddComponent<engine::ui::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = engine::ui::TextAnchor::MiddleCenter;
    t->color = color;
    // Text takes no touches, so a label lying over a button does not block it.
    t->raycastTarget = false;
    return t;
}

inline engine::ui::Button* ButtonWithLabel(const std::string& name, engine::Transform* parent, std::string text,
                                           engine::Vector2 size, engine::Vector2 position, engine::Color color) {
    engine::SceneObject* obj = Box(name, parent, size, position, color);
    auto* button = obj->AddComponent<engine::ui::Button>();
    // The label has the button's full size, so its centred text sits in the middle of the face.
    Label("Label", obj->transform(), std::move(text), 22, size);
    return button;
}

inline engine::SceneObject* CanvasRoot(const std::string& name, engine::Transform* parent, int sortingOrder) {
    engine::SceneObject* obj = engine::SceneObject::Create(name, parent);
    obj->AddComponent<engine::ui::Canvas>()->sortingOrder = sortingOrder;
    return obj;
}

}  // namespace content::services_ui
