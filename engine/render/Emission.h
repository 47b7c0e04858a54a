#pragma once
// Light a surface gives off by itself. Materials carry it as "_EmissionColor" (rgb, scaled by the
// optional "_EmissionStrength" float); the keyword "_EMISSION_AT_NIGHT" makes it glow only when
// the scene is dark (window panes, street lamp heads), without it the glow is always on (a brake
// lamp sets its colour when it is lit and black when not).
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class Material;

// Night or dusk: the sun (the strongest directional light) is dim, or the ambient light is. A
// scene without any light is drawn under a default sun, so it is not dark.
bool IsDarkScene(const RenderSettings& environment, const std::vector<LightItem>& lights);

// The glow a material adds on top of its lit colour this frame; black when it has none.
Color EmissionOf(const Material* material, bool dark);

}  // namespace engine
