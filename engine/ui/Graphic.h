#pragma once
// What a canvas draws: text labels and images, and the small sprite registry images name.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine::ui {

class Canvas;
class RectTransform;

// A picture the UI can show: its size in pixels and what the renderer needs to draw it.
struct Sprite {
    std::string name;
    Vector2 size;
    Color color = Color::white;  // flat colour until a texture is made for it
    int textureId = -1;          // the renderer's texture, -1 = none yet
};

// Process-wide, like every other piece of content; entries are never removed, so a pointer from
// Find stays valid. Registering a name again updates the entry in place.
struct Sprites {
    static const Sprite& Register(std::string name, Vector2 size, Color color = Color::white, int textureId = -1);
    static const Sprite* Find(std::string_view name);
};

// Base of everything drawn. Pointers hit the front-most graphic that is active, enabled, a raycast
// target and not filtered out; see EventSystem.h.
class Graphic : public Component {
public:
    Color color = Color::white;
    bool raycastTarget = true;

    // A second colour the renderer multiplies in, driven by controls (a button's pressed and
    // disabled tints, a toggle's checkmark); game code sets `color`.
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }

    // May veto a hit at a screen point (round buttons, joystick rings). Default: the whole rectangle.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint);

    RectTransform* rectTransform();
    Canvas* canvas() const;

    void OnCreate() override;

private:
    Color tint_ = Color::white;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    std::string font = "Default";
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    const std::string& sprite() const { return sprite_; }
    // An empty name shows a plain rectangle in `color`; an unknown name is warned about.
    void SetSprite(std::string name);
    const Sprite* spriteInfo() const { return Sprites::Find(sprite_); }

    // Portion shown by a Filled image, 0..1 (values outside are clamped).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // Sizes the rectangle to the sprite's pixels (anchors collapse onto anchorMin).
    void SetNativeSize();

private:
    std::string sprite_;
    float fillAmount_ = 1;
};

}  // namespace engine::ui
