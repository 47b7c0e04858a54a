// Meshes: primitives face outward, combining moves every part, channels and triangles are checked.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// Fraction of triangles whose winding normal points away from `inside` (or along `facing`).
void ExpectOutward(const Mesh& m, Vector3 inside, Vector3 facing = Vector3::zero) {
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // A triangle with no area has a zero cross product and so no direction to test. ASSERT
        // leaves this helper alone at the first bad triangle, and the calling test goes on.
        ASSERT_GT(n.Magnitude(), 1e-7f) << "degenerate triangle " << i / 3;
        // Without a facing, the outward direction runs from the inner point to the triangle's
        // centre, the mean of its corners. This suits closed convex shapes such as the primitives.
        const Vector3 away = facing == Vector3::zero ? (a + b + c) / 3.0f - inside : facing;
        ASSERT_GT(Vector3::Dot(n, away), 0) << "triangle " << i / 3 << " faces inward";
    }
}

}  // namespace

TEST(Mesh, PrimitivesHaveTheirSizeAndFaceOutward) {
    struct Case {
        PrimitiveType type;
        Vector3 size;
        Vector3 facing;  // flat shapes: the side they face
    } cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}, {}},
        {PrimitiveType::Sphere, {1, 1, 1}, {}},
        {PrimitiveType::Capsule, {1, 2, 1}, {}},
        {PrimitiveType::Cylinder, {1, 2, 1}, {}},
        {PrimitiveType::Plane, {10, 0, 10}, Vector3::up},
        {PrimitiveType::Quad, {1, 1, 0}, Vector3::back},
    };
    // The flat shapes need a given facing because their triangles lie in a plane through the
    // origin. The direction from the origin to a triangle's centre then lies in that plane too,
    // and its dot product with the normal would be 0.
    for (const Case& c : cases) {
        auto m = Mesh::CreatePrimitive(c.type);
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(m->IsDrawable());
        EXPECT_TRUE(m->bounds().size() == c.size);
        EXPECT_TRUE(m->bounds().center == Vector3::zero);
        ExpectOutward(*m, Vector3::zero, c.facing);
        ASSERT_EQ(m->normals().size(), m->vertices().size());
        ASSERT_EQ(m->uv().size(), m->vertices().size());
        // Stored normals agree with the winding.
        const auto& t = m->triangles();
        // Each triangle's winding normal is compared with the stored normal of its first corner.
        // The sign of the dot product is enough, so smooth normals on curved shapes may lean away
        // from the flat one.
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vector3 n = Vector3::Cross(m->vertices()[t[i + 1]] - m->vertices()[t[i]],
                                             m->vertices()[t[i + 2]] - m->vertices()[t[i]]);
            ASSERT_GT(Vector3::Dot(n, m->normals()[t[i]]), 0) << "triangle " << i / 3;
        }
    }
}

// The cube has 24 vertices, four for each of its six faces, so no vertex belongs to two faces.
// Recalculated normals therefore match the stored flat ones, vertex by vertex.
TEST(Mesh, RecalculateNormalsGivesFaceNormalsOfTheCube) {
    auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
    const auto stored = cube->normals();
    cube->RecalculateNormals();
    ASSERT_EQ(cube->normals().size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(cube->normals()[i] == stored[i]) << i;
}

TEST(Mesh, CombineMovesEveryPartAndKeepsMirroredPartsFacingOut) {
    auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    const Matrix4x4 moved = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // A negative scale on one axis mirrors the part and reverses the turning direction of its
    // triangles. Combining has to swap the winding back, or the mirrored cube would face inward.
    const Matrix4x4 mirrored = Matrix4x4::TRS({0, 5, 0}, Quaternion::identity, {-1, 1, 1});
    const CombineInstance parts[] = {{cube.get(), moved}, {cube.get(), mirrored}, {quad.get(), Matrix4x4::Identity()}};
    Mesh combined;
    combined.name = "Block";
    combined.CombineMeshes(parts);
    ASSERT_EQ(combined.vertexCount(), 24 + 24 + 4);
    ASSERT_EQ(combined.triangles().size(), 36u + 36u + 6u);
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(combined.vertices()[i] == moved.MultiplyPoint3x4(cube->vertices()[i])) << i;
        EXPECT_TRUE(combined.vertices()[24 + i] == mirrored.MultiplyPoint3x4(cube->vertices()[i])) << i;
    }
    EXPECT_TRUE(combined.vertices()[48] == quad->vertices()[0]);
    // Each of the two cubes brings 36 indices and 24 vertices, so index 72 is the quad's first.
    // Its own value 0 is raised by 24 + 24 to 48.
    EXPECT_EQ(combined.triangles()[72], 48) << "indices of later parts are offset";
    // The doubled cube around x = 10 spans 9 to 11 in x and -1 to 1 in y and z. The mirrored cube
    // around y = 5 spans -0.5 to 0.5 in x and reaches up to y = 5.5. The quad lies within these
    // limits, so the union runs from (-0.5, -1, -1) to (11, 5.5, 1).
    EXPECT_TRUE(combined.bounds().min() == Vector3(-0.5f, -1, -1));
    EXPECT_TRUE(combined.bounds().max() == Vector3(11, 5.5f, 1));

    // Each cube still faces outward from its own centre, the mirrored one included.
    Mesh firstCube, secondCube;
    // The cubes are combined again one at a time because the outward check needs a single centre,
    // and the two centres differ.
    const CombineInstance a[] = {{cube.get(), moved}};
    const CombineInstance b[] = {{cube.get(), mirrored}};
    firstCube.CombineMeshes(a);
    secondCube.CombineMeshes(b);
    ExpectOutward(firstCube, {10, 0, 0});
    ExpectOutward(secondCube, {0, 5, 0});
    // The winding can be right while the stored normals are wrong, so these are tested separately.
    // A normal moved by the mirror must still point from the centre (0, 5, 0) towards its own
    // vertex.
    for (size_t i = 0; i < secondCube.normals().size(); ++i) {
        const Vector3 out = secondCube.vertices()[i] - Vector3(0, 5, 0);
        EXPECT_GT(Vector3::Dot(secondCube.normals()[i], out), 0) << "normal " << i;
    }
}

