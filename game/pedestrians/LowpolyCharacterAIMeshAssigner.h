#pragma once
// Picks one body variant of a pedestrian by weight before its first frame: every variant is hidden,
// the chosen one is shown and becomes the body the culling watches. A child variant makes the
// pedestrian smaller and quicker.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Renderer;
class SceneObject;
}  // namespace engine
class DestroySceneObject;

class LowpolyCharacterAIMeshAssigner final : public engine::Component {
public:
    struct Spawn {
        // The variant's object; a body built when first shown counts too. Empty: the renderer's object.
        engine::Ref<engine::SceneObject> variant;
        // The renderer the culling watches; empty: the first one under the shown variant.
        engine::Ref<engine::Renderer> skinMeshRenderer;
        int ProbabilityRange = 1;  // weight
        bool isChild = false;
    };
    static constexpr float kChildScale = 0.75f;
    static constexpr float kChildSpeed = 3.0f;

    std::vector<Spawn> spawns;
    engine::Ref<DestroySceneObject> dGO;

    // Chooses once (later calls keep the choice); the index of the shown variant, or -1.
    int Assign();
    int chosen() const { return chosen_; }

private:
    void OnStart() override;
    int chosen_ = -1;
    bool assigned_ = false;
};
