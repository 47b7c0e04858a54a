/*
 * Holds three independent components for device settings, measurement and button feedback. Tweaks
 * reads the memory size once and then reapplies frame rate, sleep and quality settings at every
 * scene load. ProfileReader counts frames over an interval and writes the figures to an overlay it
 * builds on first use. UIButtonEffectManager enlarges a button while it is pressed.
 */
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/device/Device.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/ProfileReader.h"
#include "game/menu/Tweaks.h"
#include "game/menu/UIButtonEffectManager.h"

namespace {
// Vertical sync is switched off only on phones; the desktop keeps the window's own choice.
constexpr bool kMobilePlatform = false;
}  // namespace

// ---- Tweaks ----

void Tweaks::OnCreate() {
    SingletonPresistent<Tweaks>::OnCreate();
    // A second Tweaks stops here, so only the registered instance listens for scene loads. The
    // memory size is read before subscribing because the frame rate and quality choices depend on
    // it.
    if (instance.get() != this) return;
    systemMemorySize = engine::SystemInfo::systemMemorySize();
    sceneLoadedToken_ =
        engine::Engine::Current().sceneLoaded.AddListener([this](engine::Scene& scene, engine::LoadSceneMode mode) {
            OnSceneLoaded(scene.name(), mode == engine::LoadSceneMode::Additive);
        });
    subscribed_ = true;
}

void Tweaks::OnDestroy() {
    // A duplicate that never subscribed has no listener to remove. The engine may already be gone
    // at shutdown, hence the lookup that can return null.
    if (subscribed_)
        if (auto* e = engine::Engine::CurrentOrNull()) e->sceneLoaded.RemoveListener(sceneLoadedToken_);
    subscribed_ = false;
}

void Tweaks::OnSceneLoaded(const std::string& sceneName, bool additive) {
    SetFrameRate();
    // This comes before the two messages at the end, so they are written after logging is switched
    // off unless debugMode is set.
    if (!debugMode) DisableLogging();
    DisableVSync();
    DisableScreenTimeout();
    if (autoDetectGraphicSettings) AutoDetectGraphicSettings();
    engine::Log::Info("OnSceneLoaded: " + sceneName);
    engine::Log::Info(additive ? "Additive" : "Single");
}

void Tweaks::SetFrameRate() {
    // The limit is inclusive: a device with exactly lowMemoryDevice gets -1 instead of the
    // display's refresh rate.
    if (lowMemoryDevice >= systemMemorySize)
        engine::AppSettings::SetTargetFrameRate(-1);
    else
        engine::AppSettings::SetTargetFrameRate(engine::Screen::currentResolution().refreshRate);
}

void Tweaks::DisableLogging() {
    engine::Log::SetEnabled(false);
}

void Tweaks::DisableVSync() {
    if (kMobilePlatform) engine::QualitySettings::SetVSyncCount(0);
}

void Tweaks::DisableScreenTimeout() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
}

// Upper limits are inclusive: 3072 gives 0, 3073 and 4096 give 1, and 4097 gives 2.
int Tweaks::QualityForMemory(int memoryMb) {
    if (memoryMb <= 3072) return 0;
    if (memoryMb <= 4096) return 1;
    return 2;
}

void Tweaks::AutoDetectGraphicSettings() {
    const int q = QualityForMemory(systemMemorySize);
    // While auto-detection is on, each scene load overwrites the stored quality with the detected
    // one.
    engine::Prefs::SetInt("QualitySetting", q);
    engine::QualitySettings::SetQualityLevel(q, true);
}

void Tweaks::CollectGarbage() {
    engine::Device::CollectGarbage();
}

void Tweaks::SetResolution(float percentage) {
    // The window keeps the size the player gave it; only the 3-D view is drawn smaller and
    // stretched over it, so the menus and the HUD stay sharp.
    const engine::Resolution now = engine::Screen::currentResolution();
    // Despite its name, percentage is a fraction: 0.5 on 1920x1080 gives 960x540 and logs 50%. The
    // computed size is used for the log alone; the renderer receives the fraction.
    const int w = static_cast<int>(engine::RoundHalfEven(now.width * static_cast<double>(percentage)));
    const int h = static_cast<int>(engine::RoundHalfEven(now.height * static_cast<double>(percentage)));
    engine::QualitySettings::SetResolutionScale(percentage);
    engine::Log::Info(engine::Format("Resolution set to: {0}x{1} ({2}%)", w, h, percentage * 100));
}

// ---- ProfileReader ----

void ProfileReader::OnStart() {
    lastInterval = engine::Time::realtimeSinceStartup();
    frames = 0;
    framesav = 0;
    SB.reserve(200);
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
}

