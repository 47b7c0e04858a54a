// The state hash must tell apart two runs that differ anywhere the next frames depend on: a
// body's speed or spin, whether it sleeps, and the random generator's position.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "app/StateHash.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using engine::Rigidbody;
using engine::SceneObject;
using engine::Vector3;

// Building a Scene also runs it, so two of them made alike should reach the same state. The tests
// rely on that to compare a changed world with an untouched one.
struct Scene {
    testing_support::HeadlessWorld world{0.02f};
    Rigidbody* ball = nullptr;   // falling, awake
    Rigidbody* crate = nullptr;  // resting on the ground, asleep after a few seconds

    Scene() {
        SceneObject* ground = world.Make("Ground");
        // Height 1 centred at -0.5 puts the top of the ground at 0.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
        SceneObject* b = world.Make("Ball");
        b->transform()->SetPosition({3, 400, 0});
        b->AddComponent<engine::SphereCollider>();
        ball = b->AddComponent<Rigidbody>();
        SceneObject* c = world.Make("Crate");
        c->transform()->SetPosition({-3, 0.5f, 0});
        c->AddComponent<engine::BoxCollider>();
        crate = c->AddComponent<Rigidbody>();
        // 300 steps of 0.02 make 6 simulated seconds, time for the crate to fall asleep. The ball
        // starts at 400 to be still in the air: at a gravity of 9.81 it would drop about 177.
        world.Step(300);
    }
    std::string Hash() { return app::StateHash(world.engine()); }
};

// Gives the next float above v, the smallest change there is. It needs v + 1 to differ from v,
// which stops being true at 16777216.
float Nudge(float v) {
    return std::nextafter(v, v + 1.0f);
}

// One way to alter a settled Scene. The text is the failure message and, stripped of punctuation,
// the test's name.
struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
    friend void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }
};

class StateHashChange : public ::testing::TestWithParam<Change> {};

TEST_P(StateHashChange, ShowsInTheHash) {
    std::string before;
    {
        // The block ends this world before the second is built; just its hash is kept.
        Scene reference;
        before = reference.Hash();
    }
    Scene changed;
    // Without equal hashes to begin with, the inequality below would prove nothing about the
    // change.
    ASSERT_EQ(changed.Hash(), before) << "the same build and steps must hash alike";
    GetParam().apply(changed);
    EXPECT_NE(changed.Hash(), before) << GetParam().what;
}

const Change kChanges[] = {
    {"a body's velocity by one step of the last bit",
     [](Scene& s) {
         Vector3 v = s.ball->velocity();
         s.ball->SetVelocity({v.x, Nudge(v.y), v.z});
     }},
    {"a body's spin",
     [](Scene& s) {
         s.ball->SetAngularVelocity({0, 0, 1e-3f});
     }},
    {"a sleeping body woken",
     [](Scene& s) {
         // Waking a body that is already awake would change nothing. A failed ASSERT here leaves
         // just the lambda, though the test is still marked as failed.
         ASSERT_TRUE(s.crate->IsSleeping());
         s.crate->WakeUp();
     }},
    {"a resting body's velocity",
     [](Scene& s) {
         s.crate->SetVelocity({1e-4f, 0, 0});
     }},
    {"a body's pose",
     [](Scene& s) {
         Vector3 p = s.ball->transform()->position();
         s.ball->transform()->SetPosition({Nudge(p.x), p.y, p.z});
     }},
    {"one number drawn from the random generator", [](Scene&) { (void)engine::Random::value(); }},
    {"the generator seeded differently", [](Scene&) { engine::Random::InitState(4321); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StateHashChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             // GoogleTest allows no spaces or apostrophes in a name, so "a body's
                             // spin" becomes "abodysspin". Two texts that differ only in such
                             // characters would clash.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(StateHash, ReadingTheStateDoesNotChangeIt) {
    Scene s;
    const std::string first = s.Hash();
    // A hash that drew a random number or disturbed a body would differ on the second reading.
    EXPECT_EQ(s.Hash(), first);
    s.world.Step(1);
    EXPECT_NE(s.Hash(), first) << "a falling ball moves every step";
}

}  // namespace
