#pragma once
// The one random generator of the game. Seeded from --seed (else from the clock, printed at start);
// tests seed it. Its own distributions keep runs identical across compilers and standard libraries.
#include <cstdint>

#include "engine/math/Quaternion.h"

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    float Value();                        // [0, 1]
    float Range(float min, float max);    // [min, max]
    int Range(int min, int maxExclusive); // [min, max); returns min when max <= min
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Vector2 InsideUnitCircle();
    Quaternion RotationUniform();
    uint64_t state() const { return state_; }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

struct Random {
    static RandomGenerator& Generator();
    static void InitState(uint64_t seed) { Generator().Seed(seed); }
    static float value() { return Generator().Value(); }
    static float Range(float min, float max) { return Generator().Range(min, max); }
    static int Range(int min, int maxExclusive) { return Generator().Range(min, maxExclusive); }
    static Vector3 insideUnitSphere() { return Generator().InsideUnitSphere(); }
    static Vector3 onUnitSphere() { return Generator().OnUnitSphere(); }
    static Vector2 insideUnitCircle() { return Generator().InsideUnitCircle(); }
    static Quaternion rotationUniform() { return Generator().RotationUniform(); }
};

}  // namespace engine
