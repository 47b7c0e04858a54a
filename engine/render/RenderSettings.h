#pragma once
// The scene's lighting environment and the game-wide quality switches. Both belong to the running
// engine (a fresh engine starts from the defaults below).
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Material.h"

namespace engine {

enum class AmbientMode { Skybox, Trilight, Flat };
enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
    AmbientMode ambientMode = AmbientMode::Skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};  // flat ambient
    Color ambientSkyColor{0.21f, 0.23f, 0.26f, 1};
    Color ambientEquatorColor{0.11f, 0.13f, 0.13f, 1};
    Color ambientGroundColor{0.05f, 0.04f, 0.03f, 1};
    float ambientIntensity = 1.0f;
    std::shared_ptr<Material> skybox;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;

    static RenderSettings& current();
    // How much of a surface at `distance` stays visible through the fog (1 = no fog).
    float FogFactor(float distance) const;
};

enum class ShadowQuality { Disable = 0, HardOnly = 1, All = 2 };

struct QualityLevel {
    std::string name;
    ShadowQuality shadows;
    int antiAliasing;
    float shadowDistance;
    int pixelLightCount;
};

// Quality levels 0 "Low", 1 "Medium", 2 "High"; the game starts on High.
class QualitySettings {
public:
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();
    static int GetQualityLevel();
    // Applies the level's shadows, distances and lights; anti-aliasing changes (they rebuild the
    // window's buffers) only when applyExpensiveChanges is set. Out-of-range levels are refused.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

    static ShadowQuality shadows();
    static void SetShadows(ShadowQuality q);
    // Samples per pixel: 0, 2, 4 or 8; other values are rounded down to one of those.
    static int antiAliasing();
    static void SetAntiAliasing(int samples);
    static int vSyncCount();
    static void SetVSyncCount(int count);  // 0..4
    static float shadowDistance();
    static void SetShadowDistance(float metres);
    static int pixelLightCount();
    // Share of the window's pixels the 3-D view is drawn at (the UI stays at full size), 0.25..1.
    static float resolutionScale();
    static void SetResolutionScale(float scale);

    struct State {
        int level = 2;
        ShadowQuality shadows = ShadowQuality::All;
        int antiAliasing = 4;
        int vSyncCount = 1;
        float shadowDistance = 150.0f;
        int pixelLightCount = 4;
        float resolutionScale = 1.0f;
    };
    static State& state();
};

}  // namespace engine
