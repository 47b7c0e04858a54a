/*
 * Holds a mesh's vertex channels and triangle list, derives bounds and normals from them, merges
 * meshes and builds the basic shapes. Positions come first, because the other setters check their
 * data against the current vertex count. SetTriangles records the highest index in use, and that
 * one number later tells whether the triangles still fit after the vertices change. Changes to the
 * data end in Touch, so a holder of an older version number can notice them. The basic shapes are
 * collected in a Builder and then pass through the same public setters.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// An empty channel passes, which is how a caller removes one. On false the setters return before
// they store or touch anything.
template <class T>
bool CheckChannel(const Mesh& mesh, const std::vector<T>& data, const char* what) {
    if (data.empty() || static_cast<int>(data.size()) == mesh.vertexCount()) return true;
    Log::Error(std::string("Mesh '") + mesh.name + "': " + what + " has " + std::to_string(data.size()) +
               " entries for " + std::to_string(mesh.vertexCount()) + " vertices; ignored");
    return false;
}

// Determinant of the upper-left 3x3 part, which leaves translation out. Its sign tells whether the
// matrix mirrors: a scale of (-1, 1, 1) gives -1.
float Determinant3(const Matrix4x4& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

}  // namespace

// Leaves the bounds as they are; SetTriangles refreshes them unless they were set by hand, and
// RecalculateBounds always does.
void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    const size_t n = vertices_.size();
    // Only channels in use are resized, so an absent one stays absent. Entries that survive keep
    // their values by index.
    if (!normals_.empty()) normals_.resize(n, Vector3::up);
    if (!tangents_.empty()) tangents_.resize(n, Vector4(1, 0, 0, 1));
    if (!colors_.empty()) colors_.resize(n, Color32(255, 255, 255, 255));
    if (!uv_.empty()) uv_.resize(n, Vector2::zero);
    // The triangles are kept, so supplying enough vertices again makes them valid. Without
    // triangles maxIndex_ is -1 and this never warns.
    if (maxIndex_ >= vertexCount())
        Log::Warning("Mesh '" + name +
                     "': the triangles use vertices that no longer exist; it is not drawn until fixed");
    Touch();
}

bool Mesh::SetNormals(std::vector<Vector3> n) {
    if (!CheckChannel(*this, n, "normals")) return false;
    normals_ = std::move(n);
    Touch();
    return true;
}

bool Mesh::SetTangents(std::vector<Vector4> t) {
    if (!CheckChannel(*this, t, "tangents")) return false;
    tangents_ = std::move(t);
    Touch();
    return true;
}

bool Mesh::SetColors32(std::vector<Color32> c) {
    if (!CheckChannel(*this, c, "colors")) return false;
    colors_ = std::move(c);
    Touch();
    return true;
}

bool Mesh::SetUVs(std::vector<Vector2> uv) {
    if (!CheckChannel(*this, uv, "uv")) return false;
    uv_ = std::move(uv);
    Touch();
    return true;
}

bool Mesh::SetTriangles(std::vector<int> t) {
    if (t.size() % 3 != 0) {
        Log::Error("Mesh '" + name + "': the triangle list length " + std::to_string(t.size()) +
                   " is not a multiple of 3; ignored");
        return false;
    }
    // The whole list is checked before anything is stored, so a refused one leaves the old
    // triangles in place. An empty list passes and ends with -1.
    int maxIndex = -1;
    for (int i : t) {
        if (i < 0 || i >= vertexCount()) {
            Log::Error("Mesh '" + name + "': triangle index " + std::to_string(i) + " is out of range for " +
                       std::to_string(vertexCount()) + " vertices; ignored");
            return false;
        }
        maxIndex = std::max(maxIndex, i);
    }
    triangles_ = std::move(t);
    maxIndex_ = maxIndex;
    // This touches the mesh too, so one call can raise the version by two; compare versions for
    // equality, don't count changes with them.
    if (!explicitBounds_) RecalculateBounds();
    Touch();
    return true;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    maxIndex_ = -1;
    bounds_ = {};
    explicitBounds_ = false;
    Touch();
}

void Mesh::SetBounds(Bounds b) {
    bounds_ = b;
    explicitBounds_ = true;
    Touch();
}

void Mesh::RecalculateBounds() {
    explicitBounds_ = false;
    if (vertices_.empty()) {
        bounds_ = {};
    } else {
        // Starts from a real vertex, not from zero, so a mesh far from the origin does not get a
        // box stretched back to it. Vertices that no triangle uses count as well.
        Vector3 lo = vertices_[0], hi = vertices_[0];
        for (const Vector3& v : vertices_) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        bounds_.SetMinMax(lo, hi);
    }
    Touch();
}

// Vertices at the same place but with separate indices are not joined, so edges built from split
// vertices stay hard.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> acc(vertices_.size(), Vector3::zero);
    // Guards the unchecked indexing below when vertices were removed after the triangles were set.
    if (maxIndex_ < vertexCount()) {
        for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
            // The cross product's length is twice the area: larger faces weigh more.
            const Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            acc[a] += n;
            acc[b] += n;
            acc[c] += n;
        }
    }
    for (Vector3& n : acc) n = n.Normalized();
    normals_ = std::move(acc);
    Touch();
}

// Works in two passes: the first finds the channels and sizes needed, the second appends the
// transformed parts. Everything is gathered in local lists before Clear, so this mesh may itself
// be one of the parts.
void Mesh::CombineMeshes(std::span<const CombineInstance> parts) {
    bool hasNormals = false, hasTangents = false, hasColors = false, hasUv = false;
    size_t vertexTotal = 0, indexTotal = 0;
    for (const auto& p : parts) {
        if (!p.mesh) continue;
        hasNormals |= !p.mesh->normals_.empty();
        hasTangents |= !p.mesh->tangents_.empty();
        hasColors |= !p.mesh->colors_.empty();
        hasUv |= !p.mesh->uv_.empty();
        vertexTotal += p.mesh->vertices_.size();
        indexTotal += p.mesh->triangles_.size();
    }
    std::vector<Vector3> v, n;
    std::vector<Vector4> t;
    std::vector<Color32> c;
    std::vector<Vector2> uv;
    std::vector<int> tri;
    v.reserve(vertexTotal);
    tri.reserve(indexTotal);
    for (const auto& p : parts) {
        if (!p.mesh) {
            Log::Warning("Mesh '" + name + "': an empty part was skipped while combining");
            continue;
        }
        const Mesh& m = *p.mesh;
        if (!m.triangles_.empty() && m.maxIndex_ >= m.vertexCount()) {
            Log::Warning("Mesh '" + name + "': part '" + m.name + "' has broken triangles and was skipped");
            continue;
        }
        // Shifts the part's indices past the vertices already written: after a first part of 24
        // vertices, index 0 of the next becomes 24.
        const int base = static_cast<int>(v.size());
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1), normal (1, 1, 0) turns into (0.5, 1, 0) before normalising. Tangents lie in the
        // surface and use the matrix itself.
        const Matrix4x4 normalMatrix = p.transform.Inverse().Transpose();
        const bool mirrored = Determinant3(p.transform) < 0;
        for (int i = 0; i < m.vertexCount(); ++i) {
            v.push_back(p.transform.MultiplyPoint3x4(m.vertices_[i]));
            if (hasNormals)
                n.push_back(m.normals_.empty() ? Vector3::up : normalMatrix.MultiplyVector(m.normals_[i]).Normalized());
            if (hasTangents) {
                Vector4 tan = m.tangents_.empty() ? Vector4(1, 0, 0, 1) : m.tangents_[i];
                Vector3 dir = p.transform.MultiplyVector(Vector3(tan.x, tan.y, tan.z)).Normalized();
                // w is the sign that gives the bitangent its side; mirroring reverses handedness,
                // so the sign flips with it.
                t.emplace_back(dir, mirrored ? -tan.w : tan.w);
            }
            if (hasColors) c.push_back(m.colors_.empty() ? Color32(255, 255, 255, 255) : m.colors_[i]);
            if (hasUv) uv.push_back(m.uv_.empty() ? Vector2::zero : m.uv_[i]);
        }
        for (size_t i = 0; i + 2 < m.triangles_.size(); i += 3) {
            // Swapping the last two corners, (0, 1, 2) to (0, 2, 1), undoes the reversed winding a
            // mirroring matrix causes.
            tri.push_back(base + m.triangles_[i]);
            tri.push_back(base + m.triangles_[i + (mirrored ? 2 : 1)]);
            tri.push_back(base + m.triangles_[i + (mirrored ? 1 : 2)]);
        }
    }
    // Also drops bounds set by hand, while the name and the dynamic flag survive.
    Clear();
    vertices_ = std::move(v);
    normals_ = std::move(n);
    tangents_ = std::move(t);
    colors_ = std::move(c);
    uv_ = std::move(uv);
    triangles_ = std::move(tri);
    maxIndex_ = -1;
    for (int i : triangles_) maxIndex_ = std::max(maxIndex_, i);
    RecalculateBounds();
}

// ---------------- primitives ----------------
namespace {

// Add appends to all three vertex lists at once, which keeps them equally long as the mesh setters
// demand, and returns the new vertex's index for the triangles.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> tri;
    int Add(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<int>(v.size()) - 1;
    }
    // Quad a (0,0), b (+u), c (+v), d (+u +v) with Cross(v, u) along the outward normal.
    void Quad(int a, int b, int c, int d) { tri.insert(tri.end(), {a, c, b, b, c, d}); }
};

// Surface of revolution about y. profile: (radius, y, normal in the x-y plane), bottom to top.
struct ProfilePoint {
    // A radius of exactly 0 marks a pole, where Lathe leaves out the collapsed triangles.
    float radius, y;
    Vector2 normal;
};
// Each ring has segments + 1 vertices: the last repeats the first one's place with u = 1 instead
// of 0, so the texture does not run backwards across the seam. The profile needs at least two
// points, because v divides by rings - 1.
void Lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    const int first = static_cast<int>(b.v.size());
    const int rings = static_cast<int>(profile.size());
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i <= segments; ++i) {
            const float phi = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
            const float c = std::cos(phi), s = std::sin(phi);
            const ProfilePoint& p = profile[j];
            b.Add({p.radius * c, p.y, p.radius * s}, Vector3(p.normal.x * c, p.normal.y, p.normal.x * s).Normalized(),
                  {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(j) / (rings - 1)});
        }
    }
    const int stride = segments + 1;
    for (int j = 0; j + 1 < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            // With first 0 and 24 segments the stride is 25, so j = 1, i = 2 gives a 27, bb 28, c
            // 52, d 53. The first triangle has two corners on the lower ring and the second has
            // two on the upper, hence a radius test for each.
            const int a = first + j * stride + i, bb = a + 1, c = a + stride, d = c + 1;
            // Skip the triangles that collapse at a pole.
            if (profile[j].radius > 0) b.tri.insert(b.tri.end(), {a, c, bb});
            if (profile[j + 1].radius > 0) b.tri.insert(b.tri.end(), {bb, c, d});
        }
    }
}

// Adds its own rim vertices with a flat normal instead of sharing those of a side wall, so the rim
// shades as a sharp edge.
void Disc(Builder& b, float y, float radius, int segments, bool up) {
    const Vector3 normal = up ? Vector3::up : Vector3::down;
    const int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    const int first = static_cast<int>(b.v.size());
    for (int i = 0; i <= segments; ++i) {
        const float phi = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(phi), s = std::sin(phi);
        b.Add({radius * c, y, radius * s}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    for (int i = 0; i < segments; ++i) {
        // The corner order depends on the side, so that the front face looks along the normal.
        if (up)
            b.tri.insert(b.tri.end(), {centre, first + i + 1, first + i});
        else
            b.tri.insert(b.tri.end(), {centre, first + i, first + i + 1});
    }
}

// Appends steps + 1 points from bottom to top, the order Lathe expects: the angle runs from -90 to
// 0 degrees for the lower half and from 0 to 90 for the upper.
void Hemisphere(std::vector<ProfilePoint>& profile, float yCentre, float radius, bool top, int steps) {
    for (int k = 0; k <= steps; ++k) {
        const float theta = top ? 0.5f * Mathf::PI * static_cast<float>(k) / steps
                                : -0.5f * Mathf::PI + 0.5f * Mathf::PI * static_cast<float>(k) / steps;
        const float c = std::cos(theta), s = std::sin(theta);
        // The pole's radius is set to 0 outright, since the cosine of a rounded quarter turn need
        // not be exactly zero and Lathe tests the radius.
        profile.push_back({k == (top ? steps : 0) ? 0.0f : radius * c, yCentre + radius * s, {c, s}});
    }
}

}  // namespace

// Each call builds a new mesh, so changing one result leaves the others alone.
std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    Builder b;
    const char* name = "Cube";
    constexpr int kSegments = 24;
    switch (type) {
        case PrimitiveType::Cube: {
            struct Face {
                Vector3 n, u, v;
            };
            // Each row must satisfy Cross(v, u) = n, or Quad winds that face inwards. Faces share
            // no vertices, which makes 24 in all and keeps the normals flat.
            const Face faces[] = {
                {Vector3::back, Vector3::right, Vector3::up},    {Vector3::forward, Vector3::left, Vector3::up},
                {Vector3::right, Vector3::forward, Vector3::up}, {Vector3::left, Vector3::back, Vector3::up},
                {Vector3::up, Vector3::right, Vector3::forward}, {Vector3::down, Vector3::right, Vector3::back}};
            for (const Face& f : faces) {
                const Vector3 o = f.n * 0.5f;
                const int a = b.Add(o - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
                const int bb = b.Add(o + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
                const int c = b.Add(o - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
                const int d = b.Add(o + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
                b.Quad(a, bb, c, d);
            }
            break;
        }
        case PrimitiveType::Sphere: {
            name = "Sphere";
            std::vector<ProfilePoint> profile;
            Hemisphere(profile, 0, 0.5f, false, 8);
            profile.pop_back();  // the equator is shared by both halves
            // 8 + 9 points make 17 rings of 25 vertices, 425 in all.
            Hemisphere(profile, 0, 0.5f, true, 8);
            Lathe(b, profile, kSegments);
            break;
        }
        case PrimitiveType::Capsule: {
            name = "Capsule";
            std::vector<ProfilePoint> profile;
            // Both equators stay here, at y -0.5 and 0.5: the band between them is the straight
            // wall.
            Hemisphere(profile, -0.5f, 0.5f, false, 6);
            Hemisphere(profile, 0.5f, 0.5f, true, 6);
            Lathe(b, profile, kSegments);
            break;
        }
        case PrimitiveType::Cylinder: {
            name = "Cylinder";
            // Two rings with level normals form the wall; the caps come from Disc.
            Lathe(b, {{0.5f, -1.0f, {1, 0}}, {0.5f, 1.0f, {1, 0}}}, kSegments);
            Disc(b, 1.0f, 0.5f, kSegments, true);
            Disc(b, -1.0f, 0.5f, kSegments, false);
            break;
        }
        case PrimitiveType::Plane: {
            name = "Plane";
            constexpr int kCells = 10;
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i)
                    b.Add({-5.0f + i, 0, -5.0f + j}, Vector3::up,
                          {static_cast<float>(i) / kCells, static_cast<float>(j) / kCells});
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i) {
                    // A row holds 11 vertices, so cell i = 2, j = 3 has corners 35, 36, 46 and 47.
                    const int a = j * (kCells + 1) + i;
                    b.Quad(a, a + 1, a + kCells + 1, a + kCells + 2);
                }
            break;
        }
        case PrimitiveType::Quad: {
            name = "Quad";
            // One-sided: both triangles face -z.
            const int a = b.Add({-0.5f, -0.5f, 0}, Vector3::back, {0, 0});
            const int bb = b.Add({0.5f, -0.5f, 0}, Vector3::back, {1, 0});
            const int c = b.Add({-0.5f, 0.5f, 0}, Vector3::back, {0, 1});
            const int d = b.Add({0.5f, 0.5f, 0}, Vector3::back, {1, 1});
            b.Quad(a, bb, c, d);
            break;
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    // Vertices must go in first, because the calls after it are checked against their count.
    // SetTriangles also computes the bounds.
    mesh->SetVertices(std::move(b.v));
    mesh->SetNormals(std::move(b.n));
    mesh->SetUVs(std::move(b.uv));
    mesh->SetTriangles(std::move(b.tri));
    return mesh;
}

}  // namespace engine
