// The game as a player runs it, headless on one thread, measured frame by frame:
//   BM_GameplayFrameDense/<preset>: the gameplay scene of the driving challenge's first level with
//     the traffic and pedestrian settings at <preset> (100 is the settings' highest), the player in
//     the car driving a fixed scripted route. Counters: median and p99 frame time, allocations per
//     frame, vehicles and pedestrians in the city (agents with a walker component, the ones the
//     population counts, and the agents the crowd walks), and the game's heap at its peak.
//   BM_GameplayFrameDenseFloor/<preset>: the same world after the same lead-in, with only the
//     physics world stepped and the navigation crowd updated directly: what the libraries alone cost.
//   BM_BootToFirstGameplayFrame: from an empty engine to the first frame of the gameplay scene.
//   BM_GameplayTeardown/<preset>: shutting the dense gameplay scene down.
// Frame times are the thread's CPU time, so a busy machine disturbs them less than wall time.
// Every benchmark starts a game session of its own, so they can share one process; a run that
// does not get the player into the car skips with an error rather than measure a walker.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/PrivateFiles.h"
#include "engine/core/Random.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/internal/NavMeshSystem.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/BulletAccess.h"
#include "engine/profile/AllocationCounter.h"
#include "engine/render/RenderSystem.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/GameDataAssets.h"
#include "game/gameplay/GameManager.h"
#include "game/pedestrians/AIContoller.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/traffic/TrafficSystem.h"

namespace {

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::KeyCode;

constexpr float kFrame = 1.0f / 60.0f;
// The lead-in of the recorded drive: read the objective, walk to the car and get in (the first
// time behind a rewarded advertisement, which the run watches to the end). Busy streets can hold
// the player up, so the enter button is pressed again until the car is driven, within a limit.
constexpr int64_t kLeadInLimit = 4000;
constexpr int64_t kEnterRetry = 200;
// Frames measured per run: the route below takes about this long and never reaches the bay.
constexpr int kMeasuredFrames = 1800;

double ThreadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

const char* kEnterButton = "GameplayHUD/InGameScreen/EnterButton";

InputEvent At(int64_t frame, InputEvent e) {
    e.frame = frame;
    return e;
}

std::vector<InputEvent> LeadInEvents() {
    return {At(280, InputEvent::ClickEvent("DialogueCanvas/ObjectiveContainer/OKButton")),
            At(300, InputEvent::KeyEvent(KeyCode::W, true)), At(400, InputEvent::KeyEvent(KeyCode::W, false)),
            At(500, InputEvent::ClickEvent(kEnterButton))};
}

// The scripted drive from `start` on: full throttle in reverse (the level's bay lies ahead, and
// driving into it would end the level) with the wheel swung left and right in a fixed rhythm, so
// the car weaves through the streets and keeps meeting traffic.
void AppendDrive(std::vector<InputEvent>& events, int64_t start) {
    events.push_back(At(start, InputEvent::KeyEvent(KeyCode::S, true)));
    for (int64_t f = 150; f < 2 * kMeasuredFrames; f += 240) {
        const KeyCode turn = ((f / 240) % 2 == 0) ? KeyCode::A : KeyCode::D;
        events.push_back(At(start + f, InputEvent::KeyEvent(turn, true)));
        events.push_back(At(start + f + 50, InputEvent::KeyEvent(turn, false)));
    }
}

// One run of the game in this process, as `citydrive --headless --start 1:0` starts it, with the
// city's settings stored the way the settings screen stores them.
class GameplayRun {
public:
    explicit GameplayRun(float densityPreset) : dataDir_(MakeDataDir()) {
        engine::Log::SetEnabled(false);
        std::error_code ec;
        engine::CreatePrivateFolder(dataDir_, ec);
        store_ = engine::PreferenceStore::Open(dataDir_ / engine::kPrefsFileName);
        engine::Prefs::Use(store_.get());
        engine::Random::InitState(7);
        engine_ = std::make_unique<engine::Engine>();
        input_ = &engine_->GetOrAddSystem<engine::InputSystem>();
        app::Options options;
        options.headless = true;
        options.ads = "reward";
        options.start = std::make_pair(1, 0);
        // The stored settings are read when the city starts, which is after the content is in.
        engine_->sceneLoaded.AddListener([densityPreset](engine::Scene& scene, engine::LoadSceneMode) {
            if (scene.buildIndex() != content::kBootstrapScene) return;
            if (const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)) {
                engine::Prefs::SetFloat(setup->trafficDensityPref, densityPreset);
                engine::Prefs::SetFloat(setup->pedestriansDensityPref, densityPreset);
            }
        });
        app::StartGame(*engine_, options, dataDir_);
        engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
        Tovrin::Events::EventBus<Driveable::Core::OnControllerChanged>::Register(&controllerBinding_);
        events_ = LeadInEvents();
    }
    ~GameplayRun() {
        if (engine_) Shutdown();
        engine::Prefs::Use(nullptr);
        store_.reset();
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
        engine::Log::SetEnabled(true);
    }
    GameplayRun(const GameplayRun&) = delete;
    GameplayRun& operator=(const GameplayRun&) = delete;

