#pragma once
// Reads the stored profile back for display: the name and age texts and the chosen pictures.
#include <string>
#include <vector>

#include "engine/persist/DataAssets.h"

class PlayerProfileSO : public engine::DataAsset {
public:
    struct SpriteArray {
        std::vector<std::string> sprites;
    };
    std::vector<SpriteArray> profileDetails;
    std::string userDetailsPref = "User_Avatar_Gender_Country";
    std::string userNameAgePref = "User_Name_Age";

    std::string GetString(int i) const;
    // Empty when the group or the stored choice has no picture.
    std::string GetSprite(int g) const;
};
