#pragma once
// Marks the geometry of its object as input to the navigation bake: a box or a triangle mesh,
// both in the object's local space, with an area index. Content puts one on the ground, on every
// footpath strip and road, and ("Not Walkable") on buildings and props that block the way.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshSource final : public Component {
public:
    enum class Shape { Box, Mesh };

    // Editor data.
    Shape shape = Shape::Box;
    Vector3 center;                 // box centre, local space
    Vector3 size = Vector3::one;    // box size, local space
    std::vector<Vector3> vertices;  // mesh, local space
    std::vector<int> indices;       // mesh, three per triangle
    int area = NavMesh::WalkableArea;

    void SetBox(Vector3 boxCenter, Vector3 boxSize, int areaIndex);
    void SetMesh(std::vector<Vector3> meshVertices, std::vector<int> meshIndices, int areaIndex);
    // Appends this source, in world space, to a bake input.
    void AppendTo(NavMeshBuildInput& input) const;
};

}  // namespace engine
