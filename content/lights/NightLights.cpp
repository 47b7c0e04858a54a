#include "content/lights/NightLights.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"

namespace content::lights {

void NightLights::OnEnable() {
    // Spread the checks of many vehicles over the frames.
    frame_ = GetInstanceID() % std::max(checkEvery, 1);
    on_ = true;  // forces the first refresh to switch them off until darkness is seen
    Refresh();
}

void NightLights::OnUpdate() {
    if (++frame_ % std::max(checkEvery, 1) == 0) Refresh();
}

void NightLights::Refresh() {
    const engine::RenderSystem* render = engine::RenderSystem::GetIfExists();
    const bool dark = render && render->frame().frameCount > 0 && render->frame().dark;
    if (dark == on_) return;
    on_ = dark;
    for (auto& l : lights)
        if (engine::Light* light = l.get()) light->SetEnabled(dark);
}

engine::Light* AddHeadlightBeam(engine::Transform* vehicle, float frontZ, float height) {
    engine::SceneObject* o = engine::SceneObject::Create("HeadlightBeam", vehicle);
    o->transform()->SetLocalPosition({0, height, frontZ});
    // Down the road: the beam reaches the ground some 12 m ahead.
    o->transform()->SetLocalEulerAngles({8, 0, 0});
    auto* light = o->AddComponent<engine::Light>();
    light->type = engine::LightType::Spot;
    light->color = engine::Color(1, 0.95f, 0.8f, 1);
    light->intensity = 1.6f;
    light->range = 28;
    light->spotAngle = 60;
    light->SetEnabled(false);
    return light;
}

engine::Light* AddLampGlow(engine::Transform* lamp, engine::Color color, float range) {
    engine::SceneObject* o = engine::SceneObject::Create("Glow", lamp);
    auto* light = o->AddComponent<engine::Light>();
    light->type = engine::LightType::Point;
    light->color = color;
    light->intensity = 1.2f;
    light->range = range;
    light->SetEnabled(false);
    return light;
}

}  // namespace content::lights
