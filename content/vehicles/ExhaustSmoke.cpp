/*
 * Turns a vehicle's engine reading into smoke from its tail pipes. AddExhaustPipe sets up a
 * particle system without starting it, and AddExhaust hands the finished pipes and the engine
 * callback to an ExhaustSmoke component on the vehicle. From then on OnUpdate takes one reading a
 * frame, works out rate, speed and colour from it, and applies them to each pipe that still
 * exists, starting or stopping the puffs as the engine does.
 */
#include "content/vehicles/ExhaustSmoke.h"

#include <cmath>

#include "content/model/ModelParts.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace content {
namespace {
constexpr engine::Color kDayColour(0.62f, 0.62f, 0.65f, 0.42f);
constexpr engine::Color kNightColour(0.2f, 0.21f, 0.24f, 0.4f);
}  // namespace

// A load that is not finite counts as idle; with the default rates a load of 0.5 gives 6 + 28 *
// 0.5 = 20 puffs a second.
float ExhaustSmoke::RateFor(const EngineReading& reading) const {
    if (!reading.running) return 0.0f;
    const float load = std::isfinite(reading.load) ? engine::Mathf::Clamp01(reading.load) : 0.0f;
    return engine::Mathf::Lerp(idleRate, fullRate, load);
}

void ExhaustSmoke::OnUpdate() {
    // Calling an empty std::function throws, so a missing callback is read as an engine that is
    // off.
    const EngineReading reading = read ? read() : EngineReading{};
    const float rate = RateFor(reading);
    const bool puff = rate > 0.0f;
    const float load = puff && std::isfinite(reading.load) ? engine::Mathf::Clamp01(reading.load) : 0.0f;
    const float speed = engine::Mathf::Lerp(idleSpeed, fullSpeed, load);
    // The puffs take no light, so after dark they are given a dimmer grey instead of glowing.
    const engine::RenderSystem* render = engine::RenderSystem::GetIfExists();
    const bool dark = render && render->frame().frameCount > 0 && render->frame().dark;
    const engine::Color colour = dark ? kNightColour : kDayColour;
    for (auto& ref : pipes) {
        engine::ParticleSystem* ps = ref.get();
        if (!ps) continue;
        ps->main.startColor = colour;
        ps->emission.rateOverTime = rate;
        ps->main.startSpeed = engine::MinMax(speed * 0.7f, speed);
        if (puff && !ps->isEmitting())
            ps->Play(false);
        else if (!puff && puffing_)
            ps->Stop(false, engine::ParticleSystemStopBehavior::StopEmitting);  // the last puffs drift away
    }
    // Set only after the loop, so every pipe is compared with last frame's state and gets its stop
    // on the frame the engine cuts out.
    puffing_ = puff;
}

engine::ParticleSystem* AddExhaustPipe(engine::Transform* parent, const std::string& name, engine::Vector3 at,
                                       engine::Vector3 direction, uint32_t seed) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(at);
    o->transform()->SetLocalRotation(engine::Quaternion::LookRotation(direction, engine::Vector3::up));
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.loop = true;
    ps->main.startLifetime = {0.5f, 0.9f};
    ps->main.startSize = {0.12f, 0.26f};
    ps->main.startColor = kDayColour;
    ps->main.gravityModifier = -0.03f;  // warm gas drifts up a little
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    // At the default full rate of 34 and the longest life of 0.9 s about 31 puffs are alive at
    // once, which stays under this cap.
    ps->main.maxParticles = 40;
    ps->emission.rateOverTime = 0;
    ps->shape.angle = 12;
    ps->shape.radius = 0.03f;
    ps->useAutoRandomSeed = false;
    ps->randomSeed = seed;
    // Made on the first call and shared by every pipe, so the day or night tint goes through
    // startColor, not the material.
    static const auto material =
        model::Paint("ExhaustSmoke", engine::Color(0.7f, 0.7f, 0.72f, 0.45f), "Particles/Standard Unlit");
    ps->SetSharedMaterial(material);
    return ps;
}

ExhaustSmoke* AddExhaust(engine::SceneObject* vehicle, const std::vector<engine::ParticleSystem*>& pipes,
                         std::function<EngineReading()> read) {
    auto* smoke = vehicle->AddComponent<ExhaustSmoke>();
    for (engine::ParticleSystem* p : pipes) smoke->pipes.emplace_back(p);
    smoke->read = std::move(read);
    return smoke;
}

}  // namespace content
