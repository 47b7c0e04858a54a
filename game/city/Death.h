#pragma once
// A forbidden zone: the player entering its trigger volume, on foot or in their vehicle, fails the
// level once. Anything else crossing it (a pedestrian, traffic) changes nothing.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

class GameManager;

namespace city {

class Death final : public engine::Component {
public:
    // Empty: the level's gameplay controller of the running game.
    engine::Ref<GameManager> gameManager;
    bool failWalkingPlayer = true;
    bool failPlayerVehicle = true;

    bool triggered() const { return triggered_; }
    // Whether an entering collider is the walking player or the player's vehicle.
    static bool IsWalkingPlayer(const engine::Collider& other);
    bool IsPlayerVehicle(const engine::Collider& other) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void SetPlayer(Driveable::Core::OnActivePlayer e) { player_ = e.player; }
    bool triggered_ = false;
    engine::Ref<engine::Transform> player_;  // what the player controls now
    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> playerBinding_{this, &Death::SetPlayer};
};

}  // namespace city
