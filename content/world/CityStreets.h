#pragma once
// The street network's looks and walking surfaces: asphalt with lane markings, stop lines and
// zebra crossings, pavements with kerbs, and street lamps. Surfaces go into material batches; the
// navigation areas ("Road", "Footpath" on pavements and crossings) and the lamp posts' colliders
// are components on the objects given.
#include "engine/math/Vector.h"

namespace engine {
class SceneObject;
}

namespace content::city {

class MaterialBatches;

struct StreetLayout {
    int blocksPerSide = 13;
    float pitch = 84;
    float roadWidth = 14;
    float footpathWidth = 3;
    float laneWidth = 3.5f;
    int footpathArea = 3;
    int roadArea = 5;
    float half() const { return static_cast<float>(blocksPerSide) * pitch * 0.5f; }
    // Where a street runs: street i lies at -half + i * pitch.
    float line(int i) const { return -half() + static_cast<float>(i) * pitch; }
    // Distance from a junction's centre to the middle of its zebra crossings.
    float crossingFromJunction() const { return roadWidth * 0.5f + 4.5f; }
    float crossingWidth() const { return 3.0f; }
    float pavementTop() const { return 0.12f; }
};

// Street `i` along x (z = line(i)) or along z (x = line(i)), junction to junction over the whole city.
void BuildStreet(const StreetLayout& layout, int i, bool alongX, MaterialBatches& batches, engine::SceneObject* nav,
                 engine::SceneObject* lampPosts);

}  // namespace content::city
