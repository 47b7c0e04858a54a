/*
 * Drives a third-person walker through a headless world with key events, stick axes and direct
 * calls, then checks where it went, which way it faces and what its body's animator plays. The
 * base fixture supplies a ground slab and a settled walker; a second one hangs an animated model
 * under that walker for the locomotion tests. Input stays in force until an opposite event
 * arrives, so a test that presses a key and steps on is still holding it. Results are read only
 * after stepping, since movement, fades and delays advance with the world. Separate tests cover
 * the follow camera, health and timed self-destruction.
 */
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
        // The slab is 1 thick, so a centre at -0.5 puts its top at y = 0. It reaches 100 out from
        // the origin on each side, which the falling test relies on.
        ground->transform()->SetPosition({0, -0.5f, 0});
        SceneObject* player = Make("Player");
        player->transform()->SetPosition({0, 0.05f, 0});
        walker = player->AddComponent<ThirdPersonCharacter>();
        Step(30);  // settle on the ground
    }
    // Feeds one key change straight into the input system. A key sent down stays down over later
    // steps until the same key is sent up.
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
    // The walker starts at z = 0, so after one second its z should equal its speed; the tolerance
    // leaves room for getting under way.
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
    // D is still held, so only the source of the run request changes. The second leg is measured
    // from where the first ended.
    walker->SetRunning(true);
    StepSeconds(1.0f);
    EXPECT_NEAR(walker->transform()->position().x - ran, walker->runSpeed, 0.5f);
}

TEST_F(CharacterTest, FallsWhenTheGroundEnds) {
    // The ground ends at x = 100. A free fall of one second at 9.81 m/s² covers about 4.9 m, so
    // the -3 limit is passed with room to spare.
    walker->transform()->SetPosition({150, 0.1f, 0});  // beyond the ground's edge
    StepSeconds(1.0f);
    EXPECT_LT(walker->transform()->position().y, -3.0f);
    EXPECT_FALSE(walker->isGrounded());
}

TEST_F(CharacterTest, CameraFollowsBehindAndSwitchesStatesSmoothly) {
    auto* cam = Make("Camera")->AddComponent<ThirdPersonCamera>();
    cam->SetTarget(walker->transform());
    Step();
    // Walker minus camera: a positive z means the camera stands on the -Z side, which is behind a
    // walker facing +Z.
    Vector3 behind = walker->transform()->position() - cam->transform()->position();
    EXPECT_GT(behind.z, 4.0f);
    auto* input = walker->gameObject()->AddComponent<ThirdPersonInput>();
    input->cameraController = cam;
    EXPECT_TRUE(input->ChangeCameraState("FAR"));
    Step();
    // Read one step after the switch, when the distance must have left its old value but not yet
    // reached 9. An instant jump would fail the upper check.
    float mid = cam->currentValues().distance;
    EXPECT_GT(mid, 4.5f);
    EXPECT_LT(mid, 9.0f) << "a smooth switch passes through the values between";
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(cam->currentValues().distance, 9.0f);
    // An unknown state name is refused and leaves the current state as it was.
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
    // 100 - 60 leaves 40, and the next -60 would give -20 but stops at 0 and raises the one death.
    // The further -10 hits a dead object and must not raise it again.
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
    // The handle turns false once the object is destroyed, so it can be tested where the raw
    // pointer could not.
    Ref<SceneObject> ref(npc);
    StepSeconds(2.0f);
    EXPECT_TRUE(ref) << "placed disabled, it waits";
    sd->SetEnabled(true);
    // 0.9 s and then 0.2 s more bracket the 1 s delay. The object surviving the first step also
    // shows that the 2 s spent disabled did not count toward it.
    StepSeconds(0.9f);
    EXPECT_TRUE(ref);
    StepSeconds(0.2f);
    EXPECT_FALSE(ref);
}

