#pragma once
// How the local ad network behaves in this run. The app sets it from its command line
// (`citydrive --ads reward|close|unavailable`); tests set it directly.
#include <optional>
#include <string_view>

namespace ads {

// What happens when the game asks for a rewarded ad.
enum class RewardedBehaviour {
    Reward,       // the ad is watched to the end and the reward is earned
    Close,        // the player closes the ad early: no reward
    Unavailable,  // no ad is ready: the failed action runs at once
};

std::optional<RewardedBehaviour> ParseRewardedBehaviour(std::string_view text);  // "reward", "close", "unavailable"
std::string_view RewardedBehaviourName(RewardedBehaviour behaviour);

struct AdSettings {
    RewardedBehaviour rewarded = RewardedBehaviour::Reward;
    // Full-screen ads close by themselves after closeAfterSeconds (real time), as a headless run
    // needs. Off (the window front end), they stay until the player presses their close button.
    bool closeBySelf = true;
    float closeAfterSeconds = 0.5f;
    // With a window, how long a rewarded ad must run before closing it earns the reward.
    float rewardedWatchSeconds = 5.0f;
    // The loading variant's countdown before a rewarded ad, in whole seconds of real time.
    int loadingCountdownSeconds = 3;
};

AdSettings& Settings();
void ResetSettingsForTests();

}  // namespace ads
