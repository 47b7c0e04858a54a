/*
 * Builds the screens that accompany an advertisement: two loading notices, a countdown, a progress
 * bar, a refusal message and a no-internet page. All of them are children of one canvas, and a
 * single AdsWrapper on the root object receives pointers to them. The canvas and each panel end up
 * switched off, so nothing is visible until they are activated. The root is returned to the
 * caller.
 */
#include "content/services/ServicesScreens.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/Engine.h"
#include "game/services/AdsWrapper.h"

namespace content {

using engine::Color;
using engine::SceneObject;

// The facade's overlay sits above the game's HUD and menus but below the ad network's own canvas.
SceneObject* BuildAdsOverlay(bool checkInternet) {
    // Every field is wired before any component wakes up (and reads them).
    engine::BuildScope scope;
    SceneObject* root = SceneObject::Create("AdsWrapper");
    // The order 1000 is higher than the 500 of the daily reward canvas and the 400 of the rating
    // canvases, so a notice raised over those screens is not hidden by them.
    SceneObject* canvas = ui::Canvas("LoadingCanvas", 1000, root->transform());
    const Color dim{0, 0, 0, 0.75f};
    const Color card{0.12f, 0.14f, 0.18f, 1};

    SceneObject* loadingPanel = ui::Panel("LoadingPanel", canvas->transform(), ui::Place::Fill(), dim);
    ui::Label("Message", loadingPanel->transform(), ui::Place::Center({0, 0}, {600, 80}), "Loading...", 36);

    SceneObject* loadingTextPanel = SceneObject::Create("LoadingTextPanel", canvas->transform());
    // Anchored to the middle of the bottom edge, 60 units up. This object is a bare rectangle and
    // not a Panel, so the line of text appears without a backdrop and the game stays visible
    // behind it.
    ui::Rect(loadingTextPanel, {{0.5f, 0}, {0.5f, 0}, {0, 60}, {600, 60}});
    ui::Label("Message", loadingTextPanel->transform(), ui::Place::Center({0, 0}, {600, 60}), "Loading ad...", 28);

    SceneObject* notAvailable =
        ui::Panel("AdNotAvailable", canvas->transform(), ui::Place::Center({0, 0}, {640, 160}), card);
    ui::Label("Message", notAvailable->transform(), ui::Place::Center({0, 0}, {600, 120}),
              "Ad not available right now. Please try again later.", 24);

    SceneObject* countPanel =
        ui::Panel("LoadingCountPanel", canvas->transform(), ui::Place::Center({0, 0}, {360, 240}), card);
    ui::Label("Title", countPanel->transform(), ui::Place::Center({0, 60}, {340, 50}), "Ad starts in", 26);
    engine::ui::Text* countText =
        ui::Label("Count", countPanel->transform(), ui::Place::Center({0, -30}, {340, 110}), "3", 72);

    SceneObject* fillerPanel = ui::Panel("FillerLoadingPanel", canvas->transform(), ui::Place::Fill(), dim);
    ui::Panel("Track", fillerPanel->transform(), ui::Place::Center({0, -40}, {720, 36}), Color{0.3f, 0.3f, 0.3f, 1});
    // Takes the same place and size as the track, so a full bar covers it exactly. With horizontal
    // filling, an amount of 0.5 shows 360 of the 720 units.
    SceneObject* fill = ui::Panel("Fill", fillerPanel->transform(), ui::Place::Center({0, -40}, {720, 36}),
                                  Color{0.2f, 0.75f, 0.3f, 1});
    auto* fillImage = fill->GetComponent<engine::ui::Image>();
    fillImage->type = engine::ui::ImageType::Filled;
    fillImage->fillMethod = engine::ui::FillMethod::Horizontal;
    // Starts empty, in step with the "0%" the label below is created with.
    fillImage->SetFillAmount(0);
    engine::ui::Text* progress =
        ui::Label("Progress", fillerPanel->transform(), ui::Place::Center({0, 20}, {200, 50}), "0%", 28);

    SceneObject* noInternet =
        ui::Panel("NoInternetPanel", canvas->transform(), ui::Place::Fill(), Color{0, 0, 0, 0.9f});
    ui::Label("Title", noInternet->transform(), ui::Place::Center({0, 90}, {800, 70}), "No internet connection", 40);
    ui::Label("Message", noInternet->transform(), ui::Place::Center({0, 30}, {800, 50}),
              "Connect to a network to keep playing.", 24);
    engine::ui::Button* wifi = ui::Button("WifiButton", noInternet->transform(), ui::Place::Center({0, -70}, {360, 72}),
                                          "Open Wi-Fi settings", Color{0.15f, 0.45f, 0.85f, 1}, 22);

    // Panels are switched off one by one as well as the canvas, so a message appears only when
    // both the canvas and its own panel are active. Turning on the canvas alone shows nothing. A
    // panel added to this overlay belongs in this list too.
    for (SceneObject* panel : {loadingPanel, loadingTextPanel, notAvailable, countPanel, fillerPanel, noInternet})
        panel->SetActive(false);
    canvas->SetActive(false);

    // The component sits on the root and not on the canvas, because the canvas is inactive from
    // the start and would keep a component on it from running.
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
