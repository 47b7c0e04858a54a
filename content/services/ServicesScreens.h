#pragma once
// Builders for the services' scene objects: the advertisement facade with its overlay canvas, the
// daily-reward screen, the rating prompts and the haptics source. Each returns the root it made, so
// a scene builder places them where its layout wants them.
namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace content {

// Where the rating prompts send the player: our own store page (an https address of our content).
inline constexpr const char* kStorePageAddress = "https://citydrive.example/store";

// The persistent "AdsWrapper" object: the facade and its overlay canvas ("LoadingCanvas") with the
// loading panel, loading text, ad-not-available notice, countdown, filler bar and the no-internet
// panel with its Wi-Fi button. Every panel starts hidden.
engine::SceneObject* BuildAdsOverlay(bool checkInternet = true);

// "DailyReward": the seven-day calendar with its panel (opens by itself when a reward is ready),
// day buttons, status line, claim and rewarded-ad buttons and the reward-granted popup.
engine::SceneObject* BuildDailyRewardScreen(engine::Transform* parent = nullptr);

// "RateUs": five glowing stars, the thank-you dialogue and its sound (RateUsHandler).
engine::SceneObject* BuildRateUsScreen(engine::Transform* parent = nullptr);

// "RateUsSimple": the older sprite-swap panel (RateUs). A scene uses this one or the one above.
engine::SceneObject* BuildSimpleRateUsPanel(engine::Transform* parent = nullptr);

// "Haptics": the scene's HapticEffectSource, playing the built-in presets.
engine::SceneObject* BuildHaptics(engine::Transform* parent = nullptr);

}  // namespace content
