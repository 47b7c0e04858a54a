/*
 * Keeps the ad settings in one process-wide object and maps the rewarded behaviours to and from
 * their text names.
 */
#include "packages/ads/AdSettings.h"

namespace ads {

std::optional<RewardedBehaviour> ParseRewardedBehaviour(std::string_view text) {
    if (text == "reward") return RewardedBehaviour::Reward;
    if (text == "close") return RewardedBehaviour::Close;
    if (text == "unavailable") return RewardedBehaviour::Unavailable;
    // Matching is exact, so "Reward" gives no value and the caller decides what follows.
    return std::nullopt;
}

std::string_view RewardedBehaviourName(RewardedBehaviour behaviour) {
    switch (behaviour) {
        case RewardedBehaviour::Reward:
            return "reward";
        case RewardedBehaviour::Close:
            return "close";
        case RewardedBehaviour::Unavailable:
            return "unavailable";
    }
    // Reached only by a value outside the enum.
    return "reward";
}

AdSettings& Settings() {
    static AdSettings settings;
    return settings;
}

void ResetSettingsForTests() {
    Settings() = AdSettings{};
}

}  // namespace ads
