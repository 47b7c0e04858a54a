#pragma once
// Exhaust from a vehicle's tail pipes: a thin trickle at idle, thicker and faster under load, none
// with the engine off. Each pipe is a particle system with a fixed cap of puffs, so once it has
// filled up it allocates nothing more; the puffs live in the world and trail behind a moving
// vehicle. Each pipe has its own fixed seed: the puffs never draw on the game's random numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace engine {
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace engine

namespace content {

struct EngineReading {
    bool running = false;
    float load = 0;  // 0 idle .. 1 full throttle or the top of the rev range
};

class ExhaustSmoke final : public engine::Component {
public:
    std::function<EngineReading()> read;  // the vehicle's engine, asked every frame
    std::vector<engine::Ref<engine::ParticleSystem>> pipes;
    float idleRate = 6.0f;  // puffs a second per pipe
    float fullRate = 34.0f;
    float idleSpeed = 0.6f;  // metres a second out of the pipe
    float fullSpeed = 2.6f;

    // Puffs a second per pipe for a reading: none with the engine off, the load kept to 0..1.
    float RateFor(const EngineReading& reading) const;
    void OnUpdate() override;

private:
    bool puffing_ = false;
};

// A tail pipe's puffs at `at` in `parent`'s space, blowing out along `direction` (parent space).
engine::ParticleSystem* AddExhaustPipe(engine::Transform* parent, const std::string& name, engine::Vector3 at,
                                       engine::Vector3 direction, uint32_t seed);
// Puts the exhaust on `vehicle`, fed by `read`.
ExhaustSmoke* AddExhaust(engine::SceneObject* vehicle, const std::vector<engine::ParticleSystem*>& pipes,
                         std::function<EngineReading()> read);

}  // namespace content
