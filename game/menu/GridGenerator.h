/*
 * Two components build the same layout on start. One also gathers the scene's tagged grid objects
 * once, the other first clears its old children.
 */
#pragma once
// Lays out a width x depth grid of cells from a template.
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"

namespace Tovrin::GridGenerator {

class GridGenerator final : public engine::Component {
public:
    engine::Template prefab;
    int width = 1, depth = 1;
    float width_Space = 0.83f, depth_Space = 0.83f;
    std::vector<engine::Ref<engine::SceneObject>> grids;
    // Offset of the cell placed last, relative to this object.
    engine::Vector3 Space;
    bool gotGrid = false;
    // Counted in frames; values below 1 act as 1.
    int updateRate = 3;

    const std::vector<engine::Ref<engine::SceneObject>>& Grids() const { return grids; }
    engine::Vector3 EvaluateGrid(int i) const;
    void OnStart() override;
    void OnUpdate() override;
};

class GridGeneratorEditor final : public engine::Component {
public:
    engine::Template prefab;
    int width = 1, depth = 1;
    float width_Space = 1, depth_Space = 1;
    void OnStart() override;
};

}  // namespace Tovrin::GridGenerator
