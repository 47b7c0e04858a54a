#pragma once
// The city's passers-by: six looks of the humanoid with how often each walks the streets, their
// animator (the gaits plus the frightened states), their cries, the "Pedestrian" template, and the
// population the gameplay city gets.
//
// A pedestrian ("Pedestrian", tag "Human", layer "Human"): a capsule on a kinematic body that the
// navigation agent walks, the humanoid locomotion, the AI, the culling, a weighted body variant
// (only the chosen one is ever built), a blob shadow under the feet and an emoji over the head
// that shows when the person dies.
//
// Animator: "Idle", "Walk", "Run" as the walker's; "Scared" (hands up, frozen) is entered from a
// gait while the int "NearToPlayer" is 1 and left for "Idle" when it is 0 again; "ScaredRunning"
// (a faster run) is played on fright and also goes back to "Idle" once "NearToPlayer" is 0.
#include <memory>
#include <string>
#include <vector>

#include "content/characters/Humanoid.h"

namespace engine {
class AnimatorController;
class AudioClip;
class SceneObject;
class Transform;
}  // namespace engine

namespace content {

struct PedestrianLook {
    HumanoidLook look;
    int weight = 1;  // how often, relative to the others
    bool child = false;
};

// At least six looks, each with a positive weight.
const std::vector<PedestrianLook>& PedestrianLooks();
std::shared_ptr<engine::AnimatorController> PedestrianController();
// The death cries (several) and the scream, synthesised once.
const std::vector<std::shared_ptr<engine::AudioClip>>& PedestrianDeathCries();

engine::SceneObject* BuildPedestrian();
void RegisterPedestrianTemplates();

// How many emitters the city runs and how often each tries: enough to fill the highest density in
// a few seconds of play.
inline constexpr int kCityPedestrianEmitters = 10;
inline constexpr float kCityEmitterInterval = 0.5f;
// Pedestrians are removed only beyond the ring they are spawned in, so nobody vanishes as soon as
// they appear.
inline constexpr float kPedestrianClearDistance = 230.0f;

// The population of the gameplay city: a "Pedestrians" object under `city` with the spawner and
// its emitters for the footpaths. Bakes the navigation mesh when the scene has none yet.
engine::SceneObject* PlaceCityPedestrians(engine::Transform* city);

}  // namespace content
