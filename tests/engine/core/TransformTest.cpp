/*
 * Checks that positions, directions and parent links stay consistent as transforms are moved,
 * turned and reparented. Each test builds a small hierarchy in a headless world, changes it
 * through the local or world setters, and reads the result back from the other side. Vectors are
 * compared with a tolerance because rotations leave small float errors.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
class TransformTest : public WorldTest {};
}  // namespace

TEST_F(TransformTest, WorldPoseFollowsTheParentChainWithScale) {
    Transform* p = Make("p")->transform();
    p->SetPosition({10, 0, 0});
    p->SetRotation(Quaternion::Euler(0, 90, 0));
    p->SetLocalScale({2, 2, 2});
    Transform* c = Make("c", p)->transform();
    c->SetLocalPosition({0, 0, 1});
    ExpectNear(c->position(), {12, 0, 0});  // +z turned to +x, doubled
    ExpectNear(c->forward(), {1, 0, 0});
    ExpectNear(p->InverseTransformPoint(c->position()), {0, 0, 1});
    ExpectNear(p->TransformDirection(Vector3::forward), {1, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsOrResetsTheWorldPose) {
    Transform* a = Make("a")->transform();
    a->SetPosition({5, 0, 0});
    Transform* b = Make("b")->transform();
    b->SetPosition({1, 1, 1});
    b->SetParent(a, true);
    ExpectNear(b->position(), {1, 1, 1});
    // World 1 minus the parent's 5 gives -4 on x; the parent has no rotation or scale, so the
    // other axes are unchanged.
    ExpectNear(b->localPosition(), {-4, 1, 1});
    b->SetParent(nullptr, true);
    ExpectNear(b->position(), {1, 1, 1});
    b->SetLocalPosition({0, 0, 0});
    // With false the local position is kept instead, so local zero lands on the parent at x = 5.
    b->SetParent(a, false);
    ExpectNear(b->position(), {5, 0, 0});
}

TEST_F(TransformTest, RotateAroundMovesPositionAndOrientation) {
    Transform* t = Make("t")->transform();
    t->SetPosition({1, 0, 0});
    t->RotateAround(Vector3::zero, Vector3::up, 90);
    // A quarter turn about +y carries +x to -z and +z to +x, so both the place and the facing
    // change.
    ExpectNear(t->position(), {0, 0, -1});
    ExpectNear(t->forward(), {1, 0, 0});
}

TEST_F(TransformTest, ParentingUnderAnInactiveObjectDisablesAndBack) {
    class Flag : public Component {
    public:
        int enables = 0, disables = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
    };
    SceneObject* off = Make("off");
    off->SetActive(false);
    auto* f = Make("x")->AddComponent<Flag>();
    f->transform()->SetParent(off->transform());
    EXPECT_EQ(f->disables, 1);
    f->transform()->SetParent(nullptr);
    // The first enable came when the component was added to an active object, the second on
    // leaving the inactive parent.
    EXPECT_EQ(f->enables, 2);
}

TEST_F(TransformTest, CannotParentUnderOwnDescendant) {
    Transform* a = Make("a")->transform();
    Transform* b = Make("b", a)->transform();
    a->SetParent(b);
    // The request is refused and both links stay as they were; accepting it would make a cycle in
    // the hierarchy.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST_F(TransformTest, LookAtAndFindChildByPath) {
    Transform* t = Make("t")->transform();
    Transform* c = Make("child", t)->transform();
    Make("grand", c);
    t->LookAt(Vector3(0, 0, -5));
    ExpectNear(t->forward(), {0, 0, -1});
    EXPECT_EQ(t->Find("child/grand")->gameObject()->name(), "grand");
    EXPECT_EQ(t->Find("nope"), nullptr);
    EXPECT_EQ(t->GetChild(0), c);
    // An index past the last child gives null, as does a path that matches nothing.
    EXPECT_EQ(t->GetChild(3), nullptr);
}
