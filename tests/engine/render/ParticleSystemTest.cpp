// Particle systems: the play timeline, stopping, pausing, children, and repeatable randomness.
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

namespace {

// Drives particle systems through simulated time and checks when they emit, freeze, die and start
// again. A system is configured right after it is added, then the world is stepped, and the state
// flags, particle count and particle data are read. isPlaying and IsAlive are kept apart: a
// stopped system can still have living particles. Calls such as Play, Pause, Stop and Emit change
// the state between steps. A system added to an active object is already playing, so a test that
// needs control over the start adds it to an inactive one.
ParticleSystem* MakeBurst(SceneObject* o, float duration, bool loop, MinMax lifetime, float rate = 30) {
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main.duration = duration;
    ps->main.loop = loop;
    ps->main.startLifetime = lifetime;
    ps->emission.rateOverTime = rate;
    return ps;
}

}  // namespace

TEST_F(RenderTest, NonLoopingSystemPlaysUntilItsLastParticleDies) {
    struct Case {
        float duration;
        MinMax lifetime;
    } cases[] = {{1.0f, MinMax(0.5f)}, {2.0f, MinMax(0.2f, 1.5f)}, {0.5f, MinMax(1.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " lifetime max " << c.lifetime.constantMax());
        SceneObject* o = Make("Smoke");
        ParticleSystem* ps = MakeBurst(o, c.duration, false, c.lifetime);
        ASSERT_TRUE(ps->isPlaying()) << "plays on creation";
        // The clock starts here because adding the component already started the system. The loop
        // below gives up after 10 seconds of game time, so a system that never ends fails the
        // checks and does not hang the run.
        const double start = engine().time().time;
        while (ps->isPlaying() && engine().time().time - start < 10) Step();
        const double took = engine().time().time - start;
        // The last particle may be born just before the duration ends, so the end falls between
        // the duration and the duration plus the longest lifetime. For 2 s with lifetimes up to
        // 1.5 s that is more than 2 s and at most 3.5 s, with two frames allowed for rounding to
        // steps.
        EXPECT_GT(took, c.duration);
        EXPECT_LE(took, c.duration + c.lifetime.constantMax() + 2 * world.frameStep());
        EXPECT_EQ(ps->particleCount(), 0);
        EXPECT_FALSE(ps->IsAlive());
        EXPECT_FALSE(ps->isEmitting());
    }
}

TEST_F(RenderTest, LoopingSystemPlaysUntilStopped) {
    ParticleSystem* ps = MakeBurst(Make("Exhaust"), 1.0f, true, MinMax(0.5f));
    StepSeconds(5);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->particleCount(), 15, 2) << "30 a second living half a second";
    // After five seconds of a one-second loop the time is still below 1, so it counts within the
    // current round and not since the start.
    EXPECT_LT(ps->time(), 1.0f);
    // A plain Stop ends emission only. The particles live half a second, so some are gone after
    // 0.25 s and none are left after 0.55 s.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive()) << "the particles already out live on";
    const int left = ps->particleCount();
    StepSeconds(0.25f);
    EXPECT_LT(ps->particleCount(), left);
    StepSeconds(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    StepSeconds(0.5f);
    // With the clearing behaviour the particles vanish within the call, so no step is needed
    // before the checks.
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(RenderTest, StopAndPlayReachChildSystems) {
    SceneObject* root = Make("Crash");
    SceneObject* sparks = Make("Sparks", root->transform());
    ParticleSystem* a = MakeBurst(root, 1.0f, true, MinMax(1.0f));
    ParticleSystem* b = MakeBurst(sparks, 1.0f, true, MinMax(1.0f));
    Step(10);
    // The first argument says whether child systems are included. With false the child keeps
    // playing; the later calls pass true and reach it through the transform hierarchy.
    a->Stop(false);
    EXPECT_TRUE(b->isPlaying());
    a->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(b->particleCount(), 0);
    a->Play(true);
    EXPECT_TRUE(b->isPlaying());
}

TEST_F(RenderTest, PauseFreezesTheSimulationAndTimeScaleZeroToo) {
    ParticleSystem* ps = MakeBurst(Make("Dust"), 3.0f, false, MinMax(2.0f));
    // The particles need some speed, or an unchanged position would prove nothing about the
    // freeze.
    ps->main.startSpeed = 1;
    StepSeconds(0.5f);
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    const int count = ps->particleCount();
    const Vector3 first = ps->particles()[0].position;
    StepSeconds(1.0f);
    EXPECT_EQ(ps->particleCount(), count);
    EXPECT_TRUE(ps->particles()[0].position == first);
    // Play after Pause resumes with the same particles. Their lifetime of 2 s is longer than the
    // roughly 0.6 s that is simulated here, so entry 0 remains the same particle throughout.
    ps->Play();
    Time::SetTimeScale(0);
    StepSeconds(1.0f);
    EXPECT_TRUE(ps->particles()[0].position == first) << "game time stands still";
    Time::SetTimeScale(1);
    StepSeconds(0.1f);
    EXPECT_FALSE(ps->particles()[0].position == first);
}

TEST_F(RenderTest, DisablingClearsAndEnablingPlaysAgain) {
    ParticleSystem* ps = MakeBurst(Make("Siren glow"), 1.0f, true, MinMax(1.0f));
    Step(10);
    ps->gameObject()->SetActive(false);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    // Play on an inactive object has no effect now. The system plays after activation because it
    // starts when enabled, which is the default.
    ps->Play();
    EXPECT_FALSE(ps->isPlaying()) << "an inactive system does not play";
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // With this off, enabling the component again no longer starts it, so the second round ends
    // without playing.
    ps->main.playOnAwake = false;
    ps->SetEnabled(false);
    ps->SetEnabled(true);
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleDeterminism, SameSeedSameParticles) {
    auto run = [](uint64_t seed) {
        // Each run builds its own world from the seed, so no random state is carried from one run
        // to the next. The ranges for speed and size make the results depend on random draws; with
        // fixed values, different seeds could look alike.
        testing_support::HeadlessWorld world(1.0f / 60.0f, seed);
        SceneObject* o = world.Make("Smoke");
        o->transform()->SetEulerAngles({-90, 0, 0});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->main.startSpeed = MinMax(1, 4);
        ps->main.startSize = MinMax(0.5f, 1.5f);
        ps->main.gravityModifier = 0.3f;
        ps->main.simulationSpace = ParticleSimulationSpace::World;
        ps->emission.bursts.push_back({0.0f, 5});
        world.Step(45);
        std::vector<float> out;
        // Position and size are flattened into four floats for each particle, so whole runs can be
        // compared with one exact equality.
        for (const Particle& p : ps->particles())
            out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.size});
        return out;
    };
    const auto a = run(7), b = run(7), c = run(8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(RenderTest, BurstsAndTheParticleCapAreHonoured) {
    SceneObject* o = Make("Blast");
    o->SetActive(false);  // set up before the first enable
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.loop = false;
    ps->main.duration = 1;
    ps->main.startLifetime = 5;
    ps->main.maxParticles = 50;
    ps->emission.rateOverTime = 0;
    // The second burst asks for 100, but 20 particles are still alive under a cap of 50, so 30 are
    // added. The lifetime of 5 s keeps the first burst alive until then, and a rate of 0 leaves
    // the bursts as the one source.
    ps->emission.bursts = {{0.0f, 20}, {0.5f, 100}};
    o->SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 20) << "a burst at time 0 goes out with Play";
    StepSeconds(0.4f);
    EXPECT_EQ(ps->particleCount(), 20);
    StepSeconds(0.2f);
    EXPECT_EQ(ps->particleCount(), 50);
}

// Systems with nothing to do are not stepped; whatever gives one something to do again (emitting
// by hand, playing, resuming from a pause) brings it back.
TEST_F(RenderTest, AFinishedSystemRunsAgainWhenGivenParticlesPlayedOrResumed) {
    // With 0.3 s of emission and 0.2 s of life the system is done after about 0.5 s, so one second
    // is enough to bring it to rest.
    ParticleSystem* ps = MakeBurst(Make("Dust"), 0.3f, false, MinMax(0.2f));
    StepSeconds(1);
    ASSERT_FALSE(ps->IsAlive());
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 5);
    Step();
    EXPECT_GT(ps->particles()[0].age, 0.0f) << "hand-emitted particles age";
    StepSeconds(0.5f);
    EXPECT_EQ(ps->particleCount(), 0) << "and die";
    ps->Play();
    Step(3);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Pause();
    // The age is kept to show that the second Play resumes. It must grow from this value, where a
    // restart would begin again with young particles.
    const float age = ps->particles()[0].age;
    StepSeconds(0.5f);
    EXPECT_EQ(ps->particles()[0].age, age) << "paused";
    ps->Play();
    Step();
    EXPECT_GT(ps->particles()[0].age, age) << "resumed";
    StepSeconds(1);
    EXPECT_FALSE(ps->IsAlive());
}
