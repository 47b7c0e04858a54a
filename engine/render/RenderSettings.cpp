/*
 * Computes fog visibility and guards changes to the quality switches. Neither class stores the
 * running values here: current() and state() return references into the engine's RenderSystem,
 * which copies both into each frame it builds. The setters clamp or refuse bad input before
 * writing, whereas code that writes through those references directly skips these checks.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace engine {

RenderSettings& RenderSettings::current() {
    return RenderSystem::Get().environment();
}

float RenderSettings::FogFactor(float distance) const {
    if (!fog) return 1.0f;
    const float d = std::max(distance, 0.0f);
    switch (fogMode) {
        case FogMode::Linear:
            // Equal or reversed distances would divide by zero or flip the ramp, so the fog
            // becomes a hard edge at the end distance.
            if (fogEndDistance <= fogStartDistance) return d < fogEndDistance ? 1.0f : 0.0f;
            // With start 0 and end 300, a surface at 75 keeps 0.75.
            return Mathf::Clamp01((fogEndDistance - d) / (fogEndDistance - fogStartDistance));
        case FogMode::Exponential:
            return std::exp(-fogDensity * d);
        case FogMode::ExponentialSquared: {
            // At density 0.01 both exponential modes give about 0.37 at distance 100, but at 50
            // this one keeps 0.78 against 0.61.
            const float k = fogDensity * d;
            return std::exp(-k * k);
        }
    }
    // Reached when fogMode holds a number outside the enum; the surface then stays fully visible.
    return 1.0f;
}

const std::vector<QualityLevel>& QualitySettings::levels() {
    // A row's position is its level number. The High row matches the defaults in State, so keep
    // the two in step.
    static const std::vector<QualityLevel> table = {
        {"Low", ShadowQuality::Disable, 0, 20.0f, 0},
        {"Medium", ShadowQuality::HardOnly, 2, 40.0f, 1},
        {"High", ShadowQuality::All, 4, 150.0f, 4},
    };
    return table;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const auto& l : levels()) out.push_back(l.name);
    return out;
}

QualitySettings::State& QualitySettings::state() {
    return RenderSystem::Get().quality();
}

int QualitySettings::GetQualityLevel() {
    return state().level;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    State& s = state();
    if (index < 0 || index >= static_cast<int>(levels().size())) {
        Log::Warning("Quality level " + std::to_string(index) + " does not exist; level " + std::to_string(s.level) +
                     " is kept");
        return;
    }
    const QualityLevel& l = levels()[static_cast<size_t>(index)];
    // The level is recorded even when anti-aliasing is held back below, so antiAliasing may differ
    // from the level's row. vSyncCount and resolutionScale are not part of a level and stay as
    // they are.
    s.level = index;
    s.shadows = l.shadows;
    s.shadowDistance = l.shadowDistance;
    s.pixelLightCount = l.pixelLightCount;
    if (applyExpensiveChanges) s.antiAliasing = l.antiAliasing;
}

ShadowQuality QualitySettings::shadows() {
    return state().shadows;
}
void QualitySettings::SetShadows(ShadowQuality q) {
    // A cast can put any integer into the enum, so values outside 0..2 go to the nearest end.
    const int v = static_cast<int>(q);
    state().shadows = v < 0 ? ShadowQuality::Disable : (v > 2 ? ShadowQuality::All : q);
}

int QualitySettings::antiAliasing() {
    return state().antiAliasing;
}
void QualitySettings::SetAntiAliasing(int samples) {
    // For example 3 gives 2, 7 gives 4 and 16 gives 8; 1 and negative counts give 0.
    state().antiAliasing = samples < 2 ? 0 : (samples < 4 ? 2 : (samples < 8 ? 4 : 8));
}

float QualitySettings::resolutionScale() {
    return state().resolutionScale;
}
void QualitySettings::SetResolutionScale(float scale) {
    // NaN falls to full size rather than to an empty picture.
    state().resolutionScale = scale >= 0.25f ? std::min(scale, 1.0f) : (scale < 0.25f ? 0.25f : 1.0f);
}

int QualitySettings::vSyncCount() {
    return state().vSyncCount;
}
void QualitySettings::SetVSyncCount(int count) {
    state().vSyncCount = Mathf::Clamp(count, 0, 4);
}

float QualitySettings::shadowDistance() {
    return state().shadowDistance;
}
void QualitySettings::SetShadowDistance(float metres) {
    // NaN and infinity leave the old distance in place; negative values become 0.
    if (std::isfinite(metres)) state().shadowDistance = std::max(0.0f, metres);
}

int QualitySettings::pixelLightCount() {
    return state().pixelLightCount;
}

}  // namespace engine
