#pragma once
// Removes its object once the player is farther than the distance away, checked twice a second;
// the colliders it takes along are announced to traffic so vehicles stop avoiding them.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class DestroyAtDistance final : public engine::Component {
public:
    float destroyDistanceSqr = 25;  // set as a distance; squared on creation
    engine::Ref<engine::Transform> playerTransform;
    float checkInterval = 0.5f;
    float nextCheckTime = 0;
    bool isFirstCheckAfterEnable = true;
    engine::Ref<engine::Transform> cachedTransform;

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    void RefreshPlayer();
};
