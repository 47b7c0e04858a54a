#pragma once
// A soft dark disc on the ground under a character, shown only while the sun casts no shadows
// (shadows off, or the lowest quality level), so a walker never seems to float.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Mesh;
class SceneObject;
}  // namespace engine

namespace content::lights {

class BlobShadow final : public engine::Component {
public:
    float radius = 0.55f;
    engine::Ref<engine::SceneObject> disc;  // made on first use, a child of this object

    void OnLateUpdate() override;
    // Whether the sun throws no shadows with the current quality settings.
    static bool SunShadowsOff();

private:
    void MakeDisc();
};

// The disc: a fan of triangles, dark in the middle and fading to nothing at the rim.
std::shared_ptr<engine::Mesh> BlobShadowMesh();

}  // namespace content::lights
