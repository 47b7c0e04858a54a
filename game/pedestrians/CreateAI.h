#pragma once
// A pedestrian emitter: every InstantiateTime seconds it tries to put one person of its area's
// templates on a random reachable point of that area within 200 m of the player, never within
// 25 m of anyone tagged "Human", while the population is below the cap.
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

class CreateAI final : public engine::Component {
public:
    static constexpr float kSpawnRadius = 200.0f;
    static constexpr float kPersonalSpace = 25.0f;

    float InstantiateTime = 2.0f;
    float humanTimer = 0.0f;
    bool createHumans = true;
    int targetAreaIndex = 0;

    // One spawn attempt for the area; the new pedestrian, or null when the attempt was skipped.
    engine::SceneObject* TrySpawn(int areaIndex);

private:
    void OnUpdate() override;
};
