// Drawing between simulation frames and physics steps: poses blend smoothly, cuts are not smeared,
// and the rigid-body history only ever reads the simulation.
#include <gtest/gtest.h>

#include <cmath>

#include "app/window/BodyInterpolation.h"
#include "app/window/Interpolation.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/HeadlessWorld.h"

namespace app::window {
namespace {
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

// Compares element by element, so a failure names the row and column that differ.
void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "at " << r << "," << c;
}

// Matrices are compared rather than poses, because a pose is not unique: a quaternion and its
// negation are the same rotation, and a mirrored matrix can be split with the flip on a different
// axis.
TEST(PoseInterpolation, DecomposeGivesBackTheMatrixItCameFrom) {
    const Pose poses[] = {
        {{1, 2, 3}, Quaternion::identity, {1, 1, 1}},
        {{-4, 0.5f, 9}, Quaternion::Euler(10, 70, -30), {2, 0.5f, 3}},
        {{0, 0, 0}, Quaternion::Euler(0, 180, 0), {-1, 1, 1}},  // mirrored
    };
    for (const Pose& p : poses) ExpectNear(Compose(Decompose(Compose(p))), Compose(p));
}

// Each part is blended separately. Halfway, position (2, 0, 4) gives (1, 0, 2), a 60 degree yaw
// gives 30 and scale 3 gives 2. Blending the matrix elements directly would shrink the object
// while it turns. At 0 and 1 the inputs must come back.
TEST(PoseInterpolation, BlendsPositionRotationAndScale) {
    const Matrix4x4 a = Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, 0, 0), {1, 1, 1});
    const Matrix4x4 b = Matrix4x4::TRS({2, 0, 4}, Quaternion::Euler(0, 60, 0), {3, 1, 1});
    ExpectNear(InterpolateMatrix(a, b, 0.5f), Matrix4x4::TRS({1, 0, 2}, Quaternion::Euler(0, 30, 0), {2, 1, 1}));
    ExpectNear(InterpolateMatrix(a, b, 0.0f), a);
    ExpectNear(InterpolateMatrix(a, b, 1.0f), b);
}

// Past a limit the newer matrix is returned whole, even at 0.5. Mirroring counts as a cut too,
// since blending scale x from 1 to -1 would pass through 0 and flatten the object.
TEST(PoseInterpolation, CutsAreDrawnAtOnce) {
    const Matrix4x4 here = Matrix4x4::TRS({0, 0, 0}, Quaternion::identity, Vector3::one);
    const Matrix4x4 farAway = Matrix4x4::TRS({kCutDistance + 1, 0, 0}, Quaternion::identity, Vector3::one);
    const Matrix4x4 turned = Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, kCutAngle + 5, 0), Vector3::one);
    const Matrix4x4 mirrored = Matrix4x4::TRS({0, 0, 0}, Quaternion::identity, {-1, 1, 1});
    ExpectNear(InterpolateMatrix(here, farAway, 0.5f), farAway);
    ExpectNear(InterpolateMatrix(here, turned, 0.5f), turned);
    ExpectNear(InterpolateMatrix(here, mirrored, 0.5f), mirrored);
    // Just inside the limits the motion is blended.
    const Matrix4x4 near = Matrix4x4::TRS({kCutDistance - 1, 0, 0}, Quaternion::identity, Vector3::one);
    EXPECT_NEAR(InterpolateMatrix(here, near, 0.5f).GetPosition().x, (kCutDistance - 1) / 2, 1e-4f);
}

// A ball falling under gravity, 1/60 s frames over 0.02 s physics steps: five steps every six
// frames, so the simulated height advances in uneven jumps.
class BodyInterpolationTest : public testing_support::WorldTest {
protected:
    // Builds a ball with a collider and a body, and hangs the mesh and the camera on child
    // objects. The children have no Rigidbody, so a correction for them has to come from the
    // parent's body. Fills `renderer` and `camera` as a side effect, so call it before using
    // either.
    engine::SceneObject* MakeBall(engine::RigidbodyInterpolation mode) {
        engine::SceneObject* ball = Make("Ball");
        ball->transform()->SetPosition({0, 50, 0});
        ball->AddComponent<engine::SphereCollider>();
        auto* rb = ball->AddComponent<engine::Rigidbody>();
        rb->SetInterpolation(mode);
        engine::SceneObject* body = Make("Body", ball->transform());
        body->AddComponent<engine::MeshFilter>()->sharedMesh =
            engine::Mesh::CreatePrimitive(engine::PrimitiveType::Sphere);
        renderer = body->AddComponent<engine::MeshRenderer>();
        engine::SceneObject* cam = Make("OnboardCamera", ball->transform());
        camera = cam->AddComponent<engine::Camera>();
        return ball;
    }
    engine::MeshRenderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

// Sixty frames of 1/60 s cover one second, or fifty physics steps. Each frame is simulated first
// and prepared for drawing afterwards, the order the history depends on to see the new step.
TEST_F(BodyInterpolationTest, DrawnHeightFollowsTheStepsSmoothly) {
    engine::SceneObject* ball = MakeBall(engine::RigidbodyInterpolation::Interpolate);
    auto& history = engine().GetOrAddSystem<BodyInterpolation>();
    history.PrepareForDraw();  // finds the ball
    std::vector<float> drawn, simulated;
    for (int frame = 0; frame < 60; ++frame) {
        Step();
        history.PrepareForDraw();
        Matrix4x4 correction;
        Matrix4x4 world = renderer->localToWorldMatrix();
        // The correction is a world-space transform, so it goes on the left of the object's
        // matrix. When there is none, the object is drawn at its simulated pose.
        if (history.CorrectionFor(renderer->GetInstanceID(), correction)) world = correction * world;
        drawn.push_back(world.GetPosition().y);
        simulated.push_back(ball->transform()->position().y);
        // The onboard camera is moved with its body.
        Matrix4x4 camCorrection;
        // This compares whether a correction exists for the camera and the mesh, not the two
        // matrices. If one had it and the other did not, the ball would jitter in the onboard
        // view.
        EXPECT_EQ(history.CorrectionFor(camera->GetInstanceID(), camCorrection),
                  history.CorrectionFor(renderer->GetInstanceID(), correction));
    }
    EXPECT_EQ(history.trackedBodyCount(), 1);
    // Simulated: some frames see no step at all. Drawn: every frame moves down, never past the
    // simulation (interpolation lags by less than one step).
    int stillFrames = 0;
    // Adds one for each frame whose height equals the one before. The count must be above 0, or
    // the simulation would not show the unevenness that this test is about. The first twenty
    // frames are skipped.
    for (size_t i = 20; i < simulated.size(); ++i) stillFrames += simulated[i] == simulated[i - 1];
    EXPECT_GT(stillFrames, 0);
    for (size_t i = 20; i < drawn.size(); ++i) {
        EXPECT_LT(drawn[i], drawn[i - 1]) << "frame " << i;
        // The ball is falling, so a drawn height at or above the simulated one means that drawing
        // lags behind and does not overtake.
        EXPECT_GE(drawn[i], simulated[i] - 1e-4f) << "frame " << i;
    }
    // Frame to frame the drawn motion is far more even than the stepped one.
    auto spread = [](const std::vector<float>& y) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t i = 41; i < y.size(); ++i) {
            // The change in drop from one frame to the next: heights 10, 9, 7 drop by 1 and then
            // 2, giving 1. Under constant acceleration this value stays the same, so the gap
            // between its highest and lowest values measures the jerkiness, not the speed.
            const float d = (y[i - 1] - y[i]) - (y[i - 2] - y[i - 1]);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        return hi - lo;
    };
    EXPECT_LT(spread(drawn), spread(simulated) * 0.25f);
}