TEST(Mesh, CombineFillsMissingChannelsWithDefaults) {
    Mesh plain;
    plain.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    plain.SetTriangles({0, 2, 1});
    Mesh coloured;
    coloured.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    coloured.SetColors32({Color32(255, 0, 0, 128), Color32(255, 0, 0, 128), Color32(255, 0, 0, 128)});
    coloured.SetTriangles({0, 2, 1});
    const CombineInstance parts[] = {{&plain, Matrix4x4::Identity()}, {&coloured, Matrix4x4::Translate({0, 0, 1})}};
    Mesh m;
    m.CombineMeshes(parts);
    // One coloured part is enough to give the result a colour for every vertex. The first three
    // come from the plain part and are filled with opaque white; index 5 is the last vertex of the
    // coloured part. Neither part has normals, so that channel stays empty and is not filled.
    ASSERT_EQ(m.colors32().size(), 6u);
    EXPECT_EQ(m.colors32()[0], Color32(255, 255, 255, 255));
    EXPECT_EQ(m.colors32()[5], Color32(255, 0, 0, 128));
    EXPECT_TRUE(m.normals().empty());
    EXPECT_TRUE(m.IsDrawable());
}

TEST(Mesh, BadChannelsAndTrianglesAreRefusedAndTheOldDataKept) {
    LogCapture log;
    Mesh m;
    m.name = "Skid";
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(m.SetTriangles({0, 2, 1}));
    // Three vertices allow indices 0 to 2, so 3 is out of range. The list after it fails for
    // another reason: two indices do not make a whole triangle.
    EXPECT_FALSE(m.SetTriangles({0, 1, 3}));
    EXPECT_FALSE(m.SetTriangles({0, 1}));
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 2, 1}));
    // A channel needs one entry for each vertex, so a single normal for three vertices is refused
    // and the channel stays empty.
    EXPECT_FALSE(m.SetNormals({Vector3::up}));
    EXPECT_TRUE(m.normals().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Mesh 'Skid': triangle index 3 is out of range for 3 vertices; ignored"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Mesh 'Skid': normals has 1 entries for 3 vertices; ignored"));
    // Shrinking the vertices under the triangles makes the mesh undrawable, not a crash.
    m.SetVertices({{0, 0, 0}});
    EXPECT_FALSE(m.IsDrawable());
    // The triangles were kept while the vertices were too few for them. Restoring three vertices
    // makes the mesh drawable again without setting the triangles a second time.
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_TRUE(m.IsDrawable());
}

TEST(Mesh, ExplicitBoundsSurviveNewTrianglesUntilRecalculated) {
    Mesh m;
    m.MarkDynamic();
    // Bounds takes a full size, so 10000 becomes extents of 5000 on each axis. Setting vertices
    // and triangles afterwards must not shrink this box to the tiny triangle; the explicit
    // recalculation below does.
    m.SetBounds(Bounds(Vector3::zero, Vector3::one * 10000));
    const uint64_t v0 = m.version();
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    m.SetTriangles({0, 2, 1});
    EXPECT_GT(m.version(), v0);
    EXPECT_TRUE(m.isDynamic());
    EXPECT_TRUE(m.bounds().extents == Vector3(5000, 5000, 5000));
    m.RecalculateBounds();
    EXPECT_TRUE(m.bounds().max() == Vector3(1, 0, 1));
}
