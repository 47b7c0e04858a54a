// The bike model on the sports bike, riding straight with the throttle open over a flat floor:
//   BM_BikeFrameStep: the controller's per-frame work (two ground rays, the frame, steering,
//     lean, wheelie, wheel spin, sounds, slips, skid marks, smoke) for a 1/60 s frame.
//   BM_BikePhysicsStep: the controller's per-physics-step work (suspension, grip, drive, burnout,
//     gear) for one 0.02 s step, without the simulation itself.
//   BM_BikeFrameWithPhysics: a whole engine frame of 0.02 s with the bike in it.
#include <benchmark/benchmark.h>

#include <string>

#include "content/vehicles/Bikes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/KestroBikeController.h"

namespace {
using namespace engine;

struct RideWorld {
    Engine engine;
    Kestro::KestroBikeController* bike = nullptr;
    RideWorld() {
        Log::SetEnabled(false);
        SceneObject* floor = SceneObject::Create("Floor");
        floor->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});
        floor->transform()->SetPosition({0, -0.5f, 0});
        content::RegisterBikeTemplates();
        SceneObject* root = Instantiate(FindTemplate(std::string(content::kBikeTemplatePrefix) + "0"));
        bike = root->GetComponent<Kestro::KestroBikeController>();
        bike->bikeReferences.BikeRb->SetIsKinematic(false);
        bike->SetEnabled(true);
        bike->StartBike();
        for (int i = 0; i < 60; ++i) engine.Tick(1.0f / 60.0f);
        engine.GetOrAddSystem<InputSystem>().Apply(InputEvent::KeyEvent(KeyCode::W, true));
        for (int i = 0; i < 30; ++i) engine.Tick(1.0f / 60.0f);
    }
};

void BM_BikeFrameStep(benchmark::State& state) {
    RideWorld w;
    for (auto _ : state) {
        w.bike->FrameStep(1.0f / 60.0f);
        benchmark::DoNotOptimize(w.bike->currentLeanAngle());
    }
}
BENCHMARK(BM_BikeFrameStep);

void BM_BikePhysicsStep(benchmark::State& state) {
    RideWorld w;
    for (auto _ : state) {
        w.bike->PhysicsStep(0.02f);
        benchmark::DoNotOptimize(w.bike->compression_Total());
    }
}
BENCHMARK(BM_BikePhysicsStep);

void BM_BikeFrameWithPhysics(benchmark::State& state) {
    RideWorld w;
    for (auto _ : state) {
        w.engine.Tick(0.02f);
        benchmark::DoNotOptimize(w.bike->localBikeVelocity());
    }
}
BENCHMARK(BM_BikeFrameWithPhysics);
}  // namespace
BENCHMARK_MAIN();
