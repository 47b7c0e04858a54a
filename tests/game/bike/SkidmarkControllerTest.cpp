// The shared skid-mark mesh: opacity to alpha, spacing and strip breaks, the ring of sections and
// the once-per-frame upload.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "game/bike/SkidmarkController.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using Kestro::SkidmarkController;
using testing_support::WorldTest;

namespace {

// Gives each test one controller that has already been through a frame. Strips are built by
// feeding the index returned for one contact into the next call.
class SkidmarkTest : public WorldTest {
protected:
    SkidmarkController* marks = nullptr;
    void SetUp() override {
        SceneObject* o = Make("Skidmarks");
        marks = o->AddComponent<SkidmarkController>();
        Step();
    }
    // A straight strip along +z, `spacing` apart, starting at z0.
    int Strip(int count, float spacing, float z0 = 0, int last = -1) {
        // Passing -1 as the last index starts a new strip; passing an earlier index continues that
        // one. To join up, the spacing must lie between 0.25 and about 0.79. A count of zero hands
        // the given index straight back.
        for (int i = 0; i < count; ++i) last = marks->AddSkidMark({0, 0, z0 + spacing * i}, Vector3::up, 1.0f, last);
        return last;
    }
};

}  // namespace

// Alpha is opacity times 255 with the fraction dropped, after capping at 1: 0.5 gives 127.5 and so
// 127, 0.999 gives 254.7 and so 254, while 0.003 gives 0.77 and so 0, which adds nothing.
TEST_F(SkidmarkTest, OpacityBecomesTruncatedAlpha) {
    struct Case {
        float opacity;
        int alpha;  // -1: nothing added
    };
    const std::vector<Case> cases = {
        {0.5f, 127},  {1.0f, 255}, {1.7f, 255}, {0.999f, 254},
        {0.01f, 2},   {0.0f, -1},  {-0.2f, -1}, {std::numeric_limits<float>::quiet_NaN(), -1},
        {0.003f, -1},  // rounds down to alpha 0: nothing to see
    };
    float z = 0;
    for (const Case& c : cases) {
        // The mark index is the slot the next section will take, so an accepted contact must
        // return exactly this value.
        const int before = marks->markIndex();
        z += 10;  // far apart, so each contact starts its own strip
        const int index = marks->AddSkidMark({0, 0, z}, Vector3::up, c.opacity, -1);
        // A rejected contact must return -1 and also leave the ring where it was, so it uses up no
        // slot.
        if (c.alpha < 0) {
            EXPECT_EQ(index, -1) << "opacity " << c.opacity;
            EXPECT_EQ(marks->markIndex(), before) << "opacity " << c.opacity;
        } else {
            ASSERT_EQ(index, before) << "opacity " << c.opacity;
            EXPECT_EQ(marks->section(index).Colour.a, c.alpha) << "opacity " << c.opacity;
            EXPECT_EQ(marks->section(index).Colour.r, 0);
        }
    }
}

// With a width of 0.4 each edge sits 0.2 from the centre line. The second contact supplies the
// direction of travel that the edges and tangent are worked out from.
TEST_F(SkidmarkTest, StripJoinsSectionsIntoQuads) {
    marks->SkidmarkWidth = 0.4f;
    const int a = marks->AddSkidMark({0, 0, 0}, Vector3::up, 1.0f, -1);
    const int b = marks->AddSkidMark({0, 0, 0.5f}, Vector3::up, 0.5f, a);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    const Kestro::SkidMarkSection& s = marks->section(b);
    EXPECT_EQ(s.LastIndex, a);
    EXPECT_NEAR(s.Pos.y, 0.02f, 1e-6f) << "lifted off the ground";
    // Travelling along +z on flat ground, the left edge is to the left of the travel (-x).
    EXPECT_NEAR(s.Posl.x, -0.2f, 1e-5f);
    EXPECT_NEAR(s.Posr.x, 0.2f, 1e-5f);
    EXPECT_NEAR(s.Tangent.w, 1, 1e-6f);
    // The strip's first section takes the second's edges and tangent.
    const Kestro::SkidMarkSection& first = marks->section(a);
    // A lone first contact has no direction of its own, so its edges are filled in once the second
    // arrives. Without that the quad would have no proper starting edge.
    EXPECT_TRUE(first.Tangent == s.Tangent);
    EXPECT_TRUE(first.Posl == s.Posl);
    Step();  // the upload happens after the frame
    const Mesh* mesh = marks->marksMesh();
    ASSERT_NE(mesh, nullptr);
    // The buffers are sized for the full ring from the start: 2048 sections with 4 vertices and 6
    // triangle indices each.
    ASSERT_EQ(mesh->vertexCount(), 8192);
    ASSERT_EQ(mesh->triangles().size(), 12288u);
    // Section 1 owns indices 6 to 11 and vertices 4 to 7. Vertices 4 and 5 are the edge shared
    // with the previous section, 6 and 7 its own edge.
    const std::vector<int> quad(mesh->triangles().begin() + 6, mesh->triangles().begin() + 12);
    EXPECT_EQ(quad, (std::vector<int>{4, 6, 5, 6, 7, 5}));
    EXPECT_EQ(mesh->colors32()[4].a, 255) << "the previous section's colour at the quad's start";
    EXPECT_EQ(mesh->colors32()[6].a, 127);
    EXPECT_TRUE(mesh->uv()[7] == Vector2(1, 1));
    EXPECT_TRUE(mesh->vertices()[6] == s.Posl);
}

