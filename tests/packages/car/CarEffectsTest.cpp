// What the car shows and sounds like: engine pitch with the revs, tyre squeal, crash sparks and
// sound (and their switches), brake lights, and the boost trigger hook.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/packages/car/CarFixture.h"

namespace car_test {
namespace {

// Each test gets a fresh fixture and world, so these raw pointers refer to components of that
// test's car only. SetUp wires them before the engine starts, and the tests then only give inputs
// and step the world.
class CarEffectsTest : public CarTest {
protected:
    AudioSource* engineAudio = nullptr;
    AudioSource* tyreAudio = nullptr;
    AudioSource* crashAudio = nullptr;
    ParticleSystem* sparks = nullptr;
    MeshRenderer* tailLight = nullptr;

    void SetUp() override {
        Ground();
        car = MakeCar();
        // Hangs a source under the car with playOnAwake off, so the source does not start by
        // itself and isPlaying() tells what the car did.
        auto source = [&](const char* name) {
            auto* s = world.Make(name, car->transform())->AddComponent<AudioSource>();
            s->playOnAwake = false;
            return s;
        };
        engineAudio = source("EngineAudio");
        engineAudio->clip = AudioClip::Silent("hum", 1.0f);
        tyreAudio = source("TyreAudio");
        tyreAudio->clip = AudioClip::Silent("squeal", 1.0f);
        crashAudio = source("CrashAudio");
        car->engineSource = engineAudio;
        car->tyreSource = tyreAudio;
        car->crashSource = crashAudio;
        // The crash source gets no clip of its own; the sound is offered through this list, and
        // with one entry there is only one to play.
        car->crashClips = {AudioClip::Silent("crash", 0.5f)};
        SceneObject* s = world.Make("Sparks", car->transform());
        sparks = s->AddComponent<ParticleSystem>();
        sparks->main.playOnAwake = false;
        sparks->main.startLifetime = MinMax{1.0f};
        // With no steady emission and the system cleared, the particle count starts at zero, so a
        // later count above zero means that a crash emitted some. The one-second lifetime keeps
        // them countable just after the hit.
        sparks->emission.rateOverTime = 0;
        sparks->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
        car->collisionSparks = sparks;
        tailLight = world.Make("TailLight", car->transform())->AddComponent<MeshRenderer>();
        car->brakeLights = {tailLight};
        car->canControl = true;
        // Comes after the sources are assigned, because the pitch test expects the engine sound to
        // be playing before it steps the world.
        car->StartEngine();
    }
    // A concrete wall across the road `ahead` metres in front of the car.
    void Wall(float ahead) {
        SceneObject* wall = world.Make("Wall");
        wall->SetTag("Wall");
        wall->AddComponent<BoxCollider>()->SetSize({20, 3, 1});
        // The wall is placed from the car's position at the time of the call, along world Z, so
        // call this before driving off. The distance runs between centres: with the wall 1 m thick
        // and the body 4.3 m long, Wall(30) leaves 30 - 0.5 - 2.15 = 27.35 m free.
        wall->transform()->SetPosition(Position() + Vector3{0, 0.5f, ahead});
    }
};

TEST_F(CarEffectsTest, EnginePitchFollowsTheRevs) {
    EXPECT_TRUE(engineAudio->isPlaying());
    EXPECT_TRUE(engineAudio->loop);
    world.Step(5);
    const float idlePitch = engineAudio->pitch();
    EXPECT_NEAR(idlePitch, car->minEnginePitch, 0.05f);
    car->SetDriverInput(1, 0, false);
    float highest = idlePitch;
    // 150 steps are 3 s. The peak is kept rather than the last value, so revs that drop again
    // later do not hide the climb.
    for (int i = 0; i < 150; ++i) {
        world.Step(1);
        highest = std::max(highest, engineAudio->pitch());
    }
    EXPECT_GT(highest, idlePitch + 0.6f) << "revving up in first gear";
    EXPECT_LE(highest, car->maxEnginePitch + 1e-3f);
    car->KillEngine();
    EXPECT_FALSE(engineAudio->isPlaying());
}

TEST_F(CarEffectsTest, HardCrashSparksAndSounds) {
    Wall(30);
    car->SetDriverInput(1, 0, false);
    // Stops on the step that counts the crash, or after 4 s, so the sparks and the half-second
    // clip are checked while still fresh.
    for (int i = 0; i < 200 && car->crashCount() == 0; ++i) world.Step(1);
    ASSERT_EQ(car->crashCount(), 1);
    EXPECT_GT(sparks->particleCount(), 0);
    EXPECT_TRUE(crashAudio->isPlaying());
    // The throttle is still fully down for these 2 s, which keeps the car pressed on the wall.
    world.StepSeconds(2);
    EXPECT_EQ(car->crashCount(), 1) << "pressing on against the wall is one crash";
    EXPECT_LT(Kmh(), 20.0f) << "the wall stopped the car";
}

TEST_F(CarEffectsTest, CrashEffectsHonourTheirSwitches) {
    car->useCollisionParticles = false;
    car->useCollisionAudio = false;
    Wall(30);
    car->SetDriverInput(1, 0, false);
    world.StepSeconds(4);
    EXPECT_EQ(car->crashCount(), 1) << "still a crash";
    EXPECT_EQ(sparks->particleCount(), 0);
    EXPECT_FALSE(crashAudio->isPlaying());
}

TEST_F(CarEffectsTest, RollingIntoAWallGentlyIsNoCrash) {
    // Leaves 6 - 0.5 - 2.15 = 3.35 m, too short a run at quarter throttle to build up much speed.
    Wall(6);
    car->SetDriverInput(0.25f, 0, false);
    world.StepSeconds(4);
    EXPECT_EQ(car->crashCount(), 0);
    EXPECT_EQ(sparks->particleCount(), 0);
}

TEST_F(CarEffectsTest, TyresSquealOnlyWhileSliding) {
    car->SetDriverInput(1, 0, false);
    TimeTo(60, 15);
    EXPECT_FALSE(tyreAudio->isPlaying()) << "straight line, tyres hold";
    // Full steering lock with the handbrake at about 60 km/h makes the tyres slide. The flag below
    // latches, so one squealing step out of 50 is enough.
    car->SetDriverInput(0, 1, true);
    bool squealed = false;
    for (int i = 0; i < 50; ++i) {
        world.Step(1);
        squealed |= tyreAudio->isPlaying();
    }
    EXPECT_TRUE(squealed);
    car->SetDriverInput(0, 0, false);
    car->SetBrakeInput(1);
    world.StepSeconds(5);
    EXPECT_FALSE(tyreAudio->isPlaying());
}

TEST_F(CarEffectsTest, BrakeLightsBrightenWhileBraking) {
    world.Step(2);
    const Color off = tailLight->material()->color();
    EXPECT_EQ(off, car->brakeLightOff);
    car->SetBrakeInput(1);
    world.Step(2);
    EXPECT_EQ(tailLight->material()->color(), car->brakeLightOn);
    car->SetBrakeInput(0);
    world.Step(2);
    EXPECT_EQ(tailLight->material()->color(), car->brakeLightOff);
}

TEST_F(CarEffectsTest, BoostTriggersRaiseTheHookOncePerStretch) {
    std::vector<bool> raised;
    // Records each call in order, so a repeated "on" would show up as well as a wrong final state.
    car->OnBoostState.AddListener([&](bool on) { raised.push_back(on); });
    // Two overlapping boost pads and a plain trigger.
    for (float z : {20.0f, 26.0f}) {
        SceneObject* pad = world.Make("BoostPad");
        pad->SetTag("Boost");
        auto* box = pad->AddComponent<BoxCollider>();
        box->SetSize({10, 2, 10});
        box->SetIsTrigger(true);
        pad->transform()->SetPosition(Position() + Vector3{0, 0, z});
    }
    SceneObject* plain = world.Make("Checkpoint");
    plain->SetTag("Untagged");
    auto* box = plain->AddComponent<BoxCollider>();
    box->SetSize({10, 2, 2});
    box->SetIsTrigger(true);
    plain->transform()->SetPosition(Position() + Vector3{0, 0, 50});
    car->SetDriverInput(1, 0, false);
    bool boostedOnPads = false, boostedElsewhere = false;
    for (int i = 0; i < 300; ++i) {
        world.Step(1);
        const float z = Position().z;
        // Both windows allow for the car's half length of 2.15 m. From 18 to 28 it is well inside
        // the pads; its tail clears the last one at 33.15, so past 34 any boost, also at the plain
        // trigger, would be wrong.
        if (z > 18 && z < 28) boostedOnPads |= car->boosting();
        if (z > 34) boostedElsewhere |= car->boosting();
    }
    EXPECT_EQ(raised, (std::vector<bool>{true, false}));
    EXPECT_TRUE(boostedOnPads);
    EXPECT_FALSE(boostedElsewhere);
    // The bus can switch it too.
    car->SetBoosting(true);
    EXPECT_TRUE(car->boosting());
}

TEST_F(CarEffectsTest, BoostPullsHarderAndPastTheTopSpeed) {
    float gain[2];
    // Round 0 is plain and round 1 boosted. Both gains are taken over 2 s from about 90 km/h, so
    // they compare pull at the same speed, and the braking afterwards takes the speed off before
    // the next round.
    for (int boost = 0; boost < 2; ++boost) {
        car->SetBoosting(boost == 1);
        car->SetDriverInput(1, 0, false);
        TimeTo(90, 20);
        const float from = Kmh();
        world.StepSeconds(2);
        gain[boost] = Kmh() - from;
        car->SetDriverInput(0, 0, false);
        car->SetBrakeInput(1);
        world.StepSeconds(6);
        car->SetBrakeInput(0);
    }
    EXPECT_GT(gain[1], gain[0] * 1.2f) << "plain " << gain[0] << " km/h, boosted " << gain[1] << " km/h";
    car->SetBoosting(true);
    car->SetDriverInput(1, 0, false);
    world.StepSeconds(40);
    EXPECT_GT(Kmh(), car->handling.topSpeedKmh + 5.0f);
    // The boost raises the limit by a fixed bonus and does not remove it; 1 km/h is tolerance.
    EXPECT_LE(Kmh(), car->handling.topSpeedKmh + car->handling.boostTopSpeedBonusKmh + 1.0f);
}

}  // namespace
}  // namespace car_test
