#pragma once
// The densest view of the city for the renderer's benchmarks: the city with its streets full of
// traffic (100 vehicles, the density that fills them; pedestrians at their highest setting once the
// city has them), a sun, and a camera at a crossing one street off the plaza, either at eye height
// looking down the street (view 0) or 120 m up looking down on the crossing (view 1).
#include "content/traffic/TrafficVehicles.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/core/GameDataAssets.h"
#include "packages/traffic/VehiclePool.h"

namespace bench_window {

inline constexpr float kDensestTraffic = 100;
inline constexpr float kDensestPedestrians = 10;  // the settings slider's top

// Builds the scene in the current engine with the given traffic and pedestrian settings; returns
// the camera.
inline engine::SceneObject* BuildCityView(int view, float trafficDensity, float pedestrianDensity) {
    RegisterGameDataAssetTypes();
    traffic::RegisterVehiclePoolAssetType();
    content::RegisterTrafficVehicleTemplates();
    engine::Prefs::DeleteAll();
    // Without the setup record (the content folder not found) the city keeps its default traffic.
    if (const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)) {
        engine::Prefs::SetFloat(setup->trafficDensityPref, trafficDensity);
        engine::Prefs::SetFloat(setup->pedestriansDensityPref, pedestrianDensity);
    } else {
        engine::Log::Warning("The setup record is missing: the city keeps its default traffic");
    }
    engine::BuildScope scope;
    const traffic::StreetGrid grid = content::CityStreetGrid();
    const engine::Vector3 corner =
        grid.origin + engine::Vector3(grid.pitch * static_cast<float>(grid.nodesX / 2 + 1), 0,
                                      grid.pitch * static_cast<float>(grid.nodesZ / 2 + 1));
    // Traffic gathers around the player: put one at the crossing.
    auto* player = engine::SceneObject::Create("Player", corner);
    player->SetTag("Player");
    content::BuildCityEnvironment();
    engine::SceneObject* camera = engine::SceneObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>()->farClipPlane = 600;
    if (view == 0) {
        camera->transform()->SetPosition(corner +
                                         engine::Vector3(grid.roadWidth * 0.5f + 1, 1.7f, -grid.roadWidth * 0.5f - 1));
        camera->transform()->LookAt(corner + engine::Vector3(-grid.pitch * 2, 0, grid.pitch * 2));
    } else {
        camera->transform()->SetPosition(corner + engine::Vector3(0, 120, -140));
        camera->transform()->LookAt(corner);
    }
    auto* sun = engine::SceneObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(45, 30, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    return camera;
}

// The densest view: traffic and pedestrians at their highest settings.
inline engine::SceneObject* BuildDenseCity(int view) {
    return BuildCityView(view, kDensestTraffic, kDensestPedestrians);
}

// The same view of the plain city: no traffic, no pedestrians.
inline engine::SceneObject* BuildPlainCity(int view) {
    return BuildCityView(view, 0, 0);
}

}  // namespace bench_window
