/*
 * Switches a set of lights with the darkness of the rendered frame and builds the lights it is
 * used with. OnEnable and OnUpdate only decide when to look; Refresh does the deciding and touches
 * the lights only when a result has changed. The two light builders return their light switched
 * off and do not register it anywhere: AddOwnHeadlights puts its beam in a NightLights itself,
 * while other callers have to add theirs to the lights list.
 */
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
    // With checkEvery 15 and an instance ID of 22, frame_ starts at 7, so the check comes on the
    // 8th update and every 15th after it. The max keeps a checkEvery of 0 from dividing by zero.
    if (++frame_ % std::max(checkEvery, 1) == 0) Refresh();
}

void NightLights::Refresh() {
    const engine::RenderSystem* render = engine::RenderSystem::GetIfExists();
    // With no render system, or before the first frame is drawn, this counts as not dark.
    const bool dark = render && render->frame().frameCount > 0 && render->frame().dark;
    const engine::Component* d = driver.get();
    const bool driven = d && d->isActiveAndEnabled();
    const bool on = dark && (driven || !onlyWhileDriven);
    // Both results are compared because the driver can change alone: with onlyWhileDriven false, a
    // driver switched off at night leaves the lights on but takes away their priority.
    if (on == on_ && driven == important_) return;
    on_ = on;
    important_ = driven;
    for (auto& l : lights)
        if (engine::Light* light = l.get()) {
            light->SetEnabled(on);
            light->important = driven;
        }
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

namespace {
// Walks the tree depth first and goes on below a part that matched, so a lamp nested in another
// lamp is found too. The starting transform itself is not tested.
void FindLamps(engine::Transform* t, std::initializer_list<const char*> names, std::vector<engine::Transform*>& out) {
    for (engine::Transform* child : t->children()) {
        for (const char* n : names)
            if (child->gameObject()->name() == n) out.push_back(child);
        FindLamps(child, names, out);
    }
}
}  // namespace

NightLights* AddOwnHeadlights(engine::SceneObject* vehicle, std::initializer_list<const char*> lampNames,
                              engine::Component* driver) {
    if (!vehicle) return nullptr;
    engine::Transform* root = vehicle->transform();
    std::vector<engine::Transform*> lamps;
    FindLamps(root, lampNames, lamps);
    if (lamps.empty()) return nullptr;
    engine::Vector3 middle = engine::Vector3::zero;
    // Averaged in the vehicle's own space, so its place and heading in the world do not matter.
    // Lamps at x -0.6 and 0.6, y 0.7, z 2 give (0, 0.7, 2), and the beam sits 0.1 ahead at z 2.1.
    for (engine::Transform* lamp : lamps) middle += root->InverseTransformPoint(lamp->position());
    middle = middle / static_cast<float>(lamps.size());
    engine::Light* beam = AddHeadlightBeam(root, middle.z + 0.1f, middle.y);
    // AddHeadlightBeam places the beam at x 0; this moves it sideways when the lamps are not
    // centred, as with a single lamp on one side.
    beam->transform()->SetLocalPosition({middle.x, middle.y, middle.z + 0.1f});
    auto* night = vehicle->AddComponent<NightLights>();
    night->lights.emplace_back(beam);
    if (driver) {
        night->driver = engine::Ref<engine::Component>(driver);
        night->onlyWhileDriven = true;
    }
    return night;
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
