#pragma once
// A character body. Drawn like a mesh renderer with its own mesh (no bone deformation yet), so
// body variants are shown and hidden with the enabled flag or the object's active state.
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    Bounds bounds() const override;
    bool HasGeometry() const override { return sharedMesh && sharedMesh->IsDrawable(); }
};

}  // namespace engine
