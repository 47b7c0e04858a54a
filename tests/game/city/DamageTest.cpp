// Hit points and the damagers, and the forbidden zone failing the level exactly once.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "game/city/CollisionDamager.h"
#include "game/city/Death.h"
#include "game/city/ObjectHealth.h"
#include "game/city/TriggerDamager.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace city_test {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Damage is dealt either by a direct call or by a real landing, and the remaining hit points are
// read back. These tests need only a bare world. The zone tests below run on the gameplay fixture
// with its managers and game, so that a fail can be followed from the zone's log line to the Fail
// state. Death keeps a lasting triggered mark, which is why a second entry adds nothing and why
// the order of cases matters there.
class HealthTest : public testing_support::WorldTest {};

// Two hits take 100 to 20, and the third exceeds what is left. The object is gone after the step
// that follows.
TEST_F(HealthTest, ATriggerDamagerOfFortyDestroysAHundredHitPointsOnTheThirdHit) {
    SceneObject* target = Make("Target");
    auto* box = target->AddComponent<engine::BoxCollider>();
    auto* health = target->AddComponent<city::ObjectHealth>();
    engine::Ref<SceneObject> ref(target);
    Step();
    EXPECT_FLOAT_EQ(health->Health(), 100);
    // The spikes have no collider of their own, so each hit comes from the explicit calls below
    // and none from the physics steps.
    auto* spikes = Make("Spikes")->AddComponent<city::TriggerDamager>();
    spikes->damageAmount = 40;
    spikes->OnTriggerEnter(*box);
    spikes->OnTriggerEnter(*box);
    EXPECT_FLOAT_EQ(health->Health(), 20);
    // A step with 20 points left shows that the earlier hits did not already mark the target for
    // removal.
    Step();
    ASSERT_TRUE(ref);
    spikes->OnTriggerEnter(*box);
    Step();
    EXPECT_FALSE(ref);
}

TEST_F(HealthTest, HealingStopsAtTheMaximumAndTheStartingHealthIsTheMaximum) {
    auto* health = Make("Target")->AddComponent<city::ObjectHealth>();
    // This is set before the first step, so that the starting health is the new maximum, 60, and
    // not the default 100.
    health->_maxHealth = 60;
    Step();
    EXPECT_FLOAT_EQ(health->Health(), 60);
    health->Damage(25);
    health->Heal(10);
    // 60 - 25 + 10 is 45; the next heal would make 145 and is cut to 60.
    EXPECT_FLOAT_EQ(health->Health(), 45);
    health->Heal(100);
    EXPECT_FLOAT_EQ(health->Health(), 60);
    health->Damage(60);  // exactly zero is dead
    EXPECT_TRUE(health->isDead());
    health->Heal(30);
    EXPECT_FLOAT_EQ(health->Health(), 0) << "no healing back from death";
}

