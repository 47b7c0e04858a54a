/*
 * Sprites live in one process-wide map keyed by name, and an image stores only its sprite's name,
 * looked up again on each use. A sprite registered or updated later therefore shows up in images
 * that already name it. Graphics get their RectTransform on creation, or on first request if it
 * has gone.
 */
#include "engine/ui/Graphic.h"

#include <cmath>
#include <map>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
std::map<std::string, std::unique_ptr<Sprite>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites;
    return sprites;
}
}  // namespace

const Sprite& Sprites::Register(std::string name, Vector2 size, Color color, int textureId) {
    // The slot is taken while name still holds its text; the move comes after. An existing Sprite
    // is overwritten, not replaced, so pointers to it see the new values.
    auto& slot = Registry()[name];
    if (!slot) slot = std::make_unique<Sprite>();
    slot->name = std::move(name);
    slot->size = size;
    slot->color = color;
    slot->textureId = textureId;
    return *slot;
}

const Sprite* Sprites::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second.get();
}

// ---------------- Graphic ----------------
bool Graphic::IsRaycastLocationValid(Vector2 /*screenPoint*/) {
    return true;
}

RectTransform* Graphic::rectTransform() {
    return gameObject()->GetOrAddComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return RootCanvasOf(*gameObject());
}

void Graphic::OnCreate() {
    rectTransform();
}

// ---------------- Image ----------------
void Image::SetSprite(std::string name) {
    if (!name.empty() && !Sprites::Find(name))
        Log::Warning("Sprite " + name + " is not registered (image " + ObjectPath(*gameObject()) + ")");
    sprite_ = std::move(name);
}

void Image::SetFillAmount(float amount) {
    if (std::isnan(amount)) return;
    fillAmount_ = Mathf::Clamp01(amount);
}

void Image::SetNativeSize() {
    const Sprite* s = spriteInfo();
    if (!s) return;
    RectTransform* rt = rectTransform();
    // With both anchors on one point the parent adds nothing to the size, so a 64 by 32 sprite
    // gives exactly a 64 by 32 rectangle.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(s->size);
}

}  // namespace engine::ui
