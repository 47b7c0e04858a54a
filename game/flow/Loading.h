#pragma once
// Loading screens and scene jumps: the timed oriented jump, the fake-progress and real asynchronous
// loading screens with rotating tips, the demo loader, the animation-event loader and the picture
// slideshow. Every loader sets the time scale to 1 first, so a screen shown from a paused game runs.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

enum class SceneLoadingType { Static, Dynamic };
enum class StaticLoadingProgression { Speed, Duration };
enum class DemoLoadingProgression { Speed, Duration };

// The fake-progress counter shared by the static and demo loaders.
struct LoadingCounter {
    float simpleLoadingDuration = 5;
    float loadingSpeed = 5;
    float counterTime = 0;
    float counterProgress = 0;
    float counterStartProgress = 0;
    float counterEndProgress = 1;
    // One frame's step; a duration or speed of 0 or less is treated as done at once, never a hang.
    void Step(bool durationKind, float frameTime);
};

class Loading final : public engine::Component {
public:
    // Editor data.
    SceneLoadingType loadingType = SceneLoadingType::Static;
    engine::Ref<engine::ui::Slider> slider;
    engine::Ref<engine::ui::Image> fillerImage;
    engine::Ref<engine::ui::Text> progressText;
    int sceneIndex = 0;
    std::string loadingPercentPostfix = "%";
    std::string tipPrefix = "Tip: ";
    engine::Ref<engine::ui::Text> tipsText;
    std::string prefsName = "TipShown";
    std::vector<std::string> tips;
    int switchIndex = 0;
    int index = 0;
    engine::Ref<engine::ui::Text> loadingText;
    std::vector<std::string> loadingString = {"Fetching Files", "Fetching Environment", "Fetching Models",
                                              "Fetching Level", "Fetching Vehicles"};
    StaticLoadingProgression staticLoadingProgression = StaticLoadingProgression::Speed;
    float simpleLoadingDuration = 5;
    float loadingSpeed = 0;
    float loadingSlowSpeed = 0;
    float counterTime = 0;
    float counterProgress = 0;
    float counterStartProgress = 0;
    float counterEndProgress = 1;
    std::shared_ptr<engine::AsyncOperation> asyncOperation;

    void TipsSetup();
    void ShowLoadingText();
    void ShowRepeatingText(const std::vector<std::string>& strings, engine::ui::Text* text);

    void OnCreate() override;
    void OnStart() override;

private:
    engine::Routine StaticLoader();
    engine::Routine DynamicLoader();
    void Show(float shownProgress, float barValue);
};

class DemoLoading final : public engine::Component {
public:
    bool loadNextScene = false;
    engine::Ref<engine::ui::Slider> slider;
    engine::Ref<engine::ui::Image> fillerImage;
    engine::Ref<engine::ui::Text> progressText;
    std::string loadingPercentPostfix = "%";
    DemoLoadingProgression staticLoadingProgression = DemoLoadingProgression::Speed;
    float simpleLoadingDuration = 5;
    float loadingSpeed = 0;
    float counterTime = 0;
    float counterProgress = 0;
    float counterStartProgress = 0;
    float counterEndProgress = 1;

    void OnStart() override;

private:
    engine::Routine Run();
};

// Loads its scene when the loading screen's animation fires OnLoad from a clip weighing above 0.5.
class SceneLoader final : public engine::Component {
public:
    int sceneIndex = 0;
    bool unloadAssets = false;
    void OnLoad(const engine::MethodArg& animationEvent);
};

class VerticalSceneLoader final : public engine::Component {
public:
    bool vertical = true;
    float loadingTime = 5;
    int sceneIndex = 0;
    void OnStart() override;

private:
    engine::Routine Jump();
};

class LoadingScreenFader final : public engine::Component {
public:
    engine::Ref<engine::ui::Image> imageA;
    engine::Ref<engine::ui::Image> imageB;
    std::vector<std::string> sprites;
    float displayDuration = 3;
    float transitionDuration = 1;
    bool loop = true;
    std::vector<int> _availableIndices;
    bool _usingImageA = true;

    void OnStart() override;

private:
    engine::Routine Slideshow();
    bool NextPicture(std::string& out);
    void Shuffle();
};

// Registers the loaders' named operations (SceneLoader.OnLoad for animation events).
void RegisterLoadingMethods();
