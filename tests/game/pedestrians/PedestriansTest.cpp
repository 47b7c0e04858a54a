// The population: how many people the stored density allows, where an emitter may put one (within
// 200 m of the player, never within 25 m of anyone tagged "Human"), and the count after people
// die or are culled, which always comes back to the density.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/SphereCollider.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/DestroySceneObject.h"
#include "tests/game/pedestrians/PedestrianWorld.h"

using namespace engine;

namespace pedestrians_test {
namespace {

class PopulationTest : public PedestrianWorld {};

struct DensityCase {
    float stored;  // negative: nothing stored
    int people;
};
class StoredDensityTest : public PedestrianWorld, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(StoredDensityTest, TheStoredDensityIsAWholeNumberOfPeople) {
    const DensityCase c = GetParam();
    if (c.stored >= 0) Prefs::SetFloat(DensityKey(), c.stored);
    EXPECT_EQ(AIContoller::StoredDensity(), c.people) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Values, StoredDensityTest,
                         ::testing::Values(DensityCase{-1, 0}, DensityCase{0, 0}, DensityCase{-3, 0},
                                           DensityCase{7.9f, 7}, DensityCase{100, 100}, DensityCase{0.5f, 0}));

TEST_F(PopulationTest, DensityZeroSpawnsNobodyEver) {
    Footpath("Path", {0, 0, 10}, {200, 1, 3});
    Bake();
    for (float density : {-1.0f, 0.0f}) {
        AIContoller* c = Spawner(density);
        EXPECT_EQ(c->maxHumans, 0);
        auto* emitter = c->gameObject()->AddComponent<CreateAI>();
        emitter->targetAreaIndex = kFootpath;
        emitter->InstantiateTime = 0.05f;
        StepSeconds(3.0f);
        EXPECT_EQ(c->currentHumans, 0) << density;
        EXPECT_EQ(FindWithTag("Human"), nullptr) << density;
        Destroy(c->gameObject());
        Destroy(player);
        Step();
    }
}

TEST_F(PopulationTest, SpawnsStayWithin200OfThePlayerAnd25ApartUpToTheCap) {
    // The footpath reaches from 50 m to 450 m away: its nearest point to a candidate is often
    // farther than 200 m from the player, and those are refused.
    Footpath("Path", {250, 0, 0}, {400, 1, 3});
    Bake();
    AIContoller* c = Spawner(4);
    CreateAI* emitter = c->gameObject()->AddComponent<CreateAI>();
    emitter->createHumans = false;  // attempts by hand
    std::vector<SceneObject*> people;
    for (int attempt = 0; attempt < 2000 && static_cast<int>(people.size()) < 4; ++attempt)
        if (SceneObject* p = emitter->TrySpawn(kFootpath)) {
            people.push_back(p);
            Step();
        }
    ASSERT_EQ(people.size(), 4u) << "150 m of the strip lie within reach: room for four 25 m apart";
    EXPECT_EQ(c->currentHumans, 4);
    for (size_t i = 0; i < people.size(); ++i) {
        const Vector3 at = people[i]->transform()->position();
        EXPECT_LE(Vector3::Distance(at, player->transform()->position()), CreateAI::kSpawnRadius + 0.5f);
        EXPECT_GE(at.x, 50.0f - 1.0f);
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(Vector3::Distance(at, people[j]->transform()->position()), CreateAI::kPersonalSpace - 1.0f);
    }
    // At the cap, nothing more comes.
    for (int attempt = 0; attempt < 50; ++attempt) EXPECT_EQ(emitter->TrySpawn(kFootpath), nullptr);
    EXPECT_EQ(c->currentHumans, 4);
}

TEST_F(PopulationTest, AnythingTaggedHumanWithin25KeepsNewPeopleAway) {
    // A 4 m patch of footpath is the only place to spawn; something stands 20 m from it.
    Footpath("Patch", {0, 0, 0}, {4, 1, 4});
    Bake();
    struct Case {
        const char* tag;
        float distance;
        bool spawns;
    };
    const Case cases[] = {{"Human", 20, false}, {"Human", 24, false}, {"Untagged", 20, true}, {"Human", 30, true}};
    for (const Case& k : cases) {
        AIContoller* c = Spawner(5, {0, 0, 0});
        auto* emitter = c->gameObject()->AddComponent<CreateAI>();
        emitter->createHumans = false;
        SceneObject* bystander = Make("Bystander", {k.distance, 1, 0});
        bystander->SetTag(k.tag);
        bystander->AddComponent<SphereCollider>();
        Step();
        SceneObject* spawned = nullptr;
        for (int attempt = 0; attempt < 100 && !spawned; ++attempt) spawned = emitter->TrySpawn(kFootpath);
        EXPECT_EQ(spawned != nullptr, k.spawns) << k.tag << " at " << k.distance;
        EXPECT_EQ(c->currentHumans, k.spawns ? 1 : 0);
        if (spawned) engine().DestroyImmediate(spawned);
        engine().DestroyImmediate(bystander);
        engine().DestroyImmediate(player);
        engine().DestroyImmediate(c->gameObject());
        Step();
    }
}

TEST_F(PopulationTest, NoTemplatesOrNoPlayerSkipTheAttemptWithoutCounting) {
    Footpath("Path", {0, 0, 10}, {100, 1, 3});
    Bake();
    AIContoller* c = Spawner(5);
    auto* emitter = c->gameObject()->AddComponent<CreateAI>();
    emitter->createHumans = false;
    EXPECT_EQ(emitter->TrySpawn(4), nullptr) << "no templates for that area";
    c->areaPrefabs.push_back({"Empty", 6, {}});
    EXPECT_EQ(emitter->TrySpawn(6), nullptr) << "an empty list is none";
    EXPECT_EQ(c->GetPrefabsForArea(6), nullptr);
    Destroy(player);
    Step();
    EXPECT_EQ(emitter->TrySpawn(kFootpath), nullptr) << "the player is gone";
    EXPECT_EQ(c->currentHumans, 0);
}

TEST_F(PopulationTest, TheEmitterTriesEveryIntervalAndFillsTheCityToTheDensity) {
    Footpath("PathA", {0, 0, 10}, {400, 1, 3});
    Footpath("PathB", {0, 0, -60}, {400, 1, 3});
    Bake();
    AIContoller* c = Spawner(8);
    auto* emitter = c->gameObject()->AddComponent<CreateAI>();
    emitter->targetAreaIndex = kFootpath;
    emitter->InstantiateTime = 0.5f;
    Step();
    EXPECT_EQ(emitter->humanTimer, 0.5f) << "the first frame attempts at once and restarts the timer";
    StepSeconds(60.0f);
    EXPECT_EQ(c->currentHumans, 8);
    EXPECT_EQ(c->MembersInScene(), 8);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Pedestrians: the city has its 8 people"));
}

// Kills and culls: every counted pedestrian gives its place back exactly once, so the city refills.
TEST_F(PopulationTest, TheCountComesBackAfterKillsAndCullsAndNeverLeaks) {
    Footpath("PathA", {0, 0, 10}, {400, 1, 3});
    Footpath("PathB", {0, 0, -60}, {400, 1, 3});
    Bake();
    AIContoller* c = Spawner(6);
    auto* emitter = c->gameObject()->AddComponent<CreateAI>();
    emitter->targetAreaIndex = kFootpath;
    emitter->InstantiateTime = 0.2f;
    StepSeconds(30.0f);
    ASSERT_EQ(c->currentHumans, 6);
    emitter->createHumans = false;

    // Two die: they keep their places while their bodies lie there, then give them back.
    std::vector<AICharacterControl*> alive;
    for (SceneObject* o : FindObjectsWithTag("Human"))
        if (auto* ai = o->GetComponent<AICharacterControl>()) alive.push_back(ai);
    ASSERT_EQ(alive.size(), 6u);
    alive[0]->Death();
    alive[1]->Death();
    StepSeconds(4.0f);
    EXPECT_EQ(c->currentHumans, 6) << "the dead count until they are removed";
    StepSeconds(4.5f);
    EXPECT_EQ(c->currentHumans, 4);
    EXPECT_EQ(c->MembersInScene(), 4);

    // The player drives 1 km away: everyone out of view is culled at once, once each.
    player->transform()->SetPosition({0, 0, 1000});
    Step(3);
    EXPECT_EQ(c->currentHumans, 0);
    EXPECT_EQ(c->MembersInScene(), 0);

    // A body that dies and is then culled before its removal counts once, not twice.
    player->transform()->SetPosition({0, 0, 0});
    emitter->createHumans = true;
    StepSeconds(30.0f);
    ASSERT_EQ(c->currentHumans, 6);
    emitter->createHumans = false;
    SceneObject* victim = nullptr;
    for (SceneObject* o : FindObjectsWithTag("Human"))
        if (o->GetComponent<AICharacterControl>()) victim = o;
    ASSERT_NE(victim, nullptr);
    victim->GetComponent<AICharacterControl>()->Death();
    Step(2);
    EXPECT_EQ(c->currentHumans, 6);
    player->transform()->SetPosition({0, 0, 1000});
    Step(3);
    EXPECT_EQ(c->currentHumans, 0);
    StepSeconds(9.0f);
    EXPECT_EQ(c->currentHumans, 0);
    EXPECT_EQ(c->MembersInScene(), 0);
    c->currentHumans = 3;
    for (int i = 0; i < 5; ++i) c->HumanDestroyed();
    EXPECT_EQ(c->currentHumans, 0) << "never below zero";
}

}  // namespace
}  // namespace pedestrians_test