namespace {
// A walker with a body: the body's animator has the three locomotion states and one more.
class WalkerBodyTest : public CharacterTest {
protected:
    Animator* body = nullptr;
    void SetUp() override {
        // The base must run first, because the model is made a child of the walker it creates.
        CharacterTest::SetUp();
        auto c = std::make_shared<AnimatorController>();
        auto& layer = c->AddLayer();
        for (const char* s : {"Idle", "Walk", "Run", "Wave"}) layer.AddState(s, 1.0f, true);
        SceneObject* model = Make("Model", walker->transform());
        body = model->AddComponent<Animator>();
        body->SetRuntimeAnimatorController(c);
    }
    // True only once the fade into the state has finished, so callers step long enough for a
    // cross-fade before asking.
    bool Playing(const char* state) {
        return body->GetCurrentAnimatorStateInfo(0).IsName(state) && !body->IsInTransition(0);
    }
};
}  // namespace

TEST_F(WalkerBodyTest, TheBodyIdlesWhenStillWalksWhenMovingAndRunsWhenRunning) {
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Idle"));
    EXPECT_EQ(walker->locomotionState(), "Idle");

    Key(KeyCode::W, true);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Walk"));
    Key(KeyCode::LeftShift, true);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Run"));
    Key(KeyCode::LeftShift, false);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Walk"));
    Key(KeyCode::W, false);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Idle"));
}

TEST_F(WalkerBodyTest, PushingAgainstAWallWithRunHeldStandsRatherThanRuns) {
    SceneObject* wall = Make("Wall");
    wall->AddComponent<BoxCollider>()->SetSize({10, 4, 1});
    // The wall is 1 thick, so its near face is at z = 0.7 and stops the walker almost at once.
    wall->transform()->SetPosition({0, 2, 1.2f});
    Key(KeyCode::W, true);
    walker->SetRunning(true);
    StepSeconds(1.5f);
    EXPECT_LT(walker->transform()->position().z, 0.9f);
    EXPECT_TRUE(walker->isRunning());  // the input asks for a run ...
    EXPECT_TRUE(Playing("Idle"));      // ... but the body does not move, so it does not run on the spot
}

TEST_F(WalkerBodyTest, ACrossFadeIsRequestedOnlyWhenTheSpeedBandChanges) {
    StepSeconds(0.5f);
    body->Play("Wave");  // someone else's state: the walker does not fight it while the band holds
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Wave"));
    // Moving shifts the walker from the idle band to the walking one, and that change is what
    // replaces Wave.
    Key(KeyCode::W, true);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Walk"));
}

TEST_F(WalkerBodyTest, ANewBodyGetsTheCurrentLocomotionState) {
    Key(KeyCode::W, true);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Walk"));
    // Swap the body while walking: the walker finds the new one, which walks at once.
    engine::Destroy(body->gameObject());
    auto c = std::make_shared<AnimatorController>();
    auto& layer = c->AddLayer();
    for (const char* s : {"Idle", "Walk", "Run"}) layer.AddState(s, 1.0f, true);
    // W is held all along and the walker is not told of the new model. The member is reassigned so
    // that Playing() looks at the new animator.
    body = Make("Model2", walker->transform())->AddComponent<Animator>();
    body->SetRuntimeAnimatorController(c);
    StepSeconds(0.5f);
    EXPECT_TRUE(Playing("Walk"));
}

TEST_F(WalkerBodyTest, TheGaitPlaysAtTheRateTheGroundSpeedAsksFor) {
    // One stick setting and the animation it must give. The rate follows the push, so 0.6 plays
    // Walk at 0.6, while 0.1 is raised to the floor of 0.5. Idle plays at the normal rate.
    struct Case {
        float stick;  // forward push of the stick
        bool run;
        const char* state;
        float rate;
    };
    const Case cases[] = {
        {1.0f, false, "Walk", 1.0f}, {0.6f, false, "Walk", 0.6f},
        {0.1f, false, "Walk", 0.5f},  // never slower than half: a creep still shows steps
        {1.0f, true, "Run", 1.0f},   {0.0f, false, "Idle", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + std::string(" at ") + std::to_string(c.stick));
        // The axis keeps its value between rounds, so each case overwrites the one before.
        engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::AxisEvent("Vertical", c.stick));
        walker->SetRunning(c.run);
        StepSeconds(0.5f);
        EXPECT_TRUE(Playing(c.state));
        EXPECT_NEAR(body->speed, c.rate, 0.02f);
    }
    walker->matchPlaybackToSpeed = false;
    // Set by hand to a known value: with matching on, a push of 0.6 would pull it to 0.6, so
    // staying at 1 shows that the walker leaves it alone.
    body->speed = 1;
    engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::AxisEvent("Vertical", 0.6f));
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(body->speed, 1.0f);
}

