/*
 * Runs a seven-day reward calendar whose state lives in preferences: the last claim time, the
 * current day and one claimed flag per day. CanGetReward is the hub. It is polled each frame,
 * refreshes secondsLeft and also has side effects, since it can move the stored claim time or
 * reset the claim flags. A claim commits coins, time, flag and next day as one batch, and only
 * then updates the fields in memory, the popup and the buttons. A watched ad only clears the claim
 * time, so the normal claim path still pays out. LoadLastRewarded has to run before the first
 * CanGetReward.
 */
#include "game/services/DailyReward7.h"

#include <limits>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameDataAssets.h"
#include "game/core/StoredCounters.h"
#include "game/services/AdsWrapper.h"

namespace Tovrin::Advertisement {
namespace {

// Returns the text on the first child of the popup's first child, or null when the popup or either
// level is missing, so callers test the result before writing.
engine::ui::Text* GrandchildLabel(engine::SceneObject* popup) {
    if (!popup || popup->transform()->childCount() == 0) return nullptr;
    engine::Transform* child = popup->transform()->GetChild(0);
    if (child->childCount() == 0) return nullptr;
    return child->GetChild(0)->gameObject()->GetComponent<engine::ui::Text>();
}

}  // namespace

// ---------------- time ----------------
void DailyReward7::LoadLastRewarded() {
    const std::string stored = engine::Prefs::GetString(PrefKeys::kLastRewarded, "0");
    uint64_t ticks = 0;
    // The upper bound matters because AnchorUtc casts the value to a signed 64-bit number;
    // anything larger would turn negative there.
    if (!engine::TryParseUInt64(stored, ticks) || ticks > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        engine::Log::Warning("DailyReward7: the stored LastRewarded \"" + stored +
                             "\" is not a tick count; the reward counts as never claimed");
        ticks = 0;
    }
    lastRewarded = ticks;
}

int64_t DailyReward7::AnchorUtc() {
    if (lastRewarded == 0) return 0;
    // The conversion is repeated only when lastRewarded has changed. With a local offset of +2
    // hours, 72,000,000,000 ticks are subtracted once, and a later offset change leaves the anchor
    // alone.
    if (anchoredFrom_ != lastRewarded) {
        // The stored form is local time; turn it into UTC once, with the offset in force now, and
        // keep that instant for the rest of the run.
        anchorUtc_ = static_cast<int64_t>(lastRewarded) - engine::Clock::Current().LocalOffsetTicks();
        anchoredFrom_ = lastRewarded;
    }
    return anchorUtc_;
}

// Sets the stored form, the UTC anchor and its source value together. If anchoredFrom_ were left
// behind, the next AnchorUtc call would convert again with whatever offset is then in force.
void DailyReward7::Reanchor(int64_t nowUtc) {
    const engine::Clock& clock = engine::Clock::Current();
    lastRewarded = static_cast<uint64_t>(nowUtc + clock.LocalOffsetTicks());
    anchorUtc_ = nowUtc;
    anchoredFrom_ = lastRewarded;
    engine::Prefs::SetString(PrefKeys::kLastRewarded, std::to_string(lastRewarded));
}

bool DailyReward7::CanGetReward() {
    const int64_t nowUtc = engine::Clock::Current().UtcNowTicks();
    const int64_t anchor = AnchorUtc();
    int64_t elapsed = 0;
    // This case is tested first because AnchorUtc returns 0 for "never claimed", which is a marker
    // and not an instant to measure from.
    if (lastRewarded == 0) {
        elapsed = nowUtc / engine::kTicksPerSecond;  // never claimed: since the start of the calendar
    } else if (nowUtc < anchor) {
        // The clock was turned back past the last claim. That proves nothing about time passed, so
        // the wait starts again from now rather than counting as over.
        Reanchor(nowUtc);
        elapsed = 0;
    } else {
        elapsed = (nowUtc - anchor) / engine::kTicksPerSecond;
    }
    // Subtracted as 64-bit integers and converted last. With a wait of 86400 and 3600 seconds
    // elapsed this gives 82800, shown as "23h 00m 00s"; zero or less means the reward is open.
    secondsLeft = static_cast<float>(static_cast<int64_t>(secondsToWait) - elapsed);
    if (secondsLeft <= 0) {
        if (!waitOverHandled_) {
            // Once per ended wait, not every frame: the flags are written one time only.
            ResetRewardUI();
            waitOverHandled_ = true;
        }
        return true;
    }
    return false;
}

// Formats the value left by the latest CanGetReward call and does not read the clock itself, so
// that call has to come first.
std::string DailyReward7::GetRemainingTimeText() const {
    int64_t s = static_cast<int64_t>(secondsLeft);
    if (s < 0) s = 0;
    // Hours of the day only: whole days are not shown.
    return engine::Format("{0:D2}h {1:D2}m {2:D2}s", (s / 3600) % 24, (s / 60) % 60, s % 60);
}

// ---------------- stored state ----------------
int DailyReward7::StoredDay() {
    const int day = engine::Prefs::GetInt(PrefKeys::kDay);
    if (day >= 0 && day < TotalDays) return day;
    engine::Log::Warning("DailyReward7: the stored Day " + std::to_string(day) +
                         " is outside 0 to 6; the week starts again at day 0");
    // Writing the corrected value back keeps the warning from repeating, as OnUpdate reads the day
    // every frame.
    engine::Prefs::SetInt(PrefKeys::kDay, 0);
    return 0;
}

void DailyReward7::ResetAllClaimDays() {
    engine::PrefsBatch batch;
    for (int d = 0; d < TotalDays; ++d) engine::Prefs::SetInt(ClaimKey(d), 0);
    batch.Commit();
}

// Runs when a wait ends. Day 0 then means the week has wrapped or never begun, so the old flags
// are cleared; until that moment the flags of a finished week stay set and its days still count as
// claimed.
void DailyReward7::ResetRewardUI() {
    if (rewardedAdBtn) rewardedAdBtn->SetActive(false);
    if (StoredDay() == 0) ResetAllClaimDays();
}

// ---------------- buttons ----------------
void DailyReward7::SetInteractable(int day, bool on) {
    // The hooks fire on every call, not only on a change, and OnUpdate calls this each frame for
    // the current day, so whatever is attached to them must tolerate repetition.
    if (!ValidDay(day)) return;
    Reward& r = rewardButtons[static_cast<size_t>(day)];
    if (r.button) r.button->SetInteractable(on);
    if (on)
        r.onAvailable.Invoke();
    else
        r.onNotAvailable.Invoke();
}

// Keeps the button together with its token so that OnDestroy can detach the handler; the handlers
// registered here capture this and must not outlive the component.
void DailyReward7::Listen(engine::ui::Button* button, std::function<void()> fn) {
    if (!button) return;
    listeners_.push_back({engine::Ref<engine::ui::Button>(button), button->onClick.AddListener(std::move(fn))});
}

// ---------------- lifecycle ----------------
void DailyReward7::OnEnable() {
    // All days are set to not available first and the claimed ones marked afterwards, so onClaimed
    // has the last word on a claimed day. OnUpdate reopens the current day when it is due.
    for (int d = 0; d < TotalDays; ++d) SetInteractable(d, false);
    for (int d = 0; d < TotalDays; ++d)
        if (ValidDay(d) && engine::Prefs::GetInt(ClaimKey(d)) == 1)
            rewardButtons[static_cast<size_t>(d)].onClaimed.Invoke();
}

void DailyReward7::OnStart() {
    if (static_cast<int>(rewardButtons.size()) < TotalDays)
        engine::Log::Error("DailyReward7: " + std::to_string(rewardButtons.size()) +
                           " reward days are set up, 7 are needed; the missing days cannot be claimed");
    if (SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup); setup && !setup->totalCoinsPref.empty()) {
        coinPref = setup->totalCoinsPref;
    } else {
        engine::Log::Warning("DailyReward7: the setup asset names no total-coins key; coins go to " + coinPref);
    }

