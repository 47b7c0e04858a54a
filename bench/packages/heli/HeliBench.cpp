// One step of the helicopter's flight controller over a city-sized ground slab:
//   BM_FlightControllerStep: the controller's own work for one physics step (ground ray, collective,
//     attitude and yaw torques, drag and speed caps) at a given height; Arg = metres above the
//     ground (2: inside the ground-effect band, the ray hits; 50: above it, the ray misses).
//   BM_FlightStepWithPhysics: that work plus the physics step it feeds (a frame of 0.02 s).
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/heli/HelicopterController.h"

namespace {
using namespace engine;

struct FlightWorld {
    Engine engine;
    heli::HelicopterController* controller = nullptr;
    explicit FlightWorld(float height) {
        Log::SetEnabled(false);
        SceneObject* ground = SceneObject::Create("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({2000, 1, 2000});
        ground->transform()->SetPosition({0, -0.5f, 0});
        SceneObject* root = SceneObject::Create("Helicopter");
        root->transform()->SetPosition({0, height, 0});
        root->AddComponent<BoxCollider>()->SetSize({2, 2, 4});
        root->AddComponent<Rigidbody>()->SetMass(1200);
        controller = root->AddComponent<heli::HelicopterController>();
        controller->groundClearance = 1.0f;
        engine.Tick(0.02f);
        engine.Tick(0.02f);
    }
};

void BM_FlightControllerStep(benchmark::State& state) {
    FlightWorld w(static_cast<float>(state.range(0)));
    heli::FlightInput in;
    in.pitch = 0.3f;
    in.yaw = -0.2f;
    for (auto _ : state) {
        w.controller->Fly(in, 0.02f);
        benchmark::DoNotOptimize(w.controller->collective());
    }
}
BENCHMARK(BM_FlightControllerStep)->Arg(2)->Arg(50);

void BM_FlightStepWithPhysics(benchmark::State& state) {
    FlightWorld w(30.0f);
    for (auto _ : state) {
        w.engine.Tick(0.02f);
        benchmark::DoNotOptimize(w.controller->collective());
    }
}
BENCHMARK(BM_FlightStepWithPhysics);
}  // namespace
BENCHMARK_MAIN();
