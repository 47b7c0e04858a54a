// Crowd agents: placement, paths, avoidance, stopping, rotation switches and the frame phase.
#include <algorithm>
#include <cmath>

#include "engine/nav/NavMeshAgent.h"
#include "tests/engine/nav/NavTestWorld.h"

using engine::NavMesh;
using engine::NavMeshAgent;
using engine::Quaternion;
using engine::Vector3;
using nav_test::NavWorldTest;

namespace {

// Adds agent helpers to the shared navigation world. The tests place agents through Agent, give
// them a destination and step frames, because paths and movement only advance while stepping.
class AgentTest : public NavWorldTest {
protected:
    NavMeshAgent* Agent(const char* name, Vector3 at) {
        engine::SceneObject* o = Make(name);
        // The position has to be set before the component is added: the agent looks for the mesh
        // around the object as soon as it is enabled.
        o->transform()->SetPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }
    // Steps until the agent stands at its destination (or the time runs out).
    void WalkUntilArrived(NavMeshAgent* a, float seconds) {
        // Counts 60 steps to a second. When the time runs out it returns without reporting
        // anything, so callers have to check the arrival themselves.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Step(1);
            // All three conditions are needed. A pending path reports the straight-line distance,
            // and an agent that has just been given a target still has no speed.
            if (!a->pathPending() && a->remainingDistance() < 0.05f && a->velocity().Magnitude() < 0.05f) return;
        }
    }
};

// Leaves height out, since the mesh surface may lie a little above or below the ground the tests
// name.
float Horizontal(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

// The agent starts 1.2 m up and is dropped onto the mesh straight below, with x and z kept.
// Without a target its destination is its own position, so the remaining distance is exactly 0.
TEST_F(AgentTest, EnablingSnapsOntoTheMesh) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {1, 1.2f, 1});
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_NEAR(a->transform()->position().y, 0.0f, 0.15f);
    EXPECT_NEAR(Horizontal(a->transform()->position(), {1, 0, 1}), 0.0f, 1e-3f);
    EXPECT_EQ(a->destination(), a->transform()->position());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0.0f);
}

TEST_F(AgentTest, WarpAndIsOnNavMesh) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {50, 0, 50});
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_TRUE(
        log().Contains(engine::LogLevel::Warning,
                       "NavMeshAgent 'Walker': no navigation mesh within 2 m of (50.00, 0.00, 50.00); the agent "
                       "stays off the mesh"));
    // Off the mesh a destination is refused, and the refusal must not log a second line, as the
    // count below checks.
    EXPECT_FALSE(a->SetDestination({0, 0, 0}));
    EXPECT_EQ(nav_test::LinesMentioning(log(), "NavMeshAgent 'Walker'"), 1)
        << "off the mesh is said once, not every frame";

    EXPECT_TRUE(a->Warp({0, 0.5f, 0}));
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_NEAR(Horizontal(a->transform()->position(), {0, 0, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(a->transform()->position().y, 0.0f, 0.15f);

    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    Step(10);
    // The agent is under way by now, so the ten steps after the warp would show any leftover path
    // or speed carrying it off.
    EXPECT_TRUE(a->Warp({-2, 0, 3}));
    EXPECT_FALSE(a->hasPath()) << "a warp drops the path";
    Step(10);
    EXPECT_NEAR(Horizontal(a->transform()->position(), {-2, 0, 3}), 0.0f, 0.01f);

    // A warp that finds no mesh returns false but still moves the object there, and the agent
    // leaves the mesh it was on.
    EXPECT_FALSE(a->Warp({0, 0, 100}));
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(a->transform()->position(), Vector3(0, 0, 100));
}

TEST_F(AgentTest, AgentsWaitingForAMeshJoinItWhenBaked) {
    // Sets up the world without baking, so the agent has to wait. Build then takes it in at once,
    // with no step in between.
    MakeWorld();
    NavMeshAgent* a = Agent("Early", {2, 0, 2});
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(nav_test::LinesMentioning(log(), "NavMeshAgent 'Early'"), 0) << "no mesh yet is not a fault";
    ASSERT_TRUE(NavMesh::Build());
    EXPECT_TRUE(a->isOnNavMesh());
}

// SetDestination only requests a path; the next step works it out. Until then hasPath is false and
// the remaining distance is a straight line.
TEST_F(AgentTest, PendingPathThenArrival) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 3});
    const Vector3 target(5, 0, -8);
    ASSERT_TRUE(a->SetDestination(target));
    EXPECT_TRUE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), Vector3::Distance(a->transform()->position(), a->destination()), 1e-4f)
        << "while pending: the straight line to the destination";
    EXPECT_NEAR(Horizontal(a->destination(), target), 0.0f, 1e-3f);

    engine::NavMeshPath path;
    // The reference path is taken before the step because the step already moves the agent; the
    // 0.3 m margin below leaves room for that.
    ASSERT_TRUE(NavMesh::CalculatePath(a->transform()->position(), target, NavMesh::AllAreas, path));
    Step(1);
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), engine::NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(a->remainingDistance(), nav_test::PathLength(path.corners), 0.3f);

    WalkUntilArrived(a, 10);
    EXPECT_LT(Horizontal(a->transform()->position(), target), 0.1f);
    EXPECT_LT(a->remainingDistance(), 0.1f);
    EXPECT_LT(a->velocity().Magnitude(), 0.1f);
}