    void Frame() {
        const int64_t frame = engine_->time().frameCount + 1;
        for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) input_->Apply(events_[next_]);
        engine_->Tick(kFrame);
    }
    void RunTo(int64_t frame) {
        while (engine_->time().frameCount < frame) Frame();
    }
    // Plays the lead-in until the player drives the car, then lays the drive out from there.
    bool GetIntoTheCar() {
        RunTo(500);
        while (controller_ != Driveable::Core::ControllerType::Car) {
            const int64_t frame = engine_->time().frameCount;
            if (frame >= kLeadInLimit) return false;
            if (frame % kEnterRetry == 0) input_->Apply(InputEvent::ClickEvent(kEnterButton));
            Frame();
        }
        // The camera settles behind the car before the drive begins.
        const int64_t start = engine_->time().frameCount + 60;
        AppendDrive(events_, start);
        RunTo(start + 150);
        return true;
    }
    bool InGameplay() { return engine::FindObjectOfType<GameManager>() != nullptr; }
    bool LevelOver() {
        const GameManager* gm = engine::FindObjectOfType<GameManager>();
        return !gm || gm->state == GameplayScreens::Win || gm->state == GameplayScreens::Fail;
    }
    // Where the player's car is (the origin while the player is on foot).
    engine::Vector3 CarPosition() {
        const auto* enterExit = engine::FindObjectOfType<DriveableEnterExit>();
        const engine::Transform* car = enterExit ? enterExit->driveable.get() : nullptr;
        return car ? car->position() : engine::Vector3();
    }
    int Vehicles() {
        const auto* traffic = engine::FindObjectOfType<traffic::TrafficSystem>();
        return traffic ? traffic->VehicleCount() : 0;
    }
    // Everyone on the navigation crowd: the pedestrians, whatever builds them.
    int Walkers() { return static_cast<int>(engine::FindObjectsOfType<engine::NavMeshAgent>().size()); }
    // The people the city's population counts (spawned and not yet removed).
    int CountedPedestrians() {
        const AIContoller* population = AIContoller::manager.get();
        return population ? population->currentHumans : 0;
    }
    void Shutdown() {
        engine_->Shutdown();
        engine_.reset();
    }
    engine::Engine& engine() { return *engine_; }

private:
    static fs::path MakeDataDir() {
        std::string pattern = (fs::temp_directory_path() / "citydrive-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return fs::temp_directory_path() / "citydrive-bench";
        return pattern;
    }
    fs::path dataDir_;
    std::unique_ptr<engine::PreferenceStore> store_;
    std::unique_ptr<engine::Engine> engine_;
    engine::InputSystem* input_ = nullptr;
    std::vector<InputEvent> events_;
    size_t next_ = 0;
    Driveable::Core::ControllerType controller_ = Driveable::Core::ControllerType::None;
    Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged> controllerBinding_{
        [this](Driveable::Core::OnControllerChanged e) { controller_ = e.controller; }};
};

// The agents the navigation crowd walks (its capacity is fixed; these are the ones in use).
int CrowdAgentsWalking() {
    engine::NavMeshSystem* nav = engine::NavMeshSystem::Existing();
    dtCrowd* crowd = nav ? nav->detourCrowd() : nullptr;
    int walking = 0;
    for (int i = 0; crowd && i < crowd->getAgentCount(); ++i) walking += crowd->getAgent(i)->active ? 1 : 0;
    return walking;
}

