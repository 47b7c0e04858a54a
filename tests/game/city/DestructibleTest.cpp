// Street props: solid for a walker, knocked over by a car driven into them, back in place only
// once the player is far and the delay is over, and never turned back into a trigger once fallen.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/city/Destructible.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "tests/support/HeadlessWorld.h"

namespace city_test {
namespace {

using city::Destructible;
using engine::SceneObject;
using engine::Vector3;

// A prop starts as a trigger, turns solid for a while when a walker touches it, and gets a rigid
// body when it is broken. The fixture supplies the ground and counts the break and reset hooks.
// Some tests let a car or a walker reach the prop through physics, while others call
// OnTriggerEnter or Break directly to isolate one rule. The timed tests check just before and just
// after a limit: 2 s for the solid window and 5 s for the default reset delay.
class DestructibleTest : public testing_support::WorldTest {
protected:
    // The bus is static and the tests share it. A player announced by an earlier test could
    // otherwise decide whether a prop here may reset, so it is cleared before and after.
    DestructibleTest() {
        Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Clear();
        SceneObject* ground = Make("Ground");
        // A box 1 high centred at -0.5 puts the surface at y 0, which the default prop height of
        // 0.5 relies on.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
    }
    ~DestructibleTest() override { Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Clear(); }

    Destructible* Prop(const std::string& name = "Bollard", Vector3 at = {0, 0.5f, 0}) {
        SceneObject* o = Make(name);
        o->transform()->SetPosition(at);
        // The collider has to be there before the first step, because a prop that starts without
        // one warns and never reacts.
        o->AddComponent<engine::BoxCollider>()->SetSize({0.4f, 1, 0.4f});
        auto* d = o->AddComponent<Destructible>();
        d->OnBreakEvent.AddListener([this] { ++breaks; });
        d->OnResetEvent.AddListener([this] { ++resets; });
        // The step runs the prop's start, so callers get it already waiting as a trigger.
        Step();
        return d;
    }
    // A 1.2 t car sliding without friction (no gravity) toward +z.
    SceneObject* Car(Vector3 at, Vector3 velocity, bool withBody = true) {
        SceneObject* car = Make("Car");
        car->SetTag("Vehicle");
        car->transform()->SetPosition(at);
        car->AddComponent<engine::BoxCollider>()->SetSize({1.8f, 1.2f, 4});
        // Without a body the velocity argument is ignored and the car is just a tagged collider.
        if (withBody) {
            auto* rb = car->AddComponent<engine::Rigidbody>();
            rb->SetMass(1200);
            rb->SetUseGravity(false);
            rb->SetVelocity(velocity);
        }
        return car;
    }
    SceneObject* Walker(Vector3 at) {
        SceneObject* w = Make("Walker");
        w->transform()->SetPosition(at);
        auto* c = w->AddComponent<character::ThirdPersonCharacter>();
        c->canMove = false;
        return w;
    }
    void AnnouncePlayer(SceneObject* p) {
        Tovrin::Events::EventBus<Driveable::Core::OnActivePlayer>::Raise(
            Driveable::Core::OnActivePlayer(engine::Ref<engine::Transform>(p->transform())));
    }
    int breaks = 0, resets = 0;
};

TEST_F(DestructibleTest, IntactItIsATriggerAndAWalkerMeetsItSolidForTwoSeconds) {
    Destructible* prop = Prop();
    EXPECT_FALSE(prop->isSolid());
    SceneObject* walker = Walker({0, 0, -1.5f});
    auto* mover = walker->GetComponent<engine::CharacterController>();
    // Twenty steps of 0.05 carry the walker from z -1.5 to -0.5 at most. The prop's near face is
    // at -0.2, so it is the walker's body that touches, before its centre gets there.
    for (int i = 0; i < 20 && !prop->isSolid(); ++i) {
        mover->Move({0, 0, 0.05f});
        Step();
    }
    ASSERT_TRUE(prop->isSolid());
    EXPECT_FALSE(prop->isBroken());
    EXPECT_EQ(breaks, 0);
    // The walker is stopped by it and steps back (still touching, it would stay solid).
    EXPECT_LT(walker->transform()->position().z, -0.3f);
    mover->Move({0, 0, -2});
    // 1.7 s is inside the 2 s window, and the further 0.4 s makes 2.1 s, just past it.
    StepSeconds(1.7f);
    EXPECT_TRUE(prop->isSolid());
    StepSeconds(0.4f);
    EXPECT_FALSE(prop->isSolid()) << "a trigger again after the window";
    EXPECT_FALSE(prop->isBroken());
}

TEST_F(DestructibleTest, ACarDrivenIntoItKnocksItOverAndPushesIt) {
    Destructible* prop = Prop();
    Car({0, 0.7f, -6}, {0, 0, 8});
    // The car's front starts at z -4 and the prop's near face is at -0.2, so at 8 units a second
    // they meet after about half a second. The limit of 120 steps keeps a failure from looping
    // forever.
    for (int i = 0; i < 120 && !prop->isBroken(); ++i) Step();
    ASSERT_TRUE(prop->isBroken());
    EXPECT_EQ(breaks, 1);
    EXPECT_TRUE(prop->isSolid());
    ASSERT_NE(prop->dynamicRigidbody(), nullptr);
    EXPECT_FALSE(prop->dynamicRigidbody()->isKinematic());
    EXPECT_FLOAT_EQ(prop->dynamicRigidbody()->mass(), 100);
    EXPECT_TRUE(log().Contains("Prop 'Bollard' knocked over"));
    StepSeconds(0.5f);
    // Moved by the car's contact only: ahead of where it stood.
    EXPECT_GT(prop->transform()->position().z, 1.0f);
    EXPECT_EQ(breaks, 1) << "one break until reset";
}

// Each object lacks one condition: the first has the vehicle tag but no body, the second has a
// body but no tag.
TEST_F(DestructibleTest, OnlyADrivableVehicleWithABodyBreaksIt) {
    Destructible* prop = Prop();
    SceneObject* noBody = Car({0, 0.7f, 0}, {}, false);
    prop->OnTriggerEnter(*noBody->GetComponent<engine::Collider>());
    EXPECT_FALSE(prop->isBroken());
    SceneObject* crate = Make("Crate");
    crate->AddComponent<engine::BoxCollider>();
    crate->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    prop->OnTriggerEnter(*crate->GetComponent<engine::Collider>());
    EXPECT_FALSE(prop->isBroken());
    // Neither object opened the solid window that a walker gets.
    EXPECT_FALSE(prop->isSolid());
}

TEST_F(DestructibleTest, TheBreakEffectFacesTheCarsTravelOrElseAwayFromTheCar) {
    struct Case {
        Vector3 carAt, velocity, facing;
    };
    // The second direction is the prop's position minus the car's: (0, 0.5, 0) - (3, 0.7, 0) gives
    // (-3, -0.2, 0), then scaled to length 1.
    const Case cases[] = {
        {{3, 0.7f, 0}, {0, 0, 5}, {0, 0, 1}},                           // moving: along its travel
        {{3, 0.7f, 0}, {0, 0, 0}, Vector3(-3, -0.2f, 0).Normalized()},  // still: from the car to the prop
    };
    for (const Case& c : cases) {
        Destructible* prop = Prop("Sign", {0, 0.5f, 0});
        SceneObject* fxObject = Make("Sparks", prop->transform());
        auto* fx = fxObject->AddComponent<engine::ParticleSystem>();
        fx->main.loop = false;
        prop->breakParticles = {fx};
        prop->OnStart();  // the effect list is editor data, set before the first frame
        // Starting the prop hides its effects, so the object being active later is the work of the
        // break.
        EXPECT_FALSE(fxObject->activeSelf());
        // The car is 3 units to the side with a half width of 0.9, so it never touches the prop
        // itself and the enter below is the only one.
        SceneObject* car = Car(c.carAt, c.velocity);
        Step();
        prop->OnTriggerEnter(*car->GetComponent<engine::Collider>());
        ASSERT_TRUE(prop->isBroken());
        EXPECT_TRUE(fxObject->activeSelf());
        EXPECT_TRUE(fx->isPlaying());
        EXPECT_LT(Vector3::Distance(fxObject->transform()->forward(), c.facing), 1e-3f);
        engine().DestroyImmediate(car);
        engine().DestroyImmediate(prop->gameObject());
    }
}

// Two conditions must hold together. After 20 s the delay is long over but a player 9 units away
// still blocks the reset; at 10.5 units it goes through.
TEST_F(DestructibleTest, ResetsOnlyAfterTheDelayAndOnlyOnceThePlayerIsFar) {
    Destructible* prop = Prop();
    const Vector3 home = prop->transform()->position();
    SceneObject* player = Make("Player");
    player->transform()->SetPosition({9, 0.5f, 0});
    AnnouncePlayer(player);
    ASSERT_EQ(prop->player(), player->transform());
    prop->Break(home, {0, 0, 1});
    prop->dynamicRigidbody()->SetVelocity({0, 0, 2});  // knocked a little way
    StepSeconds(20);
    EXPECT_TRUE(prop->isBroken()) << "9 units away keeps it broken";
    // Stay 9 units from where it lies now.
    player->transform()->SetPosition(prop->transform()->position() + Vector3(9, 0, 0));
    StepSeconds(5);
    EXPECT_TRUE(prop->isBroken());
    player->transform()->SetPosition(prop->transform()->position() + Vector3(10.5f, 0, 0));
    // Slightly more than a second, so that at least one of the periodic checks falls inside the
    // wait.
    StepSeconds(1.05f);
    EXPECT_FALSE(prop->isBroken()) << "reset within one check interval";
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(prop->isSolid());
    EXPECT_LT(Vector3::Distance(prop->transform()->position(), home), 1e-4f);
    // The added body is looked for only after a step, as its removal need not show within the
    // reset itself.
    Step();
    EXPECT_EQ(prop->GetComponent<engine::Rigidbody>(), nullptr) << "the added body goes on reset";
    EXPECT_TRUE(log().Contains("Prop 'Bollard' reset"));
}

// No player is announced, so only the delay holds the prop back: still broken at 4.9 s, reset by
// 5.1 s.
TEST_F(DestructibleTest, NeverResetsBeforeItsDelayEvenWithNoOneAround) {
    Destructible* prop = Prop();
    prop->Break(prop->transform()->position(), {});
    StepSeconds(4.9f);
    EXPECT_TRUE(prop->isBroken());
    StepSeconds(0.2f);
    EXPECT_FALSE(prop->isBroken());
    // Broken again, it starts a fresh wait.
    prop->Break(prop->transform()->position(), {});
    StepSeconds(4.9f);
    EXPECT_TRUE(prop->isBroken());
    EXPECT_EQ(breaks, 2);
}

TEST_F(DestructibleTest, ABreakInsideAWalkersSolidWindowStaysSolidAndOnTheGround) {
    Destructible* prop = Prop();
    // A long delay keeps a reset, which would also make the prop a trigger, from happening during
    // the test.
    prop->resetDelay = 30;
    // The walker stands 3 units away and is reported by hand, so it opens the window without
    // pushing the prop.
    SceneObject* walker = Walker({3, 0, 0});
    prop->OnTriggerEnter(*walker->GetComponent<engine::Collider>());
    ASSERT_TRUE(prop->isSolid());
    StepSeconds(1);
    prop->Break(prop->transform()->position(), {1, 0, 0});  // from a hook, mid-window
    // The window was opened 1 s earlier and would end 1 s into this wait, so 3 s covers its end
    // with time to spare for a fall.
    StepSeconds(3);
    EXPECT_TRUE(prop->isBroken());
    EXPECT_TRUE(prop->isSolid()) << "the window would have turned the fallen prop into a trigger";
    EXPECT_GT(prop->transform()->position().y, 0.1f) << "fell through the ground";
    // And a walker touching a fallen prop opens no window either.
    prop->OnTriggerEnter(*walker->GetComponent<engine::Collider>());
    // This is longer than the 2 s window, so one opened by the touch would have closed by now and
    // left a trigger.
    StepSeconds(2.5f);
    EXPECT_TRUE(prop->isSolid());
}

TEST_F(DestructibleTest, WithoutCollidersItWarnsAndNeverReacts) {
    SceneObject* o = Make("Bare");
    auto* d = o->AddComponent<Destructible>();
    Step();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "Destructible script on 'Bare' found no Colliders. Destruction will not work."));
    // This car has both the tag and the body that break an ordinary prop, so the missing colliders
    // are the only reason for nothing to happen.
    SceneObject* car = Car({0, 0.7f, 0}, {0, 0, 5});
    d->OnTriggerEnter(*car->GetComponent<engine::Collider>());
    EXPECT_FALSE(d->isBroken());
}

TEST_F(DestructibleTest, DisablingABrokenPropDropsItsBodyButKeepsItBroken) {
    Destructible* prop = Prop();
    prop->Break(prop->transform()->position(), {});
    ASSERT_NE(prop->GetComponent<engine::Rigidbody>(), nullptr);
    prop->SetEnabled(false);
    Step();
    EXPECT_TRUE(prop->isBroken());
    EXPECT_EQ(prop->GetComponent<engine::Rigidbody>(), nullptr);
    // This goes past the 5 s delay with no player announced, a case in which an enabled prop would
    // have reset.
    StepSeconds(8);
    EXPECT_TRUE(prop->isBroken()) << "its reset check stopped with it";
}

}  // namespace
}  // namespace city_test
