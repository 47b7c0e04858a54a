// Joints: hinge and ball-and-socket limits, fixed joints, breaking, and what happens when either
// side goes away (the simulation must never keep a constraint on a gone body).
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Joint.h"
#include "engine/physics/internal/WorldInternals.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

class JointTest : public PhysicsTest {
protected:
    detail::WorldImpl& impl() { return PhysicsWorld::Get().impl(); }
    int Constraints() { return impl().world.getNumConstraints(); }
    // A 1 m bar lying along +x from `pivot`, free to fall.
    SceneObject* Bar(const std::string& name, Vector3 pivot) {
        SceneObject* bar = Make(name, pivot + Vector3(0.5f, 0, 0));
        AddBox(bar, {1, 0.1f, 0.1f});
        AddBody(bar, 1);
        return bar;
    }
};

TEST_F(JointTest, HingeTurnsOnlyAboutItsAxisAndStopsAtItsLimit) {
    SceneObject* bar = Bar("Bar", {0, 5, 0});
    auto* hinge = bar->AddComponent<HingeJoint>();
    hinge->SetAnchor({-0.5f, 0, 0});
    hinge->SetAxis({0, 0, 1});
    hinge->SetLimits(-30, 30);
    Steps(150);
    ASSERT_TRUE(hinge->isConnected());
    Transform* t = bar->transform();
    // The pivot end stays put and the bar hangs at the 30 degree stop, turned about z only.
    Vector3 pivotEnd = t->TransformPoint({-0.5f, 0, 0});
    EXPECT_LT(Vector3::Distance(pivotEnd, {0, 5, 0}), 0.03f);
    Vector3 along = t->right();
    float dropDegrees = std::asin(-along.y) * 57.29578f;
    EXPECT_NEAR(dropDegrees, 30, 3);
    EXPECT_NEAR(along.z, 0, 0.02f);
}

TEST_F(JointTest, HingeWithoutLimitsSwingsThroughTheBottom) {
    SceneObject* bar = Bar("Bar", {0, 5, 0});
    auto* hinge = bar->AddComponent<HingeJoint>();
    hinge->SetAnchor({-0.5f, 0, 0});
    hinge->SetAxis({0, 0, 1});
    float lowest = 1;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        lowest = std::min(lowest, bar->transform()->right().y);
    }
    EXPECT_LT(lowest, -0.95f);  // hung straight down at some point
    EXPECT_LT(Vector3::Distance(bar->transform()->TransformPoint({-0.5f, 0, 0}), {0, 5, 0}), 0.03f);
}

TEST_F(JointTest, BallSocketKeepsItsConeWhenKickedSideways) {
    // A pendulum hanging straight down from the world, kicked hard sideways and forward.
    SceneObject* bob = Make("Bob", {0, 4, 0});
    AddBox(bob, {0.1f, 1, 0.1f});
    Rigidbody* rb = AddBody(bob, 1);
    auto* ball = bob->AddComponent<BallSocketJoint>();
    ball->SetAnchor({0, 0.5f, 0});
    ball->SetAxis({0, -1, 0});
    ball->SetLimits(40, 40, 20);
    Steps(1);
    rb->SetVelocity({6, 0, 4});
    float widest = 0;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        float angle = Vector3::Angle(-bob->transform()->up(), Vector3::down);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 30);  // it did swing out to the cone
    EXPECT_LT(widest, 50);  // limits are soft: a hard kick overshoots a little
    EXPECT_LT(Vector3::Distance(bob->transform()->TransformPoint({0, 0.5f, 0}), {0, 4.5f, 0}), 0.05f);
}

TEST_F(JointTest, FixedJointCarriesTheConnectedBodyAsOne) {
    Ground();
    SceneObject* a = Box("A", {0, 2, 0});
    Rigidbody* rbA = AddBody(a, 1);
    SceneObject* b = Box("B", {1.2f, 2.5f, 0}, {0.5f, 0.5f, 0.5f});
    AddBody(b, 1);
    auto* fixed = b->AddComponent<FixedJoint>();
    fixed->SetConnectedBody(rbA);
    Vector3 offset = a->transform()->InverseTransformPoint(b->transform()->position());
    Steps(150);  // falls, tips over, comes to rest
    EXPECT_LT(a->transform()->position().y, 1.0f);
    Vector3 now = a->transform()->InverseTransformPoint(b->transform()->position());
    EXPECT_LT(Vector3::Distance(now, offset), 0.03f);
}

