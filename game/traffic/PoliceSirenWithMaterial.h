#pragma once
// Strobes the red and blue lamp materials of an emergency vehicle by fading their colour alpha:
// blue flashes every 0.15 s, red with it but only during even seconds of game time.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

enum class SirenMode { Off = 0, On = 1 };

class PoliceSirenWithMaterial final : public engine::Component {
public:
    std::vector<engine::Ref<engine::Renderer>> redLights;
    std::vector<engine::Ref<engine::Renderer>> blueLights;
    SirenMode sirenMode = SirenMode::Off;

    // Per-renderer material instances, taken before the first frame.
    std::vector<engine::Material*> redMaterials;
    std::vector<engine::Material*> blueMaterials;

    void SetSiren(SirenMode state) { sirenMode = state; }
    // Whether red and blue are in their flash phase at game time `t`.
    static bool RedFlashAt(double t);
    static bool BlueFlashAt(double t);

    void OnStart() override;
    void OnLateUpdate() override;
};
