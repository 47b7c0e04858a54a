// The bike models: the named points riders and cameras use, the parked state, and each model
// riding on its own geometry (standing on its wheels, driving, steering with a turning fork).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/vehicles/Bikes.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/KestroBikeController.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;
using Kestro::KestroBikeController;
using testing_support::WorldTest;

namespace {

// Runs against one bike model per test, with the test parameter as the model's index. SetUp leaves
// the bike exactly as the template delivers it, so tests of the parked state look at it directly
// and tests of riding call Ride first.
class BikeModelTest : public WorldTest, public ::testing::WithParamInterface<int> {
protected:
    SceneObject* bike = nullptr;
    KestroBikeController* c = nullptr;

    void SetUp() override {
        SceneObject* floor = Make("Floor");
        floor->AddComponent<BoxCollider>()->SetSize({500, 1, 500});
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. The tests depend on
        // that when they compare a wheel's world height with its radius.
        floor->transform()->SetPosition({0, -0.5f, 0});
        // Registration has to come before the lookup by name below.
        content::RegisterBikeTemplates();
        bike = Instantiate(FindTemplate(content::kBikeTemplatePrefix + std::to_string(GetParam())));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use bike and c
        // without checking them again.
        ASSERT_NE(bike, nullptr);
        c = bike->GetComponent<KestroBikeController>();
        ASSERT_NE(c, nullptr);
    }
    // Undoes the parked state: the body is handed to physics, the controller is switched on, and
    // then the bike is started. Without the first step the body would stay kinematic and forces
    // could not move it.
    void Ride() {
        c->bikeReferences.BikeRb->SetIsKinematic(false);
        c->SetEnabled(true);
        c->StartBike();
    }
    void Key(KeyCode k, bool down) { engine().GetOrAddSystem<InputSystem>().Apply(InputEvent::KeyEvent(k, down)); }
};

}  // namespace

TEST_P(BikeModelTest, HasEveryNamedPoint) {
    EXPECT_EQ(bike->name(), "Vehicle_Bike_" + std::to_string(GetParam()));
    const std::string lean = "Rotator/WheelieTransform/LeanTransform";
    const std::string steer = lean + "/ForkPivot/BikeSteering";
    const std::vector<std::string> paths = {
        "Rotator",
        lean,
        lean + "/Body",
        lean + "/RearWheelParent/RearWheel",
        steer,
        steer + "/FrontWheelParent/FrontWheel",
        lean + "/Seat",
        steer + "/LeftGrip",
        steer + "/RightGrip",
        lean + "/LeftFootPeg",
        lean + "/RightFootPeg",
        "ExitPoint",
        "CameraTarget",
    };
    // A non-fatal check, so a single run lists every missing path instead of stopping at the
    // first.
    for (const std::string& p : paths) EXPECT_NE(bike->transform()->Find(p), nullptr) << p;
    Transform* seat = bike->transform()->Find(lean + "/Seat");
    Transform* left = bike->transform()->Find(steer + "/LeftGrip");
    Transform* right = bike->transform()->Find(steer + "/RightGrip");
    ASSERT_TRUE(seat && left && right);
    // These are world positions read as if they were the bike's own, which works because the bike
    // is spawned without a turn: +z is ahead and -x is left.
    EXPECT_GT(seat->position().y, 0.8f);
    EXPECT_GT(left->position().z, seat->position().z + 0.3f) << "the bars are ahead of the seat";
    EXPECT_LT(left->position().x, 0);
    EXPECT_GT(right->position().x, 0);
    EXPECT_LT(bike->transform()->Find("ExitPoint")->position().x, -0.5f) << "riders get on from the left";
}

