// Wrecking vehicles: a dead traffic car leaves a wreck and is replaced further down the road by a
// vehicle that can be wrecked again; the player's car is wrecked and taken out without a
// replacement; the damage look, the wreck's launch, swearing drivers, boost hooks, crash damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "game/traffic/BlastForceOnSpawn.h"
#include "game/traffic/BoostingEventReceiver.h"
#include "game/traffic/TrafficVehicleDamage.h"
#include "game/traffic/VehicleCrashDamage.h"
#include "game/traffic/VehicleDamageEffect.h"
#include "tests/game/traffic/LogText.h"
#include "tests/game/traffic/TrafficFixture.h"

namespace traffic_test {
namespace {

using engine::FindObjectByName;

// Takes health away from vehicles and checks what is left in the world. Health and
// TrafficVehicleDestruction sit together on a child named Health: a death there spawns the wreck
// at once, and the vehicle itself goes a moment later, so tests call StepSeconds before looking
// for a replacement. Wrecks and OnlyVehicle then read the result. Parts that need no traffic, such
// as the damage look, the launch and the boost hooks, are built by hand, mostly on an inactive
// object so that their fields are filled before they wake. The impulse, effect and crash formulas
// are tested without a world.
class DestructionTest : public TrafficTest {
protected:
    void SetUp() override {
        BuildWorld();
        // Wrecks recognises a wreck by this name and by its box collider; without the collider it
        // would not be counted.
        wreckTemplate = engine::MakeTemplate("TestWreck", [] {
            SceneObject* w = SceneObject::Create("TestWreck");
            w->AddComponent<engine::BoxCollider>();
            return w;
        });
        BuildTraffic(true);
    }
    // Null when the vehicle has no child named Health.
    static character::Health* HealthOf(traffic::TrafficVehicle* v) {
        engine::Transform* h = v->transform()->Find("Health");
        return h ? h->gameObject()->GetComponent<character::Health>() : nullptr;
    }
    static TrafficVehicleDestruction* DestructionOf(traffic::TrafficVehicle* v) {
        engine::Transform* h = v->transform()->Find("Health");
        return h ? h->gameObject()->GetComponent<TrafficVehicleDestruction>() : nullptr;
    }
    // Counts colliders and not objects, so a template with two boxes would count twice for each
    // wreck.
    int Wrecks() const {
        int n = 0;
        for (engine::BoxCollider* b : engine::FindObjectsOfType<engine::BoxCollider>())
            n += b->gameObject()->name() == "TestWreck" ? 1 : 0;
        return n;
    }
    // Null for no vehicle and also for several, so a result that is not null proves there is
    // exactly one.
    traffic::TrafficVehicle* OnlyVehicle() const {
        auto all = system->Vehicles();
        return all.size() == 1 ? all.front() : nullptr;
    }
};

TEST_F(DestructionTest, ADeadTrafficCarLeavesAWreckAndComesBackAheadBreakableAgain) {
    traffic::TrafficVehicle* v = PlaceCar(20);
    Step(2);
    ASSERT_TRUE(DestructionOf(v)->setUp());
    // Kept as values because the vehicle they come from is destroyed before they are used for the
    // comparison.
    const Vector3 at = v->transform()->position();
    const Vector3 ahead = v->transform()->forward();
    engine::Ref<traffic::TrafficVehicle> dead(v);
    HealthOf(v)->ChangeHealth(-100);
    EXPECT_TRUE(log().Contains("OnVehicleDestroyed triggered for Health, isPlayerCar: False"));
    SceneObject* wreck = FindObjectByName("TestWreck");
    ASSERT_NE(wreck, nullptr);
    EXPECT_LT(Vector3::Distance(wreck->transform()->position(), at), 1e-3f);
    ASSERT_NE(wreck->transform()->parent(), nullptr);
    EXPECT_EQ(wreck->transform()->parent()->gameObject()->name(), "TempWreckageHolder");
    // Still in traffic for a tenth of a second, then replaced.
    EXPECT_TRUE(InTraffic(v));
    // Goes past the tenth of a second after which the vehicle is replaced.
    StepSeconds(0.2f);
    EXPECT_FALSE(dead);
    traffic::TrafficVehicle* fresh = OnlyVehicle();
    ASSERT_NE(fresh, nullptr);
    // Projects the way to the replacement onto the old forward direction, so a sideways shift does
    // not count: 45 ahead and 3 to the side gives 45.
    const float along = Vector3::Dot(fresh->transform()->position() - at, ahead);
    EXPECT_GE(along, 29.0f);
    EXPECT_LE(along, 71.0f);
    ASSERT_NE(HealthOf(fresh), nullptr);
    EXPECT_FLOAT_EQ(HealthOf(fresh)->currentHealth(), 100);
    Step(2);
    ASSERT_TRUE(DestructionOf(fresh)->setUp());
    HealthOf(fresh)->ChangeHealth(-100);
    // The first wreck is still lying there, so the second death brings the count to two.
    EXPECT_EQ(Wrecks(), 2);
}

TEST_F(DestructionTest, AVehicleHandedOutAgainIsBreakableAndAtFullHealthNotAbove) {
    traffic::TrafficVehicle* v = PlaceCar(20);
    Step(2);
    // Set before the kill, since the replacement is asked for shortly after it.
    nextComesUsed = true;
    HealthOf(v)->ChangeHealth(-100);
    StepSeconds(0.2f);
    traffic::TrafficVehicle* again = OnlyVehicle();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(DestructionOf(again)->isDestroyed);
    // Exactly 100: a refill added on top of health that was already there would show up here.
    EXPECT_FLOAT_EQ(HealthOf(again)->currentHealth(), 100);
    Step(2);
    HealthOf(again)->ChangeHealth(-100);
    EXPECT_EQ(Wrecks(), 2);
}

TEST_F(DestructionTest, TwoDeathNoticesMakeOneWreckAndOneReplacement) {
    traffic::TrafficVehicle* v = PlaceCar(20);
    Step(2);
    SceneObject* healthObj = HealthOf(v)->gameObject();
    // Raising the event directly leaves the health value alone and delivers both notices in the
    // same frame, before the delayed replacement has come.
    HealthOf(v)->onDeath.Invoke(healthObj);
    HealthOf(v)->onDeath.Invoke(healthObj);
    StepSeconds(0.3f);
    EXPECT_EQ(Wrecks(), 1);
    // A single log line shows that the second notice is dropped before anything is done about it.
    EXPECT_EQ(LinesWith(log(), "OnVehicleDestroyed triggered"), 1);
    EXPECT_EQ(system->VehicleCount(), 1);
}

TEST_F(DestructionTest, WithoutAWreckTemplateACubeIsUsedThatOnlyAppearsWhenAVehicleIsWrecked) {
    // Emptied before PlaceCar, because the car takes its wreck template when it is made.
    wreckTemplate = {};
    traffic::TrafficVehicle* v = PlaceCar(20);
    Step(2);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "destroyedPrefab not assigned in Inspector for Health, using default cube"));
    EXPECT_EQ(FindObjectByName("WreckCube"), nullptr);
    HealthOf(v)->ChangeHealth(-100);
    EXPECT_NE(FindObjectByName("WreckCube"), nullptr);
}