// Both calls have to give the same answer in each state: no path, pending, walking and arrived.
// The comparison is strict, so a remaining distance of 0 exceeds -1 but not 0.
TEST_F(AgentTest, RemainingDistanceExceedsAgreesWithRemainingDistanceAllTheWay) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 3});
    const float distances[] = {-1.0f, 0.0f, 0.3f, 2.0f, 8.0f, 40.0f};
    auto agree = [&](const char* when) {
        for (float d : distances)
            EXPECT_EQ(a->RemainingDistanceExceeds(d), a->remainingDistance() > d) << when << ", " << d << " m";
    };
    agree("without a path");
    ASSERT_TRUE(a->SetDestination({5, 0, -8}));
    agree("pending");
    for (int i = 0; i < 12 * 60; i += 20) {
        Step(20);
        agree("walking");
    }
    agree("arrived");
}

// Two kinds of failure are told apart. A target that cannot be reached is accepted and ends in a
// partial path, known only after a step; one with no mesh near it is refused straight away.
TEST_F(AgentTest, UnreachableDestinationGivesAPartialPath) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {0, 0, 0});
    ASSERT_TRUE(a->SetDestination({40, 0, 0}));
    Step(1);
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), engine::NavMeshPathStatus::PathPartial);
    EXPECT_FALSE(a->SetDestination({0, 0, 100})) << "nothing of the mesh near the target";
}

// Each agent heads for the other's start along the same line, so without avoidance they would meet
// head-on.
TEST_F(AgentTest, TwoAgentsPassEachOtherWithoutOverlapping) {
    BuildWorld();
    const Vector3 startA(-5, 0, 0), startB(5, 0, 0);
    NavMeshAgent* a = Agent("A", startA);
    NavMeshAgent* b = Agent("B", startB);
    ASSERT_TRUE(a->SetDestination(startB));
    ASSERT_TRUE(b->SetDestination(startA));
    float closest = 1e9f;
    for (int i = 0; i < 15 * 60; ++i) {
        Step(1);
        // Sampled after each step, because the closest moment comes in the middle of the walk and
        // is gone by the end.
        closest = std::min(closest, Horizontal(a->transform()->position(), b->transform()->position()));
        if (a->remainingDistance() < 0.05f && b->remainingDistance() < 0.05f && !a->pathPending() && !b->pathPending())
            break;
    }
    EXPECT_LT(Horizontal(a->transform()->position(), startB), 0.2f);
    EXPECT_LT(Horizontal(b->transform()->position(), startA), 0.2f);
    // Their bodies (0.5 m radius each) may touch but not pass through each other.
    EXPECT_GE(closest, a->radius + b->radius - 0.1f) << "they must step around each other";
}

