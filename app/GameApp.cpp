#include "app/GameApp.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

#include "content/Content.h"
#include "content/sounds/SoundBank.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/PrivateFiles.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "game/core/GameDataAssets.h"
#include "app/PlayerPilot.h"
#include "app/StateHash.h"
#include "game/menu/RunMode.h"
#include "app/window/WindowLoop.h"
#include "packages/ads/AdSettings.h"
#include "packages/analytics/Analytics.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/profile/FrameProfiler.h"
#include "engine/render/RenderSystem.h"
#include "game/core/CentralNotificationSystem.h"
#include "game/core/EventBusUtil.h"
#include "game/util/TovrinExtensions.h"

namespace app {
namespace {

uint64_t SeedFromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

void StartGame(engine::Engine& engine, const Options& options, const std::filesystem::path& dataDir) {
    if (auto behaviour = ads::ParseRewardedBehaviour(options.ads)) ads::Settings().rewarded = *behaviour;
    analytics::Analytics::Instance().Initialize(dataDir / analytics::kEventFileName);
    RunMode::Set(options.debug, options.headless || !options.inputFile.empty() || !options.recordFile.empty() ||
                                    options.stateHash);
    // Synthesised once, then read back from the data folder by later starts.
    content::SetSoundBankCacheFolder(dataDir / "cache");
    content::RegisterContent(engine);
    if (options.start) {
        // The menu's choice, made on the command line: the setup asset carries it into gameplay.
        if (SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup)) {
            setup->sModeIndex = options.start->first;
            setup->sLevelIndex = options.start->second;
        }
        engine.sceneLoaded.AddListener([&engine](engine::Scene& scene, engine::LoadSceneMode) {
            if (scene.buildIndex() == content::kSplashScene) engine.LoadScene(content::kGameplayScene);
        });
    }
    // Every bus must exist before the first scene's components are enabled.
    Tovrin::Events::EventBusUtil::Initialize();
    engine.sceneLoaded.AddListener([](engine::Scene& scene, engine::LoadSceneMode) {
        engine::Log::Info("Scene loaded: " + scene.name() + " (" + std::to_string(scene.buildIndex()) + ")");
    });
    // The hub is made here, on the main thread, before anything could set a value from a worker.
    Tovrin::CentralNotificationSystem::LazyInstance();
    Tovrin::Extensions::TovrinExtensions::SetSaveFolder(dataDir / "saves");
    engine.StartWithScene(content::kBootstrapScene);
}

int RunGame(const Options& options, std::ostream& err) {
    // The input file is checked before anything starts, so a typo never costs a half-played run.
    engine::InputScript script;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!engine::InputScript::ParseFile(options.inputFile, script, error)) {
            err << "citydrive: input file " << options.inputFile.string() << ", " << error << "\n";
            return 2;
        }
    }
    if (std::error_code ec; !options.contentDir.empty() && !std::filesystem::is_directory(options.contentDir, ec)) {
        err << "citydrive: content folder " << options.contentDir.string() << " does not exist\n";
        return 2;
    }
    std::unique_ptr<std::ofstream> recordStream;
    std::unique_ptr<engine::InputRecorder> recorder;
    if (!options.recordFile.empty()) {
        recordStream = std::make_unique<std::ofstream>(options.recordFile, std::ios::trunc);
        if (!*recordStream) {
            err << "citydrive: cannot write record file " << options.recordFile.string() << "\n";
            return 2;
        }
        recorder = std::make_unique<engine::InputRecorder>(*recordStream);
    }

    std::filesystem::path dataDir = options.dataDir.empty() ? engine::DefaultDataDir() : options.dataDir;
    std::error_code ec;
    if (!engine::CreatePrivateFolder(dataDir, ec)) {
        err << "citydrive: cannot create data folder " << dataDir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    auto store = engine::PreferenceStore::Open(dataDir / engine::kPrefsFileName);
    if (!store) {
        err << "citydrive: cannot open the preference store in " << dataDir.string() << "\n";
        return 1;
    }
    engine::Prefs::Use(store.get());
    if (!options.contentDir.empty()) engine::SetContentDir(options.contentDir);

    uint64_t seed = options.seed ? *options.seed : SeedFromClock();
    engine::Random::InitState(seed);
    engine::Log::Info("Random seed: " + std::to_string(seed));

    int status = 0;
    {
        engine::Engine engine;
        auto& input = engine.GetOrAddSystem<engine::InputSystem>();
        if (recorder) input.SetRecorder(recorder.get());
        if (options.offline) engine::Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
        if (options.memoryMb > 0) engine::SystemInfo::OverrideSystemMemorySize(options.memoryMb);
        std::shared_ptr<engine::ManualClock> clock;
        if (options.clockTicks) {
            clock = std::make_shared<engine::ManualClock>(*options.clockTicks);
            engine::Clock::Use(clock);
        }
        StartGame(engine, options, dataDir);
        std::unique_ptr<engine::FrameProfiler> profiler;
        if (options.profile) {
            profiler = std::make_unique<engine::FrameProfiler>();
            profiler->Attach(engine);
        }

        const float step = static_cast<float>(options.frameStep);
        const int64_t frameLimit = FrameLimit(options).value_or(-1);
        engine::InputPlayback playback(std::move(script));
        playback.SetPilot(PlayerPilotView);
        // One frame of the game: the input file's events and goals due for it, then the tick; false
        // when the file quits before it or a goal of it timed out. The window runs exactly these
        // frames too, so both are one game.
        auto stepFrame = [&]() -> bool {
            switch (playback.Advance()) {
                case engine::InputPlayback::Status::Running:
                    break;
                case engine::InputPlayback::Status::Quit:
                    if (recorder) recorder->Record(engine::InputEvent::QuitEvent());
                    return false;
                case engine::InputPlayback::Status::Failed:
                    if (status == 0) {
                        err << "citydrive: input file " << options.inputFile.string()
                            << ": a goal of it was not met (see the log)\n";
                        status = 1;
                    }
                    return false;
            }
            engine.Tick(step);
            if (clock) clock->Advance(step);
            return true;
        };
        bool windowed = false;
        if (!options.headless) {
            const auto result = window::RunWindowLoop(engine, options, stepFrame, frameLimit, err);
            windowed = result != window::WindowRunResult::NoDisplay;
            if (result == window::WindowRunResult::Failed) status = 1;
            if (!windowed && !options.screenshotFile.empty()) status = 1;  // no picture without a window
        }
        // Nobody sees a headless frame: the render phase builds no draw list at all.
        if (!windowed) engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
        if (!windowed)
            while (!engine.QuitRequested() && (frameLimit < 0 || engine.time().frameCount < frameLimit))
                if (!stepFrame()) break;
        engine::Log::Info("Stopped after " + std::to_string(engine.time().frameCount) + " frames");
        if (options.stateHash) engine::Log::Console("State hash: " + StateHash(engine));
        if (profiler) {
            profiler->Detach();
            engine::Log::Console(profiler->Report());
        }
        engine.Shutdown();
    }
    // A run that lost a change (a full disk, a read-only store) must not look like a clean one.
    if (const int failed = store->FailedWriteCount(); failed > 0) {
        err << "citydrive: " << failed << (failed == 1 ? " change" : " changes")
            << " to the player's data could not be saved during this run (see the log)\n";
        if (status == 0) status = 1;
    }
    engine::Prefs::Use(nullptr);
    engine::Clock::Use(nullptr);
    return status;
}

}  // namespace app
