#pragma once
// Short builders for screens: every content screen is made of these, so a scene builder reads as
// a description of the layout (names, anchors, sizes, texts).
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace content::ui {

// A rectangle's place: anchors (0..1 of the parent), pivot, anchored position and size.
struct Place {
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 position{0, 0};
    engine::Vector2 size{100, 100};
    engine::Vector2 pivot{0.5f, 0.5f};
    static Place Fill() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }
    static Place Center(engine::Vector2 pos, engine::Vector2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, pos, size}; }
    static Place At(engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size) {
        return {anchor, anchor, pos, size};
    }
};

engine::SceneObject* Canvas(const std::string& name, int sortingOrder = 0, engine::Transform* parent = nullptr);
engine::SceneObject* EventSystem();
engine::ui::RectTransform* Rect(engine::SceneObject* obj, const Place& place);
engine::SceneObject* Panel(const std::string& name, engine::Transform* parent, const Place& place,
                           engine::Color color = engine::Color(0, 0, 0, 0));
engine::ui::Image* Image(const std::string& name, engine::Transform* parent, const Place& place,
                         engine::Color color = engine::Color::white, const std::string& sprite = {});
engine::ui::Text* Label(const std::string& name, engine::Transform* parent, const Place& place, const std::string& text,
                        int fontSize = 28, engine::Color color = engine::Color::white);
// A button with a background image and a centred label child named "Label".
engine::ui::Button* Button(const std::string& name, engine::Transform* parent, const Place& place,
                           const std::string& label, engine::Color color = engine::Color(0.15f, 0.45f, 0.85f, 1),
                           int fontSize = 28);
engine::ui::Slider* ProgressBar(const std::string& name, engine::Transform* parent, const Place& place);
// A draggable slider with a fill, a handle, and its range.
engine::ui::Slider* SliderControl(const std::string& name, engine::Transform* parent, const Place& place, float min,
                                  float max, bool wholeNumbers,
                                  engine::Color fill = engine::Color(0.2f, 0.6f, 0.95f, 1));

}  // namespace content::ui
