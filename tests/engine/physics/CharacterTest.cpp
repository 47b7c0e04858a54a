// The character controller: landing, sliding along walls, steps, slopes, triggers, and standing
// firm against dynamic bodies.
#include <cmath>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace physics_test {
namespace {

// Drives a capsule controller over simple geometry and checks where it stops, what it reports and
// how bodies and triggers notice it. SetUp lays the ground and builds the player before each test,
// and the step and slope suites inherit both. Movement comes from Move, followed by one world
// step: Move shifts the capsule and returns the sides it touched, and the step delivers the
// callbacks. The capsule's centre is 1 m above the transform, so feet() reads 0 when the player
// stands on the ground.
class CharacterTest : public PhysicsTest {
protected:
    CharacterController* cc = nullptr;
    SceneObject* player = nullptr;

    void SetUp() override {
        Ground();
        player = Make("Player", {0, 0, 0});
        cc = player->AddComponent<CharacterController>();
        cc->SetCenter({0, 1, 0});  // transform at the feet
    }
    // Moves once per frame: `step` sideways plus a steady fall so it keeps to the ground.
    void Walk(Vector3 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->Move(step + Vector3(0, -0.1f, 0));
            Steps(1);
        }
    }
    Vector3 feet() const { return player->transform()->position(); }
};

// The first move ends at y = 0.9, clear of the ground, so there are no flags and the full 5 m/s
// downward. Nine more moves of 0.1 m reach the ground and the rest of the 15 press against it. The
// velocity then stays near 0 although each move asks for 5 m/s down, because it measures the
// distance really covered.
TEST_F(CharacterTest, LandsAndReportsGroundAndVelocity) {
    player->transform()->SetPosition({0, 1, 0});
    Steps(1);  // Move measures its velocity over the frame time
    CollisionFlags f = cc->Move({0, -0.1f, 0});
    EXPECT_EQ(f, CollisionFlags::None);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_TRUE(cc->velocity() == Vector3(0, -0.1f / 0.02f, 0));
    Walk(Vector3::zero, 15);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(HasAny(cc->collisionFlags(), CollisionFlags::Below));
    EXPECT_NEAR(feet().y, 0.0f, 0.01f);
    EXPECT_NEAR(cc->velocity().y, 0.0f, 0.6f);
}

TEST_F(CharacterTest, SlidesAlongAWall) {
    Box("Wall", {2, 1, 0}, {1, 2, 40});  // face at x = 1.5
    Walk(Vector3::zero, 2);
    bool sides = false;
    for (int i = 0; i < 40; ++i) {
        // The |= makes the Move run in every iteration. A short-circuiting || would stop moving
        // the player after the first side contact.
        sides |= HasAny(cc->Move({0.1f, -0.1f, 0.1f}), CollisionFlags::Sides);
        Steps(1);
    }
    EXPECT_TRUE(sides);
    // With a radius of 0.5 the centre stops 0.5 m short of the face at 1.5. Unblocked, 40 moves
    // would reach x = 4, so about 30 of them press into the wall while z keeps its full 0.1 m
    // each.
    EXPECT_LE(feet().x, 1.0f + 0.01f);
    EXPECT_GT(feet().x, 0.95f);
    EXPECT_NEAR(feet().z, 4.0f, 0.05f);  // the part along the wall is kept whole
    EXPECT_NEAR(feet().y, 0.0f, 0.01f);
    EXPECT_TRUE(cc->isGrounded());
}

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};

