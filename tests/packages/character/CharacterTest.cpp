#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "packages/character/CharacterParts.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using namespace character;
using testing_support::WorldTest;

namespace {
class CharacterTest : public WorldTest {
protected:
    ThirdPersonCharacter* walker = nullptr;
    void SetUp() override {
        SceneObject* ground = Make("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->SetSize({200, 1, 200});
        ground->transform()->SetPosition({0, -0.5f, 0});
        SceneObject* player = Make("Player");
        player->transform()->SetPosition({0, 0.05f, 0});
        walker = player->AddComponent<ThirdPersonCharacter>();
        Step(30);  // settle on the ground
    }
    void Key(KeyCode k, bool down) {
        InputEvent e;
        e.type = InputEvent::Type::Key;
        e.key = k;
        e.down = down;
        engine().GetOrAddSystem<InputSystem>().Apply(e);
    }
};
}  // namespace

TEST_F(CharacterTest, StandsOnTheGroundAndWalksForwardWithW) {
    EXPECT_TRUE(walker->isGrounded());
    float y = walker->transform()->position().y;
    EXPECT_NEAR(y, 0.0f, 0.1f);
    Key(KeyCode::W, true);
    StepSeconds(1.0f);
    Vector3 p = walker->transform()->position();
    EXPECT_NEAR(p.z, walker->walkSpeed * 1.0f, 0.3f);
    EXPECT_NEAR(p.x, 0.0f, 0.05f);
    EXPECT_NEAR(walker->transform()->forward().z, 1.0f, 0.01f);
}

TEST_F(CharacterTest, ShiftRunsFasterAndTheHudRunButtonDoesTheSame) {
    Key(KeyCode::D, true);
    Key(KeyCode::LeftShift, true);
    StepSeconds(1.0f);
    float ran = walker->transform()->position().x;
    EXPECT_NEAR(ran, walker->runSpeed, 0.5f);
    EXPECT_TRUE(walker->isRunning());
    Key(KeyCode::LeftShift, false);
    walker->SetRunning(true);
    StepSeconds(1.0f);
    EXPECT_NEAR(walker->transform()->position().x - ran, walker->runSpeed, 0.5f);
}

TEST_F(CharacterTest, FallsWhenTheGroundEnds) {
    walker->transform()->SetPosition({150, 0.1f, 0});  // beyond the ground's edge
    StepSeconds(1.0f);
    EXPECT_LT(walker->transform()->position().y, -3.0f);
    EXPECT_FALSE(walker->isGrounded());
}

TEST_F(CharacterTest, CameraFollowsBehindAndSwitchesStatesSmoothly) {
    auto* cam = Make("Camera")->AddComponent<ThirdPersonCamera>();
    cam->SetTarget(walker->transform());
    Step();
    Vector3 behind = walker->transform()->position() - cam->transform()->position();
    EXPECT_GT(behind.z, 4.0f);
    auto* input = walker->gameObject()->AddComponent<ThirdPersonInput>();
    input->cameraController = cam;
    EXPECT_TRUE(input->ChangeCameraState("FAR"));
    Step();
    float mid = cam->currentValues().distance;
    EXPECT_GT(mid, 4.5f);
    EXPECT_LT(mid, 9.0f) << "a smooth switch passes through the values between";
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(cam->currentValues().distance, 9.0f);
    EXPECT_FALSE(input->ChangeCameraState("Sideways"));
    EXPECT_EQ(cam->currentState(), "FAR");
}

TEST_F(CharacterTest, HealthDiesOnceAndResets) {
    auto* h = walker->gameObject()->AddComponent<Health>();
    int deaths = 0;
    SceneObject* dead = nullptr;
    h->onDeath.AddListener([&](SceneObject* o) {
        ++deaths;
        dead = o;
    });
    h->ChangeHealth(-60);
    EXPECT_FLOAT_EQ(h->currentHealth(), 40);
    h->ChangeHealth(-60);
    h->ChangeHealth(-10);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dead, walker->gameObject());
    EXPECT_FLOAT_EQ(h->currentHealth(), 0);
    h->ResetHealth();
    EXPECT_FALSE(h->isDead());
    EXPECT_FLOAT_EQ(h->currentHealth(), 100);
}

TEST_F(CharacterTest, SelfDestructDestroysItsObjectAfterTheDelayOnceEnabled) {
    SceneObject* npc = Make("NpcModel");
    auto* sd = npc->AddComponent<SelfDestruct>();
    sd->SetEnabled(false);
    sd->delay = 1.0f;
    Ref<SceneObject> ref(npc);
    StepSeconds(2.0f);
    EXPECT_TRUE(ref) << "placed disabled, it waits";
    sd->SetEnabled(true);
    StepSeconds(0.9f);
    EXPECT_TRUE(ref);
    StepSeconds(0.2f);
    EXPECT_FALSE(ref);
}
