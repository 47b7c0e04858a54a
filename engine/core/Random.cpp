/*
 * Produces a repeatable stream of 32-bit numbers and derives floats, integers, points and
 * rotations from it. The distributions draw through NextU32, and rejection loops take a varying
 * number of draws. Adding or reordering calls therefore changes the later results for the same
 * seed.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

// PCG32 (XSH-RR): small, fast, and the same sequence everywhere.
void RandomGenerator::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to run through its full 2^64 period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t RandomGenerator::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// Dividing 24 random bits by 2^24 - 1 lets the result reach exactly 1.
float RandomGenerator::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float RandomGenerator::Range(float min, float max) { return min + (max - min) * Value(); }

int RandomGenerator::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    // For span 6 the limit is 4294967292, so the top four values are drawn again.
    uint64_t r;
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vector3 RandomGenerator::InsideUnitSphere() {
    for (;;) {
        Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Vector3 RandomGenerator::OnUnitSphere() {
    for (;;) {
        Vector3 v = InsideUnitSphere();
        float m = v.Magnitude();
        // Points close to the centre are redrawn, as their tiny length gives a poor direction.
        if (m > 1e-4f) return v / m;
    }
}

Vector2 RandomGenerator::InsideUnitCircle() {
    for (;;) {
        Vector2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.SqrMagnitude() <= 1.0f) return v;
    }
}

Quaternion RandomGenerator::RotationUniform() {
    float u1 = Value(), u2 = Value() * 2 * Mathf::PI, u3 = Value() * 2 * Mathf::PI;
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    // The squares of a and b sum to 1, so the quaternion already has unit length up to rounding.
    return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).Normalized();
}

RandomGenerator& Random::Generator() {
    static RandomGenerator g;
    return g;
}

}  // namespace engine
