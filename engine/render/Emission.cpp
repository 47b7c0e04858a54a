#include "engine/render/Emission.h"

#include <algorithm>

#include "engine/render/Material.h"

namespace engine {
namespace {

// Below these the picture reads as dusk or night: the garage's and the city's day and fog
// presets stay above them, dusk and night fall below.
constexpr float kDarkSun = 0.7f;
constexpr float kDarkAmbient = 0.45f;

float Luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

}  // namespace

bool IsDarkScene(const RenderSettings& env, const std::vector<LightItem>& lights) {
    float sun = -1;
    for (const LightItem& l : lights)
        if (l.type == LightType::Directional) sun = std::max(sun, Luminance(l.color) * l.intensity);
    if (sun < 0 && !lights.empty()) return true;  // lamps but no sun: night
    if (sun >= 0 && sun < kDarkSun) return true;
    // Sky-coloured ambient follows the sky, which the sun already speaks for.
    if (env.ambientMode == AmbientMode::Flat) return Luminance(env.ambientLight) * env.ambientIntensity < kDarkAmbient;
    if (env.ambientMode == AmbientMode::Trilight)
        return Luminance(env.ambientSkyColor) * env.ambientIntensity < kDarkAmbient;
    return false;
}

Color EmissionOf(const Material* m, bool dark) {
    if (!m || !m->HasProperty("_EmissionColor")) return Color(0, 0, 0, 0);
    if (!dark && m->IsKeywordEnabled("_EMISSION_AT_NIGHT")) return Color(0, 0, 0, 0);
    Color c = m->GetColor("_EmissionColor");
    const float strength =
        m->HasProperty("_EmissionStrength") ? std::max(0.0f, m->GetFloat("_EmissionStrength")) : 1.0f;
    return Color(c.r * strength, c.g * strength, c.b * strength, 1);
}

}  // namespace engine
