#pragma once
// One builder per scene of the build list; each reads as a description of its scene.
namespace content {
void BuildBootstrapScene();
void BuildSplashScene();
void BuildMenuScene();
void BuildGameplayScene();
}  // namespace content
