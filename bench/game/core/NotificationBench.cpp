// The notification hub under a burst: one dispatch of 12000 queued value-change notifications (above
// the 10000 backlog, so it drains all of them in one frame), and SetValue racing from four threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/CentralNotificationSystem.h"
#include "game/core/ObservableProperty.h"

namespace {

struct Gauge {
    int64_t sum = 0;
};

struct HubWorld {
    HubWorld() {
        engine::Log::SetEnabled(false);
        hub = Tovrin::CentralNotificationSystem::LazyInstance();
        engine.Tick(1.0f / 60);
    }
    ~HubWorld() { engine::Log::SetEnabled(true); }
    engine::Engine engine;
    Tovrin::CentralNotificationSystem* hub = nullptr;
};

void BM_DispatchTwelveThousandNotifications(benchmark::State& state) {
    HubWorld world;
    constexpr int kQueued = 12000;
    // A dozen properties with two subscribers each, as a HUD watching a car would have.
    std::vector<std::unique_ptr<Tovrin::ObservableInt>> values;
    Gauge a, b;
    for (int i = 0; i < 12; ++i) {
        values.push_back(std::make_unique<Tovrin::ObservableInt>());
        values.back()->Subscribe(&a, [&a](int v) { a.sum += v; });
        values.back()->Subscribe(&b, [&b](int v) { b.sum -= v; });
    }
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kQueued; ++i) values[i % 12]->SetValue(next++);
        state.ResumeTiming();
        world.hub->Dispatch();
        benchmark::DoNotOptimize(a.sum);
    }
    if (!world.hub->IsQueueEmpty()) state.SkipWithError("12000 queued notifications were not drained in one dispatch");
    state.SetItemsProcessed(state.iterations() * kQueued);
}
BENCHMARK(BM_DispatchTwelveThousandNotifications)->Unit(benchmark::kMicrosecond);

// Four worker threads each set their own value and a shared one; the figure is the wall time of
// the whole burst (40000 sets), the queue drained between iterations.
void BM_SetValueFromFourThreads(benchmark::State& state) {
    HubWorld world;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    std::vector<std::unique_ptr<Tovrin::ObservableInt>> own;
    for (int t = 0; t < kThreads; ++t) own.push_back(std::make_unique<Tovrin::ObservableInt>());
    Tovrin::ObservableInt shared;
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                const int base = (round * kThreads + t) * kPerThread;
                for (int i = 0; i < kPerThread; ++i) {
                    own[t]->SetValue(base + i, (i & 1) != 0);
                    if ((i & 3) == 0) shared.SetValue(base + i);
                }
            });
        }
        while (ready.load() < kThreads) std::this_thread::yield();
        go.store(true, std::memory_order_release);
        for (auto& w : workers) w.join();
        state.PauseTiming();
        while (!world.hub->IsQueueEmpty()) world.hub->Dispatch();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kThreads * (kPerThread + kPerThread / 4));
}
BENCHMARK(BM_SetValueFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
