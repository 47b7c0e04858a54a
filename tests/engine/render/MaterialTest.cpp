// Materials, per-renderer copies, mesh copies and textures.
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

// Checks who owns materials and meshes, and how their data behaves at the edges. Reading
// material() or mesh() gives a component a private copy on first use, while sharedMaterial() and
// sharedMesh expose what is in the slot without copying. The tests therefore compare addresses as
// well as values, and the order of reads and assignments matters. Other tests cover named material
// properties, generated textures with their size limits, and world bounds that follow the
// transform.
TEST_F(RenderTest, ReadingMaterialGivesTheRendererItsOwnCopyOnce) {
    auto shared = std::make_shared<Material>("Standard", "Siren");
    shared->SetColor(Color::red);
    MeshRenderer* a = MakeCube("A", {0, 0, 10});
    MeshRenderer* b = MakeCube("B", {0, 0, 10});
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    Material* own = a->material();
    ASSERT_NE(own, shared.get());
    EXPECT_EQ(own->name, "Siren (Instance)");
    EXPECT_EQ(own->color(), Color::red) << "the copy starts as the shared one";
    own->SetColor("_Color", Color::blue);
    own->EnableKeyword("_NORMALMAP");
    EXPECT_EQ(shared->color(), Color::red);
    EXPECT_FALSE(shared->IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(a->material(), own) << "later reads return the same copy";
    // The copy takes the place of the shared material in the slot, so both getters now lead to the
    // same object. Renderer B still holds the original until its own first read below.
    EXPECT_EQ(a->sharedMaterial().get(), own);
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_NE(b->material(), own);

    // Assigning a shared material again ends the ownership: the next read copies that one.
    const std::shared_ptr<Material> keepOwn = a->sharedMaterial();  // so its address is not reused
    a->SetSharedMaterial(shared);
    EXPECT_NE(a->material(), own);
    EXPECT_EQ(a->material()->color(), Color::red);
}

// Reading sharedMaterial() leaves an empty slot empty. Reading material() must still return
// something usable, so it copies the white default material and adds the same name suffix as for
// an assigned one.
TEST_F(RenderTest, RendererWithoutMaterialGetsADefaultOne) {
    MeshRenderer* r = MakeCube("A", {0, 0, 10});
    EXPECT_EQ(r->sharedMaterial(), nullptr);
    Material* m = r->material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Default-Material (Instance)");
    EXPECT_EQ(m->color(), Color::white);
}

TEST(MaterialProperties, NamedPropertiesKeywordsAndTiling) {
    Material m("Legacy/Reflective");
    EXPECT_EQ(m.color(), Color::white);
    // A colour that was never set reads as clear, and the read does not create the property. The
    // main colour is different and starts as white.
    EXPECT_EQ(m.GetColor("_ReflectColor"), Color::clear);
    EXPECT_FALSE(m.HasProperty("_ReflectColor"));
    m.SetColor("_ReflectColor", Color(0.5f, 0.5f, 0.5f, 1));
    m.SetColor("_EmissionColor", Color(1, 1, 0, 0.3f));
    auto cube = Texture2D::SolidColor("sky", Color::cyan);
    m.SetTexture("_Cube", cube);
    m.SetTexture("_BumpMap", Texture2D::Checker("bumps", 8, 8, 2, Color::gray, Color::white));
    m.SetTextureScale("_BumpMap", {4, 4});
    m.SetMainTextureScale({2, 3});
    m.SetMainTextureOffset({0.5f, 0});
    m.SetFloat("_Glossiness", 0.7f);
    EXPECT_TRUE(m.HasProperty("_ReflectColor"));
    EXPECT_EQ(m.GetTexture("_Cube"), cube);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    EXPECT_TRUE(m.GetTextureScale("_BumpMap") == Vector2(4, 4));
    // The main texture setters write to the entry named _MainTex, so the named getter sees the
    // same tiling. A name without tiling reads as (1, 1), which leaves texture coordinates
    // unscaled.
    EXPECT_TRUE(m.GetTextureScale("_MainTex") == Vector2(2, 3));
    EXPECT_TRUE(m.mainTextureOffset() == Vector2(0.5f, 0));
    EXPECT_TRUE(m.GetTextureScale("_Other") == Vector2::one);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.7f);
    EXPECT_FLOAT_EQ(m.GetColor("_EmissionColor").a, 0.3f);
    m.EnableKeyword("_NORMALMAP");
    EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
    m.DisableKeyword("_NORMALMAP");
    EXPECT_FALSE(m.IsKeywordEnabled("_NORMALMAP"));
}

