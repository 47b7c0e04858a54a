// The car the player took from traffic, in the real gameplay scene: wrecked, it leaves a wreck,
// leaves the world and fails the level through the gameplay controller.
#include <gtest/gtest.h>

#include "content/traffic/TrafficGameplay.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "game/traffic/TrafficVehicleDestruction.h"
#include "packages/character/CharacterParts.h"
#include "tests/game/gameplay/RealSceneFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Puts the drivable Sedan template into the real gameplay scene, takes its whole health in one
// call and follows what comes of it: the car switched off, a wreck object in its place and, some
// steps later, the log line for the failed level.
class PlayerCarTest : public gameplay_test::RealSceneTest {};

TEST_F(PlayerCarTest, ThePlayersCarWreckedFailsTheLevel) {
    Play(1, 0);
    engine::Template copy = engine::FindTemplate(content::DriveableTrafficTemplateName("Sedan"));
    ASSERT_TRUE(copy);
    SceneObject* car = engine::Instantiate(copy, {20, 0, 20}, engine::Quaternion::identity);
    Step(2);
    engine::Transform* h = car->transform()->Find(content::kTrafficHealthChild);
    ASSERT_NE(h, nullptr);
    auto* destruction = h->gameObject()->GetComponent<TrafficVehicleDestruction>();
    ASSERT_NE(destruction, nullptr);
    ASSERT_TRUE(destruction->isPlayerCar);
    ASSERT_TRUE(destruction->setUp());
    auto* health = h->gameObject()->GetComponent<character::Health>();
    // A loss of exactly maxHealth brings it to zero whatever the template sets. No Step follows
    // before the next two checks, so the car must be off and the wreck made before this call
    // returns.
    health->ChangeHealth(-health->maxHealth);
    EXPECT_FALSE(car->activeSelf());
    EXPECT_NE(engine::FindObjectByName("Wreck_Sedan"), nullptr) << "the wreck is the sedan, burnt out";
    bool failed = false;
    // The failure may come later, so up to 600 steps are allowed. The mode and level in the line
    // are the arguments of Play(1, 0).
    for (int i = 0; i < 600 && !failed; ++i) {
        Step();
        failed = log().Contains("Level failed: mode 1, level 0");
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(log().Contains("Requesting a new Sedan"));
}

}  // namespace
