/*
 * Draws banners and full-screen ads on one overlay canvas and tracks whether a full-screen ad is
 * running. Banners are built hidden at creation, and showing or hiding one only switches its
 * object. The interstitial and rewarded requests set busy_ and start the FullScreen routine, which
 * builds the card, waits for a close request or the time limit, removes the card, clears busy_ and
 * then runs an earned reward. The close button only raises closeRequested_, which the routine
 * polls once a frame.
 */
#include "packages/ads/AdManager.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace ads {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

struct SlotLayout {
    const char* name;
    Vector2 anchor;  // also the pivot: the banner hugs its corner or edge
    Vector2 size;
};
// The position in this table is the slot number callers pass, so reordering the rows moves banners
// that callers already refer to.
constexpr SlotLayout kSlots[kBannerSlotCount] = {
    {"small, top", {0.5f, 1}, {320, 50}},         {"small, top left", {0, 1}, {320, 50}},
    {"small, top right", {1, 1}, {320, 50}},      {"medium, bottom left", {0, 0}, {300, 250}},
    {"medium, bottom right", {1, 0}, {300, 250}},
};

// With equal anchors the size is the rectangle's own size. With anchors at opposite corners it is
// added to the parent's, so {0, 0} fills the parent exactly.
ui::RectTransform* Rect(SceneObject* obj, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 size,
                        Vector2 position = {}) {
    auto* rt = obj->GetOrAddComponent<ui::RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

SceneObject* Panel(const std::string& name, engine::Transform* parent, Color color) {
    SceneObject* obj = SceneObject::Create(name, parent);
    Rect(obj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    obj->AddComponent<ui::Image>()->color = color;
    return obj;
}

ui::Text* Label(const std::string& name, engine::Transform* parent, std::string text, int fontSize, Vector2 position,
                Vector2 size) {
    SceneObject* obj = SceneObject::Create(name, parent);
    Rect(obj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
    auto* t = obj->AddComponent<ui::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = ui::TextAnchor::MiddleCenter;
    t->color = Color::black;
    // Text takes no touches, so they reach the graphic beneath; the "X" label covers its whole
    // close button.
    t->raycastTarget = false;
    return t;
}

// Callers may pass an empty callback, and calling an empty std::function throws.
void RunIfSet(const std::function<void()>& fn) {
    if (fn) fn();
}

}  // namespace

std::string_view BannerSlotName(int slot) {
    // The view points at a string literal in kSlots, so it stays valid for the whole run.
    return slot >= 0 && slot < kBannerSlotCount ? std::string_view(kSlots[slot].name) : std::string_view();
}

AdManager& AdManager::Instance() {
    if (AdManager* existing = Existing()) return *existing;
    SceneObject* obj = SceneObject::Create("AdNetwork");
    engine::DontDestroyOnLoad(obj);
    AdManager* made = obj->AddComponent<AdManager>();
    // OnCreate registers the instance too; assigning it here makes it hold even if OnCreate has
    // not run yet.
    instance_ = made;
    return *made;
}

AdManager* AdManager::Existing() {
    if (!instance_) instance_ = engine::FindObjectOfType<AdManager>(true);
    return instance_.get();
}

void AdManager::OnCreate() {
    // The first manager keeps the role: a second one builds its own canvas but does not replace
    // it.
    if (!instance_) instance_ = this;
    BuildCanvas();
}

void AdManager::OnDestroy() {
    // Only the registered manager clears the pointer, so destroying a duplicate leaves the real
    // one reachable.
    if (instance_.get() == this) instance_.reset();
}

void AdManager::BuildCanvas() {
    SceneObject* root = gameObject();
    auto* canvas = root->GetOrAddComponent<ui::Canvas>();
    canvas->sortingOrder = kAdCanvasSortingOrder;
    canvas_ = root;
    for (int slot = 0; slot < kBannerSlotCount; ++slot) {
        const SlotLayout& layout = kSlots[slot];
        SceneObject* banner = SceneObject::Create("Banner " + std::to_string(slot), root->transform());
        // One value serves as both anchors and the pivot. Slot 4 has {1, 0}, so its bottom right
        // corner sits on the canvas's bottom right corner and its 300 by 250 area extends up and
        // to the left.
        Rect(banner, layout.anchor, layout.anchor, layout.anchor, layout.size);
        banner->AddComponent<ui::Image>()->color = Color{0.93f, 0.93f, 0.93f, 1};
        Label("Label", banner->transform(), "Advertisement", 16, {0, 0}, layout.size);
        banner->SetActive(false);
        banners_[slot] = banner;
    }
}

// Runs before kSlots or banners_ is indexed: slot 5 or -1 logs a warning and the caller returns
// without touching either.
bool AdManager::CheckSlot(int slot) const {
    if (slot >= 0 && slot < kBannerSlotCount) return true;
    engine::Log::Warning("Ads: banner slot " + std::to_string(slot) + " does not exist (0 to 4)");
    return false;
}

void AdManager::ShowBanner(int slot) {
    if (!CheckSlot(slot)) return;
    if (banners_[slot]) banners_[slot]->SetActive(true);
    engine::Log::Info("Ads: banner shown in slot " + std::to_string(slot) + " (" + kSlots[slot].name + ")");
}

void AdManager::HideBanner(int slot) {
    if (!CheckSlot(slot)) return;
    // Hiding a banner that is not up leaves no log line, whereas ShowBanner logs even when the
    // banner is already up.
    if (!IsBannerShown(slot)) return;
    banners_[slot]->SetActive(false);
    engine::Log::Info("Ads: banner hidden in slot " + std::to_string(slot) + " (" + kSlots[slot].name + ")");
}

void AdManager::HideAllBanners() {
    for (auto& b : banners_)
        if (b) b->SetActive(false);
    engine::Log::Info("Ads: all banners hidden");
}

bool AdManager::IsBannerShown(int slot) const {
    return slot >= 0 && slot < kBannerSlotCount && banners_[slot] && banners_[slot]->activeSelf();
}

bool AdManager::IsShowingFullScreenAd() const {
    // True from the moment a request is accepted, so it can hold while fullScreenAd() is still
    // null.
    return busy_;
}
SceneObject* AdManager::fullScreenAd() const {
    return fullScreen_.get();
}
void AdManager::CloseFullScreenAd() {
    // A request with no ad running is ignored. Otherwise the card stays until the routine next
    // checks the flag.
    if (busy_) closeRequested_ = true;
}

void AdManager::ShowInterstitial() {
    if (busy_) {
        engine::Log::Info("Ads: interstitial not shown: another ad is on screen");
        return;
    }
    // Set before the routine starts, so a second request in the same frame is already refused.
    busy_ = true;
    StartRoutine(FullScreen(Kind::Interstitial, nullptr, false));
}

void AdManager::ShowRewardedAd(std::function<void()> reward, std::function<void()> failed) {
    StartRewarded(std::move(reward), std::move(failed), false);
}

void AdManager::ShowRewardedAdWithLoading(std::function<void()> reward, std::function<void()> failed) {
    StartRewarded(std::move(reward), std::move(failed), true);
}

void AdManager::StartRewarded(std::function<void()> reward, std::function<void()> failed, bool withLoading) {
    if (Settings().rewarded == RewardedBehaviour::Unavailable || busy_) {
        engine::Log::Info("Ads: rewarded ad not available; loading a new one");
        // Runs inside the caller's own call, before ShowRewardedAd returns.
        RunIfSet(failed);
        return;
    }
    busy_ = true;
    // The failed callback is not passed on: once an ad has started, closing it early runs neither
    // callback.
    StartRoutine(FullScreen(Kind::Rewarded, std::move(reward), withLoading));
}

SceneObject* AdManager::BuildLoadingCard(ui::Text*& count) {
    SceneObject* root = Panel("Ad Loading", gameObject()->transform(), Color{0, 0, 0, 0.6f});
    SceneObject* card = SceneObject::Create("Card", root->transform());
    Rect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {360, 160});
    card->AddComponent<ui::Image>()->color = Color::white;
    count = Label("Count", card->transform(), "", 28, {0, 0}, {340, 60});
    return root;
}

// Hands the status label back through the reference so the routine can update it; for an
// interstitial it stays blank.
SceneObject* AdManager::BuildCard(Kind kind, ui::Text*& status) {
    const bool rewarded = kind == Kind::Rewarded;
    SceneObject* root = Panel(rewarded ? "Rewarded Ad" : "Interstitial Ad", gameObject()->transform(),
                              Color{0, 0, 0, 0.85f});  // the backdrop takes every touch meant for the game
    SceneObject* card = SceneObject::Create("Card", root->transform());
    Rect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {640, 400});
    card->AddComponent<ui::Image>()->color = Color::white;
    Label("Title", card->transform(), "Advertisement", 36, {0, 120}, {600, 60});
    Label("Body", card->transform(), rewarded ? "Rewarded video" : "Interstitial", 22, {0, 20}, {600, 40});
    status = Label("Status", card->transform(), "", 18, {0, -80}, {600, 30});

    SceneObject* close = SceneObject::Create("Close", card->transform());
    Rect(close, {1, 1}, {1, 1}, {1, 1}, {56, 56}, {-8, -8});
    close->AddComponent<ui::Image>()->color = Color{0.2f, 0.2f, 0.2f, 1};
    close->AddComponent<ui::Button>()->onClick.AddListener([this] { CloseFullScreenAd(); });
    Label("Label", close->transform(), "X", 28, {0, 0}, {56, 56})->color = Color::white;
    return root;
}

