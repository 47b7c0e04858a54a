#pragma once
#include "engine/core/Template.h"

namespace content {
// The city environment, served as addressable asset 0 and instantiated by the gameplay scene.
engine::Template CityEnvironmentTemplate();
}  // namespace content