TEST(TextureData, ProceduralPicturesAndBounds) {
    LogCapture log;
    // The third number is the cell size in pixels. Pixel (2, 0) lies in cell (1, 0), an odd sum,
    // and is white; pixel (2, 2) lies in cell (1, 1), an even sum, and is black. Reading outside
    // the picture gives transparent black.
    auto checker = Texture2D::Checker("grid", 4, 4, 2, Color::black, Color::white);
    EXPECT_EQ(checker->GetPixel(0, 0), Color32(0, 0, 0, 255));
    EXPECT_EQ(checker->GetPixel(2, 0), Color32(255, 255, 255, 255));
    EXPECT_EQ(checker->GetPixel(2, 2), Color32(0, 0, 0, 255));
    EXPECT_EQ(checker->GetPixel(9, 0), Color32(0, 0, 0, 0));
    Texture2D t("blank", 2, 2);
    EXPECT_FALSE(t.hasPixels());
    // A 2 x 2 picture needs four pixels, so a list of one is refused.
    EXPECT_FALSE(t.SetPixels({Color32()}));
    const uint64_t v = t.version();
    // Writing a single pixel works on a texture that had none. The other pixels then read as zero,
    // and the version grows so that a holder of older data can tell it is stale.
    t.SetPixel(1, 1, Color32(1, 2, 3, 4));
    EXPECT_GT(t.version(), v);
    EXPECT_EQ(t.GetPixel(1, 1), Color32(1, 2, 3, 4));
    EXPECT_EQ(t.GetPixel(0, 0), Color32(0, 0, 0, 0));
    // Sizes are clamped at both ends: the width comes down to the limit and a height of 0 becomes
    // 1.
    Texture2D huge("huge", 100000, 0);
    EXPECT_EQ(huge.width(), Texture2D::kMaxSize);
    EXPECT_EQ(huge.height(), 1);
}

TEST_F(RenderTest, MeshFilterMeshCopiesTheSharedMeshOnFirstRead) {
    MeshRenderer* r = MakeCube("A", {0, 0, 10});
    MeshFilter* f = r->GetComponent<MeshFilter>();
    auto shared = f->sharedMesh;
    Mesh* own = f->mesh();
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(f->mesh(), own);
    // The cube has 24 vertices, so this keeps the count and flattens every position to zero. If
    // the copy shared its data with the original, the next check would see the zeros.
    own->SetVertices(std::vector<Vector3>(24, Vector3::zero));
    EXPECT_EQ(shared->vertices()[0], Mesh::CreatePrimitive(PrimitiveType::Cube)->vertices()[0]);
    auto dynamicMesh = std::make_shared<Mesh>();
    // A mesh handed over through SetMesh counts as the filter's own, so mesh() returns that very
    // object and makes no copy.
    f->SetMesh(dynamicMesh);
    EXPECT_EQ(f->mesh(), dynamicMesh.get());
}

TEST_F(RenderTest, WorldBoundsFollowTheTransform) {
    MeshRenderer* r = MakeCube("A", {5, 0, 10});
    r->transform()->SetLocalScale({2, 1, 1});
    // A yaw of 90 degrees turns the doubled local x side onto world z, so the box size becomes (1,
    // 1, 2). The bounds are read without a Step in between.
    r->transform()->SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(r->bounds().center == Vector3(5, 0, 10));
    EXPECT_TRUE(r->bounds().size() == Vector3(1, 1, 2));
    SceneObject* body = Make("Body");
    body->transform()->SetPosition({0, 0, 10});
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    // A skinned renderer without a mesh reports itself as not visible; assigning one changes that
    // at once.
    EXPECT_FALSE(skin->isVisible());
    skin->sharedMesh = Mesh::CreatePrimitive(PrimitiveType::Capsule);
    EXPECT_TRUE(skin->isVisible());
    EXPECT_TRUE(skin->bounds().size() == Vector3(1, 2, 1));
}
