#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

// Triangles in local space: every three indices make one triangle. Shared between colliders (the
// city's tiles reuse a handful of meshes); keep it unchanged once colliders use it.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;
};

// A triangle mesh for static geometry, or its convex hull when convex is set. A non-convex mesh
// under a rigid body is simulated as its convex hull (Bullet cannot move concave meshes).
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(ShapeKind::Mesh) {}
    const std::shared_ptr<const CollisionMesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh);
    void SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> indices);
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool convex_ = false;
};

}  // namespace engine
