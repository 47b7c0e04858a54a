#pragma once
// Triangle meshes. Front faces wind clockwise seen from the front, which in our left-handed frame
// means Cross(b - a, c - a) points out of the face. Every change bumps version(), so the window
// front end uploads a mesh at most once per frame and only when it changed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Mesh;

struct CombineInstance {
    const Mesh* mesh = nullptr;
    Matrix4x4 transform;
};

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh {
public:
    std::string name;

    // Vertex channels. Every channel other than the positions is empty or exactly one entry per
    // vertex; a channel of another length is refused with an error and the old data kept.
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Color32>& colors32() const { return colors_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // New positions; the other channels are resized to match (new entries get defaults).
    void SetVertices(std::vector<Vector3> v);
    bool SetNormals(std::vector<Vector3> n);
    bool SetTangents(std::vector<Vector4> t);
    bool SetColors32(std::vector<Color32> c);
    bool SetUVs(std::vector<Vector2> uv);
    // Index triples into the vertices; refused when not a multiple of 3 or an index is out of
    // range. Recalculates the bounds unless they were set explicitly.
    bool SetTriangles(std::vector<int> t);
    void Clear();

    Bounds bounds() const { return bounds_; }
    // Bounds set by hand stay until RecalculateBounds (a dynamic mesh sets them once, large).
    void SetBounds(Bounds b);
    void RecalculateBounds();
    // Smooth normals: each vertex gets the area-weighted mean of the faces that use it.
    void RecalculateNormals();

    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // True when every index names an existing vertex (the drawer skips meshes that fail this).
    bool IsDrawable() const { return !triangles_.empty() && maxIndex_ < vertexCount(); }
    uint64_t version() const { return version_; }

    // Replaces this mesh by the given meshes, each moved by its matrix, as one triangle list.
    // A channel present in any input is present in the result (defaults fill the rest); mirroring
    // matrices flip their triangles so front faces stay front faces.
    void CombineMeshes(std::span<const CombineInstance> parts);

    // Unit-sized primitives centred on the origin: cube 1 m, sphere 0.5 m radius, capsule and
    // cylinder 2 m tall along y with 0.5 m radius, plane 10 m square facing +y, quad 1 m facing -z.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);

private:
    void Touch() { ++version_; }
    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color32> colors_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    int maxIndex_ = -1;
    Bounds bounds_;
    bool explicitBounds_ = false;
    bool dynamic_ = false;
    uint64_t version_ = 1;
};

}  // namespace engine
