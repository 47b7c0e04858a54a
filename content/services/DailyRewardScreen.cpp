#include "content/services/ServicesScreens.h"
#include "content/services/ServicesUi.h"
#include "engine/core/Engine.h"
#include "game/services/DailyReward7.h"

namespace content {

using engine::Color;
using engine::SceneObject;
using namespace services_ui;

namespace {
constexpr int kDayCoins[Tovrin::Advertisement::DailyReward7::TotalDays] = {100, 150, 200, 300, 400, 600, 1000};
const Color kDayNormal{0.22f, 0.25f, 0.32f, 1};
const Color kDayReady{0.95f, 0.7f, 0.15f, 1};
const Color kCard{0.1f, 0.12f, 0.16f, 0.97f};

std::string DaySprite(int day) {
    return "DailyReward_Day" + std::to_string(day + 1);
}
}  // namespace

SceneObject* BuildDailyRewardScreen(engine::Transform* parent) {
    using Tovrin::Advertisement::DailyReward7;
    for (int d = 0; d < DailyReward7::TotalDays; ++d)
        engine::ui::Sprites::Register(DaySprite(d), {160, 160}, Color{1, 0.85f - 0.08f * d, 0.2f, 1});

    // Every field is wired before any component wakes up (and reads them).
    engine::BuildScope scope;
    SceneObject* root = CanvasRoot("DailyReward", parent, 500);
    SceneObject* panel = FullScreen("DailyRewardPanel", root->transform(), Color{0, 0, 0, 0.7f});
    SceneObject* card = Box("Card", panel->transform(), {1100, 560}, {0, 0}, kCard);
    Label("Title", card->transform(), "Daily Reward", 40, {800, 60}, {0, 230});
    engine::ui::Text* status = Label("Status", card->transform(), "", 28, {600, 50}, {0, -150});

    auto* reward = root->AddComponent<DailyReward7>();
    for (int d = 0; d < DailyReward7::TotalDays; ++d) {
        const float x = -450.0f + 150.0f * d;
        engine::ui::Button* button = ButtonWithLabel("Day" + std::to_string(d + 1), card->transform(),
                                                     "Day " + std::to_string(d + 1), {130, 170}, {x, 60}, kDayNormal);
        engine::Transform* dayT = button->transform();
        dayT->Find("Label")->gameObject()->GetComponent<engine::ui::RectTransform>()->SetAnchoredPosition({0, 55});
        Label("Coins", dayT, std::to_string(kDayCoins[d]) + " $", 24, {130, 40}, {0, -10});
        SceneObject* claimed = Box("Claimed", dayT, {110, 36}, {0, -60}, Color{0.2f, 0.7f, 0.3f, 1});
        Label("Label", claimed->transform(), "Claimed", 18, {110, 36});
        claimed->SetActive(false);

        auto& day = reward->rewardButtons[static_cast<size_t>(d)];
        day.button = button;
        day.reward = kDayCoins[d];
        auto* image = button->gameObject()->GetComponent<engine::ui::Image>();
        engine::Ref<engine::ui::Image> imageRef(image);
        engine::Ref<SceneObject> claimedRef(claimed);
        day.onAvailable.AddListener([imageRef] {
            if (imageRef) imageRef->color = kDayReady;
        });
        day.onNotAvailable.AddListener([imageRef] {
            if (imageRef) imageRef->color = kDayNormal;
        });
        day.onClaimed.AddListener([claimedRef] {
            if (claimedRef) claimedRef->SetActive(true);
        });
    }

    engine::ui::Button* claimNow =
        ButtonWithLabel("ClaimNow", card->transform(), "Claim", {260, 70}, {-150, -220}, Color{0.2f, 0.65f, 0.3f, 1});
    engine::ui::Button* rewardedAd = ButtonWithLabel("RewardedAd", card->transform(), "Watch ad to claim now",
                                                     {360, 70}, {170, -220}, Color{0.15f, 0.45f, 0.85f, 1});
    rewardedAd->gameObject()->SetActive(false);
    engine::ui::Button* close =
        ButtonWithLabel("Close", card->transform(), "X", {60, 60}, {515, 245}, Color{0.6f, 0.15f, 0.15f, 1});
    engine::Ref<SceneObject> panelRef(panel);
    close->onClick.AddListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });

    SceneObject* popup = FullScreen("RewardGranted", root->transform(), Color{0, 0, 0, 0.6f});
    SceneObject* popupCard = Box("Card", popup->transform(), {520, 380}, {0, 0}, kCard);
    auto* popupImage =
        Box("Picture", popupCard->transform(), {160, 160}, {0, 60}, Color::white)->GetComponent<engine::ui::Image>();
    engine::ui::Text* popupText = Label("Message", popupCard->transform(), "", 28, {480, 60}, {0, -90});
    popup->SetActive(false);
    panel->SetActive(false);  // opens by itself when a reward is ready

    reward->displayText = status;
    reward->allowBothClaimOptions = true;
    reward->dailyRewardPanel = panel;
    reward->rewardedAdBtn = rewardedAd->gameObject();
    reward->claimNowBtn = claimNow->gameObject();
    reward->rewardGranted.obj = popup;
    reward->rewardGranted.image = popupImage;
    reward->rewardGranted.text = popupText;
    for (int d = 0; d < DailyReward7::TotalDays; ++d) reward->rewardGranted.rewardSprites.push_back(DaySprite(d));
    return root;
}

}  // namespace content
