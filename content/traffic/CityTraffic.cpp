/*
 * Connects the traffic system to the player and the settings. OnStart finds the system, the object
 * to follow and the vehicle pool, then starts traffic with the stored density. After that, two
 * event bindings, registered only while the component is enabled, move the traffic's centre or
 * change its vehicle count.
 */
#include "content/traffic/CityTraffic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/VehiclePool.h"

int CityTraffic::StoredDensity() {
    // The same setup record the gameplay controller holds: one instance per asset path.
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    if (!setup || setup->trafficDensityPref.empty()) return 0;
    // Until the settings have stored a density (their first-run set-up writes one), the city is not
    // left empty: it gets the default. A stored 0 is the player's choice and means no traffic.
    if (!engine::Prefs::HasKey(setup->trafficDensityPref)) return kDefaultDensity;
    float stored = engine::Prefs::GetFloat(setup->trafficDensityPref, 0.0f);
    if (!std::isfinite(stored) || stored <= 0) return 0;
    // Capped before rounding so the result fits an int. A stored 12.6 gives 13, and 0.4 gives 0.
    return static_cast<int>(std::lround(std::min(stored, 100000.0f)));
}

void CityTraffic::OnEnable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Register(&activePlayerBinding);
    Tovrin::Events::EventBus<OnSettingSave>::Register(&settingSaveBinding);
}

void CityTraffic::OnDisable() {
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Deregister(&activePlayerBinding);
    Tovrin::Events::EventBus<OnSettingSave>::Deregister(&settingSaveBinding);
}

void CityTraffic::OnStart() {
    if (!trafficSystem) trafficSystem = gameObject()->GetComponent<traffic::TrafficSystem>();
    if (!trafficSystem) {
        engine::Log::Error("CityTraffic: no traffic system on " + gameObject()->name());
        return;
    }
    // Already set if ActivePlayer ran before the start; the tagged object is only the fallback.
    if (!follow)
        if (engine::SceneObject* player = engine::FindWithTag("Player")) follow = player->transform();
    const auto* pool = engine::LoadDataAsset<traffic::VehiclePool>(traffic::kVehiclePoolPath);
    if (!pool) {
        engine::Log::Error("CityTraffic: the vehicle pool asset " + std::string(traffic::kVehiclePoolPath) +
                           " is missing; the city has no traffic");
        return;
    }
    // A system that is already running keeps its pool and vehicle count and is only given the new
    // centre.
    if (trafficSystem->IsInitialised())
        trafficSystem->SetCamera(follow.get());
    else
        trafficSystem->Initialise(follow.get(), StoredDensity(), pool);
}

void CityTraffic::ActivePlayer(Driveable::Core::OnActivePlayer e) {
    if (!e.player) return;
    // Kept even when there is no traffic system yet, so that OnStart can use it.
    follow = e.player;
    if (trafficSystem) trafficSystem->SetCamera(e.player.get());
}

void CityTraffic::SettingSaved() {
    // Before initialisation nothing is lost by skipping this, as OnStart reads the stored density
    // itself.
    if (trafficSystem && trafficSystem->IsInitialised()) trafficSystem->SetVehicleCount(StoredDensity());
}
