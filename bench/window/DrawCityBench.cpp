// The world renderer's own work for the densest view: the city filled with traffic (100 vehicles,
// the density that fills its streets; pedestrians at their highest setting once the city has them),
// seen from a street corner and from 120 m up. Each iteration builds the frame's draw list (culling
// and, when batched, keeping the static batches current) and works out the draw calls the window
// submits, without a display: the GL calls themselves are the driver's work, not ours.
//
//   BM_DrawCityBatched/V  what stands still merged into static batches, repeated meshes instanced
//   BM_DrawCityNaive/V    the same view with one draw call per object and no batches
//   BM_DrawCityInstancedOnly/V  instanced, without static batches
//   V: 0 street corner, 1 from 120 m up
//
// Counters: draw_calls and triangles per frame (sun shadow pass included, as at the highest
// quality), mesh_items (instances drawn), batches (static batch items in the draw list).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/window/DrawPlan.h"
#include "bench/window/DenseCity.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/RenderSystem.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void Draw(benchmark::State& state, bool batched, app::window::Submission how) {
    engine::Log::SetStdout(false);
    engine::Engine engine;
    engine::Random::InitState(1);
    // A draw list every frame, as in the window: that is what lets still renderers settle into batches.
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(true));
    engine::RenderSystem::Get().SetStaticBatching(batched);
    bench_window::BuildDenseCity(static_cast<int>(state.range(0)));
    engine::RenderSystem& render = engine::RenderSystem::Get();
    for (int i = 0; i < 240; ++i) engine.Tick(kFrame);  // traffic spawned and spread out, batches settled
    app::window::DrawCounts counts;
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
    Draw(state, true, app::window::Submission::Instanced);
}
BENCHMARK(BM_DrawCityBatched)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawCityNaive(benchmark::State& state) {
    Draw(state, false, app::window::Submission::OnePerObject);
}
BENCHMARK(BM_DrawCityNaive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Instanced but without static batches: what the batches add on top of instancing.
void BM_DrawCityInstancedOnly(benchmark::State& state) {
    Draw(state, false, app::window::Submission::Instanced);
}
BENCHMARK(BM_DrawCityInstancedOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
