// What the city's people cost, headless on one core (1/60 s frames, physics included):
//   BM_FramePeds100 / BM_FrameNoPeds: a gameplay-city frame with the walker on foot on the plaza and the
//     pedestrian density at 100, next to the same city with the density at 0 (no traffic in either,
//     so the difference is the people).
//   BM_PedestrianFrame/N: a city frame with N pedestrians of the real template on the footpaths
//     within 200 m (AI, locomotion, animation, agents, culling checks); "per_agent" is the frame
//     divided by N (the empty city's frame is BM_PedestrianFrame/0).
//   BM_PedestrianCrowdOnly/N: only the navigation crowd update of the same N agents.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/Content.h"
#include "content/Layers.h"
#include "content/pedestrians/Pedestrians.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavMeshSystem.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameDataAssets.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/AIContoller.h"
#include "game/pedestrians/DestroySceneObject.h"
#include "game/vehicles/DriveableFinder.h"

namespace {
using namespace engine;
constexpr float kFrame = 1.0f / 60.0f;

struct City {
    explicit City(int pedestrianDensity) {
        Log::SetEnabled(false);
        Random::InitState(42);
        // As the headless game runs: no draw list is built.
        RenderSystem::Get().SetRenderer(std::make_unique<NullRenderer>(false));
        RegisterGameDataAssetTypes();
        content::RegisterLayers();
        content::RegisterPedestrianTemplates();
        const SetupSO* setup = LoadDataAsset<SetupSO>(AssetPaths::kSetup);
        Prefs::SetFloat(setup->trafficDensityPref, 0.0f);
        Prefs::SetFloat(setup->pedestriansDensityPref, static_cast<float>(pedestrianDensity));
        SceneObject* walker = SceneObject::Create("Player");
        walker->SetTag("Player");
        auto* capsule = walker->AddComponent<CharacterController>();
        capsule->SetHeight(1.8f);
        capsule->SetRadius(0.35f);
        capsule->SetCenter({0, 0.9f, 0});
        walker->AddComponent<DriveableFinder>();  // on foot, as the game starts: nobody is frightened
        content::BuildCityEnvironment();
        engine.Tick(kFrame);  // the navigation mesh is baked before the first frame
    }
    ~City() { Prefs::DeleteAll(); }
    Engine engine;
};

void CityFrame(benchmark::State& state, int density) {
    City city(density);
    // Until the spawners have filled the city (a minute of game time at most).
    for (int i = 0; i < 60 * 60; ++i) {
        city.engine.Tick(kFrame);
        AIContoller* m = AIContoller::manager.get();
        if (m && m->currentHumans >= density && i > 120) break;
    }
    for (auto _ : state) city.engine.Tick(kFrame);
    AIContoller* m = AIContoller::manager.get();
    state.counters["people"] = m ? m->currentHumans : 0;
}

void BM_FramePeds100(benchmark::State& state) {
    CityFrame(state, 100);
}
void BM_FrameNoPeds(benchmark::State& state) {
    CityFrame(state, 0);
}

// N pedestrians put straight onto the footpaths within the spawn ring around the walker (where the
// spawner would put them), none of them ever culled, and no spawner refilling.
std::vector<SceneObject*> PlacePeople(int n) {
    std::vector<SceneObject*> people;
    const int footpath = NavMesh::GetAreaFromName("Footpath");
    const Template person = FindTemplate("Pedestrian");
    for (int tries = 0; static_cast<int>(people.size()) < n && tries < 100 * n; ++tries) {
        NavMeshHit at;
        if (!NavMesh::RandomPoint(1 << footpath, at)) break;
        if (at.position.Magnitude() > 200.0f) continue;
        SceneObject* o = Instantiate(person, at.position, Quaternion::identity);
        o->GetComponent<AICharacterControl>()->areaIndex = footpath;
        o->GetComponent<DestroySceneObject>()->clearDistance = 1e6f;
        people.push_back(o);
    }
    return people;
}

void BM_PedestrianFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    City city(0);
    const std::vector<SceneObject*> people = PlacePeople(n);
    for (int i = 0; i < 120; ++i) city.engine.Tick(kFrame);  // walking
    for (auto _ : state) city.engine.Tick(kFrame);
    int alive = 0;
    for (SceneObject* p : people) alive += p->GetComponent<AICharacterControl>() != nullptr ? 1 : 0;
    state.counters["people"] = alive;
    if (n > 0)
        state.counters["per_agent"] =
            benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PedestrianCrowdOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    City city(0);
    state.counters["people"] = static_cast<int>(PlacePeople(n).size());
    for (int i = 0; i < 120; ++i) city.engine.Tick(kFrame);
    NavMeshSystem* crowd = NavMeshSystem::Existing();
    for (auto _ : state) crowd->UpdateAgents(kFrame);
    state.counters["per_agent"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_FramePeds100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameNoPeds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PedestrianFrame)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PedestrianCrowdOnly)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
