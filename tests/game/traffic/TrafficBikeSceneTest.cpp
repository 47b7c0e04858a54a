// A motorbike of the city's traffic in the real gameplay scene: the walker beside it is offered it,
// the paid advertisement makes it the player's bike with its rider still on, and the player rides
// off once the rider has been pulled off.
#include <gtest/gtest.h>

#include <limits>

#include "content/traffic/TrafficBikes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/vehicles/DriveableBike.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"
#include "tests/game/gameplay/RealSceneFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

class TrafficBikeSceneTest : public gameplay_test::RealSceneTest {};

TEST_F(TrafficBikeSceneTest, TheWalkerTakesATrafficBikeAndRidesItOnceItsRiderIsPulledOff) {
    Play(1, 0);
    // The opening cut scene, then the objective text; the HUD comes back once it is read.
    for (int i = 0; i < 900 && !gm->IsObjectivePanelOpen(); ++i) Step();
    ASSERT_TRUE(gm->IsObjectivePanelOpen());
    Click("DialogueCanvas/ObjectiveContainer/OKButton");
    for (int i = 0; i < 900 && gm->state != GameplayScreens::Resume; ++i) Step();
    ASSERT_EQ(gm->state, GameplayScreens::Resume);
    traffic::TrafficSystem* system = traffic::TrafficSystem::Instance();
    ASSERT_NE(system, nullptr);
    // Traffic holds still, so the walker can stand beside the bike.
    system->cruiseSpeed = 0;
    system->turnSpeed = 0;
    const auto& lanes = system->graph().lanes();
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(lanes.size()); ++i) {
        const traffic::Lane& lane = lanes[static_cast<size_t>(i)];
        if (lane.connector) continue;
        const float d = Vector3::Distance(lane.points.front(), player->position());
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    ASSERT_GE(nearest, 0);
    traffic::TrafficVehicle* bike = nullptr;
    for (float s = 12; !bike && s < lanes[static_cast<size_t>(nearest)].length(); s += 9)
        bike = system->PlaceVehicle(content::kTrafficBikeType, nearest, s);
    ASSERT_NE(bike, nullptr);
    StepSeconds(0.5f);
    engine::Ref<traffic::TrafficVehicle> taken(bike);
    engine::Transform* t = bike->transform();
    player->SetPositionAndRotation(t->position() - t->right() * 2.0f, engine::Quaternion::LookRotation(t->right()));
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    ASSERT_NE(coordinator, nullptr);
    SceneObject* enter = engine::FindObjectByPath("GameplayHUD/InGameScreen/EnterButton", true);
    ASSERT_NE(enter, nullptr);
    for (int i = 0; i < 200 && !enter->activeInHierarchy(); ++i) Step();
    ASSERT_TRUE(enter->activeInHierarchy()) << "offered";
    ASSERT_EQ(coordinator->driveable.get(), t);

    Click("GameplayHUD/InGameScreen/EnterButton");
    for (int i = 0; i < 600 && taken; ++i) Step();
    ASSERT_FALSE(taken) << "the traffic bike made way for the player's";
    EXPECT_TRUE(log().Contains("Ads: rewarded ad watched to the end; reward earned"));
    engine::Transform* copyRoot = coordinator->driveable.get();
    ASSERT_NE(copyRoot, nullptr);
    auto* copy = copyRoot->gameObject()->GetComponent<DriveableBike>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->npcDriver(), nullptr) << "its rider is still on";
    bool riding = false;
    for (int i = 0; i < 3000 && !riding; ++i) {
        Step();
        riding = copy->isRidden();
    }
    EXPECT_TRUE(riding);
    EXPECT_TRUE(log().Contains("Riding Vehicle_Bike_0"));
    EXPECT_EQ(copy->npcDriver(), nullptr);
}

}  // namespace
