/*
 * Builds the daily reward calendar: a card with one button per day, claim buttons, and a separate
 * popup for the granted reward. The DailyReward7 component on the canvas root gets the buttons,
 * amounts and panels, and it reports each day's state through events. Listeners attached here turn
 * those events into colours and a "Claimed" badge. The panel and the popup start hidden while the
 * root stays active.
 */
#include "content/services/ServicesScreens.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/Engine.h"
#include "game/services/DailyReward7.h"

namespace content {

using engine::Color;
using engine::SceneObject;

namespace {
// Indexed by day from zero; the same number is printed on the button and stored as the reward, so
// the two cannot differ. If TotalDays grew without new amounts here, the extra days would silently
// get 0.
constexpr int kDayCoins[Tovrin::Advertisement::DailyReward7::TotalDays] = {100, 150, 200, 300, 400, 600, 1000};
const Color kDayNormal{0.22f, 0.25f, 0.32f, 1};
const Color kDayReady{0.95f, 0.7f, 0.15f, 1};
const Color kCard{0.1f, 0.12f, 0.16f, 0.97f};

// Turns a zero-based day into a one-based sprite name: day 0 gives "DailyReward_Day1".
// Registration and the popup's sprite list both go through here, which keeps the names equal.
std::string DaySprite(int day) {
    return "DailyReward_Day" + std::to_string(day + 1);
}
}  // namespace

SceneObject* BuildDailyRewardScreen(engine::Transform* parent) {
    using Tovrin::Advertisement::DailyReward7;
    // Green drops by 0.08 a day, from 0.85 on the first day to 0.37 on the seventh, so the
    // pictures shade from yellow to red.
    for (int d = 0; d < DailyReward7::TotalDays; ++d)
        engine::ui::Sprites::Register(DaySprite(d), {160, 160}, Color{1, 0.85f - 0.08f * d, 0.2f, 1});

    // Every field is wired before any component wakes up (and reads them).
    engine::BuildScope scope;
    SceneObject* root = ui::Canvas("DailyReward", 500, parent);
    SceneObject* panel = ui::Panel("DailyRewardPanel", root->transform(), ui::Place::Fill(), Color{0, 0, 0, 0.7f});
    SceneObject* card = ui::Panel("Card", panel->transform(), ui::Place::Center({0, 0}, {1100, 560}), kCard);
    ui::Label("Title", card->transform(), ui::Place::Center({0, 230}, {800, 60}), "Daily Reward", 40);
    engine::ui::Text* status = ui::Label("Status", card->transform(), ui::Place::Center({0, -150}, {600, 50}), "", 28);

    auto* reward = root->AddComponent<DailyReward7>();
    for (int d = 0; d < DailyReward7::TotalDays; ++d) {
        // Seven buttons centred on the card: day 0 at -450, day 3 at 0, day 6 at 450. At 130 wide
        // they leave gaps of 20, and the outer edges at 515 stay inside the card's half width of
        // 550.
        const float x = -450.0f + 150.0f * d;
        engine::ui::Button* button =
            ui::Button("Day" + std::to_string(d + 1), card->transform(), ui::Place::Center({x, 60}, {130, 170}),
                       "Day " + std::to_string(d + 1), kDayNormal, 22);
        engine::Transform* dayT = button->transform();
        // Moves the button's own caption to the upper part of the tile to make room for the coins
        // and the badge. The lookup relies on ui::Button naming its caption child "Label".
        dayT->Find("Label")->gameObject()->GetComponent<engine::ui::RectTransform>()->SetAnchoredPosition({0, 55});
        ui::Label("Coins", dayT, ui::Place::Center({0, -10}, {130, 40}), std::to_string(kDayCoins[d]) + " $", 24);
        SceneObject* claimed =
            ui::Panel("Claimed", dayT, ui::Place::Center({0, -60}, {110, 36}), Color{0.2f, 0.7f, 0.3f, 1});
        ui::Label("Label", claimed->transform(), ui::Place::Center({0, 0}, {110, 36}), "Claimed", 18);
        claimed->SetActive(false);

        // Indexing does not add entries, so rewardButtons must already hold TotalDays of them.
        auto& day = reward->rewardButtons[static_cast<size_t>(d)];
        day.button = button;
        day.reward = kDayCoins[d];
        auto* image = button->gameObject()->GetComponent<engine::ui::Image>();
        // The listeners run long after this function has returned, so they capture Ref handles by
        // value and test them before use instead of keeping raw pointers.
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

    engine::ui::Button* claimNow = ui::Button("ClaimNow", card->transform(), ui::Place::Center({-150, -220}, {260, 70}),
                                              "Claim", Color{0.2f, 0.65f, 0.3f, 1}, 22);
    engine::ui::Button* rewardedAd =
        ui::Button("RewardedAd", card->transform(), ui::Place::Center({170, -220}, {360, 70}), "Watch ad to claim now",
                   Color{0.15f, 0.45f, 0.85f, 1}, 22);
    rewardedAd->gameObject()->SetActive(false);
    engine::ui::Button* close = ui::Button("Close", card->transform(), ui::Place::Center({515, 245}, {60, 60}), "X",
                                           Color{0.6f, 0.15f, 0.15f, 1}, 22);
    // Close hides only the panel. The root, with the reward component on it, stays active.
    engine::Ref<SceneObject> panelRef(panel);
    close->onClick.AddListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });

    // A child of the root and not of the panel, so the popup can still show when the calendar is
    // closed.
    SceneObject* popup = ui::Panel("RewardGranted", root->transform(), ui::Place::Fill(), Color{0, 0, 0, 0.6f});
    SceneObject* popupCard = ui::Panel("Card", popup->transform(), ui::Place::Center({0, 0}, {520, 380}), kCard);
    auto* popupImage =
        ui::Panel("Picture", popupCard->transform(), ui::Place::Center({0, 60}, {160, 160}), Color::white)
            ->GetComponent<engine::ui::Image>();
    engine::ui::Text* popupText =
        ui::Label("Message", popupCard->transform(), ui::Place::Center({0, -90}, {480, 60}), "", 28);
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
    // Pushed in day order, so that sprite d belongs to rewardButtons[d].
    for (int d = 0; d < DailyReward7::TotalDays; ++d) reward->rewardGranted.rewardSprites.push_back(DaySprite(d));
    return root;
}

}  // namespace content