class CharacterStepTest : public CharacterTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CharacterStepTest, ClimbsStepsUpToStepOffset) {
    const float h = GetParam().height;
    Box("Step", {0, h / 2, 7}, {10, h, 10});  // front edge at z = 2
    Walk(Vector3::zero, 2);
    Walk({0, 0, 0.05f}, 100);
    if (GetParam().climbs) {
        EXPECT_NEAR(feet().y, h, 0.01f);
        EXPECT_GT(feet().z, 4.5f);
        EXPECT_TRUE(cc->isGrounded());
    } else {
        EXPECT_NEAR(feet().y, 0.0f, 0.01f);
        EXPECT_LE(feet().z, 1.5f + 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, CharacterStepTest,
                         ::testing::Values(StepCase{"Kerb", 0.2f, true}, StepCase{"Ledge", 0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlopeCase {
    const char* name;
    float degrees;
    bool climbs;
};

class CharacterSlopeTest : public CharacterTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(CharacterSlopeTest, ClimbsOnlySlopesWithinTheLimit) {
    const float a = GetParam().degrees * Mathf::Deg2Rad;
    // along points up the slope and normal out of its surface. The box is centred half its length
    // up the slope and half its thickness below it, so its top surface starts exactly at z = 2 on
    // the ground. At 30 degrees the centre is about (0, 2.41, 6.38).
    const Vector3 start(0, 0, 2), along(0, std::sin(a), std::cos(a)), normal(0, std::cos(a), -std::sin(a));
    SceneObject* ramp = Box("Ramp", start + along * 5.0f - normal * 0.1f, {10, 0.2f, 10});
    ramp->transform()->SetRotation(Quaternion::Euler(-GetParam().degrees, 0, 0));
    Walk(Vector3::zero, 2);
    Walk({0, 0, 0.05f}, 100);
    if (GetParam().climbs) {
        // Keeping the full forward speed would cover 3 m of ramp and rise 3 * tan(30) = 1.73 m;
        // the lower bound allows for progress lost on the climb.
        EXPECT_GT(feet().y, 1.0f);
        EXPECT_TRUE(cc->isGrounded());
    } else {
        EXPECT_LT(feet().y, 0.05f);
        EXPECT_LT(feet().z, 2.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, CharacterSlopeTest,
                         ::testing::Values(SlopeCase{"Gentle30", 30, true}, SlopeCase{"Steep60", 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The capsule overlaps the pickup while z is between 2 and 4, about 20 frames, yet Folded lists
// the stay once because it merges repeats. The controller itself is the collider handed to the
// trigger's callback.
TEST_F(CharacterTest, EntersAndLeavesTriggers) {
    SceneObject* pickup = Box("Pickup", {0, 1, 3});
    pickup->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* pickupLog = pickup->AddComponent<ContactLog>();
    auto* playerLog = player->AddComponent<ContactLog>();
    Walk({0, 0, 0.1f}, 60);
    EXPECT_GT(feet().z, 5.0f);  // walked straight through
    EXPECT_EQ(pickupLog->Folded(),
              (std::vector<std::string>{"TriggerEnter Player", "TriggerStay Player", "TriggerExit Player"}));
    EXPECT_EQ(playerLog->Folded(),
              (std::vector<std::string>{"TriggerEnter Pickup", "TriggerStay Pickup", "TriggerExit Pickup"}));
    ASSERT_FALSE(pickupLog->triggerOthers.empty());
    EXPECT_EQ(pickupLog->triggerOthers[0], cc);
}

// The crate covers the free 4 m in 20 steps and has 40 more to push. No Move is called meanwhile,
// so even the smallest shift of the feet would come from the crate, hence the exact comparison.
TEST_F(CharacterTest, DynamicBodiesBumpIntoItButDoNotPushIt) {
    Walk(Vector3::zero, 3);
    const Vector3 before = feet();
    auto* playerLog = player->AddComponent<ContactLog>();
    SceneObject* crate = Box("Crate", {5, 1, 0});
    Rigidbody* rb = AddBody(crate, 50, false);
    rb->SetVelocity({-10, 0, 0});
    Steps(60);
    EXPECT_TRUE(feet().ExactlyEquals(before));
    EXPECT_GT(crate->transform()->position().x, 0.9f);  // stopped by the capsule (radius 0.5 + half box)
    EXPECT_EQ(playerLog->Count("CollisionEnter Crate"), 1);
}

TEST_F(CharacterTest, QueriesSeeTheCharacter) {
    Walk(Vector3::zero, 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 1, 0}, Vector3::right, hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    player->transform()->SetPosition({0, 0, 10});  // placed by the game
    // No step runs after the placement, so the query itself must pick up the new transform. With
    // the old pose this ray at z = 10 would miss.
    ASSERT_TRUE(Physics::Raycast({-5, 1, 10}, Vector3::right, hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_TRUE(cc->bounds().center == Vector3(0, 1, 10));
}

// A refused Move returns None and leaves the transform alone. The log holds one line after two
// calls, so a game calling it each frame does not flood the log.
TEST_F(CharacterTest, MoveOnAnInactiveControllerWarnsOnce) {
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
    cc->Move({1, 0, 0});
    EXPECT_EQ(log().Count("CharacterController.Move called on the inactive controller of Player"), 1);
    EXPECT_TRUE(feet() == Vector3::zero);
}

}  // namespace
}  // namespace physics_test
