#pragma once
// One body variant of a pedestrian, built the first time it is shown: a template carries all its
// variants as empty slots, so only the chosen look ever costs bones and meshes.
#include "content/characters/Humanoid.h"
#include "engine/core/Component.h"

namespace content {

class PedestrianBody final : public engine::Component {
public:
    HumanoidLook look;
    // The built body (its root carries the animator), or null before the first showing.
    engine::SceneObject* body() const { return body_; }

private:
    void OnCreate() override;
    engine::SceneObject* body_ = nullptr;
};

}  // namespace content
