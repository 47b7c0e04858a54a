// Navigation: the city bake, nearest-point queries against raw Detour on the same mesh, and one
// crowd update of 100 walking agents.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/internal/NavMeshSystem.h"

namespace {

using engine::NavMesh;
using engine::Vector3;

// These indices label the boxes in MakeCity and are given their names in BenchCity. The crowd
// benchmark looks its mask up by the name "Footpath", so the index, the name and the boxes have to
// stay in step.
constexpr int kFootpath = 3;
constexpr int kRoad = 5;

// A city of square blocks: roads between them, a footpath ring round each block, a building in
// the middle. Sized like the game's city at 600 m.
engine::NavMeshBuildInput MakeCity(float side) {
    const engine::Matrix4x4 id = engine::Matrix4x4::Identity();
    engine::NavMeshBuildInput in;
    // With these sizes a block's raised part is 60 - 10 = 50 m wide, the slab inside its footpath
    // 50 - 2 * 3 = 44 m, and the building 44 - 8 = 36 m.
    constexpr float kBlock = 60, kRoadWidth = 10, kPath = 3;
    // Centred at -0.5 and 1 m thick, the road slab has its top at y = 0, the level the other boxes
    // build on.
    in.AddBox(id, {0, -0.5f, 0}, {side, 1, side}, kRoad);
    // The cast drops any part block: a 600 m side gives 10 x 10 blocks, while 650 m would also
    // give 10 and leave bare road along the two far edges.
    const int blocks = static_cast<int>(side / kBlock);
    const float start = -side * 0.5f;
    for (int bz = 0; bz < blocks; ++bz)
        for (int bx = 0; bx < blocks; ++bx) {
            const Vector3 c(start + (static_cast<float>(bx) + 0.5f) * kBlock, 0,
                            start + (static_cast<float>(bz) + 0.5f) * kBlock);
            const float inner = kBlock - kRoadWidth;
            // This slab rises from 0 to 0.15. It stops 5 m short of each block edge, so two
            // neighbouring blocks leave a 10 m road between them.
            in.AddBox(id, {c.x, 0.075f, c.z}, {inner, 0.15f, inner}, kFootpath);
            // Sitting on the footpath slab from 0.15 to 0.35, this one covers its middle, so only
            // a 3 m ring of footpath stays exposed.
            in.AddBox(id, {c.x, 0.25f, c.z}, {inner - 2 * kPath, 0.2f, inner - 2 * kPath}, NavMesh::WalkableArea);
            const float building = inner - 2 * kPath - 8;
            // The building stands from 0 to 20 m and leaves a 4 m walkable strip between its walls
            // and the footpath.
            in.AddBox(id, {c.x, 10, c.z}, {building, 20, building}, NavMesh::NotWalkableArea);
        }
    return in;
}

// One engine and one baked city for the query benchmarks, made on first use.
struct BenchCity {
    BenchCity() {
        engine::Log::SetEnabled(false);
        engine::Random::InitState(42);
        world = std::make_unique<engine::Engine>();
        NavMesh::SetAreaName(kFootpath, "Footpath");
        NavMesh::SetAreaName(kRoad, "Road");
        NavMesh::Build({}, MakeCity(600));
        system = engine::NavMeshSystem::Existing();
        // The query points come from their own seeded generator, so they are the same in each run
        // whatever the global random state has been through.
        engine::RandomGenerator rng(7);
        // The count is a power of two because the query loops wrap their index with & 1023. Points
        // stay 5 m inside the 600 m city's edge and between 0 and 1 m high.
        for (int i = 0; i < 1024; ++i)
            points.push_back({rng.Range(-295.0f, 295.0f), rng.Range(0.0f, 1.0f), rng.Range(-295.0f, 295.0f)});
    }
    // The first caller pays for the bake. The benchmarks call this before their timed loops, so
    // the bake is not in their figures.
    static BenchCity& Get() {
        static BenchCity city;
        return city;
    }
    std::unique_ptr<engine::Engine> world;
    // Borrowed, not owned: nothing here frees it, and it is read only after the build has run.
    engine::NavMeshSystem* system = nullptr;
    std::vector<Vector3> points;
};

// Args: city side in metres, worker threads (0: one per hardware thread).
void BM_NavBuildCity(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    engine::Engine world;
    const engine::NavMeshBuildInput city = MakeCity(static_cast<float>(state.range(0)));
    engine::NavMeshBuildSettings settings;
    settings.workerThreads = static_cast<int>(state.range(1));
    // The box list is made once, above, so the time covers the bake alone.
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::Build(settings, city));
    state.counters["boxes"] = static_cast<double>(city.boxes.size());
}
// Wall time is used because the work may be spread over worker threads, whose CPU time the main
// thread's clock would not show.
BENCHMARK(BM_NavBuildCity)
    ->Args({600, 1})
    ->Args({600, 2})
    ->Args({600, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_NavNearestEngine(benchmark::State& state) {
    BenchCity& city = BenchCity::Get();
    const float radius = static_cast<float>(state.range(0));
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        engine::NavMeshHit hit;
        found += NavMesh::SamplePosition(city.points[i++ & 1023], hit, radius, NavMesh::AllAreas) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    // kAvgIterations divides by the iteration count, so this reads as a hit share: 750 finds in
    // 1000 queries show as 0.75.
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NavNearestEngine)->Arg(1)->Arg(5)->Arg(20);

void BM_NavNearestDetour(benchmark::State& state) {
    BenchCity& city = BenchCity::Get();
    const float radius = static_cast<float>(state.range(0));
    const dtNavMeshQuery* query = city.system->detourQuery();
    const dtQueryFilter filter = city.system->FilterFor(NavMesh::AllAreas);
    // Detour takes half extents, so a radius of 5 searches a box 10 m on each side, whose corners
    // lie farther out than 5 m.
    const float extents[3] = {radius, radius, radius};
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        const Vector3& p = city.points[i++ & 1023];
        const float center[3] = {p.x, p.y, p.z};
        // A reference of 0 is Detour's "no polygon", so the test below counts a find only when the
        // search set it.
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(center, extents, &filter, &ref, nearest);
        found += ref != 0 ? 1 : 0;
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NavNearestDetour)->Arg(1)->Arg(5)->Arg(20);

// One frame of 100 pedestrians on the footpaths. Arg: how far away their targets lie (metres);
// each gets a new target when it arrives.
void BM_NavCrowdUpdate100(benchmark::State& state) {
    BenchCity& city = BenchCity::Get();
    const float range = static_cast<float>(state.range(0));
    const int footpath = NavMesh::AreaMask("Footpath");
    engine::RandomGenerator rng(11);
    // Tries up to 20 random spots in a square of ±range round the start, each snapped to footpath
    // within 10 m. A spot too far outside the city fails and is drawn again; if all fail, the
    // agent is sent to where it already is.
    auto targetNear = [&](Vector3 from) {
        for (int tries = 0; tries < 20; ++tries) {
            const Vector3 p(from.x + rng.Range(-range, range), 0.15f, from.z + rng.Range(-range, range));
            engine::NavMeshHit hit;
            if (NavMesh::SamplePosition(p, hit, 10, footpath)) return hit.position;
        }
        return from;
    };
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        engine::NavMeshHit start;
        NavMesh::RandomPoint(footpath, start);
        engine::SceneObject* o = engine::SceneObject::Create("Pedestrian");
        o->transform()->SetPosition(start.position);
        auto* a = o->AddComponent<engine::NavMeshAgent>();
        a->areaMask = footpath;
        a->updateRotation = false;
        a->SetDestination(targetNear(start.position));
        agents.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        // The agents are updated directly, not through a whole engine tick, so the figure holds no
        // other systems' work.
        city.system->UpdateAgents(1.0f / 60.0f);
        // Arrivals are looked for every 30 updates, half a simulated second, with the clock
        // stopped so that choosing targets is not timed.
        if (++frame % 30 == 0) {
            state.PauseTiming();
            for (auto* a : agents)
                if (!a->pathPending() && a->remainingDistance() < 0.5f)
                    a->SetDestination(targetNear(a->transform()->position()));
            state.ResumeTiming();
        }
    }
    // The city outlives this function, so agents left behind would add to the crowd of the next
    // run.
    for (auto* a : agents) engine::DestroyImmediate(a->gameObject());
}
BENCHMARK(BM_NavCrowdUpdate100)->Arg(40)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
