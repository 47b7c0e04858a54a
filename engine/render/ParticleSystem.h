#pragma once
// Billboard particles (smoke, sparks, debris puffs), simulated on game time after the frame's
// late updates.
//
// Timeline: Play starts emitting; a looping system emits until Stop; a non-looping one emits for
// main.duration and then stays "playing" until its last particle dies, so it plays for at most
// duration + the largest start lifetime. Stop ends playing at once; the particles already out
// live on unless the stop clears them. Randomness comes from a generator seeded from the engine's
// random generator on the first Play (or from randomSeed), so a seeded run repeats exactly.
#include <cstdint>
#include <vector>

#include "engine/core/Random.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"

namespace engine {

// A value picked evenly between two constants for each particle.
struct MinMax {
    float min = 0, max = 0;
    constexpr MinMax(float constant = 0) : min(constant), max(constant) {}
    constexpr MinMax(float lo, float hi) : min(lo), max(hi) {}
    constexpr float constantMax() const { return max > min ? max : min; }
};

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
enum class ParticleSimulationSpace { Local, World };
enum class ParticleShape { Sphere, Cone };

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    float size = 1;
    Color color = Color::white;
    float age = 0;
    float lifetime = 1;
};

class ParticleSystem : public Renderer {
public:
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        MinMax startLifetime{5.0f};
        MinMax startSpeed{5.0f};
        MinMax startSize{1.0f};
        Color startColor = Color::white;
        float gravityModifier = 0.0f;
        ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
        bool playOnAwake = true;  // plays whenever the system is enabled
        int maxParticles = 1000;
    } main;
    struct Burst {
        float time = 0;
        int count = 10;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;
        std::vector<Burst> bursts;
    } emission;
    struct ShapeModule {
        ParticleShape shapeType = ParticleShape::Cone;  // the cone opens along the object's forward
        float angle = 25.0f;
        float radius = 1.0f;
    } shape;
    bool useAutoRandomSeed = true;
    uint32_t randomSeed = 0;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Emit(int count);
    // One simulation step; the render system calls it every frame with the game's frame time.
    void Simulate(float deltaTime);

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    bool IsAlive(bool withChildren = true) const;
    // Stopped with no particles, or paused: a simulation step would change nothing.
    bool HasNothingToSimulate() const { return state_ == State::Paused || (state_ == State::Stopped && particles_.empty()); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }
    Vector3 WorldPosition(const Particle& p) const;

    Bounds bounds() const override;
    bool HasGeometry() const override { return !particles_.empty(); }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State { Stopped, Playing, Paused };
    template <class Fn>
    void ForSelfAndChildren(bool withChildren, Fn fn);
    void EmitBurstsBetween(float from, float to);

    friend class RenderSystem;
    State state_ = State::Stopped;
    bool listedLive_ = false;  // in the render system's list of systems stepped each frame
    bool emitting_ = false;
    bool seeded_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
    RandomGenerator rng_;
    std::vector<Particle> particles_;
};

}  // namespace engine