TEST_F(SkidmarkTest, TooShortAddsNothingAndGapsBreakTheStrip) {
    const int a = marks->AddSkidMark({0, 0, 0}, Vector3::up, 1.0f, -1);
    // The caller keeps the old index, so the next contact is still measured from the last stored
    // section and slow movement adds up until it passes 0.25.
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0.24f}, Vector3::up, 1.0f, a), a) << "closer than 0.25: same index back";
    EXPECT_EQ(marks->markIndex(), 1);
    const int b = marks->AddSkidMark({0, 0, 0.26f}, Vector3::up, 1.0f, a);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(marks->section(b).LastIndex, a);
    // sqrt(0.625) is about 0.79: a contact further than that starts a new strip, with no quad.
    const int c = marks->AddSkidMark({0, 0, 0.26f + 0.8f}, Vector3::up, 1.0f, b);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(marks->section(c).LastIndex, -1);
    // This contact continues from b, not from c, so the distance that counts is 0.78 even though c
    // was added in between.
    const int d = marks->AddSkidMark({0, 0, 0.26f + 0.78f}, Vector3::up, 1.0f, b);
    EXPECT_EQ(marks->section(d).LastIndex, b) << "0.78 still joins";
    Step();
    const std::vector<int>& tris = marks->marksMesh()->triangles();
    // Section 2 owns indices 12 to 17. With all six on vertex 0 its triangles have no area and
    // draw nothing.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(tris[12 + k], 0) << "no quad bridges the gap";
}

TEST_F(SkidmarkTest, TheSectionAfterAFullRingReusesTheFirstSlot) {
    // A spacing of 0.3 is inside the joining range, so this fills 2048 slots with one unbroken
    // strip and the next slot wraps to 0.
    const int last = Strip(SkidmarkController::MaxSkidMarks, 0.3f);
    EXPECT_EQ(last, SkidmarkController::MaxSkidMarks - 1);
    EXPECT_EQ(marks->markIndex(), 0);
    Step();
    // The new contact lies at z = 614.4, one spacing beyond the last, so it joins the strip across
    // the wrap.
    const int next = marks->AddSkidMark({0, 0, 0.3f * SkidmarkController::MaxSkidMarks}, Vector3::up, 1.0f, last);
    EXPECT_EQ(next, 0) << "the 2 049th section overwrites the oldest";
    EXPECT_EQ(marks->markIndex(), 1);
    // A link may point to a higher slot than its own: here slot 0 follows slot 2047, so slot order
    // is not strip order.
    EXPECT_EQ(marks->section(0).LastIndex, last);
    Step();
    const Mesh* mesh = marks->marksMesh();
    // Slot 0's quad now runs from section 2 047 to the new one.
    EXPECT_TRUE(mesh->vertices()[0] == marks->section(last).Posl);
    EXPECT_TRUE(mesh->vertices()[2] == marks->section(0).Posl);
    EXPECT_NEAR(mesh->vertices()[2].z, 0.3f * SkidmarkController::MaxSkidMarks, 1e-2f);
    // Differing indices show that slot 0 now has a real quad, not one collapsed onto a single
    // vertex.
    EXPECT_EQ(mesh->triangles()[0], 0);
    EXPECT_EQ(mesh->triangles()[1], 2);
}

TEST_F(SkidmarkTest, UploadsOncePerChangedFrameWithHugeBoundsAndNoShadows) {
    Strip(3, 0.5f);
    Step();
    const Mesh* mesh = marks->marksMesh();
    // The version serves as an upload counter: it must hold still over idle frames and rise after
    // a frame with a new mark.
    const uint64_t v = mesh->version();
    EXPECT_FALSE(marks->meshUpdated());
    // The bounds are fixed around the origin and do not follow the marks, which here reach only z
    // = 1.
    EXPECT_TRUE(mesh->bounds().extents == Vector3(5000, 5000, 5000));
    EXPECT_TRUE(mesh->bounds().center == Vector3::zero);
    Step(3);
    EXPECT_EQ(mesh->version(), v) << "nothing changed, nothing uploaded";
    // Continues from section 2 at z = 1 with one contact at 1.5, enough to make the mesh change
    // again.
    Strip(1, 0.5f, 1.5f, 2);
    Step();
    EXPECT_GT(mesh->version(), v);
    const auto* mr = marks->GetComponent<MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(mr->receiveShadows);
    EXPECT_EQ(mr->drawnMesh(), mesh);
}

// An index outside the ring, too large or negative, must act like -1 and never be used for a
// lookup. The second contact is 0.5 from the first, near enough to join, so its missing link comes
// from the bad index and not from the distance.
TEST_F(SkidmarkTest, AStaleIndexStartsAFreshStrip) {
    const int a = marks->AddSkidMark({0, 0, 0}, Vector3::up, 1.0f, 99999);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(marks->section(a).LastIndex, -1);
    EXPECT_EQ(marks->AddSkidMark({0, 0, 0.5f}, Vector3::up, 1.0f, -7), 1);
    EXPECT_EQ(marks->section(1).LastIndex, -1);
}

// Vertices are stored at the contact positions themselves, so an offset or turned object would
// draw the marks in the wrong place. No frame is stepped here: the transform must be reset as soon
// as the component is added.
TEST(SkidmarkPlacement, AMarkObjectAwayFromTheOriginIsMovedThere) {
    testing_support::HeadlessWorld world;
    SceneObject* o = SceneObject::Create("Marks", Vector3(5, 1, 2));
    o->transform()->SetRotation(Quaternion::Euler(0, 40, 0));
    o->AddComponent<SkidmarkController>();
    EXPECT_TRUE(o->transform()->position() == Vector3::zero);
    EXPECT_TRUE(o->transform()->rotation() == Quaternion::identity);
}
