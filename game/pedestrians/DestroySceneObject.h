#pragma once
// Removes its root once it is farther than clearDistance from the player and its body is out of
// every camera's view. A counted pedestrian (`human`) gives its place back to the population when
// it goes, however it goes (culled here, or destroyed by anything else), and only once.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Renderer;
class SceneObject;
}  // namespace engine

class DestroySceneObject final : public engine::Component {
public:
    float clearDistance = 150.0f;
    engine::Ref<engine::SceneObject> myRoot;  // empty: this object
    engine::Ref<engine::Renderer> myBody;     // empty: counts as out of view
    bool human = false;

    // Gives the place back to the population (once); true when it did now.
    bool ReleasePlace();
    bool placeReleased() const { return released_; }

private:
    void OnUpdate() override;
    void OnDestroy() override;
    bool released_ = false;
};
