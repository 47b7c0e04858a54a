#pragma once
// The built-in world: every scene of the build list and every registered template.
namespace engine {
class Engine;
}

namespace content {

// Build indices of the scenes.
inline constexpr int kBootstrapScene = 0;
inline constexpr int kSplashScene = 1;

// Registers every scene builder with the engine and the game's data-asset types.
void RegisterContent(engine::Engine& engine);

}  // namespace content
