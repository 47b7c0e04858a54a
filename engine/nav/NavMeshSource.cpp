/*
 * Holds a box or a triangle mesh in local space and adds it to a bake input, handing over the
 * object's matrix with it.
 */
#include "engine/nav/NavMeshSource.h"

#include "engine/core/Transform.h"

namespace engine {

void NavMeshSource::SetBox(Vector3 boxCenter, Vector3 boxSize, int areaIndex) {
    shape = Shape::Box;
    center = boxCenter;
    size = boxSize;
    area = areaIndex;
}

void NavMeshSource::SetMesh(std::vector<Vector3> meshVertices, std::vector<int> meshIndices, int areaIndex) {
    shape = Shape::Mesh;
    vertices = std::move(meshVertices);
    indices = std::move(meshIndices);
    area = areaIndex;
}

void NavMeshSource::AppendTo(NavMeshBuildInput& input) const {
    // Taken when the bake input is gathered, so an object moved later needs a new bake.
    const Matrix4x4 m = transform()->localToWorldMatrix();
    if (shape == Shape::Box)
        input.AddBox(m, center, size, area);
    else
        input.AddMesh(m, vertices, indices, area);
}

}  // namespace engine
