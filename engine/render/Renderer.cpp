/*
 * Gives renderers their materials, world bounds and drawn mesh, and enters renderers and lights
 * with the render system on creation. Materials and meshes stay shared until a caller asks for one
 * to edit; that request puts a private copy where the shared one was, so drawing picks it up by
 * itself. World bounds start from the mesh's local box and pass through one cached transform step.
 */
#include "engine/render/Renderer.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

// ---------------- Renderer ----------------
void Renderer::OnCreate() {
    RenderSystem::Get().Register(this);
}

// Replaces slot 0 alone and keeps the later slots. Clearing ownsMaterial_ makes the next
// material() call copy again, instead of handing out the shared object for editing.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
    ownsMaterial_ = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    ownsMaterial_ = false;
}

// Slot 0 owns the returned object, so the pointer may dangle once another material is set. Later
// slots stay shared.
Material* Renderer::material() {
    if (!ownsMaterial_ || materials_.empty() || !materials_[0]) {
        const std::shared_ptr<Material> shared = sharedMaterial();
        auto copy =
            shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>("Standard", "Default-Material");
        copy->name += " (Instance)";
        if (materials_.empty())
            materials_.push_back(std::move(copy));
        else
            materials_[0] = std::move(copy);
        ownsMaterial_ = true;
    }
    return materials_[0].get();
}

// GetIfExists keeps a mere query from creating the render system; without one, nothing counts as
// visible.
bool Renderer::isVisible() const {
    const RenderSystem* sys = RenderSystem::GetIfExists();
    return sys && sys->IsVisibleToAnyCamera(*this);
}

Matrix4x4 Renderer::localToWorldMatrix() const {
    return transform() ? transform()->localToWorldMatrix() : Matrix4x4::Identity();
}

Bounds Renderer::TransformBounds(const Bounds& local) const {
    const Transform* t = transform();
    const uint64_t version = t ? t->version() : 0;
    auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // The local box is compared as well as the pose, since a changed mesh alters it without
    // touching the transform's version.
    if (t && version == cachedVersion_ && same(local.center, cachedLocal_.center) && same(local.extents, cachedLocal_.extents))
        return cachedWorld_;
    const Matrix4x4 m = localToWorldMatrix();
    Bounds out;
    out.center = m.MultiplyPoint3x4(local.center);
    // Absolute matrix entries keep the box large enough under rotation: extents (1, 1, 1) turned
    // 45 degrees about y give x = 0.707 + 0.707 = 1.414, where signed entries could cancel to 0.
    for (int i = 0; i < 3; ++i)
        out.extents[i] = std::fabs(m.m[i][0]) * local.extents.x + std::fabs(m.m[i][1]) * local.extents.y +
                         std::fabs(m.m[i][2]) * local.extents.z;
    if (t) {
        cachedVersion_ = version;
        cachedLocal_ = local;
        cachedWorld_ = out;
    }
    return out;
}

// ---------------- MeshFilter ----------------
Mesh* MeshFilter::mesh() {
    // owned_ tells this filter's own copy from a mesh assigned later, which no longer matches and
    // is copied afresh.
    if (sharedMesh && owned_.lock() == sharedMesh) return sharedMesh.get();
    auto copy = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
    copy->name = (sharedMesh ? sharedMesh->name : std::string("Mesh")) + " Instance";
    sharedMesh = copy;
    owned_ = copy;
    return copy.get();
}

// ---------------- MeshRenderer ----------------
const Mesh* MeshRenderer::drawnMesh() const {
    const MeshFilter* f = GetComponent<MeshFilter>();
    return f && f->sharedMesh ? f->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* m = drawnMesh();
    return TransformBounds(m ? m->bounds() : Bounds());
}

bool MeshRenderer::HasGeometry() const {
    const Mesh* m = drawnMesh();
    return m && m->IsDrawable();
}

// ---------------- SkinnedMeshRenderer ----------------
Bounds SkinnedMeshRenderer::bounds() const {
    return TransformBounds(sharedMesh ? sharedMesh->bounds() : Bounds());
}

// ---------------- Light ----------------
void Light::OnCreate() {
    RenderSystem::Get().Register(this);
}

}  // namespace engine
