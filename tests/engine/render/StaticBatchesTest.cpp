// Static batching in the draw list: what stands still is merged per material and cell, whatever
// moves or changes leaves its batch, and culling works on the batches' bounds.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Emission.h"
#include "engine/render/Light.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

namespace {

// Results are read from the frame that RenderSystem last built, so a test must call Step() before
// Frame(), BatchItems() or DrawnAlone() can show a change.
class StaticBatchTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RenderSystem::Get().SetStaticBatching(true);
        RenderSystem::Get().staticBatches().settleFrames = 5;
        grey = std::make_shared<Material>("Standard", "Grey");
        red = std::make_shared<Material>("Standard", "Red");
        red->SetColor(Color::red);
    }
    // Cubes are marked static by default, which lets the tests expect a merged batch after a
    // single Step(); passing false makes the cube earn its place by standing still for
    // settleFrames.
    MeshRenderer* Cube(const std::string& name, Vector3 at, const std::shared_ptr<Material>& m, bool isStatic = true) {
        MeshRenderer* r = MakeCube(name, at);
        r->SetSharedMaterial(m);
        r->isStatic = isStatic;
        return r;
    }
    static const RenderFrame& Frame() { return RenderSystem::Get().frame(); }
    // Batches carry a negative rendererId, while a renderer drawn by itself carries its own
    // instance id. Counting goes through the visible indices, so a culled batch is left out even
    // though it still exists in batches().
    static int BatchItems() {
        int n = 0;
        for (int i : Frame().visible)
            if (Frame().items[static_cast<size_t>(i)].rendererId < 0) ++n;
        return n;
    }
    // Looks through items rather than visible, and dereferences r, so it must not be called for a
    // renderer that has been destroyed.
    static bool DrawnAlone(const Renderer* r) {
        return std::any_of(Frame().items.begin(), Frame().items.end(),
                           [&](const DrawItem& d) { return d.rendererId == r->GetInstanceID(); });
    }
    std::shared_ptr<Material> grey, red;
};

// The grey boxes stand at x = 1, 3 ... 19 and the red ones at 1 ... 7, three units higher. Base
// colour does not split a batch, so both materials are expected in one item of 14 boxes.
TEST_F(StaticBatchTest, PlainBoxesOfACellBecomeOneItemWithTheirColoursInTheVertices) {
    for (int i = 0; i < 10; ++i) Cube("Grey", {static_cast<float>(i) * 2 + 1, 0, 20}, grey);
    for (int i = 0; i < 4; ++i) Cube("Red", {static_cast<float>(i) * 2 + 1, 3, 20}, red);
    Step();
    const RenderFrame& f = Frame();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.staticBatchItems, 1);
    const DrawItem& d = f.items[0];
    ASSERT_NE(d.mesh, nullptr);
    EXPECT_TRUE(d.localToWorld.GetPosition() == Vector3::zero) << "batches are merged in world space";
    EXPECT_EQ(d.color, Color::white) << "the colours are in the vertices";
    const int cube = Mesh::CreatePrimitive(PrimitiveType::Cube)->vertexCount();
    ASSERT_EQ(d.mesh->vertexCount(), 14 * cube);
    // Every vertex carries its own box's colour: red up at height 3, grey (white) below.
    int reds = 0;
    for (int v = 0; v < d.mesh->vertexCount(); ++v) {
        const Color32 c = d.mesh->colors32()[static_cast<size_t>(v)];
        // Unit cubes reach half a unit from their centre: grey tops end at y = 0.5 and red bottoms
        // start at 2.5, so 2 separates them.
        const bool high = d.mesh->vertices()[static_cast<size_t>(v)].y > 2;
        EXPECT_EQ(c, high ? Color32(255, 0, 0, 255) : Color32(255, 255, 255, 255)) << v;
        reds += high;
    }
    EXPECT_EQ(reds, 4 * cube);
    // The same half unit applies in x: 1 - 0.5 = 0.5 on the left and 19 + 0.5 = 19.5 on the right.
    EXPECT_NEAR(d.worldBounds.min().x, 0.5f, 1e-4f);
    EXPECT_NEAR(d.worldBounds.max().x, 19.5f, 1e-4f);
    EXPECT_EQ(RenderSystem::Get().staticBatches().batchedRendererCount(), 14);
}

