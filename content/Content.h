#pragma once
// The built-in world: every scene of the build list and every registered template.
namespace engine {
class Engine;
}

namespace content {

// Build indices of the scenes.
inline constexpr int kBootstrapScene = 0;
inline constexpr int kSplashScene = 1;
inline constexpr int kMenuScene = 2;
inline constexpr int kGameplayScene = 3;

// Addressable label of the city environment, asset 0 of the asset loader.
inline constexpr const char* kCityEnvironmentLabel = "CityEnvironment";

// Registers every scene builder, template, sound and data-asset type with the engine.
void RegisterContent(engine::Engine& engine);
// Tells the city's props and red zones that a drivable vehicle is whatever carries the vehicle
// contract (part of RegisterContent).
void InstallDriveableCheck();

}  // namespace content
