#pragma once
// Material variation: RandomTexture cycles stored texture sets, RandomTextureSwaper picks one at
// random, TextureSwaperSO swaps listed materials between their original and new textures.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/persist/DataAssets.h"
#include "engine/render/Material.h"

class TextureSO : public engine::DataAsset {
public:
    engine::Color textureColor = engine::Color::white;
    std::shared_ptr<engine::Texture2D> mainTexture, normalmapTexture;
    engine::Vector2 mainTextureTiling{1, 1}, normalmapTiling{1, 1};
    std::shared_ptr<engine::Material> material;
};

class TextureSwaperSO : public engine::DataAsset {
public:
    struct MaterialTexture {
        std::shared_ptr<engine::Texture2D> org_Texture, new_Texture;
        std::shared_ptr<engine::Material> material;
    };
    std::vector<MaterialTexture> textureSwapData;
    void SwapTexture(bool isOrginial);
};
