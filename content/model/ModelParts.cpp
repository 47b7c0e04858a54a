/*
 * Creates the materials and scene objects that models are assembled from; MeshPart starts with a
 * Marker, so name, parent, position and rotation are handled in one place.
 */
#include "content/model/ModelParts.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace content::model {

// Each call allocates a new material, so recolouring one result leaves the others alone. Callers
// that want to share one must keep the pointer.
std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color c, const std::string& shader) {
    auto m = std::make_shared<engine::Material>(shader, name);
    m->SetColor(c);
    return m;
}

engine::SceneObject* MeshPart(const std::string& name, engine::Transform* parent,
                              const std::shared_ptr<engine::Mesh>& mesh,
                              const std::shared_ptr<engine::Material>& material, engine::Vector3 position,
                              engine::Vector3 scale, engine::Vector3 euler) {
    engine::SceneObject* o = Marker(name, parent, position, euler);
    // The size goes on the transform and the mesh stays unchanged, which lets parts of different
    // sizes use one mesh.
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return o;
}

engine::SceneObject* Marker(const std::string& name, engine::Transform* parent, engine::Vector3 position,
                            engine::Vector3 euler) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(position);
    o->transform()->SetLocalRotation(engine::Quaternion::Euler(euler));
    return o;
}

}  // namespace content::model