// Unlike base colour, emission and shader cannot be carried by the vertex colours, so nine
// interleaved boxes are expected as three items of three boxes each.
TEST_F(StaticBatchTest, GlowingTexturedAndOtherShadersKeepBatchesOfTheirOwn) {
    auto lamp = std::make_shared<Material>("Standard", "Lamp");
    lamp->SetColor("_EmissionColor", Color(1, 0.9f, 0.5f, 1));
    lamp->EnableKeyword("_EMISSION_AT_NIGHT");
    auto unlit = std::make_shared<Material>("Unlit/Color", "Sign");
    for (int i = 0; i < 3; ++i) {
        Cube("Grey", {static_cast<float>(i) * 2 + 1, 0, 20}, grey);
        Cube("Lamp", {static_cast<float>(i) * 2 + 1, 4, 20}, lamp);
        Cube("Sign", {static_cast<float>(i) * 2 + 1, 2, 20}, unlit);
    }
    Step();
    ASSERT_EQ(Frame().items.size(), 3u);
    int lamps = 0, unlits = 0, plains = 0;
    for (const DrawItem& d : Frame().items) {
        ASSERT_NE(d.material, nullptr);
        EXPECT_EQ(d.mesh->vertexCount(), 3 * Mesh::CreatePrimitive(PrimitiveType::Cube)->vertexCount());
        if (d.material == lamp.get()) {
            ++lamps;
            EXPECT_EQ(d.emission, EmissionOf(lamp.get(), Frame().dark)) << "the lamp's glow stays its material's";
        } else if (d.material->shader == "Unlit/Color") {
            ++unlits;
        } else {
            ++plains;
        }
    }
    EXPECT_EQ(lamps, 1);
    EXPECT_EQ(unlits, 1);
    EXPECT_EQ(plains, 1);
}

TEST_F(StaticBatchTest, AColourChangedInPlaceIsMergedAgain) {
    Cube("A", {1, 0, 20}, grey);
    Cube("B", {3, 0, 20}, red);
    Step();
    ASSERT_EQ(Frame().items.size(), 1u);
    const int64_t merges = RenderSystem::Get().staticBatches().merges();
    red->SetColor(Color::green);  // the shared material itself, as a traffic light might
    Step();
    // The changed one is drawn on its own until it stands still again, then merged green.
    const auto green = [] {
        for (const DrawItem& d : Frame().items)
            if (d.color == Color::green) return true;
        return false;
    };
    EXPECT_TRUE(green());
    // The one extra merge rebuilds the batch without B; the green cube is not in it yet.
    EXPECT_EQ(RenderSystem::Get().staticBatches().merges(), merges + 1);
    // Seven still frames exceed the five of settleFrames, so B is back in the batch and a single
    // item is left.
    Step(7);
    ASSERT_EQ(Frame().items.size(), 1u);
    bool sawGreen = false;
    for (const Color32& c : Frame().items[0].mesh->colors32()) sawGreen = sawGreen || c == Color32(0, 255, 0, 255);
    EXPECT_TRUE(sawGreen);
}

// With a cell size of 50 the cubes at z = 20 and 30 share a cell while those at -70 and 130 each
// get their own, so four cubes make three batches.
TEST_F(StaticBatchTest, CellsSplitBatchesAndCullingUsesTheirBounds) {
    RenderSystem::Get().staticBatches().cellSize = 50;
    Cube("Near", {0, 0, 20}, grey);
    Cube("Near2", {2, 0, 30}, grey);
    Cube("Behind", {0, 0, -70}, grey);  // another cell, behind the camera
    Cube("Beyond", {0, 0, 130}, grey);  // another cell, past the far plane (100 m)
    Step();
    EXPECT_EQ(RenderSystem::Get().staticBatches().batches().size(), 3u);
    ASSERT_EQ(BatchItems(), 1) << "only the cell in view is listed";
    camera->farClipPlane = 200;
    Step();
    EXPECT_EQ(BatchItems(), 2) << "the far plane decides, not a fixed distance";
    // With the limit for layer 0 at 60, the batch at z = 130 drops out again although the far
    // plane of 200 would still admit it.
    camera->layerCullDistances[0] = 60;
    Step();
    EXPECT_EQ(BatchItems(), 1) << "the layer's cull distance is honoured for batches too";
}