TEST_F(AgentTest, RotationFollowsTheSwitch) {
    BuildWorld();
    NavMeshAgent* turning = Agent("Turning", {-5, 0, 5});
    NavMeshAgent* fixed = Agent("Fixed", {-5, 0, -2});
    // Switches off only the turning; the position checks below show that the agent goes on
    // walking.
    fixed->updateRotation = false;
    const Quaternion kept = Quaternion::Euler(0, 37, 0);
    fixed->transform()->SetRotation(kept);
    ASSERT_TRUE(turning->SetDestination({3, 0, 5}));  // due +x
    ASSERT_TRUE(fixed->SetDestination({3, 0, -2}));
    StepSeconds(1.5f);
    EXPECT_GT(Horizontal(fixed->transform()->position(), {-5, 0, -2}), 2.0f) << "it still walks";
    EXPECT_TRUE(fixed->transform()->rotation() == kept);
    // Yaw is measured from +z toward +x, so walking due +x means 90 degrees.
    EXPECT_NEAR(turning->transform()->eulerAngles().y, 90.0f, 3.0f);
}

// The agent goes on walking on its own and shows where it is through nextPosition, while the
// transform stays put for other code to move.
TEST_F(AgentTest, UpdatePositionOffLeavesTheObjectWhereItIs) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 5});
    a->updatePosition = false;
    const Vector3 before = a->transform()->position();
    ASSERT_TRUE(a->SetDestination({3, 0, 5}));
    StepSeconds(1);
    EXPECT_EQ(a->transform()->position(), before);
    EXPECT_GT(a->nextPosition().x, before.x + 1.0f);
}

TEST_F(AgentTest, StoppedAgentStandsAndKeepsItsPath) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 5});
    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    StepSeconds(0.5f);
    a->isStopped = true;
    // Gives the agent a second to brake before the resting place is noted; noted at once, the
    // braking distance would count as movement.
    StepSeconds(1.0f);
    const Vector3 held = a->transform()->position();
    StepSeconds(0.5f);
    EXPECT_LT(Vector3::Distance(a->transform()->position(), held), 0.01f);
    EXPECT_LT(a->velocity().Magnitude(), 0.01f);
    // A stopped agent wants no speed, and scaling a zero vector to a direction could give NaN
    // here.
    EXPECT_TRUE(std::isfinite(a->desiredVelocity().x));
    EXPECT_TRUE(a->hasPath());
    // Clearing the flag is enough to walk on; the destination is not set again.
    a->isStopped = false;
    WalkUntilArrived(a, 10);
    EXPECT_LT(Horizontal(a->transform()->position(), {5, 0, 5}), 0.1f);
}

// The path and the remaining distance are gone at once, but the speed is only checked after a
// second of coasting. The destination then reads as the agent's own position, as for an agent that
// was given no target.
TEST_F(AgentTest, ResetPathDropsTheTargetAndTheAgentComesToRest) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 5});
    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    StepSeconds(0.5f);
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    StepSeconds(1.0f);
    EXPECT_LT(a->velocity().Magnitude(), 0.01f);
    EXPECT_LT(a->transform()->position().x, 0.0f) << "it stopped well short of the old target";
    EXPECT_EQ(a->destination(), a->transform()->position());
}

TEST_F(AgentTest, StoppingDistanceBrakesShortOfTheEnd) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-8, 0, 5});
    a->stoppingDistance = 2.0f;
    ASSERT_TRUE(a->SetDestination({4, 0, 5}));
    // A fixed time is stepped because WalkUntilArrived waits for less than 0.05 m remaining, which
    // an agent halting up to 2 m short does not reach.
    StepSeconds(8);
    EXPECT_LT(a->velocity().Magnitude(), 0.05f);
    EXPECT_LE(a->remainingDistance(), 2.0f);
    EXPECT_GT(a->remainingDistance(), 0.5f);
}

TEST_F(AgentTest, MovingTheObjectMovesTheAgentAndKeepsItsTarget) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-8, 0, 5});
    ASSERT_TRUE(a->SetDestination({4, 0, 5}));
    Step(5);
    // Moving the transform directly is picked up on the next step and, unlike Warp, keeps the
    // target: the agent finds its way there from the new place.
    a->transform()->SetPosition({0, 0, -8});
    Step(1);
    EXPECT_LT(Horizontal(a->nextPosition(), {0, 0, -8}), 0.2f);
    WalkUntilArrived(a, 10);
    EXPECT_LT(Horizontal(a->transform()->position(), {4, 0, 5}), 0.1f);
}

