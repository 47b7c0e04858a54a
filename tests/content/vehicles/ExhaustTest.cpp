// Exhaust: every vehicle the player drives puffs from its tail pipes only while its engine runs,
// thicker under load, and the puffs never take from the game's random numbers (a replay stays
// the same whether or not anything smokes).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "content/vehicles/Bikes.h"
#include "content/vehicles/CarModels.h"
#include "content/vehicles/ExhaustSmoke.h"
#include "content/vehicles/Helicopter.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/KestroBikeController.h"
#include "game/core/GameDataAssets.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSettings.h"
#include "packages/heli/HelicopterController.h"
#include "tests/support/HeadlessWorld.h"

namespace content_test {
namespace {
using namespace engine;

// Adds up the live particles in a vehicle's pipes, the measure most tests here use to tell whether
// an engine smokes; the vehicle must carry an ExhaustSmoke. The built vehicles go through one
// cycle: parked with no puffs, started and puffing, then stopped until the last puffs are gone.
// The other tests use a bare object, either asking RateFor directly or wiring pipes to a callback
// that supplies the EngineReading.
int Puffs(SceneObject* vehicle) {
    int n = 0;
    for (auto& pipe : vehicle->GetComponent<content::ExhaustSmoke>()->pipes) n += pipe->particleCount();
    return n;
}

class ExhaustTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.02f};
    ExhaustTest() { car::ResetSettings(); }
    ~ExhaustTest() override { car::ResetSettings(); }
    // The slab reaches from z = -100 to 700 with its surface at y = 0, leaving the cars room to
    // pull away along z.
    void Ground() {
        SceneObject* slab = world.Make("Road");
        slab->AddComponent<BoxCollider>()->SetSize({400, 1, 800});
        slab->transform()->SetPosition({0, -0.5f, 300});
    }
};

