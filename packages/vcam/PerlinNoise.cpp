#include "packages/vcam/PerlinNoise.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace vcam {
namespace {
// A lattice gradient in [-1, 1] from the integer and the seed (a small integer hash).
float Gradient(int32_t i, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(i) * 0x27d4eb2du ^ (seed * 0x165667b1u + 0x9e3779b9u);
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}
}  // namespace

float PerlinNoise::Noise1(float x, uint32_t seed) {
    float fl = std::floor(x);
    int32_t i = static_cast<int32_t>(fl);
    float f = x - fl;
    float fade = f * f * f * (f * (f * 6 - 15) + 10);
    float a = Gradient(i, seed) * f;
    float b = Gradient(i + 1, seed) * (f - 1);
    // The raw sum peaks at +-0.5; double it to use the whole range.
    return engine::Mathf::Clamp(2.0f * (a + (b - a) * fade), -1.0f, 1.0f);
}

void PerlinNoise::Advance(float dt) {
    time_ += dt * frequency * frequencyGain;
}

void PerlinNoise::Sample(engine::Vector3& positionOffset, engine::Vector3& eulerOffset) const {
    // Each channel reads its own stretch of noise (another seed), so the axes do not move together.
    auto n = [this](uint32_t channel) {
        return Noise1(time_ + 0.37f * static_cast<float>(channel), seed * 6 + channel);
    };
    positionOffset = {positionAmplitude.x * n(0), positionAmplitude.y * n(1), positionAmplitude.z * n(2)};
    eulerOffset = {rotationAmplitude.x * n(3), rotationAmplitude.y * n(4), rotationAmplitude.z * n(5)};
    positionOffset = positionOffset * amplitudeGain;
    eulerOffset = eulerOffset * amplitudeGain;
}

}  // namespace vcam
