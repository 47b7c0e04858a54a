#pragma once
// The game's data assets: read-only configuration records loaded by built-in path. Only SetupSO's
// three selection indices and LevelSelectSO::levelForm change at run time, in memory only.
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/persist/DataAssets.h"

// Built-in asset paths.
namespace AssetPaths {
inline constexpr const char* kSetup = "ScriptableObjects/Setup/Setup";
inline constexpr const char* kLevelSelectPrefix = "ScriptableObjects/LevelSelect/LevelSelect_";
inline constexpr const char* kVehicleSpecsPrefix = "ScriptableObjects/Vehicle_Specs/VehicleSpecs_";
inline std::string LevelSelect(int mode) { return kLevelSelectPrefix + std::to_string(mode); }
inline std::string VehicleSpecs(int vehicle) { return kVehicleSpecsPrefix + std::to_string(vehicle); }
}  // namespace AssetPaths

class SetupSO : public engine::DataAsset {
public:
    int sVehicleIndex = 0;
    int sModeIndex = 0;
    int sLevelIndex = 0;
    // Names of preference keys; their texts are content.
    std::string masterVolumePref, sFXVolumePref, bGVolumePref, muteAudioPref, musicMutePref, sFXMutePref, controlPref,
        levelCoinsPref, totalCoinsPref, vehiclesPref, qualitySettingPref, shadowSettingPref, cameraFarPref, mapPref,
        speedMeterPref, vibrationPref, steeringSensitivityPref, trafficDensityPref, pedestriansDensityPref, setupPref;

    // Every key text in field order, for checks that they are distinct.
    std::vector<std::string> KeyTexts() const;
};

class LevelSelectSO : public engine::DataAsset {
public:
    int totalLevels = 0;
    bool useLevelStatus = false;
    bool hasSeparateLevelNumber = false;
    int levelNumberChildCount = 0;
    bool hasLevelLock = false;
    int levelLockChildCount = 0;
    bool hasCurrentLevel = false;
    int currentLevelChildCount = 0;
    bool hasLevelComplete = false;
    int levelCompleteChildCount = 0;
    float scrollSoundDelay = 0;
    float ContentLeft = 0;
    float ContentRight = 0;
    std::string prefName;
    int levelForm = 0;  // run-time copy of the stored unlock progress
};

class VehicleSpecsSO : public engine::DataAsset {
public:
    std::vector<float> specs;  // ratings 0..100
};

class DialogueSO : public engine::DataAsset {
public:
    std::string startDialogue, vehicleEnterDialogue, machineAttachedDialogue, fieldEnterDialogue, cargoDeliveryDialogue;
};

// Editor records nothing reads; the types exist so content can carry them.
class EngineCameraSO : public engine::DataAsset {
public:
    int toolIndex = 0;
    engine::Vector2 maxEngineTorque;
    float cameraTPSDistance = 0;
    float cameraTPSHeight = 0;
};

class TextureMaterialSO : public engine::DataAsset {
public:
    std::string texture2D;
    std::string material;
};

// Makes the record types above loadable; safe to call more than once.
void RegisterGameDataAssetTypes();
