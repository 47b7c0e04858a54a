// The city with nothing moving: a frame must cost the same whatever the city's size, because
// static colliders, unmoved renderers and an unchanged interface have nothing to do. Also the
// teardown of a whole city.
#include <benchmark/benchmark.h>

#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/profile/AllocationCounter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderSystem.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The city, a camera above the plaza, a row of parked boxes with bodies (they settle and sleep),
// and headless rendering that builds no draw list.
void BuildIdleCity(int blocksPerSide) {
    engine::Random::InitState(1);
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
    engine::BuildScope scope;
    content::BuildCityEnvironment(blocksPerSide);
    auto* camera = engine::SceneObject::Create("Camera", engine::Vector3(0, 30, -40));
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    for (int i = 0; i < 8; ++i) {
        auto* parked = engine::SceneObject::Create("Parked", engine::Vector3(-20.0f + 5.0f * static_cast<float>(i), 0.5f, 10));
        parked->AddComponent<engine::BoxCollider>();
        parked->AddComponent<engine::Rigidbody>();
    }
}

void BM_CityIdleFrame(benchmark::State& state) {
    engine::Log::SetStdout(false);
    engine::Engine engine;
    BuildIdleCity(static_cast<int>(state.range(0)));
    for (int i = 0; i < 300; ++i) engine.Tick(kFrame);  // past the first frames; the parked bodies sleep
    const uint64_t allocsBefore = engine::AllocationCount();
    for (auto _ : state) engine.Tick(kFrame);
    state.counters["allocs_per_frame"] =
        static_cast<double>(engine::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    state.counters["objects"] = engine.ObjectCount();
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityIdleFrame)->Arg(7)->Arg(15)->Arg(29)->Unit(benchmark::kMicrosecond);

// Building the city is not measured; tearing the whole scene down (every object disabled, then
// destroyed) is.
void BM_CityTeardown(benchmark::State& state) {
    engine::Log::SetStdout(false);
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* e = new engine::Engine();
        BuildIdleCity(static_cast<int>(state.range(0)));
        e->Tick(kFrame);
        objects = e->ObjectCount();
        state.ResumeTiming();
        e->Shutdown();
        state.PauseTiming();
        delete e;
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityTeardown)->Arg(7)->Arg(29)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
