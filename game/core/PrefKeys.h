#pragma once
// The catalogue of every stored key the game reads or writes. Keys named by a SetupSO field have
// content-defined texts (see content/ScriptableObjects/Setup/Setup.json); the rest are literal.
// Booleans are stored as int 1/0; indexed keys append the decimal index with no separator.
#include <string>

namespace PrefKeys {
inline constexpr const char* kSoundManagerInit = "SoundManagerInit";
inline constexpr const char* kQualitySetting = "QualitySetting";  // separate from the setup's qualitySettingPref
inline constexpr const char* kTipShown = "TipShown";
inline constexpr const char* kTotalCoins = "TotalCoins";  // only the daily reward's editor default
inline constexpr const char* kDay = "Day";
inline constexpr const char* kClaimDay = "ClaimDay";
inline constexpr const char* kLastRewarded = "LastRewarded";
inline constexpr const char* kProfileSetup = "Profile_Setup";
inline constexpr const char* kUserNameAge = "User_Name_Age";
inline constexpr const char* kUserAvatarGenderCountry = "User_Avatar_Gender_Country";
inline constexpr const char* kTextureIndex = "TextureIndex";
inline constexpr const char* kCurrentWeather = "CurrentWeather";

inline const char* const kLiteralKeys[] = {kSoundManagerInit, kQualitySetting, kTipShown,   kTotalCoins,
                                           kDay,              kClaimDay,       kLastRewarded, kProfileSetup,
                                           kUserNameAge,      kUserAvatarGenderCountry, kTextureIndex, kCurrentWeather};

// "ClaimDay" + 3 -> "ClaimDay3".
inline std::string Indexed(const std::string& base, int index) { return base + std::to_string(index); }
}  // namespace PrefKeys
