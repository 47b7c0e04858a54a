#pragma once
// Lamps that light their surroundings only after dark: a vehicle's headlight beam, a police light
// bar's glow. Their lights follow the darkness of the picture being drawn, checked a few times a
// second; without a window nothing is drawn, so they stay off and cost nothing.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {
class Light;
class Transform;
}  // namespace engine

namespace content::lights {

class NightLights final : public engine::Component {
public:
    std::vector<engine::Ref<engine::Light>> lights;
    int checkEvery = 15;  // frames

    void OnEnable() override;
    void OnUpdate() override;
    // Switches the lights to match the picture now.
    void Refresh();

private:
    int frame_ = 0;
    bool on_ = false;
};

// A vehicle's headlight beam: a spot light ahead of `front` (local z forward), aimed down the road.
engine::Light* AddHeadlightBeam(engine::Transform* vehicle, float frontZ, float height);
// A glow around a lamp part, `range` metres.
engine::Light* AddLampGlow(engine::Transform* lamp, engine::Color color, float range);

}  // namespace content::lights
