// Flying, the phone and the character choice in the gameplay scene as the game builds it: the
// helicopter parked on its helipad and offered to a walker at its door, the helicopter level's
// character selection, and the phone's entries.
#include <gtest/gtest.h>

#include "content/characters/Humanoid.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DriveableHelicopter.h"
#include "game/vehicles/PhoneManager.h"
#include "game/vehicles/PlayerInfo.h"
#include "packages/heli/HelicopterController.h"
#include "tests/game/gameplay/RealSceneFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Adds nothing of its own: Play, Click, Input and the player come from the shared real-scene
// fixture.
class FlyingSceneTest : public gameplay_test::RealSceneTest {};

TEST_F(FlyingSceneTest, TheHelicopterStandsParkedOnItsHelipadAndIsOfferedAtItsDoor) {
    Play(0, 0);
    // Two seconds let the helicopter settle before its resting position is measured.
    StepSeconds(2);
    SceneObject* heli = engine::FindObjectByName("Helicopter");
    SceneObject* pad = engine::FindObjectByName("Helipad");
    ASSERT_NE(heli, nullptr);
    ASSERT_NE(pad, nullptr);
    auto* drive = heli->GetComponent<DriveableHelicopter>();
    ASSERT_NE(drive, nullptr);
    // A parked helicopter has its controller disabled, so it does not respond to flight input
    // before somebody boards.
    EXPECT_FALSE(drive->DriveableController()->enabled()) << "parked";
    const Vector3 at = heli->transform()->position();
    const Vector3 padAt = pad->transform()->position();
    // The ground position has to match the pad within 0.05, while the height gets 0.2 because the
    // two origins need not lie at the same level.
    EXPECT_NEAR(at.x, padAt.x, 0.05f);
    EXPECT_NEAR(at.z, padAt.z, 0.05f);
    EXPECT_NEAR(at.y, padAt.y, 0.2f) << "standing on the pad, not sunk or floating";
    // Adds the distances along x and z instead of measuring a straight line: a pad at x 10, z 6
    // gives 16 and passes, one at x 10, z 4 gives 14 and fails.
    EXPECT_GT(std::abs(padAt.x) + std::abs(padAt.z), 15) << "clear of the spawn";

    // A walker at the door point, facing the cabin, is offered the helicopter.
    engine::Transform* door = drive->Target();
    ASSERT_NE(door, nullptr);
    // Both position and rotation come from the door point, because the offer depends on facing the
    // cabin as well as on being near.
    player->SetPositionAndRotation(door->position(), door->rotation());
    StepSeconds(2.2f);
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    ASSERT_NE(coordinator, nullptr);
    // The coordinator remembers the offered vehicle by its transform, so this checks that the
    // helicopter was picked and not some car nearby.
    EXPECT_EQ(coordinator->driveable.get(), heli->transform());
    auto* enter = engine::FindObjectByPath("GameplayHUD/InGameScreen/EnterButton", true);
    ASSERT_NE(enter, nullptr);
    // The button being there is not enough: it and all its parents have to be active for the
    // player to see it.
    EXPECT_TRUE(enter->activeInHierarchy());
}

TEST_F(FlyingSceneTest, TheHelicopterLevelStartsWithTheCharacterChoiceAndPlaysTheChosenOne) {
    Play(0, 4);
    EXPECT_EQ(gm->state, GameplayScreens::CharacterSelection);
    // The choice begins at the first character, so two presses lead to index 2, which is the
    // roster entry compared below.
    Click("GameplayHUD/CharacterSelectionScreen/NextButton");
    Click("GameplayHUD/CharacterSelectionScreen/NextButton");
    Click("GameplayHUD/CharacterSelectionScreen/SelectButton");
    Step();
    EXPECT_EQ(gm->state, GameplayScreens::Resume);
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    // Asked from the coordinator because the selection replaces the walker. The fixture's player
    // still points to the first one, which makes the comparison below possible.
    engine::Transform* walker = coordinator->tpsCharacter.tpsCharacterController.get();
    ASSERT_NE(walker, nullptr);
    EXPECT_NE(walker, player) << "the first walker stepped aside";
    // The first walker is deactivated and not destroyed, so the old pointer can still be read
    // here.
    EXPECT_FALSE(player->gameObject()->activeSelf());
    ASSERT_NE(walker->gameObject()->GetComponent<PlayerInfo>(), nullptr);
    EXPECT_EQ(walker->gameObject()->GetComponent<PlayerInfo>()->id, content::HumanoidRoster()[2].id);
    EXPECT_TRUE(walker->gameObject()->activeInHierarchy());
    EXPECT_LT(Vector3::Distance(walker->position(), {0, 0, 0}), 0.2f) << "the chosen one starts at the spawn";
    // The coordinator's idea of the active player has to follow the choice, or later boarding
    // would use the hidden walker.
    EXPECT_EQ(coordinator->GetActivePlayer(), walker->gameObject());
}

