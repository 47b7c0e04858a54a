#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/core/EventBus.h"

using namespace Tovrin::Events;

namespace {
struct BenchEvent : IEvent {
    int value = 0;
};

// One raise delivered to N bindings, each with a handler that takes the event.
void BM_EventBusRaise(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int sink = 0;
    std::vector<std::unique_ptr<EventBinding<BenchEvent>>> bindings;
    for (int i = 0; i < n; ++i) {
        bindings.push_back(std::make_unique<EventBinding<BenchEvent>>([&sink](BenchEvent e) { sink += e.value; }));
        EventBus<BenchEvent>::Register(bindings.back().get());
    }
    BenchEvent e;
    e.value = 1;
    for (auto _ : state) {
        EventBus<BenchEvent>::Raise(e);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * n);
    for (auto& b : bindings) EventBus<BenchEvent>::Deregister(b.get());
}
BENCHMARK(BM_EventBusRaise)->Arg(1)->Arg(10)->Arg(100);
}  // namespace
