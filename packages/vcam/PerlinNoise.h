#pragma once
// Hand-held shake for a virtual camera on the same object: smooth gradient noise on the camera's
// position and angles. The gains scale the whole profile at run time (0 = still), so one profile
// serves a gentle sway and a hard shake.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace vcam {

class PerlinNoise final : public engine::Component {
public:
    // Profile: peak offsets and the base rate of change.
    engine::Vector3 positionAmplitude{0.05f, 0.05f, 0.0f};  // metres
    engine::Vector3 rotationAmplitude{0.6f, 0.6f, 0.3f};    // degrees (pitch, yaw, roll)
    float frequency = 1.0f;                                 // cycles per second at gain 1
    uint32_t seed = 1;
    // Scales on the profile; both 0 means no shake at all.
    float amplitudeGain = 1;
    float frequencyGain = 1;

    // Offsets at a time along the noise (advanced by the camera by dt * frequency * frequencyGain).
    void Sample(engine::Vector3& positionOffset, engine::Vector3& eulerOffset) const;
    void Advance(float dt);
    float noiseTime() const { return time_; }

    // One-dimensional gradient noise in [-1, 1], smooth, 0 at whole numbers.
    static float Noise1(float x, uint32_t seed);

private:
    float time_ = 0;
};

}  // namespace vcam
