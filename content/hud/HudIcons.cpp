#include "content/hud/HudIcons.h"

#include <string>

#include "content/ui/UiBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace content::hud {
using engine::Color;
using engine::Vector2;
namespace ui = content::ui;

namespace {

engine::SceneObject* Holder(const char* name, engine::Transform* parent, Vector2 centre, float size) {
    return ui::Panel(name, parent, ui::Place::Center(centre, {size, size}));
}

// A square of side `side` turned by `degrees` about its centre.
engine::ui::Image* Turned(const std::string& name, engine::Transform* parent, Vector2 at, Vector2 size, float degrees,
                          Color color) {
    engine::ui::Image* image = ui::Image(name, parent, ui::Place::Center(at, size), color);
    image->raycastTarget = false;
    image->transform()->SetLocalEulerAngles({0, 0, degrees});
    return image;
}

// Six squares turned in 15 degree steps read as a round disc at icon sizes.
void Disc(const std::string& name, engine::Transform* parent, float diameter, Color color) {
    const float side = diameter * 0.86f;
    for (int k = 0; k < 6; ++k)
        Turned(name + std::to_string(k), parent, {0, 0}, {side, side}, 15.0f * static_cast<float>(k), color);
}

}  // namespace

engine::SceneObject* CoinIcon(engine::Transform* parent, Vector2 centre, float size) {
    engine::SceneObject* icon = Holder("CoinIcon", parent, centre, size);
    Disc("Rim", icon->transform(), size, Color(0.8f, 0.55f, 0.1f, 1));
    Disc("Face", icon->transform(), size * 0.76f, Color(1, 0.82f, 0.2f, 1));
    // The stamped bar across the face, and a glint.
    Turned("Mark", icon->transform(), {0, 0}, {size * 0.14f, size * 0.42f}, 0, Color(0.85f, 0.6f, 0.1f, 1));
    Turned("Glint", icon->transform(), {-size * 0.16f, size * 0.16f}, {size * 0.12f, size * 0.12f}, 45,
           Color(1, 0.97f, 0.8f, 1));
    return icon;
}

engine::SceneObject* GemIcon(engine::Transform* parent, Vector2 centre, float size) {
    engine::SceneObject* icon = Holder("GemIcon", parent, centre, size);
    // A diamond standing on its point, lighter facets on its upper left.
    const float s = size * 0.68f;
    Turned("Body", icon->transform(), {0, 0}, {s, s}, 45, Color(0.15f, 0.55f, 0.95f, 1));
    Turned("Facet", icon->transform(), {-size * 0.1f, size * 0.1f}, {s * 0.45f, s * 0.45f}, 45,
           Color(0.55f, 0.85f, 1, 1));
    Turned("Table", icon->transform(), {0, size * 0.22f}, {s * 0.7f, size * 0.08f}, 0, Color(0.8f, 0.95f, 1, 1));
    return icon;
}

engine::SceneObject* ClockIcon(engine::Transform* parent, Vector2 centre, float size) {
    engine::SceneObject* icon = Holder("ClockFace", parent, centre, size);
    Disc("Rim", icon->transform(), size, Color(0.95f, 0.78f, 0.2f, 1));
    Disc("Face", icon->transform(), size * 0.78f, Color(0.98f, 0.97f, 0.92f, 1));
    const Color hand(0.15f, 0.15f, 0.18f, 1);
    // Ten past ten: the hour hand up and left, the minute hand up and right, from the centre.
    Turned("HourHand", icon->transform(), {-size * 0.07f, size * 0.07f}, {size * 0.08f, size * 0.26f}, 45, hand);
    Turned("MinuteHand", icon->transform(), {size * 0.1f, size * 0.12f}, {size * 0.06f, size * 0.36f}, -40, hand);
    Turned("Pin", icon->transform(), {0, 0}, {size * 0.1f, size * 0.1f}, 45, Color(0.85f, 0.2f, 0.15f, 1));
    return icon;
}

}  // namespace content::hud
