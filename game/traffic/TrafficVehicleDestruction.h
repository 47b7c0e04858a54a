#pragma once
// On a child of a destructible traffic vehicle, next to its health: when the health runs out the
// vehicle becomes a wreck. Traffic vehicles leave the traffic system and a fresh vehicle of the
// same type is asked for a little further down the road and fitted out again (health, this
// component, the collider), so the city never runs out of breakable traffic. On the player's car
// the wreck stays, the car is taken out of the world and the level fails.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/math/Vector.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/traffic/ColliderCopy.h"

namespace character {
class Health;
}
namespace traffic {
class TrafficVehicle;
}

class TrafficVehicleDestruction final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::Transform> root;              // empty: the parent
    engine::Template destroyedPrefab;                 // the wreck; empty: a plain cube
    engine::Ref<character::Health> healthController;  // empty: the health on this object
    engine::Ref<engine::Transform> trafficCamera;     // empty: the main camera
    float minRespawnDistance = 30;
    float maxRespawnDistance = 70;
    float despawnDelay = 30;
    engine::Vector3 childLocalPosition;
    bool isPlayerCar = false;

    // Run time.
    engine::Ref<engine::SceneObject> destroyedInstance;
    bool isDestroyed = false;
    ColliderCopy storedCollider;
    bool setUp() const { return setUp_; }

    void OnVehicleDestroyed(engine::SceneObject* go);

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // What a replacement vehicle is fitted out with, copied so it outlives this component.
    struct FitOut {
        std::string childName;
        engine::Vector3 childLocalPosition;
        ColliderCopy collider;
        float maxHealth = 100;
        engine::Template destroyedPrefab;
        float minRespawnDistance = 30, maxRespawnDistance = 70, despawnDelay = 30;
        engine::Ref<engine::Transform> trafficCamera;
    };
    static void FitOutReplacement(const FitOut& fit, traffic::TrafficVehicle* vehicle);
    void RemoveVehicleDelayed();
    void Respawn();
    void DestroyPlayerCar();
    void ActivePlayer(Driveable::Core::OnActivePlayer e);

    bool setUp_ = false;
    engine::Hook<engine::SceneObject*>::Subscription deathSubscription_;
    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> activePlayerEventBinding{
        this, &TrafficVehicleDestruction::ActivePlayer};
};