    LoadLastRewarded();
    // When the reward is open, this call has already hidden the ad button through ResetRewardUI,
    // so only the waiting branch needs to touch it.
    if (!CanGetReward()) {
        if (rewardedAdBtn) rewardedAdBtn->SetActive(true);
    } else {
        if (dailyRewardPanel) dailyRewardPanel->SetActive(true);
        SetInteractable(StoredDay(), true);
    }

    if (claimNowBtn) Listen(claimNowBtn->GetComponent<engine::ui::Button>(), [this] { OnGetRewardButton(); });
    if (rewardedAdBtn) Listen(rewardedAdBtn->GetComponent<engine::ui::Button>(), [this] { OnRewardAdButton(); });
    if (allowBothClaimOptions)
        for (int j = 0; j < TotalDays; ++j)
            if (ValidDay(j))
                Listen(rewardButtons[static_cast<size_t>(j)].button.get(), [this, j] { OnGetRewardButton(j); });
}

void DailyReward7::OnUpdate() {
    // Must come before the text and the button update: it refreshes secondsLeft and may reset the
    // stored day that both steps rely on.
    const bool available = CanGetReward();
    if (displayText) displayText->text = available ? "Claim Now!" : GetRemainingTimeText();
    SetInteractable(StoredDay(), available);
}

