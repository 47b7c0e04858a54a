// Costs of the engine core's hot paths: routines, hooks, the frame loop and instantiation.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Hook.h"
#include "engine/core/Template.h"
#include "engine/profile/AllocationCounter.h"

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
    hook.Invoke(1);
    const uint64_t allocsBefore = AllocationCount();
    for (auto _ : state) {
        hook.Invoke(1);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs_per_invoke"] =
        static_cast<double>(AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HookInvoke)->Arg(1)->Arg(10)->Arg(100);

// One frame of the whole loop with n active components that each get their per-frame callback.
void BM_TickIdleComponents(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < state.range(0); ++i) SceneObject::Create("idle")->AddComponent<Idle>();
    // Switched-off components wait for their first enable; they must not cost a frame anything.
    for (int i = 0; i < state.range(0) / 10; ++i) SceneObject::Create("off")->AddComponent<Idle>()->SetEnabled(false);
    engine.Tick(kFrame);
    engine.Tick(kFrame);
    const uint64_t allocsBefore = AllocationCount();
    for (auto _ : state) engine.Tick(kFrame);
    state.counters["allocs_per_frame"] =
        static_cast<double>(AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickIdleComponents)->Arg(1000);

// n root objects, each with a component, destroyed one request each in one frame: the cost per
// object must not grow with n.
void BM_DestroyMany(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    std::vector<SceneObject*> made;
    made.reserve(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        made.clear();
        for (int i = 0; i < n; ++i) {
            SceneObject* o = SceneObject::Create("prop");
            o->AddComponent<Idle>();
            made.push_back(o);
        }
        engine.Tick(kFrame);
        state.ResumeTiming();
        for (SceneObject* o : made) Destroy(o);
        engine.Tick(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DestroyMany)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Component lookup by type on an object with a few components, as gameplay code does every frame.
class Second : public Component {};
class Third : public Component {};
void BM_GetComponent(benchmark::State& state) {
    Engine engine;
    SceneObject* o = SceneObject::Create("car");
    o->AddComponent<Host>();
    o->AddComponent<Second>();
    o->AddComponent<Third>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(o->GetComponent<Third>());
        benchmark::DoNotOptimize(o->GetComponent<Idle>());
    }
}
BENCHMARK(BM_GetComponent);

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