// Disabling takes effect at once, without a step, and clears path and speed. Enabling again puts
// the agent back on the mesh but does not bring the old destination back.
TEST_F(AgentTest, DisablingTakesTheAgentOffTheMesh) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {0, 0, 0});
    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    a->SetEnabled(false);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), Vector3::zero);
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    // The agent is destroyed while still enabled, and the two steps after it would show a
    // navigation system that still reaches for it.
    engine::Destroy(a->gameObject());
    Step(2);
}

// Agents move in their own phase: after per-frame callbacks, before animation and late callbacks.
namespace {
// Notes where the agent stands in the per-frame callback and again in the late one, so that a move
// between the two shows as a difference.
struct PhaseProbe final : engine::Component {
    engine::Ref<NavMeshAgent> agent;
    Vector3 atUpdate, atLateUpdate;
    void OnUpdate() override { atUpdate = agent->transform()->position(); }
    void OnLateUpdate() override { atLateUpdate = agent->transform()->position(); }
};
struct AnimationProbe final : engine::EngineSystem {
    engine::Ref<NavMeshAgent> agent;
    Vector3 atAnimation;
    void RunPhase(engine::SystemPhase phase) override {
        // The probe is registered before the agent exists, so a phase may run while the reference
        // is still empty.
        if (phase == engine::SystemPhase::Animation && agent) atAnimation = agent->transform()->position();
    }
};
}  // namespace

TEST_F(AgentTest, AgentsMoveBeforeAnimationAndLateUpdate) {
    // Registered before the navigation system exists, so it runs first within every phase.
    AnimationProbe& anim = engine().GetOrAddSystem<AnimationProbe>();
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 5});
    auto* probe = Make("Probe")->AddComponent<PhaseProbe>();
    probe->agent = a;
    anim.agent = a;
    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    // Lets the agent get up to speed, so that one frame of walking is clearly more than the 0.01 m
    // asked for below.
    StepSeconds(0.5f);
    Step(1);
    EXPECT_GT(probe->atLateUpdate.x, probe->atUpdate.x + 0.01f);
    // Equal positions mean the move was already complete when animation ran and nothing shifted
    // the agent afterwards.
    EXPECT_EQ(anim.atAnimation, probe->atLateUpdate);
}

TEST_F(AgentTest, TimeScaleZeroFreezesAgents) {
    BuildWorld();
    NavMeshAgent* a = Agent("Walker", {-5, 0, 5});
    ASSERT_TRUE(a->SetDestination({5, 0, 5}));
    StepSeconds(0.5f);
    // The agent is walking when time stops, so left-over speed would show. Frames still run during
    // the 30 steps, but the position must stay exactly the same.
    engine::Time::SetTimeScale(0);
    const Vector3 held = a->transform()->position();
    Step(30);
    EXPECT_EQ(a->transform()->position(), held);
}

TEST_F(AgentTest, AreaMaskKeepsAgentsOnTheirAreas) {
    BuildWorld();
    NavMeshAgent* a = Agent("Pedestrian", {7, 0.1f, -8});
    a->areaMask = footpath;
    // The mask was set after the agent had been placed, so the warp places it again under the new
    // mask.
    ASSERT_TRUE(a->Warp({7, 0.1f, -8}));
    ASSERT_TRUE(a->SetDestination({7, 0.1f, 8}));
    for (int i = 0; i < 8 * 60; ++i) {
        Step(1);
        // Checked after each step, since a short cut over other ground could still end at the
        // right place. The agent has to stay within 1.3 m of x = 7 all the way.
        ASSERT_GE(a->transform()->position().x, 5.7f);
        ASSERT_LE(a->transform()->position().x, 8.3f);
    }
    EXPECT_LT(Horizontal(a->transform()->position(), {7, 0, 8}), 0.1f);
}