void DailyReward7::OnDestroy() {
    for (Listener& l : listeners_)
        if (l.button) l.button->onClick.RemoveListener(l.token);
    listeners_.clear();
}

// ---------------- claiming ----------------
void DailyReward7::OnGetRewardButton() {
    OnGetRewardButton(StoredDay());
}

void DailyReward7::OnGetRewardButton(int day) {
    // Also stops a double payout when a day button carries two claim handlers: the first one moves
    // lastRewarded to now, so with a positive wait the second finds the reward closed.
    if (!CanGetReward()) return;
    if (!ValidDay(day)) {
        engine::Log::Error("DailyReward7: there is no reward day " + std::to_string(day));
        return;
    }
    const int reward = rewardButtons[static_cast<size_t>(day)].reward;
    // Day 2 is followed by 3, and day 6 by 0.
    const int nextDay = day + 1 < TotalDays ? day + 1 : 0;
    const engine::Clock& clock = engine::Clock::Current();
    const int64_t nowUtc = clock.UtcNowTicks();
    const uint64_t claimedAt = static_cast<uint64_t>(nowUtc + clock.LocalOffsetTicks());

    // Coins, claim time and claim state reach the store together: a kill in between can neither
    // lose the coins nor leave the claim open for a second time.
    engine::PrefsBatch batch;
    engine::Prefs::SetInt(coinPref, StoredCounters::AddClamped(StoredCounters::Read(coinPref), reward));
    engine::Prefs::SetString(PrefKeys::kLastRewarded, std::to_string(claimedAt));
    engine::Prefs::SetInt(ClaimKey(day), 1);
    engine::Prefs::SetInt(PrefKeys::kDay, nextDay);
    // Leaving before the fields below change keeps lastRewarded as it was, so the reward stays
    // open and the player can try again.
    if (!batch.Commit()) {
        engine::Log::Error("DailyReward7: the claim of day " + std::to_string(day) +
                           " could not be saved; nothing was granted");
        return;
    }
    lastRewarded = claimedAt;
    // Uses the same clock reading as claimedAt, which spares AnchorUtc a second conversion.
    anchorUtc_ = nowUtc;
    anchoredFrom_ = claimedAt;
    waitOverHandled_ = false;

    ShowRewardMessage(day, reward);
    for (int i = 0; i <= nextDay; ++i) {
        SetInteractable(i, false);
        if (engine::Prefs::GetInt(ClaimKey(i)) == 1) rewardButtons[static_cast<size_t>(i)].onClaimed.Invoke();
    }
    if (rewardedAdBtn) rewardedAdBtn->SetActive(true);
    // Needed when the week wraps: after day 6 the loop above covers day 0 alone and would not mark
    // the day just claimed.
    rewardButtons[static_cast<size_t>(day)].onClaimed.Invoke();
}

