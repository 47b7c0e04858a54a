// The world renderer's own work for the densest view: the city filled with traffic (100 vehicles,
// the density that fills its streets; pedestrians at their highest setting once the city has them),
// seen from a street corner and from 120 m up. Each iteration builds the frame's draw list (culling
// and, when batched, keeping the static batches current) and works out the draw calls the window
// submits, without a display: the GL calls themselves are the driver's work, not ours.
//
//   BM_DrawCityBatched/V  what stands still merged into static batches, repeated meshes instanced
//   BM_DrawCityNaive/V    the same view with one draw call per object and no batches
//   V: 0 street corner, 1 from 120 m up
//
// Counters: draw_calls and triangles per frame (sun shadow pass included, as at the highest
// quality), mesh_items (instances drawn), batches (static batch items in the draw list).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/window/DrawPlan.h"
#include "content/traffic/TrafficVehicles.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameDataAssets.h"
#include "packages/traffic/VehiclePool.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDensestTraffic = 100;
constexpr float kDensestPedestrians = 10;  // the settings slider's top

void Draw(benchmark::State& state, bool batched) {
    engine::Log::SetStdout(false);
    engine::Engine engine;
    engine::Random::InitState(1);
    RegisterGameDataAssetTypes();
    traffic::RegisterVehiclePoolAssetType();
    content::RegisterTrafficVehicleTemplates();
    engine::Prefs::DeleteAll();
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    engine::Prefs::SetFloat(setup->trafficDensityPref, kDensestTraffic);
    engine::Prefs::SetFloat(setup->pedestriansDensityPref, kDensestPedestrians);
    // A draw list every frame, as in the window: that is what lets still renderers settle into batches.
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(true));
    engine::RenderSystem::Get().SetStaticBatching(batched);
    engine::SceneObject* camera = nullptr;
    {
        engine::BuildScope scope;
        const traffic::StreetGrid grid = content::CityStreetGrid();
        // A crossing one street off the plaza, so the view runs down a full street.
        const engine::Vector3 corner =
            grid.origin + engine::Vector3(grid.pitch * static_cast<float>(grid.nodesX / 2 + 1), 0,
                                          grid.pitch * static_cast<float>(grid.nodesZ / 2 + 1));
        auto* player = engine::SceneObject::Create("Player", corner);
        player->SetTag("Player");
        content::BuildCityEnvironment();
        camera = engine::SceneObject::Create("Camera");
        camera->SetTag("MainCamera");
        auto* cam = camera->AddComponent<engine::Camera>();
        cam->farClipPlane = 600;
        if (state.range(0) == 0) {
            camera->transform()->SetPosition(
                corner + engine::Vector3(grid.roadWidth * 0.5f + 1, 1.7f, -grid.roadWidth * 0.5f - 1));
            camera->transform()->LookAt(corner + engine::Vector3(-grid.pitch * 2, 0, grid.pitch * 2));
        } else {
            camera->transform()->SetPosition(corner + engine::Vector3(0, 120, -140));
            camera->transform()->LookAt(corner);
        }
        auto* sun = engine::SceneObject::Create("Sun");
        sun->transform()->SetRotation(engine::Quaternion::Euler(45, 30, 0));
        sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    }
    engine::RenderSystem& render = engine::RenderSystem::Get();
    for (int i = 0; i < 240; ++i) engine.Tick(kFrame);  // traffic spawned and spread out, batches settled
    app::window::DrawCounts counts;
    const auto how = batched ? app::window::Submission::Instanced : app::window::Submission::OnePerObject;
    for (auto _ : state) {
        render.BuildFrame();
        counts = app::window::CountDraws(render.frame(), how, true);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["draw_calls"] = counts.drawCalls;
    state.counters["triangles"] = static_cast<double>(counts.triangles);
    state.counters["mesh_items"] = counts.meshItems;
    state.counters["batches"] = render.frame().staticBatchItems;
    state.counters["renderers_batched"] = render.staticBatches().batchedRendererCount();
    engine.Shutdown();
    engine::Prefs::DeleteAll();
    engine::Log::SetStdout(true);
}

void BM_DrawCityBatched(benchmark::State& state) {
    Draw(state, true);
}
BENCHMARK(BM_DrawCityBatched)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawCityNaive(benchmark::State& state) {
    Draw(state, false);
}
BENCHMARK(BM_DrawCityNaive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