TEST_F(JointTest, JointBreaksPastItsForceAndDestroysItself) {
    struct Case {
        float breakForce;
        bool breaks;
    };
    for (Case c : {Case{5, true}, Case{1e5f, false}}) {
        SceneObject* weight = Box("Weight", {0, 5, 0});
        AddBody(weight, 10);  // about 98 N hanging on the joint
        Ref<FixedJoint> joint(weight->AddComponent<FixedJoint>());
        joint->SetBreakForce(c.breakForce);
        Steps(60);
        if (c.breaks) {
            EXPECT_FALSE(joint) << "a broken joint destroys itself";
            EXPECT_LT(weight->transform()->position().y, 0);
            EXPECT_TRUE(log().Contains("Joint on 'Weight' broke"));
        } else {
            ASSERT_TRUE(joint);
            EXPECT_FALSE(joint->isBroken());
            EXPECT_NEAR(weight->transform()->position().y, 5, 0.05f);
        }
        world.engine().DestroyImmediate(weight);
        Steps(1);
        EXPECT_EQ(Constraints(), 0);
    }
}

TEST_F(JointTest, EitherSideGoingAwayFreesTheConstraint) {
    enum class Gone { Joint, OwnBody, ConnectedBody, JointObject };
    for (Gone gone : {Gone::Joint, Gone::OwnBody, Gone::ConnectedBody, Gone::JointObject}) {
        SceneObject* anchor = Box("Anchor", {0, 5, 0});
        Rigidbody* anchorRb = AddBody(anchor, 1, false);
        anchorRb->SetIsKinematic(true);
        SceneObject* hanging = Box("Hanging", {0, 3.5f, 0});
        Rigidbody* hangingRb = AddBody(hanging, 1);
        Ref<BallSocketJoint> joint(hanging->AddComponent<BallSocketJoint>());
        Ref<SceneObject> anchorRef(anchor), hangingRef(hanging);
        joint->SetAnchor({0, 1.5f, 0});
        joint->SetConnectedBody(anchorRb);
        Steps(5);
        ASSERT_EQ(Constraints(), 1);
        switch (gone) {
            case Gone::Joint:
                world.engine().Destroy(joint.get());
                break;
            case Gone::OwnBody:
                world.engine().Destroy(hangingRb);
                break;
            case Gone::ConnectedBody:
                world.engine().Destroy(anchor);
                break;
            case Gone::JointObject:
                world.engine().Destroy(hanging);
                break;
        }
        Steps(30);
        EXPECT_EQ(Constraints(), 0) << static_cast<int>(gone);
        if (gone == Gone::ConnectedBody) {
            // Not pinned to the world where it hung: it falls.
            EXPECT_LT(hanging->transform()->position().y, 2.5f);
            EXPECT_FALSE(joint->isConnected());
        }
        for (const Ref<SceneObject>& o : {anchorRef, hangingRef})
            if (o) world.engine().DestroyImmediate(o.get());
        Steps(1);
    }
}

TEST_F(JointTest, SwitchingABodyKinematicKeepsTheJointWhereItWas) {
    SceneObject* bar = Bar("Bar", {0, 5, 0});
    Rigidbody* rb = bar->GetComponent<Rigidbody>();
    auto* hinge = bar->AddComponent<HingeJoint>();
    hinge->SetAnchor({-0.5f, 0, 0});
    hinge->SetAxis({0, 0, 1});
    Steps(20);
    rb->SetIsKinematic(true);
    Steps(10);
    rb->SetIsKinematic(false);
    Steps(100);
    ASSERT_TRUE(hinge->isConnected());
    EXPECT_EQ(Constraints(), 1);
    // Rebuilt against the frame it first connected with: the pivot has not wandered.
    EXPECT_LT(Vector3::Distance(bar->transform()->TransformPoint({-0.5f, 0, 0}), {0, 5, 0}), 0.03f);
}

}  // namespace
}  // namespace physics_test