// Not marked static, the cube has to wait: after 3 frames it is still below the 5 of settleFrames,
// after 8 it is past them.
TEST_F(StaticBatchTest, RenderersJoinOnceTheyStandStillForTheSettleTime) {
    MeshRenderer* parked = Cube("Parked", {0, 0, 20}, grey, false);
    Step(3);
    EXPECT_TRUE(DrawnAlone(parked));
    Step(5);
    EXPECT_FALSE(DrawnAlone(parked));
    EXPECT_EQ(BatchItems(), 1);
}

// Whatever happens to a member, it leaves the batch and the rest is merged again without it.
TEST_F(StaticBatchTest, MembersThatChangeLeaveTheirBatch) {
    struct Case {
        const char* what;
        void (*change)(MeshRenderer*, const std::shared_ptr<Material>&);
        bool drawnAlone;  // still drawn, on its own
    };
    const Case cases[] = {
        {"moved",
         [](MeshRenderer* r, const std::shared_ptr<Material>&) {
             r->transform()->SetPosition({4, 5, 20});
         },
         true},
        {"parent moved",
         [](MeshRenderer* r, const std::shared_ptr<Material>&) {
             auto* parent = SceneObject::Create("Parent");
             r->transform()->SetParent(parent->transform(), true);
             parent->transform()->SetPosition({0, 1, 0});
         },
         true},
        {"material swapped", [](MeshRenderer* r, const std::shared_ptr<Material>& m) { r->SetSharedMaterial(m); },
         true},
        {"mesh edited",
         [](MeshRenderer* r, const std::shared_ptr<Material>&) {
             // The edit goes to the mesh already held by the filter, so the renderer and its
             // transform stay untouched and only the mesh content differs.
             Mesh* mesh = r->GetComponent<MeshFilter>()->mesh();
             std::vector<Vector3> v = mesh->vertices();
             for (auto& p : v) p = p * 2.0f;
             mesh->SetVertices(v);
         },
         true},
        {"disabled", [](MeshRenderer* r, const std::shared_ptr<Material>&) { r->SetEnabled(false); }, false},
        {"object hidden", [](MeshRenderer* r, const std::shared_ptr<Material>&) { r->gameObject()->SetActive(false); },
         false},
        {"destroyed", [](MeshRenderer* r, const std::shared_ptr<Material>&) { engine::Destroy(r->gameObject()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderSystem::Get().SetStaticBatching(false);
        RenderSystem::Get().SetStaticBatching(true);
        MeshRenderer* keep = Cube("Keep", {2, 0, 20}, grey);
        MeshRenderer* changed = Cube("Changed", {6, 0, 20}, grey);
        // The id is copied beforehand because the destroyed case leaves the pointer dangling, and
        // DrawnAlone() would have to read through it.
        const int32_t changedId = changed->GetInstanceID();
        Step();
        ASSERT_EQ(BatchItems(), 1);
        // The pointer is kept across the change: the vertex count read through it later shows that
        // the batch is rebuilt in the same Mesh object.
        const Mesh* merged = Frame().items[0].mesh;
        const int before = merged->vertexCount();
        const int64_t merges = RenderSystem::Get().staticBatches().merges();
        c.change(changed, red);
        // Two frames also stay below settleFrames, so a changed renderer cannot have rejoined by
        // the time it is counted.
        Step(2);  // a destroy lands at the end of its frame
        const auto alone = std::count_if(Frame().items.begin(), Frame().items.end(),
                                         [&](const DrawItem& d) { return d.rendererId == changedId; });
        EXPECT_EQ(alone, c.drawnAlone ? 1 : 0);
        EXPECT_EQ(RenderSystem::Get().staticBatches().merges(), merges + 1);
        EXPECT_EQ(merged->vertexCount(), before / 2) << "merged again with the one that stayed";
        EXPECT_FALSE(DrawnAlone(keep));
        // Objects still being drawn are removed before the next case, which expects a single batch
        // item; the disabled and hidden ones draw nothing and the destroyed one is gone. The
        // Step() lets the destruction take effect.
        engine::Destroy(keep->gameObject());
        if (c.drawnAlone) engine::Destroy(changed->gameObject());
        Step();
    }
}

// Each cube has one reason to be left out: a half-transparent colour, a mesh marked dynamic, or
// constant movement. The first two are marked static, which is not enough on its own.
TEST_F(StaticBatchTest, SeeThroughDynamicAndUnmarkedMovingRenderersStayApart) {
    auto glass = std::make_shared<Material>("Standard", "Glass");
    glass->SetColor(Color(1, 1, 1, 0.5f));
    MeshRenderer* seeThrough = Cube("Glass", {0, 0, 20}, glass);
    MeshRenderer* dynamic = Cube("Dynamic", {2, 0, 20}, grey);
    dynamic->GetComponent<MeshFilter>()->mesh()->MarkDynamic();
    MeshRenderer* moving = Cube("Moving", {-2, 0, 20}, grey, false);
    // Twelve frames are more than twice settleFrames, so a cube that stood still would have been
    // merged by the end.
    for (int i = 0; i < 12; ++i) {
        moving->transform()->SetPosition({-2, static_cast<float>(i) * 0.1f, 20});
        Step();
    }
    EXPECT_TRUE(DrawnAlone(seeThrough));
    EXPECT_TRUE(DrawnAlone(dynamic));
    EXPECT_TRUE(DrawnAlone(moving));
    EXPECT_EQ(BatchItems(), 0);
}

TEST_F(StaticBatchTest, WhenEveryMemberIsGoneTheBatchesAreDropped) {
    MeshRenderer* a = Cube("A", {1, 0, 20}, grey);
    MeshRenderer* b = Cube("B", {200, 0, 20}, red);
    Step();
    ASSERT_EQ(RenderSystem::Get().staticBatches().batches().size(), 2u);
    engine::Destroy(a->gameObject());
    Step(2);
    // An emptied batch stays in the list while another batch has a member; the list is cleared
    // once the last member is gone.
    EXPECT_EQ(RenderSystem::Get().staticBatches().batches().size(), 2u) << "one still has a member";
    engine::Destroy(b->gameObject());
    Step(2);
    EXPECT_TRUE(RenderSystem::Get().staticBatches().batches().empty()) << "as after a scene change";
    Cube("C", {1, 0, 20}, grey);
    Step();
    EXPECT_EQ(RenderSystem::Get().staticBatches().batches().size(), 1u);
    EXPECT_EQ(Frame().staticBatchItems, 1);
}

TEST_F(StaticBatchTest, SwitchingBatchingOffDrawsEveryRendererAgain) {
    MeshRenderer* a = Cube("A", {0, 0, 20}, grey);
    MeshRenderer* b = Cube("B", {2, 0, 20}, grey);
    Step();
    ASSERT_EQ(Frame().items.size(), 1u);
    RenderSystem::Get().SetStaticBatching(false);
    Step();
    EXPECT_EQ(Frame().items.size(), 2u);
    EXPECT_TRUE(DrawnAlone(a));
    EXPECT_TRUE(DrawnAlone(b));
    EXPECT_EQ(Frame().staticBatchItems, 0);
}

// Runs on the plain RenderTest fixture, so StaticBatchTest::SetUp does not switch batching on.
// Forty still frames with the static flag set must not produce a batch.
TEST_F(RenderTest, WithoutBatchingStillRenderersAreListedOneByOne) {
    for (int i = 0; i < 3; ++i) MakeCube("Box", {static_cast<float>(i), 0, 20})->isStatic = true;
    Step(40);
    EXPECT_EQ(RenderSystem::Get().frame().items.size(), 3u);
    EXPECT_TRUE(RenderSystem::Get().staticBatches().batches().empty());
}

}  // namespace
