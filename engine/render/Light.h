#pragma once
// A light source; the enabled flag and the object's active state switch it.
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::white;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    // Takes one of the few per-pixel light slots before any light not marked so, however far
    // away it is (the lamps of the vehicle the player drives).
    bool important = false;

protected:
    void OnCreate() override;
};

}  // namespace engine