TEST_P(BikeModelTest, IsBuiltParkedOnItsWheels) {
    EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(c->canAccelerate);
    EXPECT_TRUE(c->bikeReferences.BikeRb->isKinematic());
    ASSERT_TRUE(c->bikeAudio.engineSound);
    EXPECT_TRUE(c->bikeAudio.engineSound->mute);
    for (Collider* col : bike->GetComponentsInChildren<Collider>(true))
        EXPECT_EQ(col->gameObject()->layer(), 2) << "the wheel rays must not see the bike";
    // The floor is at y = 0, so a wheel that just touches it has its centre one radius up.
    EXPECT_NEAR(c->bikeReferences.FrontWheel->position().y, c->bikeGeometry.FrontWheelRadius, 0.01f);
    EXPECT_NEAR(c->bikeReferences.RearWheel->position().y, c->bikeGeometry.RearWheelRadius, 0.01f);
    EXPECT_EQ(c->bikeInput.Accelerate, KeyCode::W);
    EXPECT_EQ(c->bikeInput.Wheelie, KeyCode::LeftShift);
    EXPECT_EQ(c->bikeInput.throttleAxis, "Vertical");
}

TEST_P(BikeModelTest, RidesOnItsOwnGeometry) {
    Ride();
    // Gives the bike time to settle under physics before its pose is read. The wheel height
    // tolerance below is 0.03 rather than the 0.01 used for the parked bike.
    StepSeconds(1.5f);
    EXPECT_TRUE(c->frontWheelIsGrounded());
    EXPECT_TRUE(c->rearWheelIsGrounded());
    // Upright; a bigger front wheel lifts the nose a little.
    EXPECT_NEAR(c->bikeReferences.Rotator->right().y, 0, 1e-3f);
    EXPECT_LT(Vector3::Angle(c->bikeReferences.Rotator->up(), Vector3::up), 2.0f);
    EXPECT_NEAR(c->bikeReferences.RearWheel->position().y, c->bikeGeometry.RearWheelRadius, 0.03f);
    EXPECT_NEAR(c->bikeReferences.FrontWheel->position().y, c->bikeGeometry.FrontWheelRadius, 0.03f);
    EXPECT_NE(c->skidmarkController(), nullptr);
    EXPECT_NE(c->tireSmoke(), nullptr);

    // W is not released again, so the bike is still under throttle when D is pressed.
    Key(KeyCode::W, true);
    // Read before any step runs with W down. The rotation is local to the wheel's parent, so
    // steering or leaning cannot pass for spin.
    const Quaternion spin0 = c->bikeReferences.FrontWheel->localRotation();
    StepSeconds(1.0f);
    EXPECT_GT(c->localBikeVelocity().z, 5.0f);
    EXPECT_FALSE(c->bikeReferences.FrontWheel->localRotation() == spin0) << "the wheel turns";
    Key(KeyCode::D, true);
    StepSeconds(0.3f);
    EXPECT_GT(c->bikeReferences.BikeSteering->localEulerAngles().y, 1.0f) << "the fork steers";
    // The front wheel hangs from the steering, so it turns with the bar.
    const Vector3 wheelRight = c->bikeReferences.FrontWheelParent->right();
    // The steering sits below LeanTransform, so lean tilts both vectors alike and the angle
    // between them comes from the fork alone.
    const Vector3 bikeRight = c->bikeReferences.LeanTransform->right();
    EXPECT_GT(Vector3::Angle(wheelRight, bikeRight), 1.0f);
    // Lean to the right, the side D steers to, is negative.
    EXPECT_LT(c->currentLeanAngle(), 0);
}

// Range leaves out its end, so the indices run from 0 to kBikeModelCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryModel, BikeModelTest, ::testing::Range(0, content::kBikeModelCount));

TEST(BikeModels, AnUnknownIndexBuildsTheSportsBikeAndSaysSo) {
    // A plain TEST has no fixture, so it needs its own world, in place before the build and still
    // there when the log is read.
    testing_support::HeadlessWorld world;
    SceneObject* b = content::BuildBike(7);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(world.log().Contains(LogLevel::Error, "No bike model 7; building the sports bike"));
    EXPECT_NE(b->GetComponent<KestroBikeController>(), nullptr);
}
