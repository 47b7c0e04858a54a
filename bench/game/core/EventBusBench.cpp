/*
 * Measures what it costs to deliver one event to n handlers through EventBus, next to a plain loop
 * over the same number of std::function handlers. Both add the event's value to a local sum, so
 * the gap between equal sizes is mainly the bus's own work. The bus is reached through static
 * calls and outlives a run, so each run registers its bindings first and takes them off again at
 * the end.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/profile/AllocationCounter.h"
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
    // The bus is handed raw pointers, so each binding has its own heap object whose address stays
    // put while the vector grows.
    std::vector<std::unique_ptr<EventBinding<BenchEvent>>> bindings;
    for (int i = 0; i < n; ++i) {
        bindings.push_back(std::make_unique<EventBinding<BenchEvent>>([&sink](BenchEvent e) { sink += e.value; }));
        EventBus<BenchEvent>::Register(bindings.back().get());
    }
    BenchEvent e;
    e.value = 1;
    // This untimed raise keeps any allocation that only the first one makes out of the count taken
    // below.
    EventBus<BenchEvent>::Raise(e);
    const uint64_t allocsBefore = engine::AllocationCount();
    for (auto _ : state) {
        EventBus<BenchEvent>::Raise(e);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs_per_raise"] =
        static_cast<double>(engine::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    // Counts deliveries, not raises: with 100 bindings one iteration is 100 items.
    state.SetItemsProcessed(state.iterations() * n);
    // Must happen before the bindings are destroyed on return, and keeps them out of the next
    // size's run.
    for (auto& b : bindings) EventBus<BenchEvent>::Deregister(b.get());
}
BENCHMARK(BM_EventBusRaise)->Arg(1)->Arg(10)->Arg(100);

// The floor the bus is measured against: the same handlers as plain functions called in a loop.
void BM_PlainLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int sink = 0;
    std::vector<std::function<void(const BenchEvent&)>> handlers;
    for (int i = 0; i < n; ++i) handlers.emplace_back([&sink](const BenchEvent& e) { sink += e.value; });
    BenchEvent e;
    e.value = 1;
    for (auto _ : state) {
        for (auto& h : handlers) h(e);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(10)->Arg(100);
}  // namespace
