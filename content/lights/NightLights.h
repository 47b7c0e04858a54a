#pragma once
// Lamps that light their surroundings only after dark: a vehicle's headlight beam, a police light
// bar's glow. Their lights follow the darkness of the picture being drawn, checked a few times a
// second; without a window nothing is drawn, so they stay off and cost nothing.
#include <initializer_list>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {
class Light;
class SceneObject;
class Transform;
}  // namespace engine

namespace content::lights {

class NightLights final : public engine::Component {
public:
    std::vector<engine::Ref<engine::Light>> lights;
    int checkEvery = 15;  // frames
    // The controller of a vehicle the player drives: the lights are on after dark only while it
    // is on (a parked car stands dark), and then take the first of the few per-pixel light
    // slots, ahead of any traffic nearer the camera. Without one they follow the dark alone.
    engine::Ref<engine::Component> driver;
    bool onlyWhileDriven = false;

    void OnEnable() override;
    void OnUpdate() override;
    // Switches the lights to match the picture now.
    void Refresh();

private:
    int frame_ = 0;
    bool on_ = false;
    bool important_ = false;
};

// A vehicle's headlight beam: a spot light ahead of `front` (local z forward), aimed down the road.
engine::Light* AddHeadlightBeam(engine::Transform* vehicle, float frontZ, float height);
// The headlights of a vehicle the player drives (or looks at in the garage): one beam ahead of the
// middle of its lamp parts (the children of `vehicle`, at any depth, with one of `lampNames`),
// switched with the dark like the traffic's. Given a `driver` (the vehicle's controller), the beam
// shines only while it is on and then goes ahead of every other lamp for a per-pixel light slot;
// without one (a showroom car) it follows the dark alone. Null when no lamp is found.
NightLights* AddOwnHeadlights(engine::SceneObject* vehicle, std::initializer_list<const char*> lampNames,
                              engine::Component* driver);
// A glow around a lamp part, `range` metres.
engine::Light* AddLampGlow(engine::Transform* lamp, engine::Color color, float range);

}  // namespace content::lights
