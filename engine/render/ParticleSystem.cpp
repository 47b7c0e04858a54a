/*
 * Runs billboard particles from birth to death. Play and Emit put the system on the render
 * system's live list, and from then on RunPhase calls Simulate, which ages and moves the
 * particles, removes the expired ones and emits new ones through Emit. Play, Stop and Pause change
 * state_, while Simulate itself stops a non-looping system once its last particle is gone. When a
 * frame is built, the render system reads the particles and turns them into world positions with
 * WorldPosition.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Equal ends return without drawing a random number, so turning a constant into a range shifts
// every later value of a seeded sequence.
float Pick(RandomGenerator& rng, const MinMax& v) {
    return v.min == v.max ? v.min : rng.Range(v.min, v.max);
}

}  // namespace

void ParticleSystem::OnCreate() {
    Renderer::OnCreate();
    RenderSystem::Get().Register(this);
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

// The child search can return this system as well, hence the p != this test that keeps fn from
// running on it twice.
template <class Fn>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Fn fn) {
    fn(*this);
    if (!withChildren || !gameObject()) return;
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (p != this) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        // A paused system skips the block below and resumes with its time, emission debt and
        // random sequence intact.
        if (!p.isActiveAndEnabled() || p.state_ == State::Playing) return;
        if (p.state_ == State::Stopped) {
            // A fixed seed restarts the sequence on each play from Stopped; an automatic one is
            // drawn once, and later plays carry on from where the generator was.
            if (!p.useAutoRandomSeed) {
                p.rng_.Seed(p.randomSeed);
            } else if (!p.seeded_) {
                p.randomSeed = Random::Generator().NextU32();
                p.rng_.Seed(p.randomSeed);
            }
            p.seeded_ = true;
            p.time_ = 0;
            p.emitDebt_ = 0;
            p.emitting_ = true;
            // Bursts at time 0 go out with the first step.
            p.EmitBurstsBetween(-1.0f, 0.0f);
        }
        p.state_ = State::Playing;
        RenderSystem::Get().NoteParticlesLive(&p);
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& p) {
        // Without the clear, particles already out keep ageing, because Simulate returns early for
        // Paused but not for Stopped.
        p.state_ = State::Stopped;
        p.emitting_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p.particles_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        if (p.state_ == State::Playing) p.state_ = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // A paused system counts as alive even with no particles.
    auto alive = [](const ParticleSystem& p) { return p.state_ != State::Stopped || !p.particles_.empty(); };
    if (alive(*this)) return true;
    if (withChildren && gameObject())
        for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (alive(*p)) return true;
    return false;
}

// Works in any state. Particles over the cap are dropped, not postponed: with 995 out and
// maxParticles at 1000, Emit(10) adds 5.
void ParticleSystem::Emit(int count) {
    const Transform* t = transform();
    const bool world = main.simulationSpace == ParticleSimulationSpace::World && t;
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) {
        Vector3 pos, dir;
        if (shape.shapeType == ParticleShape::Sphere) {
            pos = rng_.InsideUnitSphere() * shape.radius;
            // A point almost at the centre has no usable direction to normalize, so a random one
            // is taken.
            dir = pos.SqrMagnitude() > 1e-12f ? pos.Normalized() : rng_.OnUnitSphere();
        } else {
            const Vector2 c = rng_.InsideUnitCircle();
            // The clamp keeps the tangent finite, as it grows without limit towards 90 degrees. At
            // 45 degrees spread is 1: a rim point leaves at 45 degrees, the centre straight ahead.
            const float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
            pos = Vector3(c.x * shape.radius, c.y * shape.radius, 0);
            dir = Vector3(c.x * spread, c.y * spread, 1.0f).Normalized();
        }
        Particle p;
        p.velocity = dir * Pick(rng_, main.startSpeed);
        p.position = pos;
        // World particles are converted once, at birth, so moving the object later does not drag
        // them along.
        if (world) {
            p.position = t->TransformPoint(pos);
            p.velocity = t->TransformDirection(p.velocity);
        }
        p.size = Pick(rng_, main.startSize);
        p.lifetime = std::max(Pick(rng_, main.startLifetime), 1e-4f);
        p.color = main.startColor;
        particles_.push_back(p);
    }
    // Even a stopped system must be listed here, or the particles just emitted would not age.
    if (!particles_.empty()) RenderSystem::Get().NoteParticlesLive(this);
}

// The window excludes from and includes to, so a burst on the border of two adjoining steps fires
// once. A start of -1 lets bursts at time 0 in.
void ParticleSystem::EmitBurstsBetween(float from, float to) {
    for (const Burst& b : emission.bursts)
        if (b.time > from && b.time <= to) Emit(b.count);
}

void ParticleSystem::Simulate(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (state_ == State::Paused || !(dt > 0)) return;
    // Particles already out age and move first; new ones start at age 0.
    Vector3 gravity = Vector3::down * (9.81f * main.gravityModifier);
    // Local particles move in the object's axes, so world down has to be turned into them first.
    if (main.simulationSpace == ParticleSimulationSpace::Local && transform())
        gravity = transform()->InverseTransformDirection(gravity);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (state_ == State::Playing && emitting_) {
        // The floor also keeps the fmod divisor below above zero.
        const float duration = std::max(main.duration, 0.05f);
        const float emitTime = main.loop ? dt : std::min(dt, std::max(0.0f, duration - time_));
        if (emission.enabled) {
            // Carries fractions between steps: at rate 10 and steps of 0.016 s the debt grows by
            // 0.16, so the seventh step reaches 1.12, emits one particle and keeps 0.12.
            emitDebt_ += std::max(emission.rateOverTime, 0.0f) * emitTime;
            const int n = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(n);
            Emit(n);
            float from = time_, to = time_ + emitTime;
            EmitBurstsBetween(from, std::min(to, duration));
            // The step crossed the loop's end: with duration 5, time 4.9 and dt 0.2, the call
            // above covers 4.9 to 5 and this one the start up to 0.1.
            if (main.loop && to > duration) EmitBurstsBetween(-1.0f, to - duration);
        }
        time_ += dt;
        if (main.loop) {
            time_ = std::fmod(time_, duration);
        } else if (time_ >= duration) {
            time_ = duration;
            emitting_ = false;
        }
    }
    if (state_ == State::Playing && !emitting_ && particles_.empty()) state_ = State::Stopped;
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (main.simulationSpace == ParticleSimulationSpace::World || !transform()) return p.position;
    return transform()->TransformPoint(p.position);
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return TransformBounds(Bounds());
    Bounds b(WorldPosition(particles_[0]), Vector3::zero);
    float maxSize = 0;
    for (const Particle& p : particles_) {
        b.Encapsulate(WorldPosition(p));
        maxSize = std::max(maxSize, p.size);
    }
    // Positions alone ignore the billboards' extent, so the box grows by the largest size.
    b.Expand(maxSize);
    return b;
}

}  // namespace engine