TEST_F(DestructionTest, ThePlayersCarIsWreckedAndTakenOutWithoutAReplacement) {
    vehicles_test::TestCar mine = MakeCar("Mine", {20, 0, 20});
    SceneObject* h = SceneObject::Create("Health", mine.root->transform());
    // Inactive until both fields are set, so the component wakes already knowing that it belongs
    // to the player's car and which wreck to leave.
    h->SetActive(false);
    auto* health = h->AddComponent<character::Health>();
    auto* d = h->AddComponent<TrafficVehicleDestruction>();
    d->isPlayerCar = true;
    d->destroyedPrefab = wreckTemplate;
    h->SetActive(true);
    Step(2);
    ASSERT_TRUE(d->setUp());
    health->ChangeHealth(-1000);
    Step();
    EXPECT_EQ(Wrecks(), 1);
    EXPECT_FALSE(mine.root->activeSelf());
    // The player's car is parked high up and switched off, not destroyed, which is why its root
    // can still be read here.
    EXPECT_NEAR(mine.root->transform()->position().y, 1000, 1e-3f);
    // The car is inactive by now, so the search is made with true. An empty list would let the
    // loop pass without checking anything.
    for (engine::Collider* c : mine.root->GetComponentsInChildren<engine::Collider>(true)) EXPECT_FALSE(c->enabled());
    // Waits longer than a traffic car needs to be replaced, so a replacement would have arrived by
    // now.
    StepSeconds(0.3f);
    EXPECT_EQ(system->VehicleCount(), 0);
    EXPECT_FALSE(Logged(log(), "Requesting a new"));
    EXPECT_TRUE(Logged(log(), "Player car moved and disabled at"));
}

// One row of the table: the share of health left, how many effects the vehicle has, and the index
// of the one expected to show.
struct EffectCase {
    float fraction;
    int effects;
    int shown;  // -1: none
};
class DamageEffectTable : public ::testing::TestWithParam<EffectCase> {};

