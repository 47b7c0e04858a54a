#pragma once
// Holds the mesh a sibling MeshRenderer draws.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
    // The filter's own mesh: the first read copies the shared mesh so edits stay on this object
    // (an empty mesh when there is none). Assigning with SetMesh makes the given mesh its own.
    Mesh* mesh();
    void SetMesh(std::shared_ptr<Mesh> m) {
        sharedMesh = std::move(m);
        owned_ = sharedMesh;
    }

private:
    std::weak_ptr<Mesh> owned_;
};

}  // namespace engine
