// Costs of the engine core's hot paths: routines, hooks, the frame loop and instantiation.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/core/Template.h"

namespace {
using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

class Host : public Component {};

// Does nothing but is called every frame, like most gameplay components on most frames.
class Idle : public Component {
public:
    int frames = 0;
    void OnUpdate() override { ++frames; }
};

Routine WaitOneFrame() {
    co_await NextFrame();
}

// Starting n routines that each wait one frame, then the frame that resumes and ends them all.
void BM_RoutineStartAndResumeNextFrame(benchmark::State& state) {
    Engine engine;
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    engine.Tick(kFrame);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) host->StartRoutine(WaitOneFrame());
        engine.Tick(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineStartAndResumeNextFrame)->Arg(1)->Arg(100);

// The frame alone, for subtracting from the figure above.
void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    SceneObject::Create("host")->AddComponent<Host>();
    engine.Tick(kFrame);
    for (auto _ : state) engine.Tick(kFrame);
}
BENCHMARK(BM_EmptyFrame);

void BM_HookInvoke(benchmark::State& state) {
    Hook<int> hook;
    int64_t sum = 0;
    for (int i = 0; i < state.range(0); ++i) hook.AddListener([&sum](int v) { sum += v; });
    for (auto _ : state) {
        hook.Invoke(1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HookInvoke)->Arg(1)->Arg(10)->Arg(100);

// One frame of the whole loop with n active components that each get their per-frame callback.
void BM_TickIdleComponents(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < state.range(0); ++i) SceneObject::Create("idle")->AddComponent<Idle>();
    engine.Tick(kFrame);
    for (auto _ : state) engine.Tick(kFrame);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickIdleComponents)->Arg(1000);

// A ten-object template (a root and nine children, each with a component), made and woken.
void BM_InstantiateTenObjectTemplate(benchmark::State& state) {
    Engine engine;
    Template tpl = MakeTemplate("Prop", [] {
        SceneObject* root = SceneObject::Create("Prop");
        root->AddComponent<Idle>();
        for (int i = 0; i < 9; ++i) SceneObject::Create("Part", root->transform())->AddComponent<Idle>();
        return root;
    });
    constexpr int kBatch = 64;
    std::vector<SceneObject*> made;
    made.reserve(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) made.push_back(Instantiate(tpl, Vector3(1, 2, 3), Quaternion::identity));
        state.PauseTiming();
        for (SceneObject* o : made) Destroy(o);
        made.clear();
        engine.Tick(0);  // the copies go at the end of the frame, as in play
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_InstantiateTenObjectTemplate);

}  // namespace

BENCHMARK_MAIN();
