#pragma once
// Where the sun's shadow map lies: an orthographic box seen from the sun around the part of the
// camera's view that gets shadows (from the near plane out to the shadow distance).
//
// The box is sized by the sphere around that part of the view, so turning the camera never changes
// its size, and its centre moves in whole shadow-map texels, so a still world casts the same
// texels while the camera drives through it: edges do not crawl or shimmer.
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector.h"

namespace app::window {

struct ShadowBox {
    engine::Vector3 right, up, forward;   // the sun's axes; forward is the way its light travels
    float centreRight = 0, centreUp = 0;  // the box's centre along right and up, metres
    float radius = 0;                     // half the box's width
    float nearDepth = 0, farDepth = 0;    // along forward
    float texel = 0;                      // metres per shadow-map texel
    // Map coordinates of a world point: x, y 0..1 across the map, z 0..1 from near to far.
    engine::Vector3 ToMap(engine::Vector3 world) const;
    // World -> clip space of the shadow pass, columns one after the other as OpenGL wants.
    void LightViewProjection(float out[16]) const;
    // World -> map coordinates (ToMap as a matrix), columns one after the other.
    void MapMatrix(float out[16]) const;
};

// The eight corners of the view between its near plane and `distance` metres along `forward`
// (never beyond its far plane), from the inverse of its view-projection matrix.
void ViewSliceCorners(const engine::Matrix4x4& inverseViewProjection, engine::Vector3 eye, engine::Vector3 forward,
                      float distance, engine::Vector3 out[8]);

// The box around `corners` for a map of `mapSize` texels a side. `casterReach` metres more towards
// the sun are kept so that tall things just outside the view still throw their shadows into it.
ShadowBox FitShadowBox(const engine::Vector3 corners[8], engine::Vector3 sunTravel, int mapSize, float casterReach);

}  // namespace app::window
