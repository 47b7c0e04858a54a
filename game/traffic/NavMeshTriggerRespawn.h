#pragma once
// A trigger volume off the road (a pond, a ditch, past the city's edge) that puts the player back
// on the nearest point of the road network.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class NavMeshTriggerRespawn final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> player;  // follows what the player controls
    int roadmapAreaIndex = 5;
    float searchRadius = 100;

    int roadmapAreaMask = 1 << 5;  // computed before the first frame

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void ActivePlayer(Driveable::Core::OnActivePlayer e);
    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> activePlayerBinding_{
        this, &NavMeshTriggerRespawn::ActivePlayer};
};
