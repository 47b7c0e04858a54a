// The rider of a ridden sports bike, leaning through a turn at speed:
//   BM_RiderPoseStep: the biker controller's per-frame pose (markers chosen, rig targets moved).
//   BM_RiderRigEvaluate: the rider's rigging constraints once (hips, spine chain, four limbs, head).
//   BM_RiderAnimatorUpdate: the rider's whole animator update for a 1/60 s frame (clip pose, then
//     the constraints through the after-pose hook).
#include <benchmark/benchmark.h>

#include "content/Content.h"
#include "content/gameplay/GameplayParts.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RigConstraints.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/KestroBikeController.h"
#include "game/vehicles/ActiveDriveableBiker.h"
#include "game/vehicles/DriveableBike.h"

namespace {
using namespace engine;

struct RiderWorld {
    Engine engine;
    Kestro::BikerAnimationController* pose = nullptr;
    Animator* rider = nullptr;
    RigBuilder* rig = nullptr;
    RiderWorld() {
        Log::SetEnabled(false);
        content::RegisterContent(engine);
        content::gameplay::RegisterDrivingTemplates();
        SceneObject* floor = SceneObject::Create("Floor");
        floor->AddComponent<BoxCollider>()->SetSize({4000, 1, 4000});
        floor->transform()->SetPosition({0, -0.5f, 0});
        SceneObject* root = Instantiate(FindTemplate(content::gameplay::DriveableBikeTemplateName(0)));
        auto* bike = root->GetComponent<Kestro::KestroBikeController>();
        bike->SetEnabled(true);
        root->GetComponent<DriveableBike>()->BikeState();
        bike->StartBike();
        auto* biker = root->GetComponentInChildren<ActiveDriveableBiker>();
        pose = biker->gameObject()->GetComponent<Kestro::BikerAnimationController>();
        rider = biker->activeDriver()->GetComponent<Animator>();
        rig = biker->activeDriver()->GetComponent<RigBuilder>();
        auto& input = engine.GetOrAddSystem<InputSystem>();
        input.Apply(InputEvent::KeyEvent(KeyCode::W, true));
        for (int i = 0; i < 120; ++i) engine.Tick(1.0f / 60.0f);
        input.Apply(InputEvent::KeyEvent(KeyCode::D, true));
        for (int i = 0; i < 30; ++i) engine.Tick(1.0f / 60.0f);
    }
};

void BM_RiderPoseStep(benchmark::State& state) {
    RiderWorld w;
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        w.pose->PoseStep(1.0f / 60.0f, t);
        benchmark::DoNotOptimize(w.pose->leanLerp());
    }
}
BENCHMARK(BM_RiderPoseStep);

void BM_RiderRigEvaluate(benchmark::State& state) {
    RiderWorld w;
    for (auto _ : state) {
        w.rig->Evaluate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RiderRigEvaluate);

void BM_RiderAnimatorUpdate(benchmark::State& state) {
    RiderWorld w;
    for (auto _ : state) {
        w.rider->Update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RiderAnimatorUpdate);

}  // namespace

BENCHMARK_MAIN();
