#pragma once
// The gameplay scene's own content: the HUD and every full-screen panel the gameplay controller
// names, the objective dialogue, the cinematic bars, the walking character with its third-person
// camera, and the three modes' levels with their objectives. The scene builder calls
// BuildGameplayContent() after making the scene's event system; the city itself comes from the
// asset loader (asset 0) and the persistent managers from the bootstrap scene.
namespace engine {
class SceneObject;
}

namespace content {

inline constexpr int kGameplayModeCount = 3;
// Levels of each mode (LevelSelect_<m>.totalLevels): the open world has a helicopter level more.
inline constexpr int kLevelsInMode[3] = {5, 4, 4};
inline constexpr int kModeWinReward[kGameplayModeCount] = {1000, 1500, 2000};

// Builds everything and returns the "GameManager" object (made last, so its set-up finds every
// other object awake).
engine::SceneObject* BuildGameplayContent();

}  // namespace content
