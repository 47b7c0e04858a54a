/*
 * Looks up a material's properties by name, with one map per kind of value. A missing name yields
 * a default and adds no entry, so reading never changes what HasProperty reports.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string shaderName, std::string materialName)
    : name(std::move(materialName)), shader(std::move(shaderName)) {
    // Written straight into the map, so the version still starts at 1 and HasProperty finds
    // "_Color" from the beginning.
    colors_["_Color"] = Color::white;
}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::clear : it->second;
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

Vector2 Material::GetTextureScale(const std::string& property) const {
    auto it = textureScales_.find(property);
    return it == textureScales_.end() ? Vector2::one : it->second;
}

Vector2 Material::GetTextureOffset(const std::string& property) const {
    auto it = textureOffsets_.find(property);
    return it == textureOffsets_.end() ? Vector2::zero : it->second;
}

// A hit in one map is enough: a tiling without a texture counts, and so does a texture set to
// null.
bool Material::HasProperty(const std::string& property) const {
    return colors_.count(property) || floats_.count(property) || textures_.count(property) ||
           textureScales_.count(property) || textureOffsets_.count(property);
}

}  // namespace engine
