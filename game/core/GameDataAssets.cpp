/*
 * Teaches the asset loader to fill the game's records from JSON. Each record type is registered
 * under a name together with a function that reads its fields in turn and returns whether all of
 * them were read. The reads are chained with &&, so the first failure ends the chain and the later
 * fields keep the values they had. The quoted field names are the content format: renaming a
 * member must leave its string alone, or the content must change with it.
 */
#include "game/core/GameDataAssets.h"

#include <nlohmann/json.hpp>

using engine::ReadField;

// Returns copies of the twenty key texts and leaves out the three selection indices. A new key
// member must be added here by hand to be covered. In a record that is not yet loaded all twenty
// are empty and so equal, which means a check for distinct keys makes sense only after loading.
std::vector<std::string> SetupSO::KeyTexts() const {
    return {masterVolumePref, sFXVolumePref,      bGVolumePref,       muteAudioPref,          musicMutePref,
            sFXMutePref,      controlPref,        levelCoinsPref,     totalCoinsPref,         vehiclesPref,
            qualitySettingPref, shadowSettingPref, cameraFarPref,      mapPref,                speedMeterPref,
            vibrationPref,    steeringSensitivityPref, trafficDensityPref, pedestriansDensityPref, setupPref};
}

namespace {
// Reads a pair stored as a list of numbers: [2, 5] gives {2, 5}, an empty list succeeds and leaves
// out as it was, and a list of one or three numbers fails.
bool ReadVector2(const nlohmann::json& f, const char* name, engine::Vector2& out) {
    std::vector<float> v;
    if (!ReadField(f, name, v)) return false;
    if (v.empty()) return true;
    // Has to come before the indexing below, since v[1] does not exist in a list of one.
    if (v.size() != 2) return false;
    out = {v[0], v[1]};
    return true;
}
}  // namespace

void RegisterGameDataAssetTypes() {
    engine::RegisterDataAssetType<SetupSO>("SetupSO", [](const nlohmann::json& f, SetupSO& o) {
        // The selection indices are read like the keys, so content can set the values they start
        // from.
        return ReadField(f, "sVehicleIndex", o.sVehicleIndex) && ReadField(f, "sModeIndex", o.sModeIndex) &&
               ReadField(f, "sLevelIndex", o.sLevelIndex) && ReadField(f, "masterVolumePref", o.masterVolumePref) &&
               ReadField(f, "sFXVolumePref", o.sFXVolumePref) && ReadField(f, "bGVolumePref", o.bGVolumePref) &&
               ReadField(f, "muteAudioPref", o.muteAudioPref) && ReadField(f, "musicMutePref", o.musicMutePref) &&
               ReadField(f, "sFXMutePref", o.sFXMutePref) && ReadField(f, "controlPref", o.controlPref) &&
               ReadField(f, "levelCoinsPref", o.levelCoinsPref) && ReadField(f, "totalCoinsPref", o.totalCoinsPref) &&
               ReadField(f, "vehiclesPref", o.vehiclesPref) &&
               ReadField(f, "qualitySettingPref", o.qualitySettingPref) &&
               ReadField(f, "shadowSettingPref", o.shadowSettingPref) &&
               ReadField(f, "cameraFarPref", o.cameraFarPref) && ReadField(f, "mapPref", o.mapPref) &&
               ReadField(f, "speedMeterPref", o.speedMeterPref) && ReadField(f, "vibrationPref", o.vibrationPref) &&
               ReadField(f, "steeringSensitivityPref", o.steeringSensitivityPref) &&
               ReadField(f, "trafficDensityPref", o.trafficDensityPref) &&
               ReadField(f, "pedestriansDensityPref", o.pedestriansDensityPref) &&
               ReadField(f, "setupPref", o.setupPref);
    });
    engine::RegisterDataAssetType<LevelSelectSO>("LevelSelectSO", [](const nlohmann::json& f, LevelSelectSO& o) {
        // Each child count is read whatever its flag says: with hasLevelLock false and
        // levelLockChildCount 2, the record still holds 2. Code using a count should look at the
        // flag first.
        return ReadField(f, "totalLevels", o.totalLevels) && ReadField(f, "useLevelStatus", o.useLevelStatus) &&
               ReadField(f, "hasSeparateLevelNumber", o.hasSeparateLevelNumber) &&
               ReadField(f, "levelNumberChildCount", o.levelNumberChildCount) &&
               ReadField(f, "hasLevelLock", o.hasLevelLock) && ReadField(f, "levelLockChildCount", o.levelLockChildCount) &&
               ReadField(f, "hasCurrentLevel", o.hasCurrentLevel) &&
               ReadField(f, "currentLevelChildCount", o.currentLevelChildCount) &&
               ReadField(f, "hasLevelComplete", o.hasLevelComplete) &&
               ReadField(f, "levelCompleteChildCount", o.levelCompleteChildCount) &&
               ReadField(f, "scrollSoundDelay", o.scrollSoundDelay) && ReadField(f, "ContentLeft", o.ContentLeft) &&
               ReadField(f, "ContentRight", o.ContentRight) && ReadField(f, "prefName", o.prefName) &&
               ReadField(f, "levelForm", o.levelForm);
    });
    // The number of ratings is whatever the content holds, so readers should go by specs.size().
    engine::RegisterDataAssetType<VehicleSpecsSO>(
        "VehicleSpecsSO", [](const nlohmann::json& f, VehicleSpecsSO& o) { return ReadField(f, "specs", o.specs); });
    engine::RegisterDataAssetType<DialogueSO>("DialogueSO", [](const nlohmann::json& f, DialogueSO& o) {
        return ReadField(f, "startDialogue", o.startDialogue) &&
               ReadField(f, "vehicleEnterDialogue", o.vehicleEnterDialogue) &&
               ReadField(f, "machineAttachedDialogue", o.machineAttachedDialogue) &&
               ReadField(f, "fieldEnterDialogue", o.fieldEnterDialogue) &&
               ReadField(f, "cargoDeliveryDialogue", o.cargoDeliveryDialogue);
    });
    engine::RegisterDataAssetType<EngineCameraSO>("EngineCameraSO", [](const nlohmann::json& f, EngineCameraSO& o) {
        // A malformed maxEngineTorque ends the chain here, after toolIndex is set but before the
        // two camera values are read.
        return ReadField(f, "toolIndex", o.toolIndex) && ReadVector2(f, "maxEngineTorque", o.maxEngineTorque) &&
               ReadField(f, "cameraTPSDistance", o.cameraTPSDistance) &&
               ReadField(f, "cameraTPSHeight", o.cameraTPSHeight);
    });
    engine::RegisterDataAssetType<TextureMaterialSO>(
        "TextureMaterialSO", [](const nlohmann::json& f, TextureMaterialSO& o) {
            // Both are stored as plain strings; no texture or material is loaded at this point.
            return ReadField(f, "texture2D", o.texture2D) && ReadField(f, "material", o.material);
        });
}
