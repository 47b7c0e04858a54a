/*
 * Builds low-poly shapes as flat-shaded triangle lists and turns them into scene objects, one per
 * material. Boxes and flat rectangles are made of quads, roofs and prisms of single triangles;
 * both kinds end up in the same vertex, normal and index arrays of a batch. Callers ask
 * MaterialBatches for the batch of a material, add shapes to it, and finish with Flush, which
 * makes the meshes and empties the collection. Until then nothing appears in the scene.
 */
#include "content/world/CityGeometry.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace content::city {
using engine::Vector3;

// Callers may pass the corners in either order, because the winding is corrected against `normal`.
// The normal is stored as given, so it should have unit length. Corners are not shared with
// neighbouring triangles, which keeps edges hard.
void GeometryBatch::Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 normal) {
    // Front faces wind so that Cross(b - a, c - a) points out of the face.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), normal) < 0) std::swap(b, c);
    // Taken before the insert, so the indices point at the new corners: with 6 vertices present,
    // the triangle uses 6, 7 and 8.
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {a, b, c});
    normals_.insert(normals_.end(), {normal, normal, normal});
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

// `right` and `up` must be perpendicular unit vectors, since their cross product is stored as the
// normal without normalising. The visible side is the one that product points to.
void GeometryBatch::Quad(Vector3 center, Vector3 right, Vector3 up, float halfWidth, float halfHeight) {
    const Vector3 r = right * halfWidth, u = up * halfHeight;
    Vector3 normal = Vector3::Cross(right, up);
    const Vector3 p0 = center - r - u, p1 = center + r - u, p2 = center + r + u, p3 = center - r + u;
    // Four corners, two triangles sharing the diagonal.
    const int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {p0, p1, p2, p3});
    normals_.insert(normals_.end(), {normal, normal, normal, normal});
    // Passes for positive half sizes; a single negative one mirrors the corners and needs the
    // other winding.
    if (Vector3::Dot(Vector3::Cross(p1 - p0, p2 - p0), normal) >= 0)
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        indices_.insert(indices_.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// The first extent passed to Quad runs along z and the second along x, hence the swapped sizes.
void GeometryBatch::FlatQuad(Vector3 center, float sizeX, float sizeZ) {
    // Cross(forward, right) is up.
    Quad(center, Vector3::forward, Vector3::right, sizeZ * 0.5f, sizeX * 0.5f);
}

namespace {
// `ax` and `az` must be horizontal, perpendicular unit vectors, as the vertical axis is fixed to
// world up.
void BoxFaces(GeometryBatch& g, Vector3 c, Vector3 size, Vector3 ax, Vector3 az, bool bottom) {
    const Vector3 ay = Vector3::up;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
    // Each face: outward normal n, and right/up chosen so that Cross(right, up) == n.
    auto face = [&](Vector3 n, Vector3 right, Vector3 up, float d, float hw, float hh) {
        Vector3 r = right, u = up;
        // Mirroring `r` leaves the rectangle in place and only turns its front. The top face needs
        // it: Cross(right, forward) points down.
        if (Vector3::Dot(Vector3::Cross(r, u), n) < 0) r = r * -1.0f;
        g.Quad(c + n * d, r, u, hw, hh);
    };
    face(ay, ax, az, hy, hx, hz);
    if (bottom) face(ay * -1.0f, ax, az, hy, hx, hz);
    face(ax, az, ay, hx, hz, hy);
    face(ax * -1.0f, az, ay, hx, hz, hy);
    face(az, ax, ay, hz, hx, hy);
    face(az * -1.0f, ax, ay, hz, hx, hy);
}
}  // namespace

void GeometryBatch::Box(Vector3 center, Vector3 size, float yaw) {
    const engine::Quaternion q = engine::Quaternion::Euler(0, yaw, 0);
    BoxFaces(*this, center, size, q * Vector3::right, q * Vector3::forward, true);
}

// Leaves out the underside, giving 10 triangles instead of 12.
void GeometryBatch::StandingBox(Vector3 center, Vector3 size) {
    BoxFaces(*this, center, size, Vector3::right, Vector3::forward, false);
}

// `b` is the centre of the roof at eaves height. Two slopes and two gable triangles are made; the
// underside stays open.
void GeometryBatch::GableRoof(Vector3 b, float sizeX, float sizeZ, float rise, bool ridgeAlongX) {
    const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
    if (ridgeAlongX) {
        const Vector3 r0{b.x - hx, b.y + rise, b.z}, r1{b.x + hx, b.y + rise, b.z};
        const Vector3 a0{b.x - hx, b.y, b.z - hz}, a1{b.x + hx, b.y, b.z - hz};
        const Vector3 c0{b.x - hx, b.y, b.z + hz}, c1{b.x + hx, b.y, b.z + hz};
        const Vector3 nA = Vector3::Cross(r1 - r0, a0 - r0).Normalized() * -1.0f;
        // The slope on the -z side must face -z, so the sign is settled here whichever way the
        // cross product came out.
        const Vector3 nSouth = nA.z < 0 ? nA : nA * -1.0f;
        const Vector3 nNorth{nSouth.x, nSouth.y, -nSouth.z};
        Triangle(a0, a1, r1, nSouth);
        Triangle(a0, r1, r0, nSouth);
        Triangle(c0, c1, r1, nNorth);
        Triangle(c0, r1, r0, nNorth);
        Triangle(a0, c0, r0, Vector3::left);
        Triangle(a1, c1, r1, Vector3::right);
    } else {
        const Vector3 r0{b.x, b.y + rise, b.z - hz}, r1{b.x, b.y + rise, b.z + hz};
        const Vector3 a0{b.x - hx, b.y, b.z - hz}, a1{b.x - hx, b.y, b.z + hz};
        const Vector3 c0{b.x + hx, b.y, b.z - hz}, c1{b.x + hx, b.y, b.z + hz};
        // Perpendicular to the west slope: hx = 4 and rise = 3 give (-0.6, 0.8, 0).
        const Vector3 slope = Vector3{-rise, hx, 0}.Normalized();
        const Vector3 nWest = slope, nEast{-slope.x, slope.y, 0};
        Triangle(a0, a1, r1, nWest);
        Triangle(a0, r1, r0, nWest);
        Triangle(c0, c1, r1, nEast);
        Triangle(c0, r1, r0, nEast);
        Triangle(a0, c0, r0, Vector3::back);
        Triangle(a1, c1, r1, Vector3::forward);
    }
}

// Needs at least 3 sides and a non-zero height, which is a divisor. Equal radii give upright
// walls, and a top radius of 0 gives a cone.
void GeometryBatch::Prism(Vector3 base, float radius, float topRadius, float height, int sides) {
    const Vector3 top{base.x, base.y + height, base.z};
    constexpr float kTwoPi = 6.2831853f;
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vector3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        const Vector3 mid = (d0 + d1).Normalized();
        const Vector3 p0 = base + d0 * radius, p1 = base + d1 * radius;
        // The side leans in as the radius shrinks; its normal tilts up by the same amount.
        const float lean = (radius - topRadius) / height;
        const Vector3 n = Vector3{mid.x, lean, mid.z}.Normalized();
        // At a point the upper edge has no length, so one triangle per side is enough and no top
        // cap is needed.
        if (topRadius <= 0) {
            Triangle(p0, p1, top, n);
        } else {
            const Vector3 q0 = top + d0 * topRadius, q1 = top + d1 * topRadius;
            Triangle(p0, p1, q1, n);
            Triangle(p0, q1, q0, n);
            Triangle(top, q0, q1, Vector3::up);
        }
        Triangle(base, p1, p0, Vector3::down);
    }
}

