#pragma once
// The city's static looks as a few big meshes instead of thousands of objects: every facade,
// marking, lamp and tree of one block is appended to the batch of its material, and each batch
// becomes one drawn object. Faces are flat-shaded quads and boxes, low-poly by design.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector.h"

namespace engine {
class Material;
class Mesh;
class SceneObject;
class Transform;
}  // namespace engine

namespace content::city {

class GeometryBatch {
public:
    // A flat quad: centre, half extents along `right` and `up` (unit vectors); it faces
    // Cross(right, up) seen as our left-handed frame's outward normal.
    void Quad(engine::Vector3 center, engine::Vector3 right, engine::Vector3 up, float halfWidth, float halfHeight);
    // A horizontal rectangle facing up (markings, paint): two triangles.
    void FlatQuad(engine::Vector3 center, float sizeX, float sizeZ);
    // An axis-aligned box; `yaw` degrees turns it about its centre.
    void Box(engine::Vector3 center, engine::Vector3 size, float yaw = 0);
    // A box without its bottom face (standing on something): saves a sixth of the triangles.
    void StandingBox(engine::Vector3 center, engine::Vector3 size);
    // A gable roof over a base rectangle at height `base`: ridge along x when `ridgeAlongX`.
    void GableRoof(engine::Vector3 baseCenter, float sizeX, float sizeZ, float rise, bool ridgeAlongX);
    // An upright prism with `sides` faces (poles, trunks) or, with topRadius 0, a cone (tree crowns).
    void Prism(engine::Vector3 baseCenter, float radius, float topRadius, float height, int sides);

    bool empty() const { return indices_.empty(); }
    int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
    const std::vector<engine::Vector3>& vertices() const { return vertices_; }
    std::shared_ptr<engine::Mesh> ToMesh(const std::string& name) const;

private:
    // One flat triangle, wound so that its front face looks along `normal`.
    void Triangle(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 normal);
    std::vector<engine::Vector3> vertices_, normals_;
    std::vector<int> indices_;
};

// Batches keyed by material, made into objects in a fixed order (the materials' names), so the
// same city always has the same objects.
class MaterialBatches {
public:
    GeometryBatch& For(const std::shared_ptr<engine::Material>& material);
    // One child of `parent` per non-empty batch, named "<prefix>_<material>"; clears the batches.
    void Flush(engine::Transform* parent, const std::string& prefix);
    int triangleCount() const;

private:
    struct Entry {
        std::shared_ptr<engine::Material> material;
        GeometryBatch batch;
    };
    std::map<std::string, Entry> batches_;
};

}  // namespace content::city
