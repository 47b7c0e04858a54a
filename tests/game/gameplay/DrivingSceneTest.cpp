// Driving in the gameplay scene as the game builds it: the garage's car at the level's spawn, the
// plaza's car that still has its driver, and the driving challenge's bay that takes the car only.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/gameplay/GameplayContent.h"
#include "content/ui/UiBuilder.h"
#include "content/world/CityEnvironment.h"
#include "engine/core/Addressables.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "game/vehicles/DriveableCar.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/car/CarController.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Builds the real gameplay content instead of the small test level, so object names and hierarchy
// paths used below have to match that content.
class DrivingSceneTest : public gameplay_test::GameplayTest {
protected:
    DrivingSceneTest() {
        // Registered before any scene starts, because the AssetLoader in Play asks for the city by
        // this label. The load is set to take 30 frames.
        engine::Addressables::Register(content::kCityEnvironmentLabel, content::CityEnvironmentTemplate(), 30);
    }
    // Stores the choice, builds the scene and waits for the level to start. A failed assertion
    // returns from this helper alone, so player is set just when the wait succeeded.
    void Play(int mode, int level) {
        // Mode and level are stored before the scene starts, since the GameManager reads them
        // while setting up its level.
        setup()->sModeIndex = mode;
        setup()->sLevelIndex = level;
        world.StartScene(
            content::kGameplayScene,
            [] {
                content::BuildAdsOverlay(false);
                SceneObject* loader = SceneObject::Create("AssetLoader");
                // The loader is in the scene before the gameplay content, so the GameManager finds
                // it and waits for the city.
                loader->AddComponent<AssetLoader>()->AssetReferences = {content::kCityEnvironmentLabel};
                content::ui::EventSystem();
                content::BuildGameplayContent();
            },
            "Gameplay");
        gm = GameManager::ExistingInstance();
        ASSERT_NE(gm, nullptr);
        // The level starts once the city has arrived. The limit of 120 frames is well above the 30
        // frames of the load, yet keeps a level that never starts from hanging the test.
        for (int i = 0; i < 120 && !gm->IsLevelStarted(); ++i) Step();
        ASSERT_TRUE(gm->IsLevelStarted());
        Step();
        player = engine::FindObjectByName("Player")->transform();
    }
    // Sends a click to the object at this hierarchy path, then runs a frame so that its effect is
    // visible to the next line.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    // Steps until the line is in the log, at most `seconds`.
    bool StepUntilLogged(const std::string& line, float seconds) {
        for (float t = 0; t < seconds; t += world.frameStep()) {
            if (log().Contains(line)) return true;
            Step();
        }
        // Looks once more after the loop, because the last step may have written the line just as
        // the time ran out.
        return log().Contains(line);
    }
    engine::Transform* player = nullptr;
};

TEST_F(DrivingSceneTest, TheGaragesCarStandsAtTheDrivingLevelsSpawnAndItsBayIgnoresTheWalker) {
    // The garage choice is set before Play, since the car is made along with the level. Index 3
    // has to produce "Vehicle_Car_3".
    setup()->sVehicleIndex = 3;
    Play(1, 0);
    SceneObject* car = engine::FindObjectByName("Vehicle_Car_3");
    ASSERT_NE(car, nullptr) << "the garage's selection, not the first car";
    EXPECT_NE(car->GetComponent<DriveableCar>(), nullptr);
    EXPECT_LT(Vector3::Distance(car->transform()->position(), {0, 0, 9}), 0.3f);
    EXPECT_FALSE(car->GetComponent<car::CarController>()->enabled()) << "parked";
    // Walking into the car's bay on foot wins nothing.
    player->SetPositionAndRotation({0, 0, 35}, engine::Quaternion::identity);
    // The key is pressed and stays down, so the player walks from z 35 for the whole three seconds
    // and has to get past z 40.
    engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::W, true));
    StepSeconds(3);
    EXPECT_GT(player->position().z, 40.0f) << "walked right into the bay";
    // Gives a wrongly accepted win another second to pay out before the balance is read.
    StepSeconds(1);
    EXPECT_EQ(TotalCoins(), 0) << "no win paid";
    // Puts index 0 back, so the choice made here is not carried past this test.
    setup()->sVehicleIndex = 0;
}

TEST_F(DrivingSceneTest, TakingThePlazaCarWithItsDriverDragsTheDriverOutAndSeatsThePlayer) {
    Play(0, 0);
    Step();  // the objective text opens; the HUD comes back once it is read
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    SceneObject* taken = engine::FindObjectByName("ParkedCar_4");
    ASSERT_NE(taken, nullptr);
    auto* drive = taken->GetComponent<DriveableCar>();
    ASSERT_NE(drive, nullptr);
    // Held as a Ref because the driver is destroyed during the test: the Ref then turns false,
    // where a plain pointer would dangle at the last check.
    engine::Ref<SceneObject> npc(drive->npcDriver());
    ASSERT_TRUE(npc) << "this parked car comes with its driver";
    // Beside its driver's door, facing the car.
    engine::Transform* door = drive->Target();
    // Takes over the door point's rotation as well as its position, because the player has to face
    // the car. The offer gets just over a second to appear.
    player->SetPositionAndRotation(door->position(), door->rotation());
    StepSeconds(1.1f);
    ASSERT_TRUE(engine::FindObjectByPath("GameplayHUD/InGameScreen/EnterButton")) << "offered";
    Click("GameplayHUD/InGameScreen/EnterButton");
    // The two waits follow the order of the flow: the advertisement has to finish before the
    // pull-out begins. The second limit is longer because the whole animation runs before the seat
    // is taken.
    ASSERT_TRUE(StepUntilLogged("Ads: rewarded ad watched to the end; reward earned", 3));
    ASSERT_TRUE(StepUntilLogged("Driving ParkedCar_4", 25)) << "the pull-out plays through to the seat";
    EXPECT_EQ(drive->driver.driverSO, nullptr);
    EXPECT_TRUE(taken->GetComponent<car::CarController>()->enabled());
    StepSeconds(8);
    EXPECT_FALSE(npc) << "the dragged-out driver is gone a few seconds later";
}

}  // namespace