// With the mode None, the body is not tracked at all, so no correction is offered and the count
// stays 0.
TEST_F(BodyInterpolationTest, BodiesThatDoNotAskAreDrawnWhereTheyAre) {
    MakeBall(engine::RigidbodyInterpolation::None);
    auto& history = engine().GetOrAddSystem<BodyInterpolation>();
    for (int frame = 0; frame < 10; ++frame) {
        Step();
        history.PrepareForDraw();
        Matrix4x4 correction;
        EXPECT_FALSE(history.CorrectionFor(renderer->GetInstanceID(), correction));
    }
    EXPECT_EQ(history.trackedBodyCount(), 0);
}

// The frames before the jump give the history something to blend from. After the move the body
// must be drawn at its new place at once, without a correction that would drag it across the 100
// m.
TEST_F(BodyInterpolationTest, ATeleportIsNotSmeared) {
    engine::SceneObject* ball = MakeBall(engine::RigidbodyInterpolation::Interpolate);
    auto& history = engine().GetOrAddSystem<BodyInterpolation>();
    history.PrepareForDraw();
    Step(10);
    ball->transform()->SetPosition({100, 50, 0});  // a script moves it outside the physics step
    history.PrepareForDraw();
    Matrix4x4 correction;
    EXPECT_FALSE(history.CorrectionFor(renderer->GetInstanceID(), correction));
}

// Falling means that ahead is lower, so a frame counts when the corrected height is below the
// simulated one. More than ten of the thirty frames must do so; the rest may have no correction or
// no lead.
TEST_F(BodyInterpolationTest, ExtrapolationDrawsAheadOfTheSimulation) {
    engine::SceneObject* ball = MakeBall(engine::RigidbodyInterpolation::Extrapolate);
    auto& history = engine().GetOrAddSystem<BodyInterpolation>();
    history.PrepareForDraw();
    int ahead = 0;
    for (int frame = 0; frame < 30; ++frame) {
        Step();
        history.PrepareForDraw();
        Matrix4x4 correction;
        if (history.CorrectionFor(renderer->GetInstanceID(), correction))
            ahead += (correction * renderer->localToWorldMatrix()).GetPosition().y < ball->transform()->position().y;
    }
    EXPECT_GT(ahead, 10);
}

// The history reads poses and writes none: the same fall with and without it ends bit for bit alike.
TEST(BodyInterpolationSimulation, LeavesTheSimulationUntouched) {
    // Builds the same world from scratch on each call, so the history is the one difference
    // between two runs. The sideways impulse makes x and z move as well, so that all three
    // coordinates are tested.
    auto fall = [](bool tracked) {
        testing_support::HeadlessWorld world;
        engine::SceneObject* ball = world.Make("Ball");
        ball->transform()->SetPosition({0, 50, 0});
        ball->AddComponent<engine::SphereCollider>();
        auto* rb = ball->AddComponent<engine::Rigidbody>();
        rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
        rb->AddForce({30, 0, 10}, engine::ForceMode::Impulse);
        BodyInterpolation* history = tracked ? &world.engine().GetOrAddSystem<BodyInterpolation>() : nullptr;
        for (int i = 0; i < 90; ++i) {
            world.Step();
            if (history) history->PrepareForDraw();
        }
        return ball->transform()->position();
    };
    const Vector3 a = fall(false), b = fall(true);
    // Equality is exact on purpose. A tolerance would hide a small disturbance, and small
    // differences grow as a simulation goes on.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

}  // namespace
}  // namespace app::window
