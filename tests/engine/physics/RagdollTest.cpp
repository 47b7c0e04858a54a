// Ragdolls built from a skeleton made here bone by bone: kinematic while animated, released with
// the velocity it had, falling to rest in one piece, handed back to the animation, and gone
// without a trace when its object goes mid-fall.
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Ragdoll.h"
#include "engine/physics/internal/WorldInternals.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

using B = HumanBodyBones;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class RagdollTest : public PhysicsTest {
protected:
    detail::WorldImpl& impl() { return PhysicsWorld::Get().impl(); }
    SceneObject* root = nullptr;
    HumanSkeleton bones;

    // A 1.8 m person standing in a T-pose with their feet at `feet`, facing +z, bones nested as
    // an animated rig nests them (each bone a child of the one above it).
    void MakeSkeleton(Vector3 feet) {
        root = Make("Person", feet);
        auto bone = [&](B b, const char* name, B parent, Vector3 local) {
            Transform* p = b == B::Hips ? root->transform() : bones.at(parent);
            SceneObject* o = Make(name, local, p);
            bones[b] = o->transform();
        };
        bone(B::Hips, "Hips", B::Hips, {0, 1.0f, 0});
        bone(B::Spine, "Spine", B::Hips, {0, 0.15f, 0});
        bone(B::Chest, "Chest", B::Spine, {0, 0.2f, 0});
        bone(B::Neck, "Neck", B::Chest, {0, 0.25f, 0});
        bone(B::Head, "Head", B::Neck, {0, 0.1f, 0});
        for (int side : {-1, 1}) {
            bool left = side < 0;
            float s = static_cast<float>(side);
            bone(left ? B::LeftUpperArm : B::RightUpperArm, left ? "LUpperArm" : "RUpperArm", B::Chest,
                 {0.2f * s, 0.2f, 0});
            bone(left ? B::LeftLowerArm : B::RightLowerArm, left ? "LLowerArm" : "RLowerArm",
                 left ? B::LeftUpperArm : B::RightUpperArm, {0.28f * s, 0, 0});
            bone(left ? B::LeftHand : B::RightHand, left ? "LHand" : "RHand", left ? B::LeftLowerArm : B::RightLowerArm,
                 {0.25f * s, 0, 0});
            bone(left ? B::LeftUpperLeg : B::RightUpperLeg, left ? "LUpperLeg" : "RUpperLeg", B::Hips,
                 {0.1f * s, -0.05f, 0});
            bone(left ? B::LeftLowerLeg : B::RightLowerLeg, left ? "LLowerLeg" : "RLowerLeg",
                 left ? B::LeftUpperLeg : B::RightUpperLeg, {0, -0.45f, 0});
            bone(left ? B::LeftFoot : B::RightFoot, left ? "LFoot" : "RFoot", left ? B::LeftLowerLeg : B::RightLowerLeg,
                 {0, -0.45f, 0});
        }
    }

    // Rest rotation of every jointed part relative to its parent part, taken at build time.
    std::map<B, Quaternion> RelativeRotations(const Ragdoll& r) {
        std::map<B, Quaternion> out;
        for (const auto& p : r.parts()) {
            if (!p.joint) continue;
            const Ragdoll::Part* parent = r.FindPart(p.parent);
            out[p.bone] = Quaternion::Inverse(parent->transform->rotation()) * p.transform->rotation();
        }
        return out;
    }
};

TEST_F(RagdollTest, BuildsOneKinematicPartPerMainBoneWithHumanJoints) {
    Ground();
    MakeSkeleton({0, 0, 0});
    auto* ragdoll = root->AddComponent<Ragdoll>();
    ASSERT_TRUE(ragdoll->Build(bones));
    EXPECT_EQ(ragdoll->parts().size(), 12u);  // hands, feet and neck ride on their neighbours
    float mass = 0;
    for (const auto& p : ragdoll->parts()) {
        ASSERT_TRUE(p.body) << static_cast<int>(p.bone);
        EXPECT_TRUE(p.body->isKinematic());
        EXPECT_TRUE(p.collider);
        mass += p.body->mass();
        EXPECT_EQ(static_cast<bool>(p.joint), p.bone != B::Hips);
    }
    EXPECT_NEAR(mass, ragdoll->totalMass, 0.01f);
    EXPECT_EQ(ragdoll->FindPart(B::LeftLowerLeg)->joint->kind(), Joint::Kind::Hinge);
    EXPECT_EQ(ragdoll->FindPart(B::RightLowerArm)->joint->kind(), Joint::Kind::Hinge);
    EXPECT_EQ(ragdoll->FindPart(B::LeftUpperLeg)->joint->kind(), Joint::Kind::BallSocket);
    EXPECT_EQ(ragdoll->FindPart(B::Head)->joint->kind(), Joint::Kind::BallSocket);
    EXPECT_EQ(ragdoll->FindPart(B::RightUpperArm)->parent, B::Chest);
    // Connected parts never collide with each other.
    const auto* shin = ragdoll->FindPart(B::LeftLowerLeg);
    const auto* thigh = ragdoll->FindPart(B::LeftUpperLeg);
    EXPECT_TRUE(Physics::GetIgnoreCollision(*shin->collider, *thigh->collider));

    // Kinematic: it stands where the animation holds it, and follows the bones when they move.
    Steps(30);
    EXPECT_NEAR(bones[B::Hips]->position().y, 1.0f, 1e-4f);
    root->transform()->SetPosition({2, 0, 0});
    Steps(2);
    EXPECT_NEAR(ragdoll->BodyOf(B::Head)->worldCenterOfMass().x, 2, 0.05f);
    EXPECT_FALSE(ragdoll->Build(bones)) << "built twice";
}