TEST_F(FlyingSceneTest, LandingTheHelicopterOnTheTowerWinsTheHelicopterLevel) {
    Play(0, 4);
    // Selecting without pressing Next keeps the first character. The choice has to be made before
    // the objective and the HUD can be used.
    Click("GameplayHUD/CharacterSelectionScreen/SelectButton");
    Step();
    // Closes the objective so that the HUD with its Enter button comes back.
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    SceneObject* heli = engine::FindObjectByName("Helicopter");
    ASSERT_NE(heli, nullptr);
    auto* drive = heli->GetComponent<DriveableHelicopter>();
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    engine::Transform* walker = coordinator->tpsCharacter.tpsCharacterController.get();
    // Moves the walker straight to the door point, so the test does not depend on walking there.
    walker->SetPositionAndRotation(drive->Target()->position(), drive->Target()->rotation());
    StepSeconds(1.2f);
    Click("GameplayHUD/InGameScreen/EnterButton");  // the first time behind a rewarded advertisement
    // Ten seconds cover the advertisement as well as the boarding. What follows makes sense just
    // with a seated pilot, hence the assertion on the next line.
    StepSeconds(10);
    ASSERT_TRUE(drive->seated()) << ::testing::PrintToString(log().Lines());
    // Over the tower, then straight down onto its deck.
    SceneObject* deck = gm->selectedLevel->transform()->Find("Deck")->gameObject();
    // Eight units above the deck's own position, taken from the selected level so that the test
    // follows the deck if it is moved.
    const Vector3 above = deck->transform()->position() + Vector3{0, 8, 0};
    heli->transform()->SetPosition(above);
    // Clears any speed gained before the jump, so the descent starts from rest and goes straight
    // down.
    if (auto* body = drive->body()) body->SetVelocity(Vector3::zero);
    // Left Control makes the helicopter descend and has to stay pressed for the whole way down, so
    // it is released in a separate event six seconds later.
    Input().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::LeftControl, true));
    StepSeconds(6);
    Input().Apply(engine::InputEvent::KeyEvent(engine::KeyCode::LeftControl, false));
    EXPECT_NEAR(heli->transform()->position().y, 12, 0.5f) << "resting on the tower's top";
    // The win is not immediate on touching down, so the helicopter rests on the deck for six more
    // seconds before the outcome is read.
    StepSeconds(6);
    EXPECT_TRUE(gm->IsLevelOver());
    // The balance equals the reward of 1000, so the level was paid once and on top of an empty
    // balance.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Level won: mode 0, level 4, reward 1000 coins, balance 1000"))
        << ::testing::PrintToString(log().Lines());
}

TEST_F(FlyingSceneTest, ThePhoneOffersTheCarTheHelicopterAndEveryCharacter) {
    Play(0, 0);
    auto* phone = engine::FindObjectOfType<PhoneManager>(true);
    ASSERT_NE(phone, nullptr);
    // Checked with an assertion because the two references below index straight into the list.
    ASSERT_EQ(phone->cheats.size(), 2u);
    const CheatCode& vehicles = phone->cheats[0];
    const CheatCode& people = phone->cheats[1];
    // The two entries are told apart by their code: the second one carries the character code and
    // the first must not.
    EXPECT_NE(vehicles.code, CheatCode::kCharacterCode);
    EXPECT_TRUE(vehicles.objects[0]);
    EXPECT_TRUE(vehicles.objects[2]);
    EXPECT_EQ(people.code, CheatCode::kCharacterCode);
    // One object for each person in the roster, so a character added there without a phone entry
    // is noticed here.
    EXPECT_EQ(people.objects.size(), content::HumanoidRoster().size());
    for (const auto& o : people.objects) EXPECT_TRUE(o);

    Step();  // the objective text opens
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    Click("GameplayHUD/InGameScreen/PhoneApp/PhoneButton");
    // Gives the phone time to open before its app is clicked. The clicks then follow the path of a
    // player: phone, vehicles app, helicopter.
    StepSeconds(0.6f);
    Click("GameplayHUD/InGameScreen/PhoneApp/Phone/PhoneScreen/HomeScreen/VehiclesApp");
    Click("GameplayHUD/InGameScreen/PhoneApp/Phone/PhoneScreen/VehiclesScreen/HelicopterButton");
    StepSeconds(2);
    SceneObject* spawned = phone->lastSpawned();
    ASSERT_NE(spawned, nullptr) << ::testing::PrintToString(log().Lines());
    auto* drive = spawned->GetComponent<DriveableHelicopter>();
    ASSERT_NE(drive, nullptr);
    // A helicopter from the phone has to be registered with the coordinator as free, otherwise the
    // player could not board it.
    EXPECT_TRUE(DriveableEnterExit::ExistingInstance()->IsFree(drive->DriveableInstanceID()));
    EXPECT_GT(Vector3::Distance(spawned->transform()->position(), player->position()), 5)
        << "put down clear of the player";
}

}  // namespace
