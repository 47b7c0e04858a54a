#pragma once
// The pooled form of DestroyAtDistance: the scene's DestroyAtDistanceManager checks every object
// of this kind on one timer, so thousands of props cost one clock instead of thousands.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class DestroyAtDistanceObj final : public engine::Component {
public:
    float destroyDistanceSqr = 25;  // set as a distance; squared on creation
    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<engine::Transform> cachedTransform;
    bool isFirstCheckAfterEnable = true;

    // One check by the manager: destroys the object when the player is too far away.
    void Check();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void RefreshPlayer();
};