// Works in two ways. Without a label of its own, the text goes to the grandchild label and the
// copy or popup stays up; with one, the popup is filled, given the day's picture and hidden after
// kPopupSeconds.
void DailyReward7::ShowRewardMessage(int day, int reward) {
    const std::string message = engine::Format(kClaimMessage, reward);
    engine::SceneObject* popup = rewardGranted.obj.get();
    if (!rewardGranted.text) {
        if (engine::ui::Text* label = GrandchildLabel(popup)) label->text = message;
        if (rewardGranted.copyTemplate) {
            engine::SceneObject* copy =
                engine::Instantiate(rewardGranted.copyTemplate, popup ? popup->transform()->parent() : nullptr);
            if (copy) {
                if (engine::ui::Text* label = GrandchildLabel(copy)) label->text = message;
                copy->SetActive(true);  // the copy is shown and stays
            }
        } else if (popup) {
            popup->SetActive(true);
        }
        return;
    }
    if (popup) popup->SetActive(true);
    rewardGranted.text->text = message;
    if (rewardGranted.image) {
        if (day < static_cast<int>(rewardGranted.rewardSprites.size())) {
            rewardGranted.image->SetSprite(rewardGranted.rewardSprites[static_cast<size_t>(day)]);
            rewardGranted.image->SetNativeSize();
        } else {
            engine::Log::Error("DailyReward7: no reward picture is set for day " + std::to_string(day));
        }
    }
    if (popup && popup->activeInHierarchy()) StartRoutine(DeactivateAfter(rewardGranted.obj, kPopupSeconds));
}

// Takes the reference by value so that it lives in the coroutine frame during the wait, and tests
// it again afterwards because the object may be gone by then.
engine::Routine DailyReward7::DeactivateAfter(engine::Ref<engine::SceneObject> obj, float seconds) {
    co_await engine::Seconds(seconds);
    if (obj) obj->SetActive(false);
}

void DailyReward7::OnRewardAdButton() {
    AdsWrapper* ads = AdsWrapper::GetInstance();
    if (!ads) return;
    // The reward callback pays no coins and does not advance the day; it only opens the current
    // day for a claim. The two empty actions mean nothing extra is done here when offline or when
    // no ad is available.
    ads->ShowRewardedAds(AdAction(this,
                                  [this] {
                                      const int day = StoredDay();
                                      if (!ValidDay(day)) return;
                                      Reward& r = rewardButtons[static_cast<size_t>(day)];
                                      if (allowBothClaimOptions && r.button) {
                                          // One extra claim handler per day button is enough, however
                                          // many ads are watched.
                                          bool wired = false;
                                          for (int d : adClaimDaysWired_) wired = wired || d == day;
                                          if (!wired) {
                                              Listen(r.button.get(), [this] { OnGetRewardButton(); });
                                              adClaimDaysWired_.push_back(day);
                                          }
                                      }
                                      if (r.button) r.button->SetInteractable(true);
                                      // Zero stands for "never claimed", so the next CanGetReward
                                      // returns true. Clearing waitOverHandled_ below lets
                                      // ResetRewardUI run again and hide the ad button.
                                      engine::Prefs::SetString(PrefKeys::kLastRewarded, "0");
                                      LoadLastRewarded();
                                      waitOverHandled_ = false;
                                  }),
                         AdAction(), AdAction());
}

}  // namespace Tovrin::Advertisement
