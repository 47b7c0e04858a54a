#pragma once
// The seven-day reward calendar of the menu: once every `secondsToWait` seconds the player claims
// the coins of the current day; days run 0..6 and start over. A rewarded ad skips the wait.
//
// Time: "LastRewarded" keeps its stored form (decimal 100-ns ticks of local time), but every
// elapsed-time sum is done on UTC ticks, so a time-zone or daylight-saving change during a run does
// not move the wait. A clock turned back (the claim appears to lie in the future) does not end the
// wait: the claim time is moved to now instead, so turning the clock back and forth never yields a
// second claim within one wait.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "game/core/PrefKeys.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace Tovrin::Advertisement {

// One day of the calendar (editor data).
struct Reward {
    engine::Ref<engine::ui::Button> button;
    int reward = 0;  // coins
    engine::Hook<> onAvailable;
    engine::Hook<> onClaimed;
    engine::Hook<> onNotAvailable;
};

// The reward-granted popup (editor data).
struct RewardGranted {
    engine::Ref<engine::SceneObject> obj;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::ui::Text> text;      // optional
    std::vector<std::string> rewardSprites;  // sprite name per day
    // Without a label the popup is shown as a fresh copy that stays; the copy is made from this
    // template (our objects are copied only through templates). Empty: the popup itself is shown.
    engine::Template copyTemplate;
};

class DailyReward7 final : public engine::Component {
public:
    static constexpr int TotalDays = 7;
    static constexpr int SecondsInADay = 86400;
    static constexpr float kPopupSeconds = 5;

    // Editor data.
    int secondsToWait = SecondsInADay;
    std::vector<Reward> rewardButtons = std::vector<Reward>(TotalDays);
    engine::Ref<engine::ui::Text> displayText;
    bool allowBothClaimOptions = false;
    uint64_t lastRewarded = 0;  // local ticks of the last claim, as stored; 0 = never
    float secondsLeft = 0;
    engine::Ref<engine::SceneObject> dailyRewardPanel, rewardedAdBtn, claimNowBtn;
    // The key the coins go to. Only the editor default: at start it becomes the setup asset's
    // total-coins key, the balance the rest of the game shows and spends.
    std::string coinPref = PrefKeys::kTotalCoins;
    RewardGranted rewardGranted;

    void OnGetRewardButton();
    void OnGetRewardButton(int day);
    void OnRewardAdButton();
    bool CanGetReward();
    std::string GetRemainingTimeText() const;
    void ResetAllClaimDays();

    // The stored day, checked: a value outside 0..6 is reported and replaced by 0.
    int StoredDay();

    static constexpr const char* kClaimMessage = "YOU HAVE GOT {0}$ COINS";

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void SetInteractable(int day, bool on);
    void ResetRewardUI();
    void ShowRewardMessage(int day, int reward);
    void LoadLastRewarded();
    int64_t AnchorUtc();  // UTC ticks of lastRewarded; 0 when never claimed
    void Reanchor(int64_t nowUtc);
    bool ValidDay(int day) const { return day >= 0 && day < TotalDays && day < static_cast<int>(rewardButtons.size()); }
    engine::Routine DeactivateAfter(engine::Ref<engine::SceneObject> obj, float seconds);
    static std::string ClaimKey(int day) { return PrefKeys::Indexed(PrefKeys::kClaimDay, day); }

    int64_t anchorUtc_ = 0;
    uint64_t anchoredFrom_ = 0;  // the lastRewarded value anchorUtc_ was worked out from
    bool waitOverHandled_ = false;
    struct Listener {
        engine::Ref<engine::ui::Button> button;
        engine::HookToken token = 0;
    };
    std::vector<Listener> listeners_;
    std::vector<int> adClaimDaysWired_;
    void Listen(engine::ui::Button* button, std::function<void()> fn);
};

}  // namespace Tovrin::Advertisement
