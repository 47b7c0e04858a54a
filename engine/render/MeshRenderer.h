#pragma once
// Draws the mesh of the MeshFilter on the same object.
#include "engine/render/Renderer.h"

namespace engine {

class Mesh;

class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    bool HasGeometry() const override;
    const Mesh* drawnMesh() const;
};

}  // namespace engine