engine::Routine AdManager::FullScreen(Kind kind, std::function<void()> reward, bool withLoading) {
    const AdSettings settings = Settings();  // one ad keeps the rules it started with
    closeRequested_ = false;
    if (withLoading && settings.loadingCountdownSeconds > 0) {
        ui::Text* count = nullptr;
        SceneObject* loading = BuildLoadingCard(count);
        fullScreen_ = loading;
        // The label could be destroyed during a wait, so it is held by a Ref and checked before
        // each use.
        engine::Ref<ui::Text> countRef(count);
        engine::Log::Info("Ads: rewarded ad loading, starts in " + std::to_string(settings.loadingCountdownSeconds));
        // With the default 3 the card reads 3, 2, 1, one real second each, and the ad follows.
        for (int n = settings.loadingCountdownSeconds; n > 0; --n) {
            if (countRef) countRef->text = "Ad starts in " + std::to_string(n);
            co_await engine::RealSeconds(1.0);
        }
        engine::Destroy(loading);
    }

    const bool rewarded = kind == Kind::Rewarded;
    ui::Text* statusRaw = nullptr;
    SceneObject* card = BuildCard(kind, statusRaw);
    engine::Ref<ui::Text> status(statusRaw);
    fullScreen_ = card;
    // Drops a close request made during the countdown, which would otherwise shut the card before
    // its first frame.
    closeRequested_ = false;
    if (rewarded) {
        ++rewardedShown_;
        engine::Log::Info("Ads: rewarded ad shown");
    } else {
        ++interstitialsShown_;
        engine::Log::Info("Ads: interstitial shown");
    }

    // When the ad closes itself, the limit is also the watch time: with the defaults it ends at
    // 0.5 s or later and the reward is earned. With closeBySelf off, 5 s are needed, so closing at
    // 3.2 s earns nothing.
    const float watchSeconds = settings.closeBySelf ? settings.closeAfterSeconds : settings.rewardedWatchSeconds;
    // Unscaled time keeps the ad running while the game's time scale is zero.
    const float start = engine::Time::unscaledTime();
    float shown = 0;
    while (!closeRequested_ && !(settings.closeBySelf && shown >= settings.closeAfterSeconds)) {
        if (rewarded && status) {
            const float left = watchSeconds - shown;
            // Rounding up keeps the count above zero until the time is really over: 4.2 s left
            // reads "5 s", and 0.1 s reads "1 s".
            status->text = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                    : std::string("Reward earned: close the ad");
        }
        co_await engine::NextFrame();
        shown = engine::Time::unscaledTime() - start;
    }

    // The ad's state is cleared before the reward runs, so a reward callback can itself request
    // another ad without being refused as busy.
    engine::Destroy(card);
    fullScreen_.reset();
    busy_ = false;
    closeRequested_ = false;
    if (!rewarded) {
        engine::Log::Info("Ads: interstitial closed");
        co_return;
    }
    // Both conditions must hold: under Close, even an ad watched for the full time earns nothing.
    if (settings.rewarded == RewardedBehaviour::Reward && shown >= watchSeconds) {
        ++rewardsEarned_;
        engine::Log::Info("Ads: rewarded ad watched to the end; reward earned");
        RunIfSet(reward);
    } else {
        engine::Log::Info("Ads: rewarded ad closed early; no reward");
    }
}

void AdManager::LogEvent(std::string_view event) {
    // Nothing is filtered or stored here; waiting for start-up is left to the analytics instance.
    analytics::Analytics::Instance().LogEvent(event);
}

void AdManager::LogEvent(std::string_view event, std::string_view parameterName, std::string_view parameterValue) {
    analytics::Analytics::Instance().LogEvent(event, parameterName, parameterValue);
}

void AdManager::LogEvent(std::string_view event, std::vector<analytics::Parameter> params) {
    analytics::Analytics::Instance().LogEvent(event, std::move(params));
}

}  // namespace ads