TEST_F(RagdollTest, WithoutHipsNothingIsBuilt) {
    MakeSkeleton({0, 0, 0});
    bones.erase(B::Hips);
    auto* ragdoll = root->AddComponent<Ragdoll>();
    EXPECT_FALSE(ragdoll->Build(bones));
    EXPECT_FALSE(ragdoll->isBuilt());
    EXPECT_EQ(root->GetComponentsInChildren<Rigidbody>().size(), 0u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Ragdoll on 'Person' needs a hips bone; no ragdoll was made"));
}

TEST_F(RagdollTest, ActivatedItInheritsTheVelocityFallsAndComesToRestInOnePiece) {
    Ground();
    MakeSkeleton({0, 0, 0});
    auto* animator = root->AddComponent<Animator>();
    auto* ragdoll = root->AddComponent<Ragdoll>();
    ragdoll->animator = animator;
    ASSERT_TRUE(ragdoll->Build(bones));
    Steps(5);
    auto rest = RelativeRotations(*ragdoll);

    ragdoll->Activate({4, 0, 0});  // hit from the side at 4 m/s
    EXPECT_TRUE(ragdoll->isActive());
    EXPECT_FALSE(animator->enabled()) << "the animation lets go of the bones";
    for (const auto& p : ragdoll->parts()) {
        EXPECT_FALSE(p.body->isKinematic());
        EXPECT_NEAR(p.body->velocity().x, 4, 0.01f) << static_cast<int>(p.bone);
    }
    Steps(1);
    EXPECT_GT(bones[B::Hips]->position().x, 0.05f);

    float widestKnee = 0;
    for (int i = 0; i < 250; ++i) {  // 5 s
        Steps(1);
        for (const auto& p : ragdoll->parts()) {
            ASSERT_TRUE(Finite(p.transform->position())) << "step " << i;
            if (!p.joint) continue;
            Quaternion rel =
                Quaternion::Inverse(ragdoll->FindPart(p.parent)->transform->rotation()) * p.transform->rotation();
            float bent = Quaternion::Angle(rest[p.bone], rel);
            float limit = 0;
            if (p.joint->kind() == Joint::Kind::Hinge) {
                limit = static_cast<const HingeJoint&>(*p.joint).maxAngle() -
                        static_cast<const HingeJoint&>(*p.joint).minAngle();
                if (p.bone == B::LeftLowerLeg || p.bone == B::RightLowerLeg) widestKnee = std::max(widestKnee, bent);
            } else {
                const auto& ball = static_cast<const BallSocketJoint&>(*p.joint);
                limit = std::max(ball.swing1(), ball.swing2()) + ball.twist();
            }
            ASSERT_LE(bent, limit + 12) << "part " << static_cast<int>(p.bone) << " at step " << i;
        }
    }
    // Down on the ground, at rest, and not flung far.
    float hipsY = bones[B::Hips]->position().y;
    EXPECT_LT(hipsY, 0.45f);
    EXPECT_GT(hipsY, 0.0f);
    EXPECT_LT(bones[B::Hips]->position().x, 5);
    for (const auto& p : ragdoll->parts()) {
        EXPECT_LT(p.body->velocity().Magnitude(), 0.3f) << static_cast<int>(p.bone);
        EXPECT_GT(p.transform->position().y, -0.05f) << "sank into the ground";
    }
    // Every part stays near its parent: nothing came apart.
    for (const auto& p : ragdoll->parts()) {
        if (!p.joint) continue;
        Vector3 anchor = p.transform->TransformPoint(p.joint->anchor());
        Vector3 parentPos = ragdoll->FindPart(p.parent)->transform->position();
        EXPECT_LT(Vector3::Distance(anchor, parentPos), 0.8f);
    }
}

// Knees bend backward and elbows forward: a shin kicked forward is stopped near straight, one
// kicked backward folds up behind the thigh.
TEST_F(RagdollTest, KneesBendBackwardAndElbowsForwardOnly) {
    struct Case {
        B limb, upper, end;
        float kick;  // m/s along +z (the person's forward)
        bool bends;  // the limb folds away from straight
    };
    const Case cases[] = {
        {B::LeftLowerLeg, B::LeftUpperLeg, B::LeftFoot, 3, false},
        {B::LeftLowerLeg, B::LeftUpperLeg, B::LeftFoot, -3, true},
        {B::RightLowerArm, B::RightUpperArm, B::RightHand, -3, false},
        {B::RightLowerArm, B::RightUpperArm, B::RightHand, 3, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        bones.clear();
        MakeSkeleton({x += 5, 0, 0});
        auto* ragdoll = root->AddComponent<Ragdoll>();
        ASSERT_TRUE(ragdoll->Build(bones));
        Steps(2);
        ragdoll->Activate({0, 0, 0});
        for (const auto& p : ragdoll->parts()) {
            p.body->SetUseGravity(false);
            if (p.bone != c.limb) p.body->SetIsKinematic(true);  // everything else held still
        }
        ragdoll->BodyOf(c.limb)->SetVelocity({0, 0, c.kick});
        Steps(15);
        Vector3 upper = (bones[c.limb]->position() - bones[c.upper]->position()).Normalized();
        Vector3 lower = (bones[c.end]->position() - bones[c.limb]->position()).Normalized();
        float bend = Vector3::Angle(upper, lower);
        if (c.bends)
            EXPECT_GT(bend, 100) << static_cast<int>(c.limb) << " kicked " << c.kick;
        else  // the stop is soft: a hard kick carries a little past straight
            EXPECT_LT(bend, 35) << static_cast<int>(c.limb) << " kicked " << c.kick;
        world.engine().DestroyImmediate(root);
        Steps(1);
    }
}

TEST_F(RagdollTest, DeactivationHandsTheBonesBackToTheAnimation) {
    Ground();
    MakeSkeleton({0, 0, 0});
    auto* animator = root->AddComponent<Animator>();
    auto* ragdoll = root->AddComponent<Ragdoll>();
    ragdoll->animator = animator;
    ASSERT_TRUE(ragdoll->Build(bones));
    Steps(2);
    ragdoll->Activate({0, 0, 0}, {0, 0, 2});
    Steps(40);
    ragdoll->Deactivate();
    EXPECT_FALSE(ragdoll->isActive());
    EXPECT_TRUE(animator->enabled());
    for (const auto& p : ragdoll->parts()) EXPECT_TRUE(p.body->isKinematic());
    // The bones are the animation's again: posed by hand, they stay where they are put.
    bones[B::Hips]->SetLocalPosition({0, 1, 0});
    bones[B::Hips]->SetLocalRotation(Quaternion::identity);
    Steps(30);
    EXPECT_NEAR(bones[B::Hips]->position().y, 1.0f, 1e-3f);
    EXPECT_NEAR(ragdoll->BodyOf(B::Hips)->worldCenterOfMass().y, bones[B::Hips]->position().y + 0.2f, 0.2f);
    // And it can fall again.
    ragdoll->Activate({0, 0, 1});
    Steps(60);
    EXPECT_LT(bones[B::Hips]->position().y, 0.6f);
}

TEST_F(RagdollTest, DestroyingItMidFallLeavesNothingBehind) {
    Ground();
    const size_t bodies = impl().bodies.size(), colliders = impl().colliders.size();
    for (bool wholeObject : {true, false}) {
        MakeSkeleton({0, 3, 0});
        auto* ragdoll = root->AddComponent<Ragdoll>();
        ASSERT_TRUE(ragdoll->Build(bones));
        Steps(1);
        ragdoll->Activate({2, 0, 0}, {1, 0, 0});
        Steps(20);
        ASSERT_GT(impl().joints.size(), 0u);
        if (wholeObject)
            world.engine().Destroy(root);
        else
            world.engine().Destroy(ragdoll);  // the person stays, the ragdoll parts go
        Steps(2);
        EXPECT_EQ(impl().joints.size(), 0u);
        EXPECT_EQ(impl().world.getNumConstraints(), 0);
        EXPECT_EQ(impl().bodies.size(), bodies);
        EXPECT_EQ(impl().colliders.size(), colliders);
        if (!wholeObject) {
            EXPECT_EQ(root->GetComponentsInChildren<Rigidbody>().size(), 0u);
            world.engine().DestroyImmediate(root);
        }
        Steps(1);
    }
}

}  // namespace
}  // namespace physics_test
