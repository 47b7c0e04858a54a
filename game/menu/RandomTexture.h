#pragma once
// Gives a material the next texture set in a stored cycle each time the scene starts.
#include "game/menu/TextureVariation.h"

namespace Tovrin {

class RandomTexture final : public engine::Component {
public:
    std::shared_ptr<engine::Material> m_Material;
    std::vector<TextureSO*> textures;
    std::string prefsName = "TextureIndex";
    int switchIndex = 0;
    int index = 0;

    void OnTextureSwitch();
    void OnStart() override { OnTextureSwitch(); }
};

}  // namespace Tovrin
