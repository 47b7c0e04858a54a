// The minimap's geometry: where the world lands on the map, north up and heading up, and how
// streets are cut at the map's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/hud/Minimap.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameDataAssets.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/AIContoller.h"
#include "tests/support/HeadlessWorld.h"

namespace {
using content::hud::ClipToMinimap;
using content::hud::MinimapPoint;
using content::hud::MinimapView;
using engine::Vector2;
using engine::Vector3;

void ExpectNear(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

TEST(MinimapTest, WorldPointsLandNorthUpOrTurnedWithTheHeading) {
    MinimapView view;
    view.centre = {100, -50};
    view.metresAcross = 200;
    view.side = 100;  // half a canvas unit per metre
    struct Case {
        const char* what;
        float heading;
        bool headingUp;
        Vector3 world;
        Vector2 expected;
    };
    const Case cases[] = {
        {"the centre", 0, false, {100, 7, -50}, {0, 0}},
        {"north is up", 0, false, {100, 0, -10}, {0, 20}},
        {"east is right", 0, false, {140, 0, -50}, {20, 0}},
        {"north up ignores the heading", 90, false, {140, 0, -50}, {20, 0}},
        {"heading east: east is up", 90, true, {140, 0, -50}, {0, 20}},
        {"heading east: north is left", 90, true, {100, 0, -10}, {-20, 0}},
        {"heading south: north is down", 180, true, {100, 0, -10}, {0, -20}},
        {"heading west: north is right", -90, true, {100, 0, -10}, {20, 0}},
    };
    for (const Case& c : cases) {
        view.heading = c.heading;
        view.headingUp = c.headingUp;
        ExpectNear(MinimapPoint(view, c.world), c.expected, c.what);
    }
}

TEST(MinimapTest, StreetsAreCutAtTheEdgeOfTheMap) {
    MinimapView view;
    view.side = 100;  // the square runs from -50 to 50
    struct Case {
        const char* what;
        Vector2 a, b;
        bool inside;
        Vector2 ca, cb;
    };
    const Case cases[] = {
        {"wholly inside", {-10, 0}, {10, 5}, true, {-10, 0}, {10, 5}},
        {"across the map", {-200, 10}, {200, 10}, true, {-50, 10}, {50, 10}},
        {"one end outside", {0, 0}, {0, 120}, true, {0, 0}, {0, 50}},
        {"diagonal through a corner", {0, 0}, {100, 100}, true, {0, 0}, {50, 50}},
        {"beside the map", {60, -100}, {60, 100}, false, {}, {}},
        {"past a corner", {40, 70}, {70, 40}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Vector2 a = c.a, b = c.b;
        ASSERT_EQ(ClipToMinimap(view, a, b), c.inside) << c.what;
        if (!c.inside) continue;
        ExpectNear(a, c.ca, c.what);
        ExpectNear(b, c.cb, c.what);
    }
}

}  // namespace

namespace {

class MinimapSceneTest : public testing_support::WorldTest {
protected:
    MinimapSceneTest() : store_(engine::PreferenceStore::OpenInMemory()) {
        engine::Prefs::Use(store_.get());
        RegisterGameDataAssetTypes();
    }
    ~MinimapSceneTest() override { engine::Prefs::Use(nullptr); }
    std::unique_ptr<engine::PreferenceStore> store_;
};

// The player's arrow turns with the player north up and stays up heading up; a tap switches; the
// map setting hides it; traffic near the player becomes dots.
TEST_F(MinimapSceneTest, TheArrowFollowsThePlayerAndTheSettingHidesTheMap) {
    engine::SceneObject* player = Make("Player");
    player->SetTag("Player");
    player->transform()->SetEulerAngles({0, 90, 0});  // facing east
    content::hud::Minimap* map = nullptr;
    {
        engine::BuildScope scope;
        auto* canvas = content::ui::Canvas("Hud");
        map = content::hud::BuildMinimap(canvas->transform());
    }
    map->refreshEvery = 1;
    Step(2);
    ASSERT_TRUE(map->frame->gameObject()->activeInHierarchy()) << "on at the first run";
    EXPECT_NEAR(map->arrow->transform()->localEulerAngles().z, 270, 0.5f) << "turned clockwise to the east";
    map->frame->gameObject()->GetComponent<engine::ui::Button>()->onClick.Invoke();
    Step();
    EXPECT_TRUE(map->headingUp);
    EXPECT_NEAR(std::fmod(map->arrow->transform()->localEulerAngles().z + 360, 360), 0, 0.5f) << "heading up";
    // Streets near the player show, those beyond the map's reach do not.
    int shown = 0;
    for (auto& road : map->roads) shown += road->gameObject()->activeSelf();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, static_cast<int>(map->roads.size()));
    const SetupSO* setup = engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
    engine::Prefs::SetInt(setup->mapPref, 0);
    Step();
    EXPECT_FALSE(map->frame->gameObject()->activeSelf()) << "the map setting is off";
    engine::Prefs::SetInt(setup->mapPref, 1);
    Step();
    EXPECT_TRUE(map->frame->gameObject()->activeSelf());
}

// People on the pavements show as dots of their own while they are near and alive; the dead and
// those beyond the map's reach do not.
TEST_F(MinimapSceneTest, PeopleNearThePlayerAreDotsAndTheDeadAreNot) {
    engine::SceneObject* player = Make("Player");
    player->SetTag("Player");
    content::hud::Minimap* map = nullptr;
    {
        engine::BuildScope scope;
        auto* canvas = content::ui::Canvas("Hud");
        map = content::hud::BuildMinimap(canvas->transform());
    }
    map->refreshEvery = 1;
    const Vector3 places[] = {{10, 0, 0}, {0, 0, 30}, {-20, 0, -5}, {900, 0, 900}};
    std::vector<AICharacterControl*> people;
    for (const Vector3& at : places) {
        engine::SceneObject* o = Make("Person");
        o->transform()->SetPosition(at);
        people.push_back(o->AddComponent<AICharacterControl>());
    }
    auto shownDots = [&] {
        int n = 0;
        for (auto& d : map->people) n += d->gameObject()->activeSelf();
        return n;
    };
    map->Redraw();
    EXPECT_EQ(shownDots(), 3) << "three near, one across the town";
    // The nearest one is drawn first, on the first dot, 10 m east of the arrow.
    EXPECT_GT(map->people[0]->rectTransform()->anchoredPosition().x, 0);
    EXPECT_NEAR(map->people[0]->rectTransform()->anchoredPosition().y, 0, 1e-3f);
    people[0]->Death();
    Step(2);
    map->Redraw();
    EXPECT_EQ(shownDots(), 2) << "the dead are not on the map";
}


// With a population in the scene the map takes its people from the population's list (a search of
// the whole town would stall a frame): members near the player are dots, removed ones go.
TEST_F(MinimapSceneTest, PeopleComeFromThePopulationWhenThereIsOne) {
    engine::SceneObject* player = Make("Player");
    player->SetTag("Player");
    auto* population = Make("Pedestrians")->AddComponent<AIContoller>();
    ASSERT_EQ(AIContoller::manager.get(), population);
    content::hud::Minimap* map = nullptr;
    {
        engine::BuildScope scope;
        auto* canvas = content::ui::Canvas("Hud");
        map = content::hud::BuildMinimap(canvas->transform());
    }
    map->refreshEvery = 1;
    map->rescanEvery = 1;
    std::vector<engine::SceneObject*> members;
    for (const Vector3& at : {Vector3(10, 0, 0), Vector3(0, 0, 30), Vector3(900, 0, 900)}) {
        engine::SceneObject* o = Make("Person");
        o->transform()->SetPosition(at);
        o->AddComponent<AICharacterControl>();
        population->AddMember(o);
        members.push_back(o);
    }
    Make("Passer-by")->AddComponent<AICharacterControl>();  // at the player's feet, not counted
    auto shownDots = [&] {
        int n = 0;
        for (auto& d : map->people) n += d->gameObject()->activeSelf();
        return n;
    };
    map->Redraw();
    EXPECT_EQ(shownDots(), 2) << "two near, one across the town, and only the population's";
    engine::Destroy(members[0]);
    Step(2);
    map->Redraw();
    EXPECT_EQ(shownDots(), 1) << "a removed member is not on the map";
}

}  // namespace
