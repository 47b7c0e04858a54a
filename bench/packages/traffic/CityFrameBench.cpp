// A headless frame of the city (1/60 s, physics included) with the walker standing on the plaza:
//   BM_FrameTraffic100: the highest traffic density, 100 vehicles driving around the walker.
//   BM_FrameNoTraffic: the same city with the density set to 0.
// The difference is what the city's traffic costs a frame.
#include <benchmark/benchmark.h>

#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/CharacterController.h"
#include "game/core/GameDataAssets.h"
#include "packages/traffic/TrafficSystem.h"

namespace {
using namespace engine;

void CityFrame(benchmark::State& state, int density) {
    Log::SetEnabled(false);
    RegisterGameDataAssetTypes();
    Engine engine;
    Prefs::SetFloat(LoadDataAsset<SetupSO>(AssetPaths::kSetup)->trafficDensityPref, static_cast<float>(density));
    SceneObject* walker = SceneObject::Create("Player");
    walker->SetTag("Player");
    auto* capsule = walker->AddComponent<CharacterController>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.35f);
    capsule->SetCenter({0, 0.9f, 0});
    SceneObject* city = content::BuildCityEnvironment();
    for (int i = 0; i < 120; ++i) engine.Tick(1.0f / 60.0f);  // traffic under way
    for (auto _ : state) engine.Tick(1.0f / 60.0f);
    auto* traffic = city->GetComponentInChildren<traffic::TrafficSystem>();
    state.counters["vehicles"] = traffic ? traffic->VehicleCount() : 0;
    Prefs::DeleteAll();
}

void BM_FrameTraffic100(benchmark::State& state) {
    CityFrame(state, 100);
}
void BM_FrameNoTraffic(benchmark::State& state) {
    CityFrame(state, 0);
}
}  // namespace

BENCHMARK(BM_FrameTraffic100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameNoTraffic)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