TEST_P(DamageEffectTable, ShowsTheEffectForTheHealthLeft) {
    const EffectCase c = GetParam();
    EXPECT_EQ(VehicleDamageEffect::EffectFor(c.fraction, c.effects), c.shown);
}

// With three effects, index 1 shows at 0.75 and index 2 at 0.5, so a boundary value belongs to the
// worse effect. Full health and zero health show none, and neither does a vehicle without effects.
INSTANTIATE_TEST_SUITE_P(Fractions, DamageEffectTable,
                         ::testing::Values(EffectCase{1.0f, 3, -1}, EffectCase{0.9f, 3, 0}, EffectCase{0.75f, 3, 1},
                                           EffectCase{0.6f, 3, 1}, EffectCase{0.5f, 3, 2}, EffectCase{0.01f, 3, 2},
                                           EffectCase{0.0f, 3, -1}, EffectCase{0.5f, 1, 0}, EffectCase{1.0f, 1, -1},
                                           EffectCase{0.0f, 1, -1}, EffectCase{0.5f, 0, -1}));

TEST_F(DestructionTest, SmokeThenFireShowAsTheHealthGoesDown) {
    SceneObject* car = Make("Damaged");
    car->SetActive(false);
    auto* health = car->AddComponent<character::Health>();
    auto* look = car->AddComponent<VehicleDamageEffect>();
    std::vector<engine::Ref<SceneObject>> fx;
    for (const char* n : {"Light", "Heavy", "Fire"}) fx.emplace_back(Make(n, car->transform()));
    look->particleObjs = fx;
    car->SetActive(true);
    // One digit for each effect in list order, so the text also proves that no second effect is
    // left on.
    auto shown = [&] {
        std::string s;
        for (auto& o : fx) s += o->activeSelf() ? "1" : "0";
        return s;
    };
    EXPECT_EQ(shown(), "000");
    // Health goes from 100 to 60, a share of 0.6, which picks index 1. The next hit leaves 5, a
    // share of 0.05 and index 2, and the last leaves 0, where everything is switched off.
    health->ChangeHealth(-40);
    EXPECT_EQ(shown(), "010");
    health->ChangeHealth(-55);
    EXPECT_EQ(shown(), "001");
    health->ChangeHealth(-5);
    EXPECT_EQ(shown(), "000");
}

// The speed needed to rise 5 against 9.81 is the square root of 2 * 9.81 * 5, about 9.905, and the
// impulse is that times the mass. Without gravity there is no such speed and the result is 0.
TEST(BlastForce, TheImpulseLiftsTheWreckToTheDesiredHeight) {
    EXPECT_NEAR(BlastForceOnSpawn::LaunchImpulse(1, -9.81f, 5), 9.905f, 1e-3f);
    EXPECT_NEAR(BlastForceOnSpawn::LaunchImpulse(1200, -9.81f, 5), 1200 * 9.905f, 1.0f);
    EXPECT_FLOAT_EQ(BlastForceOnSpawn::LaunchImpulse(800, 0, 5), 0);
}

TEST_F(DestructionTest, AWreckIsThrownUpAndClearedAwayTenSecondsLater) {
    std::vector<int> removed;
    auto sub = system->OnCollidersRemoved.Subscribe(
        [&](const std::vector<int>& ids) { removed.insert(removed.end(), ids.begin(), ids.end()); });
    SceneObject* w = SceneObject::Create("Launched", Vector3{40, 0.5f, 40});
    w->SetActive(false);
    w->AddComponent<engine::BoxCollider>();
    auto* rb = w->AddComponent<engine::Rigidbody>();
    rb->SetMass(900);
    w->AddComponent<BlastForceOnSpawn>();
    w->SetActive(true);
    // Read while the wreck exists; the id is needed after it has been destroyed.
    const int colliderId = w->GetComponent<engine::BoxCollider>()->GetInstanceID();
    Step();
    // The launch speed is about 9.9, and gravity has already taken a little of it.
    EXPECT_GT(rb->velocity().y, 9.0f);
    float highest = 0;
    // The top is reached after about one second, and the highest point is kept because the wreck
    // falls again within the loop.
    for (int i = 0; i < 120; ++i) {
        Step();
        highest = std::max(highest, w->transform()->position().y);
    }
    // The wreck starts at 0.5, so only the rise above that is compared with 5.
    EXPECT_NEAR(highest - 0.5f, 5.0f, 0.6f);
    engine::Ref<SceneObject> alive(w);
    // Together with the steps above this passes the ten seconds after which the wreck is removed.
    StepSeconds(8.5f);
    EXPECT_FALSE(alive);
    EXPECT_NE(std::find(removed.begin(), removed.end(), colliderId), removed.end());
}

