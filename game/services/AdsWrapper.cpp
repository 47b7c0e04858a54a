/*
 * Stands between the game and the ad manager: it shows banners by slot, puts waiting panels in
 * front of interstitials, passes on rewarded ads, watches the connection and forwards analytics
 * events. The interstitial helpers that take a continuation run it at once when the device is
 * offline; online they start a routine that shows a panel, requests the ad and then continues.
 * That continuation follows the routine's own timing and does not wait for word that the ad was
 * closed. The panels share one canvas, and the countdown keeps its remaining time in a member, so
 * only one countdown runs at a time.
 */
#include "game/services/AdsWrapper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/device/Device.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/flow/SoundManager.h"
#include "packages/ads/AdManager.h"

namespace Tovrin::Advertisement {
namespace {

void SetActive(const engine::Ref<engine::SceneObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}

constexpr double kLoadingPanelLead = 1.5;  // panel up before the interstitial
constexpr double kLoadingPanelTail = 0.5;  // panel stays after it
constexpr double kLoadingTextLead = 1.5;
constexpr double kAdNotAvailableSeconds = 2;  // real time: the notice must end even while paused

}  // namespace

// ---------------- banners ----------------
void AdsWrapper::ShowSmallBannerTop() {
    // The slot numbers 0 to 4 used by these methods are the ad manager's banner indices; a Show
    // and its Hide must keep the same number.
    ads::AdManager::Instance().ShowBanner(0);
}
void AdsWrapper::HideSmallBannerTop() {
    ads::AdManager::Instance().HideBanner(0);
}
void AdsWrapper::ShowSmallBannerTopLeft() {
    ads::AdManager::Instance().ShowBanner(1);
}
void AdsWrapper::HideSmallBannerTopLeft() {
    ads::AdManager::Instance().HideBanner(1);
}
void AdsWrapper::ShowSmallBannerTopRight() {
    ads::AdManager::Instance().ShowBanner(2);
}
void AdsWrapper::HideSmallBannerTopRight() {
    ads::AdManager::Instance().HideBanner(2);
}
void AdsWrapper::ShowMediumBannerBottomLeft() {
    ads::AdManager::Instance().ShowBanner(3);
}
void AdsWrapper::HideMediumBannerBottomLeft() {
    ads::AdManager::Instance().HideBanner(3);
}
void AdsWrapper::ShowMediumBannerBottomRight() {
    ads::AdManager::Instance().ShowBanner(4);
}
void AdsWrapper::HideMediumBannerBottomRight() {
    ads::AdManager::Instance().HideBanner(4);
}
void AdsWrapper::HideAllBanners() {
    ads::AdManager::Instance().HideAllBanners();
}

// ---------------- lifecycle ----------------
void AdsWrapper::OnEnable() {
    Tovrin::Events::EventBus<OnEnterLeftSidedAd>::Register(&enterLeftSidedAdEventBinding);
    Tovrin::Events::EventBus<OnExitLeftSidedAd>::Register(&exitLeftSidedAdEventBinding);
}

void AdsWrapper::OnDisable() {
    Tovrin::Events::EventBus<OnEnterLeftSidedAd>::Deregister(&enterLeftSidedAdEventBinding);
    Tovrin::Events::EventBus<OnExitLeftSidedAd>::Deregister(&exitLeftSidedAdEventBinding);
}

void AdsWrapper::OnStart() {
    // The flag is read once here: switching it on later starts the periodic checks in OnUpdate but
    // leaves the settings button without its listener.
    if (!isCheckingInternet) return;
    SetActive(noInternetPanel, false);
    Invoke([this] { CheckInternetConnection(); }, INITIAL_DELAY);
    if (openSettingsButton) wifiClickToken_ = openSettingsButton->onClick.AddListener([this] { OpenWifiSettings(); });
}

void AdsWrapper::OnDestroy() {
    // The listener captures a plain pointer to this component, so it must be taken off before the
    // component goes; a button that lives longer would call into freed memory.
    if (openSettingsButton && wifiClickToken_) openSettingsButton->onClick.RemoveListener(wifiClickToken_);
    wifiClickToken_ = 0;
}

void AdsWrapper::OnUpdate() {
    // Game time: the check stands still while the game is paused at time scale 0.
    if (isCheckingInternet && !isChecking && engine::Time::time() - lastCheckTime >= checkInterval)
        CheckInternetConnection();
}

void AdsWrapper::EnterLeftSidedAd() {
    HideSmallBannerTopRight();
    ShowMediumBannerBottomLeft();
}

// Exact mirror of EnterLeftSidedAd. The top right banner is shown on leaving whether or not it was
// up on entering.
void AdsWrapper::ExitLeftSidedAd() {
    HideMediumBannerBottomLeft();
    ShowSmallBannerTopRight();
}

// The canvas is the common parent switch for the overlays: turning one panel off also turns off
// the canvas that another panel may be using.
void AdsWrapper::SetOverlay(const engine::Ref<engine::SceneObject>& panel, bool on) {
    SetActive(loadingCanvas, on);
    SetActive(panel, on);
}

// ---------------- interstitials ----------------
void AdsWrapper::ShowInterstitial() {
    ads::AdManager::Instance().ShowInterstitial();
}

void AdsWrapper::ShowInterstitialWithLoadingPanel(AdAction Behaviour, AdAction noInternet) {
    if (IsOnline()) {
        StartRoutine(LoadingPanel(std::move(Behaviour)));
        return;
    }
    // Offline both actions run, the normal continuation first and the notice second. Online,
    // noInternet is not called at all.
    Behaviour();
    noInternet();
}

// The continuation comes about 2 s after the panel appears: 1.5 s before the ad request and 0.5 s
// after it, both in real time.
engine::Routine AdsWrapper::LoadingPanel(AdAction behaviour) {
    SetOverlay(loadingPanel, true);
    co_await engine::RealSeconds(kLoadingPanelLead);
    ShowInterstitial();
    co_await engine::RealSeconds(kLoadingPanelTail);
    SetOverlay(loadingPanel, false);
    // Called after the overlay is down, so a continuation that opens another overlay does not have
    // its canvas switched off by this routine.
    behaviour();
}

void AdsWrapper::ShowInterstitialWithLoadingText(AdAction Behaviour) {
    if (IsOnline()) {
        StartRoutine(LoadingText(std::move(Behaviour)));
        return;
    }
    Behaviour();
}

// Has no tail, unlike LoadingPanel: after the 1.5 s lead the ad request, the hiding of the text
// and the continuation follow in one step.
engine::Routine AdsWrapper::LoadingText(AdAction behaviour) {
    SetOverlay(loadingTextPanel, true);
    co_await engine::RealSeconds(kLoadingTextLead);
    ShowInterstitial();
    SetOverlay(loadingTextPanel, false);
    behaviour();
}

void AdsWrapper::ShowInterstitialWithLoadingCount(AdAction Behaviour) {
    // An earlier countdown is stopped first because both would count down the same currentTime.
    // The continuation of the stopped one is not run.
    StopRoutine(countDownInterstitial);
    countDownInterstitial = {};
    if (!IsOnline()) {
        Behaviour();
        return;
    }
    // Starts from whole seconds: a countdownTime of 5.9 begins at 5.
    currentTime = std::trunc(countdownTime);
    SetOverlay(loadingCountPanel, true);
    countDownInterstitial = StartRoutine(LoadingCount(std::move(Behaviour)));
}

void AdsWrapper::CancelLoadingCount() {
    // Must be read before the routine is stopped and its handle cleared. When no countdown was
    // running, the overlay is left alone, since the canvas may belong to another panel.
    const bool wasRunning = countDownInterstitial.IsRunning();
    StopRoutine(countDownInterstitial);
    countDownInterstitial = {};
    if (!wasRunning) return;
    currentTime = 0;
    SetOverlay(loadingCountPanel, false);
}

void AdsWrapper::PlayTimerSound() {
    SoundManager* sound = SoundManager::Instance();
    if (!sound) return;
    // Started again once it has ended, not every frame: a clip restarted 60 times a second is a buzz.
    if (sound->sfxAudioSource && sound->timerAudioClip && sound->sfxAudioSource->clip == sound->timerAudioClip &&
        sound->sfxAudioSource->isPlaying())
        return;
    sound->PlayNormalTimerSound();
}

// Counts currentTime down frame by frame, then requests the ad and continues. The owner of the
// continuation is tested on each pass, so the countdown ends without an ad once the asker is gone.
engine::Routine AdsWrapper::LoadingCount(AdAction behaviour) {
    while (currentTime > 0) {
        if (behaviour.OwnerGone()) {
            // Whoever asked is gone (a scene change): nobody is left to continue for.
            currentTime = 0;
            SetOverlay(loadingCountPanel, false);
            co_return;
        }
        // Repeated each frame, so the panel comes back if another overlay has switched off the
        // shared canvas in the meantime.
        SetOverlay(loadingCountPanel, true);
        // Rounded down, so a count from 3 shows 3 on the first frame only, then 2, 1, and 0 during
        // the last second.
        if (loadingCountText) loadingCountText->text = std::to_string(static_cast<int>(std::floor(currentTime)));
        PlayTimerSound();
        currentTime -= engine::Time::deltaTime();
        co_await engine::EndOfFrame();
    }
    // The owner can also go during the last wait, after the test in the loop, and a countdown that
    // starts at 0 never enters the loop. This test covers both before the ad is requested.
    if (behaviour.OwnerGone()) {
        currentTime = 0;
        SetOverlay(loadingCountPanel, false);
        co_return;
    }
    ShowInterstitial();
    // The timer clip may still be playing when the count ends; it is cut here so that it does not
    // run on after the countdown.
    if (SoundManager* sound = SoundManager::Instance())
        if (sound->sfxAudioSource) sound->sfxAudioSource->Stop();
    currentTime = 0;
    SetOverlay(loadingCountPanel, false);
    behaviour();
}

void AdsWrapper::ShowInterstitialWithFillerLoading(AdAction Behaviour) {
    // Done before the connection test, so the time scale is 1 on all paths, including the offline
    // one that continues at once.
    engine::Time::SetTimeScale(1);
    if (!IsOnline()) {
        Behaviour();
        return;
    }
    // Written as a negated comparison so that NaN is refused along with 0 and negative values; the
    // routine divides by this duration.
    if (!(fillerLoadingTotalDuration > 0)) {
        engine::Log::Error("AdsWrapper: fillerLoadingTotalDuration must be above 0; the bar is skipped");
        ShowInterstitial();
        Behaviour();
        return;
    }
    StartRoutine(FillerLoading(std::move(Behaviour)));
}

engine::Routine AdsWrapper::FillerLoading(AdAction behaviour) {
    SetOverlay(fillerLoadingPanel, true);
    if (fillerProgressText) fillerProgressText->text = "0%";
    if (fillerImage) fillerImage->SetFillAmount(0);
    // Copied once, so a change to the field while the bar is filling cannot move the end or the
    // trigger point.
    const float total = fillerLoadingTotalDuration;
    const float trigger = total * fillerLoadingAdTriggerFraction;
    float counter = 0;
    // The last pass normally overshoots the total, and the clamp below keeps the bar at 100%: with
    // a total of 4, a counter of 4.01 still gives 1.
    while (counter <= total) {
        const float dt = engine::Time::deltaTime();
        counter += dt;
        const float p = std::clamp(counter / total, 0.0f, 1.0f);
        // Halves go to the even neighbour: a progress of 0.125 is 12.5 and shows as 12%.
        if (fillerProgressText) fillerProgressText->text = std::to_string(engine::RoundHalfEven(p * 100.0)) + "%";
        if (fillerImage) fillerImage->SetFillAmount(p);
        // Fires on the frame in which the counter crosses the trigger. With a total of 4 and a
        // fraction of 0.5 the trigger is 2: a step from 1.98 to 2.01 fires, the next one does not.
        // The fraction must be above 0 and at most 1 for a crossing to be certain.
        if (counter >= trigger && counter - dt < trigger) ShowInterstitial();
        co_await engine::EndOfFrame();
    }
    SetOverlay(fillerLoadingPanel, false);
    behaviour();
}

void AdsWrapper::StartRuntimeCommercial() {
    runtimeCycleOn_ = true;
    // Ends a wait already in progress, so calling this twice restarts the interval and does not
    // leave two cycles running.
    StopRoutine(runtimeInterstitial);
    runtimeInterstitial = StartRoutine(RuntimeCommercial());
}

void AdsWrapper::StopRuntimeCommercial() {
    runtimeCycleOn_ = false;
    StopRoutine(runtimeInterstitial);
    runtimeInterstitial = {};
}

// One pass of the cycle: wait, then a countdown whose continuation starts the next pass. Online,
// with adAfterSeconds at 60 and a countdown of 5, the ads come about 65 s apart.
engine::Routine AdsWrapper::RuntimeCommercial() {
    co_await engine::Seconds(adAfterSeconds);
    // The countdown this starts outlives a Stop; its continuation must not revive a stopped cycle.
    ShowInterstitialWithLoadingCount(AdAction(this, [this] {
        if (runtimeCycleOn_) StartRuntimeCommercial();
    }));
}

// ---------------- rewarded ----------------
void AdsWrapper::ShowRewardedAds(AdAction reward, AdAction noInternet, AdAction adNotAvailable) {
    // Offline only noInternet runs; reward and adNotAvailable are dropped. The connection is
    // tested in this overload alone, and the shorter one goes straight to the ad manager.
    if (!IsOnline()) {
        noInternet();
        return;
    }
    ShowRewardedAds(std::move(reward), std::move(adNotAvailable));
}

void AdsWrapper::ShowRewardedAds(AdAction reward, AdAction adNotAvailable) {
    // The manager takes plain functions and may call them much later. ToFunction packs the owner
    // test into them, so a reward whose owner has been destroyed by then does nothing.
    ads::AdManager::Instance().ShowRewardedAd(reward.ToFunction(), adNotAvailable.ToFunction());
}

void AdsWrapper::ShowRewardedAdsLoading(AdAction reward, AdAction noInternet, AdAction adNotAvailable) {
    if (!IsOnline()) {
        noInternet();
        return;
    }
    ShowRewardedAdsLoading(std::move(reward), std::move(adNotAvailable));
}

void AdsWrapper::ShowRewardedAdsLoading(AdAction reward, AdAction adNotAvailable) {
    // Differs from ShowRewardedAds only in the manager call used; the continuations are wrapped in
    // the same way.
    ads::AdManager::Instance().ShowRewardedAdWithLoading(reward.ToFunction(), adNotAvailable.ToFunction());
}

void AdsWrapper::ShowAdNotAvailable() {
    StartRoutine(AdNotAvailableNotice());
}

engine::Routine AdsWrapper::AdNotAvailableNotice() {
    engine::Log::Info("AdsWrapper: no advertisement available right now");
    SetOverlay(adNotAvailable, true);
    co_await engine::RealSeconds(kAdNotAvailableSeconds);
    SetOverlay(adNotAvailable, false);
}

// ---------------- network ----------------
bool AdsWrapper::IsOnline() {
    // Whatever is not reported as NotReachable counts as online, whichever kind of network it is.
    return engine::Device::internetReachability() != engine::NetworkReachability::NotReachable;
}

void AdsWrapper::InternetReachability(AdAction online, AdAction offline) {
    if (IsOnline())
        online();
    else
        offline();
}

void AdsWrapper::InternetReachability(AdAction online) {
    if (IsOnline()) online();
}

// The routine overloads start the chosen routine on this component; actions are called directly,
// before the method returns.
void AdsWrapper::InternetReachability(engine::Routine online, AdAction offline) {
    if (IsOnline())
        StartRoutine(std::move(online));
    else
        offline();
}

void AdsWrapper::InternetReachability(AdAction online, engine::Routine offline) {
    if (IsOnline())
        online();
    else
        StartRoutine(std::move(offline));
}

void AdsWrapper::InternetReachability(engine::Routine online, engine::Routine offline) {
    // Only the selected operand is evaluated, so just one routine is moved from and started; the
    // other is discarded with its parameter.
    StartRoutine(IsOnline() ? std::move(online) : std::move(offline));
}

void AdsWrapper::CheckInternetConnection() {
    if (isChecking) return;
    isChecking = true;
    // Stamped here and not in OnUpdate, so the delayed first check from OnStart also restarts the
    // interval.
    lastCheckTime = engine::Time::time();
    // The panel is set on every check, not just when the state changes, so no earlier result has
    // to be remembered.
    if (IsOnline())
        HideNoInternetUI();
    else
        ShowNoInternetUI();
    isChecking = false;
}

void AdsWrapper::ShowNoInternetUI() {
    SetOverlay(noInternetPanel, true);
}

void AdsWrapper::HideNoInternetUI() {
    SetOverlay(noInternetPanel, false);
}

void AdsWrapper::OpenWifiSettings() {
    // Opening the settings screen needs no permission, so none is asked for.
    if (!engine::Android::StartActivity(kWifiSettingsAction))
        engine::Log::Error(std::string("Error opening WiFi settings: the intent ") + kWifiSettingsAction +
                           " was not started");
}

// ---------------- analytics ----------------
void AdsWrapper::AnalyticsLog(std::string_view name) {
    // Events raised while offline are dropped, not queued; the same holds for the other two
    // logging methods.
    if (IsOnline()) ads::AdManager::Instance().LogEvent(name);
}

void AdsWrapper::AnalyticsLog(std::string_view name, std::string_view parameterName, std::string_view parameterValue) {
    if (IsOnline()) ads::AdManager::Instance().LogEvent(name, parameterName, parameterValue);
}

void AdsWrapper::AnalyticsLogGroup(std::string_view eventName, int totalParameters,
                                   const std::vector<std::string>& parameterName,
                                   const std::vector<std::string>& parameterValue) {
    if (!IsOnline()) return;
    // The count may be smaller than the lists: 2 with three names and three values sends the first
    // two pairs. A larger count is refused as a whole, because the loop below would read past the
    // end of a list.
    if (totalParameters < 0 || static_cast<size_t>(totalParameters) > parameterName.size() ||
        static_cast<size_t>(totalParameters) > parameterValue.size()) {
        engine::Log::Error("AdsWrapper: event " + std::string(eventName) + " announces " +
                           std::to_string(totalParameters) + " parameters but has " +
                           std::to_string(parameterName.size()) + " names and " +
                           std::to_string(parameterValue.size()) + " values; it is not sent");
        return;
    }
    std::vector<analytics::Parameter> params;
    params.reserve(static_cast<size_t>(totalParameters));
    for (int i = 0; i < totalParameters; ++i) params.push_back({parameterName[i], parameterValue[i]});
    ads::AdManager::Instance().LogEvent(eventName, std::move(params));
}

}  // namespace Tovrin::Advertisement
