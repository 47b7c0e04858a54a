/*
 * Groups a scene's lighting values into plain records and stores a list of them in a data asset.
 * SceneLightSetup is static and takes one record by reference, so the caller picks the entry and
 * needs no asset instance for the call.
 */
#pragma once
// Lighting presets for the weather and time-of-day variants: ambient colours, fog, sky and the sun.
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/persist/DataAssets.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"

struct LightSettings {
    bool gradientColor = false;
    engine::Color skyColor, equatorColor, groundColor;
    float colorIntensity = 1;
    engine::FogMode fogMode = engine::FogMode::ExponentialSquared;
    bool fog = false;
    engine::Color fogColor;
    float fogDensity = 0.01f;
    engine::Vector2 fogStartEnd{0, 300};
    // Shared ownership: copying a preset copies the pointer, so the copies refer to one material.
    std::shared_ptr<engine::Material> skyBox;
    bool changeColor = false;
    engine::Ref<engine::Light> directionalLight;
    engine::Color directionalLightColor;
    engine::Ref<engine::SceneObject> reflectionProbeObj;
};

class LightSettingSO : public engine::DataAsset {
public:
    std::vector<LightSettings> lightSettings;
    static void SceneLightSetup(const LightSettings& _lightSettings);
};