TEST_F(DestructionTest, ATrafficCarBumpingIntoTheZoneMakesItsDriverSwear) {
    traffic::TrafficVehicle* v = PlaceCar(20);
    Step(2);
    auto* take = v->GetComponent<TrafficVehicleDriveable>();
    auto* voice = take->trafficDriver->gameObject()->AddComponent<engine::AudioSource>();
    // Otherwise the voice could start by itself and the bystander check would fail.
    voice->playOnAwake = false;
    engine::synth::Tone t;
    t.duration = 0.5f;
    take->trafficDriver->profanityAudio.audioClips = {engine::synth::Synth().Add(t).Build("curse")};
    take->trafficDriver->profanityAudio.audioSource = voice;
    SceneObject* zoneObj = Make("Zone");
    auto* zone = zoneObj->AddComponent<TrafficVehicleDamage>();
    SceneObject* bystander = Make("Bystander");
    // The trigger is called directly, without physics. A collider that belongs to no traffic
    // vehicle must leave the driver silent.
    zone->OnTriggerEnter(*bystander->AddComponent<engine::BoxCollider>());
    EXPECT_FALSE(voice->isPlaying());
    zone->OnTriggerEnter(*v->GetComponent<engine::BoxCollider>());
    EXPECT_TRUE(voice->isPlaying());
}

TEST_F(DestructionTest, BoostAnnouncementsReachTheHooks) {
    auto* r = Make("Booster")->AddComponent<BoostingEventReceiver>();
    std::string seen;
    r->OnBoostingStartEvent.AddListener([&] { seen += "+"; });
    r->OnBoostingStopEvent.AddListener([&] { seen += "-"; });
    using Driveable::Core::OnBoostState;
    Tovrin::Events::EventBus<OnBoostState>::Raise(OnBoostState(true));
    Tovrin::Events::EventBus<OnBoostState>::Raise(OnBoostState(false));
    // A disabled receiver must no longer listen: the next announcement would add a second plus to
    // the text.
    r->SetEnabled(false);
    Tovrin::Events::EventBus<OnBoostState>::Raise(OnBoostState(true));
    EXPECT_EQ(seen, "+-");
}

// The test never connects the receiver to the car, so the marks can only have travelled from the
// controller's event over the bus.
TEST_F(DestructionTest, ADrivableCarsBoostReachesTheBusAndSoTheHooks) {
    vehicles_test::TestCar car = MakeCar("Booster", {30, 0, 30});
    auto* r = Make("BoostHooks")->AddComponent<BoostingEventReceiver>();
    std::string seen;
    r->OnBoostingStartEvent.AddListener([&] { seen += "+"; });
    r->OnBoostingStopEvent.AddListener([&] { seen += "-"; });
    car.controller->OnBoostState.Invoke(true);
    car.controller->OnBoostState.Invoke(false);
    EXPECT_EQ(seen, "+-");
}

TEST(CrashDamage, OnlyTheClosingSpeedAboveTheHarmlessOneHurts) {
    VehicleCrashDamage d;
    d.minImpactSpeed = 4;
    d.damagePerSpeed = 12;
    // Speed up to and including 4 is harmless. At 10 the excess is 6, and 6 * 12 gives 72.
    EXPECT_FLOAT_EQ(d.DamageFor(3), 0);
    EXPECT_FLOAT_EQ(d.DamageFor(4), 0);
    EXPECT_FLOAT_EQ(d.DamageFor(10), 72);
}

TEST_F(DestructionTest, RammingATrafficCarAtSpeedWrecksIt) {
    traffic::TrafficVehicle* v = PlaceCar(45);
    v->gameObject()->AddComponent<VehicleCrashDamage>();
    Step(2);
    const engine::Transform* t = v->transform();
    // Starts 6 to the left of the car and is sent to the right at 20, so it arrives well within
    // the 0.6 seconds stepped.
    SceneObject* ram = SceneObject::Create("Ram", t->position() - t->right() * 6 + Vector3{0, 0.8f, 0});
    ram->SetActive(false);
    auto* box = ram->AddComponent<engine::BoxCollider>();
    box->SetSize({1.9f, 1.2f, 4.4f});
    auto* rb = ram->AddComponent<engine::Rigidbody>();
    rb->SetMass(1500);
    ram->SetActive(true);
    rb->SetVelocity(t->right() * 20.0f);
    StepSeconds(0.6f);
    EXPECT_TRUE(Logged(log(), "OnVehicleDestroyed triggered for Health"));
    EXPECT_EQ(Wrecks(), 1);
}

}  // namespace
}  // namespace traffic_test
