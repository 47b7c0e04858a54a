// One physics step of the traffic system on a 1 km city (12 x 12 blocks, two lanes each way):
//   BM_TrafficUpdate/N: N vehicles driving, each probing for obstacles every fifth step (the
//     game's setting); items per second = vehicles per second, so the time per vehicle should stay
//     flat from 10 to 1000 vehicles.
//   BM_TrafficUpdateNoProbe/N: the same without the physics sphere probes, which shows what the
//     probes cost.
//   BM_TrafficUpdateProbeEveryStep/N: every vehicle probes every step.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "packages/traffic/VehiclePool.h"

namespace {
using namespace engine;

SceneObject* BenchCar() {
    SceneObject* root = SceneObject::Create("BenchCar");
    auto* box = root->AddComponent<BoxCollider>();
    box->SetSize({1.9f, 1.4f, 4.4f});
    box->SetCenter({0, 0.8f, 0});
    root->AddComponent<Rigidbody>()->SetMass(1200);
    root->AddComponent<traffic::TrafficVehicle>()->vehicleType = "Car";
    return root;
}

struct TrafficWorld {
    Engine engine;
    traffic::VehiclePool pool;
    traffic::TrafficSystem* system = nullptr;
    TrafficWorld(int vehicles, int probeInterval) {
        Log::SetEnabled(false);
        RegisterTemplate("Bench_Car", &BenchCar);
        pool.vehicles = {{"Car", "Bench_Car", 1.0f}};
        SceneObject* ground = SceneObject::Create("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({1200, 1, 1200});
        ground->transform()->SetPosition({0, -0.5f, 0});
        traffic::StreetGrid grid;
        grid.nodesX = grid.nodesZ = 13;
        grid.pitch = 84;
        grid.origin = {-504, 0, -504};
        SceneObject* o = SceneObject::Create("Traffic");
        system = o->AddComponent<traffic::TrafficSystem>();
        system->seed = 3;
        system->spawnRadius = 2000;
        system->recycleDistance = 5000;
        system->probeInterval = probeInterval;
        system->BuildGraph(grid);
        system->Initialise(nullptr, vehicles, &pool);
        // Let traffic get going so the measured steps are steady driving, not start-up.
        for (int i = 0; i < 100; ++i) engine.Tick(0.02f);
    }
};

void Run(benchmark::State& state, int probeInterval) {
    TrafficWorld w(static_cast<int>(state.range(0)), probeInterval);
    for (auto _ : state) w.system->Simulate(0.02f);
    state.SetItemsProcessed(state.iterations() * w.system->VehicleCount());
    state.counters["vehicles"] = w.system->VehicleCount();
    state.counters["ns_per_vehicle"] =
        benchmark::Counter(static_cast<double>(state.iterations() * w.system->VehicleCount()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TrafficUpdate(benchmark::State& state) {
    Run(state, 5);
}
void BM_TrafficUpdateNoProbe(benchmark::State& state) {
    Run(state, 1 << 30);
}
void BM_TrafficUpdateProbeEveryStep(benchmark::State& state) {
    Run(state, 1);
}
}  // namespace

BENCHMARK(BM_TrafficUpdate)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficUpdateNoProbe)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficUpdateProbeEveryStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
