#include "content/services/ServicesScreens.h"
#include "content/services/ServicesUi.h"
#include "engine/core/Engine.h"
#include "game/services/AdsWrapper.h"

namespace content {

using engine::Color;
using engine::SceneObject;
using namespace services_ui;

// The facade's overlay sits above the game's HUD and menus but below the ad network's own canvas.
SceneObject* BuildAdsOverlay(bool checkInternet) {
    // Every field is wired before any component wakes up (and reads them).
    engine::BuildScope scope;
    SceneObject* root = SceneObject::Create("AdsWrapper");
    SceneObject* canvas = CanvasRoot("LoadingCanvas", root->transform(), 1000);
    const Color dim{0, 0, 0, 0.75f};
    const Color card{0.12f, 0.14f, 0.18f, 1};

    SceneObject* loadingPanel = FullScreen("LoadingPanel", canvas->transform(), dim);
    Label("Message", loadingPanel->transform(), "Loading...", 36, {600, 80});

    SceneObject* loadingTextPanel = SceneObject::Create("LoadingTextPanel", canvas->transform());
    Place(loadingTextPanel, {0.5f, 0}, {0.5f, 0}, {600, 60}, {0, 60});
    Label("Message", loadingTextPanel->transform(), "Loading ad...", 28, {600, 60});

    SceneObject* notAvailable = Box("AdNotAvailable", canvas->transform(), {640, 160}, {0, 0}, card);
    Label("Message", notAvailable->transform(), "Ad not available right now. Please try again later.", 24, {600, 120});

    SceneObject* countPanel = Box("LoadingCountPanel", canvas->transform(), {360, 240}, {0, 0}, card);
    Label("Title", countPanel->transform(), "Ad starts in", 26, {340, 50}, {0, 60});
    engine::ui::Text* countText = Label("Count", countPanel->transform(), "3", 72, {340, 110}, {0, -30});

    SceneObject* fillerPanel = FullScreen("FillerLoadingPanel", canvas->transform(), dim);
    Box("Track", fillerPanel->transform(), {720, 36}, {0, -40}, Color{0.3f, 0.3f, 0.3f, 1});
    SceneObject* fill = Box("Fill", fillerPanel->transform(), {720, 36}, {0, -40}, Color{0.2f, 0.75f, 0.3f, 1});
    auto* fillImage = fill->GetComponent<engine::ui::Image>();
    fillImage->type = engine::ui::ImageType::Filled;
    fillImage->fillMethod = engine::ui::FillMethod::Horizontal;
    fillImage->SetFillAmount(0);
    engine::ui::Text* progress = Label("Progress", fillerPanel->transform(), "0%", 28, {200, 50}, {0, 20});

    SceneObject* noInternet = FullScreen("NoInternetPanel", canvas->transform(), Color{0, 0, 0, 0.9f});
    Label("Title", noInternet->transform(), "No internet connection", 40, {800, 70}, {0, 90});
    Label("Message", noInternet->transform(), "Connect to a network to keep playing.", 24, {800, 50}, {0, 30});
    engine::ui::Button* wifi = ButtonWithLabel("WifiButton", noInternet->transform(), "Open Wi-Fi settings", {360, 72},
                                               {0, -70}, Color{0.15f, 0.45f, 0.85f, 1});

    for (SceneObject* panel : {loadingPanel, loadingTextPanel, notAvailable, countPanel, fillerPanel, noInternet})
        panel->SetActive(false);
    canvas->SetActive(false);

    auto* ads = root->AddComponent<Tovrin::Advertisement::AdsWrapper>();
    ads->loadingCanvas = canvas;
    ads->loadingPanel = loadingPanel;
    ads->loadingTextPanel = loadingTextPanel;
    ads->adNotAvailable = notAvailable;
    ads->loadingCountPanel = countPanel;
    ads->loadingCountText = countText;
    ads->fillerLoadingPanel = fillerPanel;
    ads->fillerImage = fillImage;
    ads->fillerProgressText = progress;
    ads->isCheckingInternet = checkInternet;
    ads->noInternetPanel = noInternet;
    ads->openSettingsButton = wifi;
    return root;
}

}  // namespace content
