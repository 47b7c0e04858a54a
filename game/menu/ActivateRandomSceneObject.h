#pragma once
// Shows one of several variants, chosen at random when the scene starts.
#include <vector>

#include "engine/core/SceneObject.h"

class ActivateRandomSceneObject final : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> sceneObjects;
    void OnStart() override;
};