TEST_F(ExhaustTest, NoPuffsWithTheEngineOffAndTheLoadKeptToItsRange) {
    // RateFor is asked directly, so the component needs neither pipes nor an engine.
    const content::ExhaustSmoke& smoke = *world.Make("Vehicle")->AddComponent<content::ExhaustSmoke>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rate runs in a straight line from idleRate to fullRate. With 4 and 20, for example, a
    // load of 0.5 would give 12. Loads outside 0 to 1 are held at the nearer end, and a NaN load
    // counts as idling, so it never reaches the emission rate.
    const struct {
        content::EngineReading reading;
        float rate;
    } cases[] = {
        {{false, 1.0f}, 0.0f},  // off: nothing, whatever the load says
        {{true, 0.0f}, smoke.idleRate},
        {{true, 1.0f}, smoke.fullRate},
        {{true, 0.5f}, (smoke.idleRate + smoke.fullRate) * 0.5f},
        {{true, 3.0f}, smoke.fullRate},
        {{true, -1.0f}, smoke.idleRate},
        {{true, nan}, smoke.idleRate},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(smoke.RateFor(c.reading), c.rate) << c.reading.running << " " << c.reading.load;
}

// A car's exhaust, parked, idling, at full throttle and after the engine is switched off, for
// every garage car (the player's and the drivable copies of traffic are built the same way).
TEST_F(ExhaustTest, ACarPuffsOnlyWithItsEngineRunningAndMoreUnderLoad) {
    RegisterGameDataAssetTypes();
    Ground();
    for (int i = 0; i < content::kGarageCarCount; ++i) {
        SCOPED_TRACE(content::CarStyleName(i));
        SceneObject* root = content::BuildCar(i);
        root->transform()->SetPosition({0, 0.05f, 0});
        auto* smoke = root->GetComponent<content::ExhaustSmoke>();
        ASSERT_NE(smoke, nullptr);
        ASSERT_EQ(smoke->pipes.size(), 1u);
        // Taken into the car's own space, where negative z is the rear, so the checks do not
        // depend on where the car stands.
        const Vector3 pipe = root->transform()->InverseTransformPoint(smoke->pipes[0]->transform()->position());
        auto* body = root->GetComponent<BoxCollider>();
        // Half the collider's length marks the rear end: for a body 4 long, the pipe must lie
        // beyond z = -2.
        EXPECT_LT(pipe.z, -body->size().z * 0.5f) << "the pipe ends behind the rear bumper";
        EXPECT_LT(pipe.y, body->center().y) << "low down";
        world.StepSeconds(1);
        EXPECT_EQ(Puffs(root), 0) << "parked";

        for (auto* c : root->transform()
                           ->Find(content::car_parts::kWheelColliders)
                           ->gameObject()
                           ->GetComponentsInChildren<Collider>())
            c->SetEnabled(false);
        auto* controller = root->GetComponent<car::CarController>();
        controller->SetEnabled(true);
        controller->canControl = true;
        controller->useKeyboardInput = false;
        controller->StartEngine();
        // The brake is held so that the engine runs without the car being driven, which gives the
        // idling count.
        controller->SetBrakeInput(1);
        world.StepSeconds(1.5f);
        const int idle = Puffs(root);
        EXPECT_GT(idle, 0) << "idling";
        controller->SetBrakeInput(0);
        controller->SetDriverInput(1, 0, false);
        world.StepSeconds(1.5f);
        // The count covers puffs still alive, not all those emitted. The wait matches the one
        // after switching off, which is long enough for old puffs to vanish, so leftovers from
        // idling should not swell this figure. With 10 puffs at idle, at least 21 are needed here.
        const int full = Puffs(root);
        EXPECT_GT(full, idle * 2) << "full throttle smokes more than idling";
        EXPECT_LE(full, smoke->pipes[0]->main.maxParticles) << "a pipe never holds more than its pool";
        // The puffs stay where they left the pipe: the car drives away from them.
        const Vector3 puff = smoke->pipes[0]->particles().front().position;
        // The pipe has moved on with the car, so a puff fixed to the vehicle would stay close to
        // it and fail.
        EXPECT_GT((puff - smoke->pipes[0]->transform()->position()).Magnitude(), 0.3f);

        // Throttle, engine and controller are all released, as when the driver leaves. Puffs
        // already out are left to fade, hence the wait before counting zero.
        controller->SetDriverInput(0, 0, false);
        controller->KillEngine();
        controller->SetEnabled(false);
        world.StepSeconds(1.5f);
        EXPECT_EQ(Puffs(root), 0) << "the last puffs drift away and no new ones come";
        Destroy(root);
        world.Step(1);
    }
}

TEST_F(ExhaustTest, BikesAndTheHelicopterPuffOnlyWhileTheirEngineRuns) {
    RegisterGameDataAssetTypes();
    Ground();
    // The vehicles have different controllers, so each case brings its own way to build, start and
    // stop, and one loop can check them all. The pipes field is the exact number expected.
    struct Case {
        std::string name;
        std::function<SceneObject*()> build;
        size_t pipes;
        std::function<void(SceneObject*)> start, stop;
    };
    // The controller is enabled before StartBike is called, and bikeStop undoes the two steps in
    // the opposite order.
    const auto bikeStart = [](SceneObject* o) {
        auto* c = o->GetComponent<Kestro::KestroBikeController>();
        c->SetEnabled(true);
        c->StartBike();
    };
    const auto bikeStop = [](SceneObject* o) {
        auto* c = o->GetComponent<Kestro::KestroBikeController>();
        c->StopBike();
        c->SetEnabled(false);
    };
    const Case cases[] = {
        {"sports bike", [] { return content::BuildBike(0); }, 2, bikeStart, bikeStop},
        {"dirt bike", [] { return content::BuildBike(1); }, 1, bikeStart, bikeStop},
        {"helicopter", &content::BuildHelicopter, 1,
         [](SceneObject* o) { o->GetComponent<heli::HelicopterController>()->SetEnabled(true); },
         [](SceneObject* o) { o->GetComponent<heli::HelicopterController>()->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* root = c.build();
        auto* smoke = root->GetComponent<content::ExhaustSmoke>();
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->pipes.size(), c.pipes);
        // Each pipe is checked in the vehicle's own space, so a twin exhaust cannot pass with only
        // one end at the back.
        for (auto& pipe : smoke->pipes)
            EXPECT_LT(root->transform()->InverseTransformPoint(pipe->transform()->position()).z, -0.5f)
                << "at the back";
        world.StepSeconds(1);
        EXPECT_EQ(Puffs(root), 0) << "parked";
        c.start(root);
        world.StepSeconds(1);
        EXPECT_GT(Puffs(root), 0) << "running";
        c.stop(root);
        // Longer than the running phase, so that the last puffs have time to disappear before the
        // count.
        world.StepSeconds(1.5f);
        EXPECT_EQ(Puffs(root), 0) << "switched off";
        Destroy(root);
        world.Step(1);
    }
}

TEST_F(ExhaustTest, PuffsNeverTakeFromTheGamesRandomNumbers) {
    SceneObject* vehicle = world.Make("Vehicle");
    std::vector<ParticleSystem*> pipes = {
        content::AddExhaustPipe(vehicle->transform(), "Left", {-0.4f, 0.3f, -2}, {0, 0, -1}, 7),
        content::AddExhaustPipe(vehicle->transform(), "Right", {0.4f, 0.3f, -2}, {0, 0, -1}, 8)};
    float load = 0;
    // The callback holds load by reference, so the assignment below changes the reading without
    // wiring the exhaust again. The variable has to outlive every step taken with this exhaust.
    content::AddExhaust(vehicle, pipes, [&load] { return content::EngineReading{true, load}; });
    // A copy of the generator's state, taken once the pipes are set up. From here on, only the
    // stepping could draw from the shared generator.
    RandomGenerator expected = Random::Generator();
    world.StepSeconds(1);
    load = 1;
    world.StepSeconds(1);
    // Without this check the test would also pass if nothing smoked at all.
    EXPECT_GT(Puffs(vehicle), 0);
    // Two generators in the same state give the same next number. A single draw by the puffs would
    // have moved the shared one on and, in all likelihood, made the values differ.
    EXPECT_EQ(Random::Generator().NextU32(), expected.NextU32());
}

// The puffs take no light: after dark they turn a dimmer grey rather than glow in the night.
TEST_F(ExhaustTest, AfterDarkThePuffsAreADimmerGrey) {
    SceneObject* vehicle = world.Make("Vehicle");
    ParticleSystem* pipe = content::AddExhaustPipe(vehicle->transform(), "Pipe", {0, 0.3f, -2}, {0, 0, -1}, 3);
    content::AddExhaust(vehicle, {pipe}, [] { return content::EngineReading{true, 0.5f}; });
    auto* sun = world.Make("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    // A few steps let the exhaust pick up the sun before the daytime grey is read.
    world.Step(3);
    const float day = pipe->main.startColor.r;
    // Only the sun's colour changes, so the dimming has to follow from the light's colour and not
    // from the light being switched off.
    sun->color = Color(0.2f, 0.25f, 0.45f, 1);
    world.Step(3);
    EXPECT_LT(pipe->main.startColor.r, day * 0.5f);
    ASSERT_GT(pipe->particleCount(), 0);
    // The last particle in the list is taken as the newest. Only that one is compared, as puffs
    // emitted earlier may still carry the daytime grey.
    EXPECT_FLOAT_EQ(pipe->particles().back().color.r, pipe->main.startColor.r) << "new puffs are the night grey";
}

}  // namespace
}  // namespace content_test
