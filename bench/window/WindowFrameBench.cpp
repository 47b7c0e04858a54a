// Frame time of the windowed game at 1280 x 720: every frame is one game tick, the world and UI
// drawn, and the buffers swapped, back to back (no vertical sync, no pacing). Reported per frame
// over 1000 frames after a warm-up: median, 99th percentile, mean and worst, in milliseconds.
//
//   BM_CityView      the city environment seen from a camera circling above the plaza, lit by a
//                    sun, with the UI of a HUD over it: the world renderer at full load
//   BM_CityViewAtQuality/N  the same at quality level N (0 low, 1 medium, 2 high)
//   BM_DenseCityView/V/B  the city full of traffic from a street corner (V 0) and 120 m up (V 1),
//                    with static batches (B 1) or instancing only (B 0)
//   BM_PlainCityView/V  the same views without traffic or pedestrians
//   BM_GameplayScene the real game started into gameplay (--start 0:0), whatever the gameplay
//                    content currently shows
//
// Needs a display; bench/window/run.sh runs it under a virtual one (Mesa's software renderer).
// CITYDRIVE_BENCH_SCREENSHOT=FILE writes the city view's last frame to FILE.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sstream>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/window/WindowLoop.h"
#include "bench/window/DenseCity.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr int kWarmUpFrames = 120;
constexpr int kMeasuredFrames = 1000;

void Report(benchmark::State& state, std::vector<double> seconds) {
    if (static_cast<int>(seconds.size()) <= kWarmUpFrames) {
        state.SkipWithError("the run ended before the measured frames");
        return;
    }
    seconds.erase(seconds.begin(), seconds.begin() + kWarmUpFrames);
    if (seconds.size() > static_cast<size_t>(kMeasuredFrames)) seconds.resize(kMeasuredFrames);
    const double total = std::accumulate(seconds.begin(), seconds.end(), 0.0);
    std::sort(seconds.begin(), seconds.end());
    auto at = [&](double q) {
        return seconds[std::min(seconds.size() - 1, static_cast<size_t>(q * seconds.size()))] * 1e3;
    };
    state.SetIterationTime(total / static_cast<double>(seconds.size()));
    state.counters["frames"] = static_cast<double>(seconds.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["mean_ms"] = total / static_cast<double>(seconds.size()) * 1e3;
    state.counters["worst_ms"] = seconds.back() * 1e3;
}

bool HaveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
    state.SkipWithError("no display: run bench/window/run.sh (a virtual display)");
    return false;
}

// Runs the scene `build` makes (it returns the camera) for the measured frames in a window; the
// camera circles the plaza when `circle` is set. `level` < 0 keeps the engine's default quality.
void MeasureView(benchmark::State& state, int level, const std::function<engine::SceneObject*()>& build, bool circle,
                 bool staticBatching = true) {
    if (!HaveDisplay(state)) return;
    for (auto _ : state) {
        engine::Log::SetStdout(false);
        std::vector<double> frames;
        {
            engine::Engine engine;
            engine::Random::InitState(1);
            engine::SceneObject* camera = nullptr;
            {
                engine::BuildScope scope;
                camera = build();
            }
            if (level >= 0) engine::QualitySettings::SetQualityLevel(level, true);
            engine::RenderSystem::Get().environment().fog = true;
            engine::RenderSystem::Get().environment().fogMode = engine::FogMode::Linear;
            engine::RenderSystem::Get().environment().fogEndDistance = 500;
            app::Options options;
            // CITYDRIVE_BENCH_SCREENSHOT=FILE keeps a picture of what was measured.
            if (const char* shot = std::getenv("CITYDRIVE_BENCH_SCREENSHOT")) options.screenshotFile = shot;
            float angle = 0;
            auto step = [&]() {
                if (circle) {
                    angle += 0.3f;
                    const float r = angle * engine::Mathf::Deg2Rad;
                    camera->transform()->SetPosition({std::sin(r) * 120, 45, std::cos(r) * 120});
                    camera->transform()->LookAt(engine::Vector3(0, 0, 0));
                }
                // The window switches static batching on when it connects; a comparison turns it off.
                if (!staticBatching) engine::RenderSystem::Get().SetStaticBatching(false);
                engine.Tick(1.0f / 60.0f);
                return true;
            };
            app::window::SetUnpaced(true);
            app::window::SetFrameTimeObserver([&](double s) { frames.push_back(s); });
            std::ostringstream err;
            const auto result =
                app::window::RunWindowLoop(engine, options, step, kWarmUpFrames + kMeasuredFrames + 1, err);
            app::window::SetFrameTimeObserver(nullptr);
            app::window::SetUnpaced(false);
            engine.Shutdown();
            if (result != app::window::WindowRunResult::Finished) {
                state.SkipWithError(err.str().c_str());
                return;
            }
        }
        engine::Log::SetStdout(true);
        Report(state, frames);
    }
}

