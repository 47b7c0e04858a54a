#pragma once
// The single door between the game and advertising and analytics: banners in five slots,
// interstitials wrapped in four waiting presentations, rewarded ads, the network watch with its
// no-internet panel, and analytics events. Persistent: one facade for the whole run.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "game/services/AdAction.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace Tovrin::Advertisement {

class AdsWrapper final : public Tovrin::Singleton::SingletonPresistent<AdsWrapper> {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> loadingCanvas;
    engine::Ref<engine::SceneObject> loadingPanel, loadingTextPanel, adNotAvailable, loadingCountPanel;
    engine::Ref<engine::ui::Text> loadingCountText;
    float countdownTime = 3;
    float adAfterSeconds = 60;
    engine::RoutineHandle runtimeInterstitial, countDownInterstitial;
    float currentTime = 0;
    engine::Ref<engine::SceneObject> fillerLoadingPanel;
    engine::Ref<engine::ui::Image> fillerImage;
    engine::Ref<engine::ui::Text> fillerProgressText;
    float fillerLoadingTotalDuration = 2;
    float fillerLoadingAdTriggerFraction = 0.75f;
    bool isCheckingInternet = false;
    engine::Ref<engine::SceneObject> noInternetPanel;
    engine::Ref<engine::ui::Button> openSettingsButton;
    float checkInterval = 5;
    float lastCheckTime = 0;
    bool isChecking = false;
    static constexpr float INITIAL_DELAY = 1.0f;
    Tovrin::Events::EventBinding<OnEnterLeftSidedAd> enterLeftSidedAdEventBinding{this, &AdsWrapper::EnterLeftSidedAd};
    Tovrin::Events::EventBinding<OnExitLeftSidedAd> exitLeftSidedAdEventBinding{this, &AdsWrapper::ExitLeftSidedAd};

    static constexpr const char* kWifiSettingsAction = "android.settings.WIFI_SETTINGS";

    // ---- banners (no network check) ----
    void ShowSmallBannerTop();
    void HideSmallBannerTop();
    void ShowSmallBannerTopLeft();
    void HideSmallBannerTopLeft();
    void ShowSmallBannerTopRight();
    void HideSmallBannerTopRight();
    void ShowMediumBannerBottomLeft();
    void HideMediumBannerBottomLeft();
    void ShowMediumBannerBottomRight();
    void HideMediumBannerBottomRight();
    void ShowAdaptiveBannerTop() {}
    void HideAdaptiveBannerTop() {}
    void ShowCustomAdaptiveBannerTopLeft() {}
    void HideCustomAdaptiveBannerTopLeft() {}
    void ShowCustomAdaptiveBannerTopRight() {}
    void HideCustomAdaptiveBannerTopRight() {}
    void HideAllBanners();

    // ---- interstitials: offline, each presentation runs its continuation at once ----
    void ShowInterstitial();
    void ShowInterstitialWithLoadingPanel(AdAction Behaviour, AdAction noInternet);
    void ShowInterstitialWithLoadingText(AdAction Behaviour);
    void ShowInterstitialWithLoadingCount(AdAction Behaviour);
    void ShowInterstitialWithFillerLoading(AdAction Behaviour);
    void StartRuntimeCommercial();
    void StopRuntimeCommercial();
    // Stops a running countdown, hides its panels and drops its continuation. Whoever stops its own
    // ad timer or leaves the scene calls this, so a countdown frozen by a paused time scale never
    // stays on top of the pause, win or fail screen.
    void CancelLoadingCount();
    bool IsCountdownRunning() const { return countDownInterstitial.IsRunning(); }

    // ---- rewarded ads ----
    void ShowRewardedAds(AdAction reward, AdAction noInternet, AdAction adNotAvailable);
    void ShowRewardedAds(AdAction reward, AdAction adNotAvailable);
    void ShowRewardedAdsLoading(AdAction reward, AdAction noInternet, AdAction adNotAvailable);
    void ShowRewardedAdsLoading(AdAction reward, AdAction adNotAvailable);
    void ShowAdNotAvailable();

    // ---- network ----
    // Online means the device reports any network (carrier data or local network).
    static bool IsOnline();
    void InternetReachability(AdAction online, AdAction offline);
    void InternetReachability(AdAction online);
    void InternetReachability(engine::Routine online, AdAction offline);
    void InternetReachability(AdAction online, engine::Routine offline);
    void InternetReachability(engine::Routine online, engine::Routine offline);
    void CheckInternetConnection();
    void ShowNoInternetUI();
    void HideNoInternetUI();
    void OpenWifiSettings();

    // ---- analytics (nothing is sent offline) ----
    void AnalyticsLog(std::string_view name);
    void AnalyticsLog(std::string_view name, std::string_view parameterName, std::string_view parameterValue);
    void AnalyticsLogGroup(std::string_view eventName, int totalParameters,
                           const std::vector<std::string>& parameterName,
                           const std::vector<std::string>& parameterValue);

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void EnterLeftSidedAd();
    void ExitLeftSidedAd();
    void SetOverlay(const engine::Ref<engine::SceneObject>& panel, bool on);
    engine::Routine LoadingPanel(AdAction behaviour);
    engine::Routine LoadingText(AdAction behaviour);
    engine::Routine LoadingCount(AdAction behaviour);
    engine::Routine FillerLoading(AdAction behaviour);
    engine::Routine RuntimeCommercial();
    engine::Routine AdNotAvailableNotice();
    void PlayTimerSound();

    engine::HookToken wifiClickToken_ = 0;
    bool runtimeCycleOn_ = false;  // Stop ends the cycle even when its countdown is already running
};

}  // namespace Tovrin::Advertisement
