/*
 * Runs loading screens, with timed or real progress, and the jumps to the next scene. The OnStart
 * hooks start coroutines that advance frame by frame. The static and demo loaders drive a local
 * LoadingCounter and copy it back into their fields, while the dynamic loader follows an
 * asynchronous load. The slideshow works apart from these, cross-fading two images from a shuffled
 * queue of indices.
 */
#include "game/flow/Loading.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Text.h"
#include "engine/device/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/persist/PreferenceStore.h"

using engine::Mathf;

// In the speed kind simpleLoadingDuration is a rate that changes as it runs; in the duration kind
// it is a length in seconds. counterTime ends the loaders' loops by reaching counterEndProgress,
// while counterProgress is the value shown as a percentage.
void LoadingCounter::Step(bool durationKind, float dt) {
    if (!durationKind) {
        counterTime += dt * simpleLoadingDuration;
        counterProgress = counterStartProgress + (counterEndProgress - counterStartProgress) * Mathf::Clamp01(counterTime);
        // Creep at both ends, full speed in the middle; a factor already at 0.1 or less stays put.
        if (simpleLoadingDuration > 0.1f && (counterTime > 0.9f || counterTime <= 0.1f)) {
            // With a speed of 5 and frames of 0.01 s, the factors 5, 2.5 and 1.25 bring
            // counterTime to 0.05, 0.075 and 0.0875.
            simpleLoadingDuration *= 0.5f;
        } else if (counterTime > 0.1f && counterTime <= 0.9f) {
            // Taken from loadingSpeed, since the halving has overwritten the starting factor.
            simpleLoadingDuration = loadingSpeed;
        }
        if (simpleLoadingDuration <= 0) counterTime = counterEndProgress;  // a zero speed would never finish
    } else {
        counterTime = simpleLoadingDuration > 0 ? counterTime + dt / simpleLoadingDuration : counterEndProgress;
        float s = Mathf::Clamp01(counterTime);
        // Smoothstep eases the shown progress at both ends: a time of 0.25 gives 0.15625, and 0.5
        // gives 0.5.
        s = 3 * s * s - 2 * s * s * s;
        counterProgress = counterStartProgress + (counterEndProgress - counterStartProgress) * s;
    }
}

namespace {
std::string Percent(float progress, const std::string& postfix) {
    return std::to_string(engine::RoundHalfEven(static_cast<double>(progress) * 100.0)) + postfix;
}
}  // namespace

// ---------------- Loading ----------------
void Loading::OnCreate() { TipsSetup(); }

void Loading::TipsSetup() {
    if (tipsText) ShowRepeatingText(tips, tipsText.get());
}

void Loading::OnStart() {
    engine::Time::SetTimeScale(1);
    // Saved before the loader starts, because Step halves simpleLoadingDuration and restores it
    // from this copy.
    loadingSpeed = simpleLoadingDuration;
    InvokeRepeating([this] { ShowLoadingText(); }, 1.0f, 1.0f);
    if (loadingType == SceneLoadingType::Static)
        StartRoutine(StaticLoader());
    else
        StartRoutine(DynamicLoader());
}

void Loading::ShowLoadingText() {
    if (!loadingText) {
        CancelInvoke();
        return;
    }
    ShowRepeatingText(loadingString, loadingText.get());
}

// Shows one string, then advances the index for the next call. Of five strings, index 4 shows the
// last and wraps to 0. If a longer tips list left the index at 6, a five-string list blanks the
// text and restarts at 0.
void Loading::ShowRepeatingText(const std::vector<std::string>& strings, engine::ui::Text* text) {
    // Tips and the status line share one stored index: each start shows the next tip in order.
    if (tipsText) switchIndex = engine::Prefs::GetInt(prefsName, switchIndex);
    // A stored index outside the list (an edited or damaged store) starts the rotation over.
    if (switchIndex < 0) switchIndex = 0;
    if (text) {
        if (switchIndex < static_cast<int>(strings.size())) {
            const std::string& s = strings[static_cast<size_t>(switchIndex)];
            text->text = text == tipsText.get() ? tipPrefix + s : s;
        } else {
            text->text.clear();
        }
    }
    switchIndex = switchIndex + 1 < static_cast<int>(strings.size()) ? switchIndex + 1 : 0;
    if (tipsText) engine::Prefs::SetInt(prefsName, switchIndex);
}

void Loading::Show(float shown, float bar) {
    if (progressText) progressText->text = Percent(shown, loadingPercentPostfix);
    if (slider) slider->SetValue(bar);
    if (fillerImage) fillerImage->SetFillAmount(bar);
}