TEST_F(HealthTest, ACollisionDamagerHurtsWhatItHitsThroughThePhysicsWorld) {
    SceneObject* ground = Make("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({20, 1, 20});
    ground->AddComponent<city::ObjectHealth>()->_maxHealth = 1000;
    SceneObject* rock = Make("Rock");
    rock->transform()->SetPosition({0, 3, 0});
    rock->AddComponent<engine::BoxCollider>();
    rock->AddComponent<engine::Rigidbody>();
    rock->AddComponent<city::CollisionDamager>()->damageAmount = 15;
    // A damager landing on something without hit points changes nothing.
    SceneObject* shelf = Make("Shelf");
    // The second pair stands 30 units away, so neither falling box can touch the other's ground.
    shelf->transform()->SetPosition({30, -0.5f, 0});
    shelf->AddComponent<engine::BoxCollider>()->SetSize({4, 1, 4});
    SceneObject* plain = Make("Plain");
    plain->transform()->SetPosition({30, 3, 0});
    plain->AddComponent<engine::BoxCollider>();
    plain->AddComponent<engine::Rigidbody>();
    plain->AddComponent<city::CollisionDamager>();
    StepSeconds(2);
    // 1000 - 15 is 985. A second hit while the rock lies there would leave 970, so the landing
    // counts once.
    EXPECT_FLOAT_EQ(ground->GetComponent<city::ObjectHealth>()->Health(), 985);
}

// ---------------------------------------------------------------- the forbidden zone

class DeathTest : public gameplay_test::GameplayTest {
protected:
    // The managers and the game come first and get a step before the zone exists. The zone is
    // centred at z 10 and 4 deep, so it covers z 8 to 12.
    void SetUp() override {
        MakeManagers();
        MakeGame();
        Step();
        zone = Make("RedZone");
        zone->transform()->SetPosition({0, 1, 10});
        auto* box = zone->AddComponent<engine::BoxCollider>();
        box->SetSize({4, 2, 4});
        box->SetIsTrigger(true);
        death = zone->AddComponent<city::Death>();
    }
    // The log line is the measure of how often the zone acted, because triggered() alone cannot
    // tell one fail from two.
    int Entered() { return log().Count("Entered"); }
    SceneObject* zone = nullptr;
    city::Death* death = nullptr;
};

TEST_F(DeathTest, TheWalkingPlayerEnteringFailsTheLevelOnce) {
    SceneObject* walker = Make("Walker");
    walker->transform()->SetPosition({0, 0, 6});
    // The character's own movement is switched off so that only the explicit moves shift it.
    walker->AddComponent<character::ThirdPersonCharacter>()->canMove = false;
    auto* mover = walker->GetComponent<engine::CharacterController>();
    // Sixty moves of 0.1 carry the walker from z 6 to about 12, well into the zone.
    for (int i = 0; i < 60; ++i) {
        mover->Move({0, 0, 0.1f});
        Step();
    }
    EXPECT_EQ(Entered(), 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Entered"));
    EXPECT_TRUE(death->triggered());
    // Out and in again: no second fail.
    for (int i = 0; i < 60; ++i) {
        mover->Move({0, 0, -0.1f});
        Step();
    }
    // The walk back ended near z 6, outside the zone, so this is a genuine second entry.
    for (int i = 0; i < 60; ++i) {
        mover->Move({0, 0, 0.1f});
        Step();
    }
    EXPECT_EQ(Entered(), 1);
    // The state is read only after the ad step has been finished and a second has run.
    FinishAdStep();
    StepSeconds(1);
    EXPECT_EQ(gm->state, GameplayScreens::Fail);
    EXPECT_EQ(log().Count("Level failed: mode 0, level 0"), 1);
}

TEST_F(DeathTest, OnlyThePlayersSideCounts) {
    struct Case {
        const char* name;
        const char* tag;
        bool announcedAsPlayer;
        bool fails;
    };
    // The failing row has to stay last: one zone serves all rows and its triggered mark remains
    // set, so a row after it would read true whatever it did.
    const Case cases[] = {
        {"Pedestrian", "Human", false, false},
        {"TrafficCar", "Vehicle", false, false},
        {"PlayerCar", "Vehicle", true, true},
    };
    for (const Case& c : cases) {
        SceneObject* o = Make(c.name);
        o->SetTag(c.tag);
        auto* box = o->AddComponent<engine::BoxCollider>();
        // Both cars have the tag "Vehicle"; being announced as the active player is what makes one
        // of them count.
        if (c.announcedAsPlayer)
            Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Raise(
                Driveable::Core::OnActivePlayer(engine::Ref<engine::Transform>(o->transform())));
        death->OnTriggerEnter(*box);
        EXPECT_EQ(death->triggered(), c.fails) << c.name;
        EXPECT_EQ(Entered(), c.fails ? 1 : 0) << c.name;
    }
    // The bus is static and outlives this test, so it is cleared to keep the announced car from
    // reaching later tests.
    Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Clear();
}

}  // namespace
}  // namespace city_test
