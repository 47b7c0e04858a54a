// The C key in the gameplay scene as the game builds it: on foot it is the walker's camera button;
// in a vehicle only the vehicle's own binding may answer it (the bike's camera rig), never the
// walker's button behind the vehicle's HUD.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "game/bike/CameraController.h"
#include "game/bike/RagdollActivator.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/IDriveable.h"
#include "tests/game/gameplay/RealSceneFixture.h"

namespace {

using engine::SceneObject;

struct Vehicle {
    const char* object;  // in the plaza of the first level
    const char* seated;  // the log line once the player controls it
    bool moveClear;      // stands near another vehicle the finder would offer first: moved clear
};

class CameraKeyTest : public gameplay_test::RealSceneTest, public testing::WithParamInterface<Vehicle> {
protected:
    void PressC() {
        Input().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::C, true));
        Step();
        Input().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::C, false));
        Step();
    }
    bool StepUntilLogged(const std::string& line, float seconds) {
        for (float t = 0; t < seconds && !log().Contains(line); t += world.frameStep()) Step();
        return log().Contains(line);
    }
};

TEST_P(CameraKeyTest, InAVehicleTheWalkersCameraButtonIgnoresC) {
    const Vehicle& v = GetParam();
    Play(0, 0);
    Step();
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    auto* changer = player->gameObject()->GetComponent<CameraStateChanger>();
    ASSERT_NE(changer, nullptr);
    const int onFoot = changer->cameraSwitchCount;
    PressC();
    EXPECT_NE(changer->cameraSwitchCount, onFoot) << "on foot, C is the walker's camera button";

    SceneObject* vehicle = engine::FindObjectByName(v.object);
    ASSERT_NE(vehicle, nullptr);
    auto* drive = vehicle->GetComponentInChildren<Driveable::IDriveable>();
    ASSERT_NE(drive, nullptr);
    if (v.moveClear) vehicle->transform()->SetPosition({-6, 0, 6});
    engine::Transform* door = drive->Target();
    player->SetPositionAndRotation(door->position(), door->rotation());
    StepSeconds(1.1f);
    ASSERT_EQ(DriveableEnterExit::ExistingInstance()->driveable.get(), vehicle->transform()) << "offered";
    Click("GameplayHUD/InGameScreen/EnterButton");
    ASSERT_TRUE(StepUntilLogged(v.seated, 30));
    StepSeconds(0.5f);

    auto* crash = vehicle->GetComponent<Kestro::RagdollActivator>();
    Kestro::CameraController* bikeCameras = crash ? crash->cameraController.get() : nullptr;
    const int bikeCamera = bikeCameras ? bikeCameras->currentCameraIndex : 0;
    const int walkerCamera = changer->cameraSwitchCount;
    PressC();
    EXPECT_EQ(changer->cameraSwitchCount, walkerCamera) << "the walker's camera stays as it was";
    if (bikeCameras) {
        EXPECT_NE(bikeCameras->currentCameraIndex, bikeCamera) << "the bike's own rig answers C";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, CameraKeyTest,
                         testing::Values(Vehicle{"ParkedBike_0", "Riding ParkedBike_0", true},
                                         Vehicle{"ParkedCar_2", "Driving ParkedCar_2", false},
                                         Vehicle{"Helicopter", "Flying Helicopter", false}),
                         [](const testing::TestParamInfo<Vehicle>& info) {
                             const std::string name = info.param.object;
                             return name.substr(0, name.find('_'));
                         });

}  // namespace
