#pragma once
// On a wreck: throws it up when it appears (about `desiredHeight` metres with an impulse) and
// clears it away ten seconds later, telling traffic to stop avoiding it.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/physics/Rigidbody.h"

class BlastForceOnSpawn final : public engine::Component {
public:
    float desiredHeight = 5;
    engine::ForceMode forceMode = engine::ForceMode::Impulse;

    // The upward push that lifts `mass` about `height` metres under gravity `gravityY`.
    static float LaunchImpulse(float mass, float gravityY, float height);

    void OnStart() override;

private:
    engine::Routine CleanUp();
};