// The city environment, a camera circling above the plaza, a sun and a HUD's worth of UI.
engine::SceneObject* PlainCity() {
    content::BuildCityEnvironment();
    engine::SceneObject* camera = engine::SceneObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>()->farClipPlane = 600;
    auto* sun = engine::SceneObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(45, 30, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    auto* canvas = engine::SceneObject::Create("Hud")->AddComponent<engine::ui::Canvas>();
    for (int i = 0; i < 12; ++i) {
        auto* rt = engine::SceneObject::Create("Item", canvas->transform())->AddComponent<engine::ui::RectTransform>();
        rt->SetAnchors({0, 1}, {0, 1});
        rt->SetSizeDelta({180, 40});
        rt->SetAnchoredPosition({110, -30.0f - 45.0f * static_cast<float>(i)});
        rt->gameObject()->AddComponent<engine::ui::Image>()->color = engine::Color(0, 0, 0, 0.4f);
        auto* text = engine::SceneObject::Create("Text", rt->transform())->AddComponent<engine::ui::Text>();
        text->rectTransform()->SetAnchors({0, 0}, {1, 1});
        text->rectTransform()->SetSizeDelta({-16, 0});
        text->alignment = engine::ui::TextAnchor::MiddleLeft;
        text->text = "Objective " + std::to_string(i + 1);
        text->fontSize = 24;
    }
    return camera;
}

void CityView(benchmark::State& state, int level) {
    MeasureView(state, level, PlainCity, true);
}
void BM_CityView(benchmark::State& state) {
    CityView(state, -1);
}
BENCHMARK(BM_CityView)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same view at each quality level (0 low, 1 medium, 2 high): what shadows, their map size and
// filter, multisampling and the light count cost.
void BM_CityViewAtQuality(benchmark::State& state) {
    CityView(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_CityViewAtQuality)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The densest view (bench/window/DenseCity.h): 100 vehicles of traffic, from a street corner
// (V = 0) and from 120 m up (V = 1), at the default (highest) quality, with the window's static
// batches (B = 1) or without them (B = 0, instancing only).
void BM_DenseCityView(benchmark::State& state) {
    const int view = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    MeasureView(
        state, -1, [view] { return bench_window::BuildDenseCity(view); }, false, batched);
    engine::Prefs::DeleteAll();
}
BENCHMARK(BM_DenseCityView)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same two views of the plain city, without traffic or pedestrians: what the people and
// vehicles on the streets add to a frame.
void BM_PlainCityView(benchmark::State& state) {
    const int view = static_cast<int>(state.range(0));
    MeasureView(
        state, -1, [view] { return bench_window::BuildPlainCity(view); }, false);
    engine::Prefs::DeleteAll();
}
BENCHMARK(BM_PlainCityView)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GameplayScene(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    const auto dir = std::filesystem::temp_directory_path() / ("citydrive-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        app::ParseResult parsed = app::ParseOptions({"--start", "0:0", "--seed", "1", "--data-dir", dir.string(),
                                                     "--frames", std::to_string(kWarmUpFrames + kMeasuredFrames + 1)});
        std::vector<double> frames;
        app::window::SetUnpaced(true);
        app::window::SetFrameTimeObserver([&](double s) { frames.push_back(s); });
        engine::Log::SetStdout(false);
        std::ostringstream err;
        app::RunGame(parsed.options, err);
        engine::Log::SetStdout(true);
        app::window::SetFrameTimeObserver(nullptr);
        app::window::SetUnpaced(false);
        if (err.str().find("running headless instead") != std::string::npos) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        Report(state, frames);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameplayScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
