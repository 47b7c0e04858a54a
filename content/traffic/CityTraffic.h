#pragma once
// Wires the traffic system of the city to the game: traffic spawns around what the player controls
// (the walker until `OnActivePlayer` names something else), and the number of vehicles is the
// stored traffic density, read again whenever the settings are saved.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"

namespace engine {
class Transform;
}
namespace traffic {
class TrafficSystem;
}

class CityTraffic final : public engine::Component {
public:
    engine::Ref<traffic::TrafficSystem> trafficSystem;
    // What traffic gathers around before the player takes control of anything; empty: the object
    // tagged "Player" when traffic starts.
    engine::Ref<engine::Transform> follow;

    // Vehicles in the city before the settings have stored a density.
    static constexpr int kDefaultDensity = 30;
    // The stored density as a whole number of vehicles (kDefaultDensity when none is stored).
    static int StoredDensity();

private:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void ActivePlayer(Driveable::Core::OnActivePlayer e);
    void SettingSaved();

    Tovrin::Events::EventBinding<Driveable::Core::OnActivePlayer> activePlayerBinding{this, &CityTraffic::ActivePlayer};
    Tovrin::Events::EventBinding<OnSettingSave> settingSaveBinding{this, &CityTraffic::SettingSaved};
};