void ReportFrames(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

bool LeadIn(benchmark::State& state, GameplayRun& run) {
    if (!run.GetIntoTheCar()) {
        state.SkipWithError(run.InGameplay() ? "the player never got into the car" : "the gameplay scene did not load");
        return false;
    }
    return true;
}

void BM_GameplayFrameDense(benchmark::State& state) {
    engine::InstallAllocationCounter();
    GameplayRun run(static_cast<float>(state.range(0)));
    if (!LeadIn(state, run)) return;
    std::vector<double> ms;
    ms.reserve(kMeasuredFrames);
    engine::ResetPeakAllocatedBytes();
    const engine::Vector3 start = run.CarPosition();
    const uint64_t allocsBefore = engine::AllocationCount();
    for (auto _ : state) {
        const double t0 = ThreadMs();
        run.Frame();
        ms.push_back(ThreadMs() - t0);
    }
    const uint64_t allocs = engine::AllocationCount() - allocsBefore;
    // How far the route took the car, as the crow flies: a car that never moved measures nothing.
    state.counters["car_moved_m"] = engine::Vector3::Distance(run.CarPosition(), start);
    if (run.LevelOver()) state.SkipWithError("the route ended the level: the frames are not gameplay frames");
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["heap_peak_MB"] = static_cast<double>(engine::PeakAllocatedBytes()) / (1024.0 * 1024.0);
    state.counters["vehicles"] = run.Vehicles();
    state.counters["pedestrians"] = run.Walkers();
    state.counters["pedestrians_counted"] = run.CountedPedestrians();
    state.counters["crowd_agents"] = CrowdAgentsWalking();
    ReportFrames(state, ms);
}
BENCHMARK(BM_GameplayFrameDense)->Arg(10)->Arg(100)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_GameplayFrameDenseFloor(benchmark::State& state) {
    GameplayRun run(static_cast<float>(state.range(0)));
    if (!LeadIn(state, run)) return;
    btDiscreteDynamicsWorld& world = engine::detail::BulletWorldOf(engine::PhysicsWorld::Get());
    engine::NavMeshSystem* nav = engine::NavMeshSystem::Existing();
    dtCrowd* crowd = nav ? nav->detourCrowd() : nullptr;
    const float fixed = run.engine().time().fixedDeltaTime;
    float pending = 0;
    std::vector<double> ms;
    ms.reserve(kMeasuredFrames);
    for (auto _ : state) {
        const double t0 = ThreadMs();
        // The engine's frame takes as many fixed steps as a 60 Hz frame owes.
        for (pending += kFrame; pending >= fixed; pending -= fixed) world.stepSimulation(fixed, 0, fixed);
        if (crowd) crowd->update(kFrame, nullptr);
        ms.push_back(ThreadMs() - t0);
    }
    state.counters["bodies"] = world.getNumCollisionObjects();
    state.counters["crowd_agents"] = CrowdAgentsWalking();
    ReportFrames(state, ms);
}
BENCHMARK(BM_GameplayFrameDenseFloor)->Arg(10)->Arg(100)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

// The first gameplay frame is the frame after the gameplay scene came in.
void BM_BootToFirstGameplayFrame(benchmark::State& state) {
    engine::InstallAllocationCounter();
    double peakMb = 0;
    for (auto _ : state) {
        GameplayRun run(10);
        while (!run.InGameplay() && run.engine().time().frameCount < 600) run.Frame();
        run.Frame();
        state.PauseTiming();
        if (!run.InGameplay()) state.SkipWithError("the gameplay scene did not load");
        peakMb = std::max(peakMb, static_cast<double>(engine::PeakAllocatedBytes()) / (1024.0 * 1024.0));
        run.Shutdown();
        state.ResumeTiming();
    }
    state.counters["heap_peak_MB"] = peakMb;
}
BENCHMARK(BM_BootToFirstGameplayFrame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameplayTeardown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<GameplayRun>(static_cast<float>(state.range(0)));
        run->GetIntoTheCar();
        state.ResumeTiming();
        run->Shutdown();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameplayTeardown)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