TEST_F(CharacterTest, TheSprintStateIsAnnouncedOnceWhenRunningStartsAndOnceWhenItStops) {
    std::vector<bool> heard;
    auto sub = walker->OnSprintStateChanged.Subscribe([&](bool running) { heard.push_back(running); });
    walker->SetRunning(true);
    StepSeconds(0.5f);
    EXPECT_TRUE(heard.empty()) << "the run button alone, standing still, is no run";
    Key(KeyCode::W, true);
    StepSeconds(0.5f);
    EXPECT_EQ(heard, std::vector<bool>{true});
    walker->SetRunning(false);
    StepSeconds(0.5f);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // A run lock runs on with nothing held.
    walker->SetRunLock(true);
    // W is still down from before, so here the lock stands in for the run button.
    StepSeconds(0.5f);
    EXPECT_TRUE(walker->isRunning());
    Key(KeyCode::W, false);
    StepSeconds(0.5f);
    // The lock is still set when W is released, so the last "false" comes from standing still, not
    // from the run request ending.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false})) << "stopping ends the run";
}

TEST_F(CharacterTest, BackingOffTowardTheCameraKeepsTheWalkerFacingAwayFromIt) {
    SceneObject* cam = Make("Camera");
    cam->transform()->SetPosition({0, 2, -4});  // behind the walker, looking along +z
    walker->cameraTransform = cam->transform();
    struct Case {
        KeyCode side;  // KeyCode::None: straight back
        float wantX;   // sign of the sideways step
        float faceX;   // sign of the facing's sideways part
    };
    for (Case c : {Case{KeyCode::None, 0, 0}, Case{KeyCode::D, 1, 1}, Case{KeyCode::A, -1, -1}}) {
        // Every round starts from the same spot and facing. The height is kept so that the walker
        // stays on the ground.
        walker->transform()->SetPositionAndRotation({0, walker->transform()->position().y, 0}, Quaternion::identity);
        Key(KeyCode::S, true);
        if (c.side != KeyCode::None) Key(c.side, true);
        StepSeconds(1.0f);
        Key(KeyCode::S, false);
        if (c.side != KeyCode::None) Key(c.side, false);
        Step();
        const Vector3 p = walker->transform()->position();
        const Vector3 f = walker->transform()->forward();
        EXPECT_LT(p.z, -1.0f) << "it moved toward the camera";
        EXPECT_GT(f.z, 0.5f) << "still facing away from the camera";
        if (c.wantX == 0) {
            EXPECT_NEAR(p.x, 0, 0.05f);
            EXPECT_NEAR(f.x, 0, 0.01f);
        } else {
            // Multiplying by the expected sign lets one comparison serve both sides: for A, an x
            // of -0.7 times -1 gives 0.7, which passes.
            EXPECT_GT(p.x * c.wantX, 0.5f);
            EXPECT_GT(f.x * c.faceX, 0.3f);
        }
    }
    walker->backpedal = false;
    walker->transform()->SetPositionAndRotation({0, walker->transform()->position().y, 0}, Quaternion::identity);
    Key(KeyCode::S, true);
    StepSeconds(1.0f);
    // With backpedal off the facing follows the movement toward -Z; below -0.9 means within about
    // 26 degrees of straight back.
    EXPECT_LT(walker->transform()->forward().z, -0.9f) << "without backing off it turns round";
}