engine::Routine Loading::StaticLoader() {
    // Filled by position, so these values must keep the field order of LoadingCounter.
    LoadingCounter c{simpleLoadingDuration, loadingSpeed, counterTime, counterProgress, counterStartProgress, counterEndProgress};
    const bool duration = staticLoadingProgression == StaticLoadingProgression::Duration;
    while (c.counterTime <= c.counterEndProgress) {
        c.Step(duration, engine::Time::deltaTime());
        simpleLoadingDuration = c.simpleLoadingDuration;
        counterTime = c.counterTime;
        counterProgress = c.counterProgress;
        // The text shows the eased progress and the bars the raw time, so the two can differ in
        // the duration kind.
        Show(counterProgress, counterTime);
        if (counterTime >= counterEndProgress) {
            engine::SceneManager::LoadScene(sceneIndex);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Routine Loading::DynamicLoader() {
    asyncOperation = engine::SceneManager::LoadSceneAsync(sceneIndex);
    // Activation is held back until progress reaches 0.9, where the loop below releases it.
    asyncOperation->allowSceneActivation = false;
    while (!asyncOperation->isDone()) {
        float p = asyncOperation->progress();
        // Scaled so the holding point reads as full: 0.45 shows 50 and 0.9 shows 100.
        if (progressText) progressText->text = Percent(Mathf::Clamp01(p / 0.9f), loadingPercentPostfix);
        if (slider) slider->SetValue(slider->value() + p);
        if (fillerImage) fillerImage->SetFillAmount(fillerImage->fillAmount() + p);
        if (p >= 0.9f) asyncOperation->allowSceneActivation = true;
        co_await engine::NextFrame();
    }
}

// ---------------- DemoLoading ----------------
void DemoLoading::OnStart() {
    engine::Time::SetTimeScale(1);
    loadingSpeed = simpleLoadingDuration;
    StartRoutine(Run());
}

engine::Routine DemoLoading::Run() {
    LoadingCounter c{simpleLoadingDuration, loadingSpeed, counterTime, counterProgress, counterStartProgress, counterEndProgress};
    const bool duration = staticLoadingProgression == DemoLoadingProgression::Duration;
    while (c.counterTime <= c.counterEndProgress) {
        c.Step(duration, engine::Time::deltaTime());
        simpleLoadingDuration = c.simpleLoadingDuration;
        counterTime = c.counterTime;
        counterProgress = c.counterProgress;
        if (progressText) progressText->text = Percent(counterProgress, loadingPercentPostfix);
        if (slider) slider->SetValue(counterTime);
        if (fillerImage) fillerImage->SetFillAmount(counterTime);
        // Waiting before the end check leaves the full bar up for a frame, where StaticLoader
        // loads at once.
        co_await engine::NextFrame();
        if (loadNextScene && counterTime >= counterEndProgress) {
            engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().buildIndex() + 1);
        }
    }
}

// ---------------- SceneLoader ----------------
void SceneLoader::OnLoad(const engine::MethodArg& arg) {
    const engine::AnimationEventData* e = engine::AsAnimationEvent(arg);
    // Another kind of argument gives null and loads nothing; so does a weight of exactly 0.5.
    if (e && e->weight > 0.5f) engine::SceneManager::LoadScene(sceneIndex);
    // Freeing unreferenced assets is automatic here: templates live only while something holds them.
    if (unloadAssets) engine::Log::Info("Unloading unused assets");
}

// ---------------- VerticalSceneLoader ----------------
void VerticalSceneLoader::OnStart() { StartRoutine(Jump()); }

engine::Routine VerticalSceneLoader::Jump() {
    engine::Time::SetTimeScale(1);
    // Set before the wait, so the rotation is asked for on this screen rather than in the next
    // scene.
    engine::Screen::SetOrientation(vertical ? engine::ScreenOrientation::Portrait : engine::ScreenOrientation::LandscapeLeft);
    co_await engine::Seconds(loadingTime);
    engine::SceneManager::LoadScene(sceneIndex);
}

// ---------------- LoadingScreenFader ----------------
void LoadingScreenFader::OnStart() {
    if (!imageA || !imageB) {
        engine::Log::Error("Missing Image references!");
        return;
    }
    // NextPicture reads the front of the queue after a reshuffle, which needs at least one sprite.
    if (sprites.empty()) {
        engine::Log::Error("No sprites assigned!");
        return;
    }
    StartRoutine(Slideshow());
}

// Gives each index a random key and sorts by it, so each picture comes up once per round. Keys
// 0.7, 0.2 and 0.5 give the order 1, 2, 0.
void LoadingScreenFader::Shuffle() {
    std::vector<std::pair<float, int>> keyed;
    for (int i = 0; i < static_cast<int>(sprites.size()); ++i) keyed.emplace_back(engine::Random::value(), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    _availableIndices.clear();
    for (auto& k : keyed) _availableIndices.push_back(k.second);
}

bool LoadingScreenFader::NextPicture(std::string& out) {
    if (_availableIndices.empty()) {
        // Without looping, the show ends once each index has been used, and the last picture stays
        // up.
        if (!loop) return false;
        Shuffle();
    }
    out = sprites[static_cast<size_t>(_availableIndices.front())];
    _availableIndices.erase(_availableIndices.begin());
    return true;
}

engine::Routine LoadingScreenFader::Slideshow() {
    Shuffle();
    std::string pic;
    if (!NextPicture(pic)) co_return;
    imageA->SetSprite(pic);
    imageA->color = engine::Color::white;
    imageB->color = engine::Color(1, 1, 1, 0);
    _usingImageA = true;
    for (;;) {
        co_await engine::Seconds(displayDuration);
        if (!NextPicture(pic)) co_return;
        engine::ui::Image* out = _usingImageA ? imageA.get() : imageB.get();
        engine::ui::Image* in = _usingImageA ? imageB.get() : imageA.get();
        if (!out || !in) co_return;
        in->SetSprite(pic);
        float elapsed = 0;
        // A zero transition is a cut rather than a division by zero.
        while (transitionDuration > 0 && elapsed < transitionDuration) {
            // A quarter of the way through, the new picture has alpha 0.25 and the old one 0.75.
            float a = elapsed / transitionDuration;
            in->color.a = a;
            out->color.a = 1 - a;
            co_await engine::NextFrame();
            elapsed += engine::Time::deltaTime();
        }
        // The loop stops short of full alpha, so the end state is set here; this also completes a
        // cut.
        in->color.a = 1;
        out->color.a = 0;
        _usingImageA = !_usingImageA;
    }
}

// The handler's static_cast relies on the component being a SceneLoader, the type it is registered
// under.
void RegisterLoadingMethods() {
    engine::RegisterMethod(std::type_index(typeid(SceneLoader)), "OnLoad",
                           [](engine::Component& c, const engine::MethodArg& a) { static_cast<SceneLoader&>(c).OnLoad(a); });
}
