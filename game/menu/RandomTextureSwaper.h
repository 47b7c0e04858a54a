#pragma once
// Gives a material one texture record picked at random when the scene starts.
#include "game/menu/TextureVariation.h"

namespace Tovrin {

class RandomTextureSwaper final : public engine::Component {
public:
    struct Texture {
        std::shared_ptr<engine::Texture2D> mainTexture, normalTexture;
        engine::Vector2 tiling{1, 1};
        engine::Color mainTextureColor = engine::Color::white;
        std::shared_ptr<engine::Texture2D> cubemap;
        engine::Color cubemapColor = engine::Color::white;
    };
    std::shared_ptr<engine::Material> material;
    std::vector<Texture> textures;
    void OnStart() override;
};

}  // namespace Tovrin