std::shared_ptr<engine::Mesh> GeometryBatch::ToMesh(const std::string& name) const {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = name;
    mesh->SetVertices(vertices_);
    mesh->SetNormals(normals_);
    mesh->SetTriangles(indices_);
    return mesh;
}

// Batches are keyed by material name, so materials with the same name share one batch, drawn with
// the last one passed. Don't keep the reference past Flush, which destroys the batch.
GeometryBatch& MaterialBatches::For(const std::shared_ptr<engine::Material>& material) {
    Entry& e = batches_[material->name];
    e.material = material;
    return e.batch;
}

void MaterialBatches::Flush(engine::Transform* parent, const std::string& prefix) {
    for (auto& [name, e] : batches_) {
        if (e.batch.empty()) continue;
        const std::string objectName = prefix + "_" + name;
        engine::SceneObject* o = engine::SceneObject::Create(objectName, parent);
        o->AddComponent<engine::MeshFilter>()->sharedMesh = e.batch.ToMesh(objectName);
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(e.material);
    }
    // Lets the collection be filled again, and keeps a second Flush from creating the same objects
    // twice.
    batches_.clear();
}

// Counts only geometry not yet flushed.
int MaterialBatches::triangleCount() const {
    int n = 0;
    for (const auto& [name, e] : batches_) n += e.batch.triangleCount();
    return n;
}

}  // namespace content::city
