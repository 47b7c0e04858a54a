// One engine frame with n humanoids on screen: their clips sampled onto 19 bones each, half of them
// in a cross-fade (two clips slerped), a hand and a foot goal each through the IK pass, and the
// frame's draw list built from their 40-odd body meshes.
#include <benchmark/benchmark.h>

#include <vector>

#include "content/characters/Humanoid.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace {
using namespace engine;

class Reach : public Component {
public:
    void OnAnimatorIK(int) override {
        auto* a = GetComponent<Animator>();
        const Vector3 p = transform()->position();
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a->SetIKPosition(AvatarIKGoal::RightHand, p + Vector3{0.3f, 1.3f, 0.4f});
        a->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1);
        a->SetIKPosition(AvatarIKGoal::LeftFoot, p + Vector3{-0.15f, 0.1f, 0.3f});
    }
};

void BM_HumanoidAnimationFrame(benchmark::State& state) {
    Log::SetEnabled(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    std::vector<Animator*> people;
    for (int i = 0; i < n; ++i) {
        SceneObject* o = content::BuildHumanoid(i % static_cast<int>(content::HumanoidRoster().size()));
        o->transform()->SetPosition({static_cast<float>(i), 0, 0});
        o->AddComponent<Reach>();
        people.push_back(o->GetComponent<Animator>());
    }
    engine.Tick(1.0f / 60.0f);
    int frame = 0;
    for (auto _ : state) {
        // Every second of frames, half the crowd starts a one-second fade between walk and run.
        if (frame++ % 60 == 0)
            for (int i = 0; i < n; i += 2)
                people[static_cast<size_t>(i)]->CrossFadeInFixedTime((frame / 60) % 2 ? "Run" : "Walk", 1.0f);
        engine.Tick(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    Log::SetEnabled(true);
}
BENCHMARK(BM_HumanoidAnimationFrame)->Arg(1)->Arg(20)->Arg(100);
}  // namespace

BENCHMARK_MAIN();
