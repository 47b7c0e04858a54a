// The city with nothing moving: a frame must cost the same whatever the city's size, because
// static colliders, unmoved renderers and an unchanged interface have nothing to do. Also the
// teardown of a whole city, its start-up (build and navigation load), and loading its baked
// navigation mesh next to baking it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/world/CityEnvironment.h"
#include "content/world/CityNavigation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/profile/AllocationCounter.h"
#include "engine/render/Camera.h"
#include "engine/render/IRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The city, a camera above the plaza, a row of parked boxes with bodies (they settle and sleep),
// and headless rendering that builds no draw list.
void BuildIdleCity(int blocksPerSide) {
    engine::Random::InitState(1);
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
    engine::BuildScope scope;
    content::BuildCityEnvironment(blocksPerSide);
    auto* camera = engine::SceneObject::Create("Camera", engine::Vector3(0, 30, -40));
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    for (int i = 0; i < 8; ++i) {
        auto* parked =
            engine::SceneObject::Create("Parked", engine::Vector3(-20.0f + 5.0f * static_cast<float>(i), 0.5f, 10));
        parked->AddComponent<engine::BoxCollider>();
        parked->AddComponent<engine::Rigidbody>();
    }
}

void BM_CityIdleFrame(benchmark::State& state) {
    engine::Log::SetStdout(false);
    engine::Engine engine;
    BuildIdleCity(static_cast<int>(state.range(0)));
    for (int i = 0; i < 300; ++i) engine.Tick(kFrame);  // past the first frames; the parked bodies sleep
    const uint64_t allocsBefore = engine::AllocationCount();
    for (auto _ : state) engine.Tick(kFrame);
    state.counters["allocs_per_frame"] =
        static_cast<double>(engine::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    state.counters["objects"] = engine.ObjectCount();
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityIdleFrame)->Arg(7)->Arg(13)->Arg(15)->Arg(29)->Unit(benchmark::kMicrosecond);

// Building the city is not measured; tearing the whole scene down (every object disabled, then
// destroyed) is.
void BM_CityTeardown(benchmark::State& state) {
    engine::Log::SetStdout(false);
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* e = new engine::Engine();
        BuildIdleCity(static_cast<int>(state.range(0)));
        e->Tick(kFrame);
        objects = e->ObjectCount();
        state.ResumeTiming();
        e->Shutdown();
        state.PauseTiming();
        delete e;
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityTeardown)->Arg(7)->Arg(13)->Arg(29)->Unit(benchmark::kMillisecond);

// The game's city baked once into a temporary file, for the load benchmarks.
struct BakedCity {
    BakedCity() {
        engine::Log::SetStdout(false);
        engine::Engine engine;
        engine::SceneObject* city = nullptr;
        {
            engine::BuildScope scope;
            city = content::BuildCityEnvironment();
        }
        sources = content::CityNavigation::CollectSources(city);
        digest = content::CityNavigation::Digest(sources);
        path = (std::filesystem::temp_directory_path() / "citydrive-bench-city.navmesh").string();
        if (engine::NavMesh::Build(content::CityNavigation::BakeSettings(), sources))
            engine::NavMeshFile::Save(path, digest);
        engine::Log::SetStdout(true);
    }
    ~BakedCity() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    static BakedCity& Get() {
        static BakedCity baked;
        return baked;
    }
    engine::NavMeshBuildInput sources;
    uint64_t digest = 0;
    std::string path;
};

// Reading the baked file of the whole city and making it the world's mesh.
void BM_CityNavLoad(benchmark::State& state) {
    BakedCity& baked = BakedCity::Get();
    engine::Log::SetStdout(false);
    engine::Engine engine;
    for (auto _ : state)
        if (engine::NavMeshFile::Load(baked.path, baked.digest) != engine::NavMeshFileStatus::Loaded)
            state.SkipWithError("the baked file did not load");
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityNavLoad)->Unit(benchmark::kMillisecond);

// What a missing or stale file costs instead: baking the same city. Arg: worker threads.
void BM_CityNavBake(benchmark::State& state) {
    BakedCity& baked = BakedCity::Get();
    engine::Log::SetStdout(false);
    engine::Engine engine;
    engine::NavMeshBuildSettings settings = content::CityNavigation::BakeSettings();
    settings.workerThreads = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(engine::NavMesh::Build(settings, baked.sources));
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityNavBake)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

// Start-up of the game's city: building it and loading its navigation mesh from the baked file,
// through the digest check the game makes.
void BM_CityStartup(benchmark::State& state) {
    BakedCity& baked = BakedCity::Get();
    engine::Log::SetStdout(false);
    int objects = 0;
    double triangles = 0;  // drawn by the city's own meshes (unit primitives count as theirs)
    for (auto _ : state) {
        state.PauseTiming();
        auto* e = new engine::Engine();
        engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
        state.ResumeTiming();
        engine::SceneObject* city = nullptr;
        {
            engine::BuildScope scope;
            city = content::BuildCityEnvironment();
        }
        const uint64_t digest = content::CityNavigation::Digest(content::CityNavigation::CollectSources(city));
        if (engine::NavMeshFile::Load(baked.path, digest) != engine::NavMeshFileStatus::Loaded)
            state.SkipWithError("the baked file does not match the city");
        e->Tick(kFrame);
        state.PauseTiming();
        objects = e->ObjectCount();
        triangles = 0;
        for (auto* f : city->GetComponentsInChildren<engine::MeshFilter>())
            if (f->sharedMesh) triangles += static_cast<double>(f->sharedMesh->triangles().size() / 3);
        delete e;
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["triangles"] = triangles;
    engine::Log::SetStdout(true);
}
BENCHMARK(BM_CityStartup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
