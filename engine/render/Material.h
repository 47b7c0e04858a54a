#pragma once
// How a surface looks: a shader name plus named properties ("_Color", "_MainTex", "_EmissionColor",
// "_BumpMap", "_Cube", "_ReflectColor", ...) and feature keywords ("_NORMALMAP"). Materials are
// shared between renderers; Renderer::material() hands a renderer its own copy.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Material {
public:
    std::string name;
    std::string shader;

    explicit Material(std::string shaderName = "Standard", std::string materialName = {});

    // "_Color"; white unless set.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    // "_MainTex" and its tiling.
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 s) { SetTextureScale("_MainTex", s); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 o) { SetTextureOffset("_MainTex", o); }

    // Unset colours read transparent black, floats 0, textures empty, tiling (1, 1), offsets 0.
    void SetColor(const std::string& property, Color c) {
        colors_[property] = c;
        ++version_;
    }
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float v) {
        floats_[property] = v;
        ++version_;
    }
    float GetFloat(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture2D> t) {
        textures_[property] = std::move(t);
        ++version_;
    }
    std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
    void SetTextureScale(const std::string& property, Vector2 s) {
        textureScales_[property] = s;
        ++version_;
    }
    Vector2 GetTextureScale(const std::string& property) const;
    void SetTextureOffset(const std::string& property, Vector2 o) {
        textureOffsets_[property] = o;
        ++version_;
    }
    Vector2 GetTextureOffset(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

    void EnableKeyword(const std::string& keyword) {
        keywords_.insert(keyword);
        ++version_;
    }
    void DisableKeyword(const std::string& keyword) {
        keywords_.erase(keyword);
        ++version_;
    }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
    const std::set<std::string>& keywords() const { return keywords_; }
    // Bumped by every change, so a copy of its colours (a static batch) knows when it is stale.
    uint64_t version() const { return version_; }

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::shared_ptr<Texture2D>> textures_;
    std::map<std::string, Vector2> textureScales_;
    std::map<std::string, Vector2> textureOffsets_;
    std::set<std::string> keywords_;
    uint64_t version_ = 1;
};

}  // namespace engine