// Frame time is 1000 divided by the rate, so 50 FPS gives 20 ms; the lower bound on fps avoids
// dividing by zero. Byte counts are cut down to whole megabytes, so 1.5 MB shows as 1.
std::string ProfileReader::Format(float fps, float averageFps) {
    const auto mb = [](int64_t bytes) { return static_cast<int64_t>(bytes / 1048576); };
    std::string s = engine::Format(
        "Time : {0} ms \nCurrent FPS: {1}     AvgFPS: {2}\n\nCPU : {3} \nCPU Count : {4}\nCPU Freq : {5}mhz\nQuality : "
        "{6}\nOS : {7}\n",
        1000.0f / std::max(fps, 0.00001f), fps, averageFps, engine::SystemInfo::processorType(),
        engine::SystemInfo::processorCount(), engine::SystemInfo::processorFrequency(),
        engine::QualitySettings::GetQualityLevel(), engine::SystemInfo::operatingSystem());
    s += engine::Format(
        "\nTotal Memory : {0}mb\nTotalAllocatedMemory : {1}mb\nTotalReservedMemory : {2}mb\nTotalUnusedReservedMemory "
        ": "
        "{3}mb\n\nGPU : {4}\nTotal GPU Memory : {5}mb",
        engine::SystemInfo::systemMemorySize(), mb(engine::Device::allocatedMemory()),
        mb(engine::Device::reservedMemory()), mb(engine::Device::unusedReservedMemory()),
        engine::SystemInfo::graphicsDeviceName(), engine::SystemInfo::graphicsMemorySize());
    return s;
}

void ProfileReader::MakeLabel() {
    engine::SceneObject* display = engine::SceneObject::Create("FPS Display");
    display->SetLayer(5);
    display->AddComponent<engine::ui::Canvas>()->sortingOrder = 1000;
    // The label is a child of this object, so keeping the root across scene loads keeps the whole
    // overlay.
    engine::DontDestroyOnLoad(display);
    engine::SceneObject* label = engine::SceneObject::Create("Text", display->transform());
    label->SetLayer(5);
    auto* rect = label->AddComponent<engine::ui::RectTransform>();
    // Anchors and pivot share the point (0, 1), so the label keeps its size and hangs from that
    // corner whatever the screen size.
    rect->SetAnchors({0, 1}, {0, 1});
    rect->SetPivot({0, 1});
    rect->SetSizeDelta({520, 330});
    rect->SetAnchoredPosition({12, -60});
    auto* t = label->AddComponent<engine::ui::Text>();
    t->fontSize = 16;
    t->color = engine::Color(0.6f, 1, 0.6f, 1);
    // The overlay sorts above other canvases, so its text must not catch pointer input meant for
    // the buttons beneath.
    t->raycastTarget = false;
    txt = t;
}

void ProfileReader::OnUpdate() {
    frames += 1;
    const float now = engine::Time::realtimeSinceStartup();
    if (now <= lastInterval + updateInterval) return;
    if (!txt) MakeLabel();
    // The rate covers the whole interval: 30 frames in 0.5 seconds give 60. The average is the
    // mean of these interval rates, so 60 followed by 40 shows 50.
    const float fps = frames / (now - lastInterval);
    framesavtick += 1;
    framesav += fps;
    SB = Format(fps, framesav / framesavtick);
    if (txt) txt->text = SB;
    frames = 0;
    lastInterval = now;
}

void ProfileReader::OnDisable() {
    // The text sits on the child, so its parent is the canvas root, and destroying that removes
    // the whole overlay. With txt cleared, OnUpdate builds a new one if the component is enabled
    // again.
    if (txt) engine::DestroyImmediate(txt->gameObject()->transform()->parent()->gameObject());
    txt.reset();
}

// ---- UIButtonEffectManager ----

void UIButtonEffectManager::OnPointerDown(engine::ui::PointerEventData& data) {
    // Remembers what was enlarged so that OnPointerUp shrinks that same object. Without a press
    // target in the event, this component's own object is used.
    pressed_ = data.pointerPress ? data.pointerPress : engine::Ref<engine::SceneObject>(gameObject());
    if (pressed_) engine::tween::Scale(pressed_->transform(), 1.1f, 0.1f);
}

void UIButtonEffectManager::OnPointerUp(engine::ui::PointerEventData&) {
    // Returns to a scale of exactly 1, so the effect suits buttons whose resting scale is 1.
    if (pressed_) engine::tween::Scale(pressed_->transform(), 1.0f, 0.1f);
}
