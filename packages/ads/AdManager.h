#pragma once
// Ad SDK stand-in: a local ad network that really shows its ads. Banners sit in five fixed slots of
// its own overlay canvas; interstitials and rewarded ads are full-screen "Advertisement" cards with
// a close button. With AdSettings::closeBySelf (headless runs) a full-screen ad closes by itself
// after a short time; otherwise it waits for its close button. Every banner and ad it shows is one
// info line in the log. It also carries the analytics handler the game reports events through.
//
// It lives on its own object ("AdNetwork") that survives scene changes, made on first use.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "packages/ads/AdSettings.h"
#include "packages/analytics/Analytics.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace ads {

inline constexpr int kBannerSlotCount = 5;
// "small, top", "small, top left", "small, top right", "medium, bottom left", "medium, bottom right";
// empty for a slot that does not exist.
std::string_view BannerSlotName(int slot);

// Sorting order of the network's canvas: above every canvas of the game.
inline constexpr int kAdCanvasSortingOrder = 30000;

class AdManager final : public engine::Component {
public:
    static AdManager& Instance();
    static AdManager* Existing();  // never makes one

    // Banners. A slot outside 0..4 is refused with a warning.
    void ShowBanner(int slot);
    void HideBanner(int slot);
    void HideAllBanners();
    bool IsBannerShown(int slot) const;

    // Shows the loaded interstitial; while another full-screen ad is up the request is dropped.
    void ShowInterstitial();
    // Ready (AdSettings::rewarded is not Unavailable and no other ad is on screen): shows it and runs
    // `reward` once the reward is earned. Not ready: `failed` runs at once and a new ad is loaded.
    void ShowRewardedAd(std::function<void()> reward, std::function<void()> failed);
    // The same after the network's own "Ad starts in N" countdown.
    void ShowRewardedAdWithLoading(std::function<void()> reward, std::function<void()> failed);

    // Analytics handler: forwards to the analytics SDK, which records once it has initialised.
    void LogEvent(std::string_view event);
    void LogEvent(std::string_view event, std::string_view parameterName, std::string_view parameterValue);
    void LogEvent(std::string_view event, std::vector<analytics::Parameter> params);

    // The full-screen ad (or its loading countdown) on screen, if any.
    bool IsShowingFullScreenAd() const;
    engine::SceneObject* fullScreenAd() const;
    // The close button of a full-screen ad.
    void CloseFullScreenAd();

    int interstitialsShown() const { return interstitialsShown_; }
    int rewardedAdsShown() const { return rewardedShown_; }
    int rewardsEarned() const { return rewardsEarned_; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    enum class Kind { Interstitial, Rewarded };
    engine::Routine FullScreen(Kind kind, std::function<void()> reward, bool withLoading);
    engine::SceneObject* BuildCard(Kind kind, engine::ui::Text*& status);
    engine::SceneObject* BuildLoadingCard(engine::ui::Text*& count);
    void BuildCanvas();
    bool CheckSlot(int slot) const;
    void StartRewarded(std::function<void()> reward, std::function<void()> failed, bool withLoading);

    engine::Ref<engine::SceneObject> canvas_;
    engine::Ref<engine::SceneObject> banners_[kBannerSlotCount];
    engine::Ref<engine::SceneObject> fullScreen_;
    bool busy_ = false;  // a full-screen ad (or its countdown) owns the screen
    bool closeRequested_ = false;
    int interstitialsShown_ = 0;
    int rewardedShown_ = 0;
    int rewardsEarned_ = 0;

    static inline engine::Ref<AdManager> instance_;
};

}  // namespace ads
