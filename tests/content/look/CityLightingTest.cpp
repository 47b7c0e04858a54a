// The city's light follows the stored weather; vehicles' night lights follow the darkness of the
// picture being drawn.
#include <gtest/gtest.h>

#include "content/gameplay/GameplayParts.h"
#include "content/lights/CityLighting.h"
#include "content/lights/NightLights.h"
#include "content/vehicles/Bikes.h"
#include "content/vehicles/CarModels.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Emission.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/bike/KestroBikeController.h"
#include "game/core/GameDataAssets.h"
#include "packages/car/CarController.h"
#include "tests/support/HeadlessWorld.h"

namespace {
using content::lights::CityWeather;
using engine::LightType;

// Each test gets its own in-memory preference store, so a weather stored by one test cannot reach
// the next.
class CityLightingTest : public testing_support::WorldTest {
protected:
    // Prefs gets only a raw pointer; the fixture keeps the ownership. The destructor body runs
    // before store_ is released, so Prefs has let go of the store by the time it is gone.
    CityLightingTest() : store_(engine::PreferenceStore::OpenInMemory()) { engine::Prefs::Use(store_.get()); }
    ~CityLightingTest() override { engine::Prefs::Use(nullptr); }
    std::unique_ptr<engine::PreferenceStore> store_;
};

TEST_F(CityLightingTest, TheStoredWeatherIsReadAndUnknownValuesMeanDay) {
    EXPECT_EQ(content::lights::StoredCityWeather(), CityWeather::Day) << "nothing stored";
    const struct {
        int stored;
        CityWeather expected;
    } cases[] = {{0, CityWeather::Day},  {1, CityWeather::Dusk}, {2, CityWeather::Night}, {3, CityWeather::Fog},
                 {4, CityWeather::Rain}, {5, CityWeather::Day},  {-1, CityWeather::Day}};
    // The rows 5 and -1 lie just outside the known range 0 to 4, one on each side, and both must
    // fall back to Day.
    for (const auto& c : cases) {
        engine::Prefs::SetInt(content::lights::kWeatherPref, c.stored);
        EXPECT_EQ(content::lights::StoredCityWeather(), c.expected) << c.stored;
    }
}

// Dusk, night and the grey of rain read as dark (lamps and headlights on), day and fog do not;
// every weather but day brings fog, and only rain brings falling drops around the camera.
TEST_F(CityLightingTest, EachWeatherLightsTheCityAsItShould) {
    const struct {
        CityWeather weather;
        bool dark, fog, rain;
    } cases[] = {{CityWeather::Day, false, false, false},
                 {CityWeather::Dusk, true, true, false},
                 {CityWeather::Night, true, true, false},
                 {CityWeather::Fog, false, true, false},
                 {CityWeather::Rain, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.weather));
        engine::SceneObject* camera = Make("Camera");
        engine::SceneObject* root = nullptr;
        {
            engine::BuildScope scope;
            root = content::lights::BuildCityLighting(c.weather, camera->transform());
        }
        Step();
        const engine::RenderFrame& f = engine::RenderSystem::Get().frame();
        int suns = 0;
        // The comparison adds 0 or 1 per light. Exactly one directional light is wanted for every
        // weather, night and rain included, and a sun left from the row before would make it two.
        for (const engine::LightItem& l : f.lights) suns += l.type == LightType::Directional;
        EXPECT_EQ(suns, 1);
        EXPECT_EQ(engine::IsDarkScene(f.environment, f.lights), c.dark);
        EXPECT_EQ(f.environment.fog, c.fog);
        // The rain is looked for below the camera rather than below the lighting root, because the
        // drops have to travel with the view.
        EXPECT_EQ(camera->GetComponentInChildren<engine::ParticleSystem>() != nullptr, c.rain);
        // The lighting and the camera are separate objects, so both are destroyed, and the step
        // lets that take effect before the next row counts its suns.
        engine::Destroy(root);
        engine::Destroy(camera);
        Step();
    }
}

TEST_F(CityLightingTest, NightLightsSwitchOnInTheDarkAndOffByDay) {
    engine::SceneObject* car = Make("Car");
    engine::Light* beam = content::lights::AddHeadlightBeam(car->transform(), 2.2f, 0.8f);
    auto* night = car->AddComponent<content::lights::NightLights>();
    night->lights.emplace_back(beam);
    // Checking at every opportunity keeps the waits below down to a few steps.
    night->checkEvery = 1;
    engine::SceneObject* sunObject = Make("Sun");
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->type = LightType::Directional;
    sun->color = engine::Color::white;
    // A light reacts to the picture drawn, so a change of the sun has to reach a frame before a
    // check can notice it. Three steps leave room for that, here and after each change below.
    Step(3);
    EXPECT_FALSE(beam->enabled()) << "off by day";
    sun->color = engine::Color(0.2f, 0.25f, 0.45f, 1);
    Step(3);
    EXPECT_TRUE(beam->enabled()) << "on at night";
    EXPECT_EQ(beam->type, LightType::Spot);
    // The car was never turned, so world z is its own forward. A unit vector with z above 0.9 is
    // at most about 26 degrees off straight ahead, which leaves room for the dip towards the road.
    EXPECT_GT(beam->transform()->forward().z, 0.9f) << "aimed ahead of the car";
    EXPECT_LT(beam->transform()->forward().y, 0.0f) << "and down at the road";
    sun->color = engine::Color::white;
    Step(3);
    EXPECT_FALSE(beam->enabled());
}

TEST_F(CityLightingTest, WithoutDrawnFramesNightLightsStayOff) {
    // This renderer draws no frames, so there is no picture to judge the darkness by. The dim
    // light made below must then not be enough to switch the lamp on.
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
    engine::SceneObject* car = Make("Car");
    auto* night = car->AddComponent<content::lights::NightLights>();
    night->lights.emplace_back(content::lights::AddLampGlow(car->transform(), engine::Color::red, 8));
    night->checkEvery = 1;
    Make("Moon")->AddComponent<engine::Light>()->color = engine::Color(0.1f, 0.1f, 0.2f, 1);
    Step(5);
    EXPECT_FALSE(night->lights[0]->enabled());
}

// The player's own car and bikes: their lamps glow after dark, their beam lights the road after
// dark while they are driven (a parked one stands dark), and then it goes ahead of every traffic
// lamp for a light slot.
TEST_F(CityLightingTest, ThePlayersOwnHeadlightsShineAtNightWhileDrivenAndComeFirst) {
    RegisterGameDataAssetTypes();
    // The builders are plain function pointers, so the lambdas in the table may not capture
    // anything.
    struct Case {
        const char* name;
        engine::SceneObject* (*build)();
        const char* lamp;  // a lamp part's path under the root
    };
    const Case cases[] = {
        {"car",
         [] {
             engine::SceneObject* car = content::BuildCar(0);
             content::gameplay::MakeDriveable(car);
             return car;
         },
         "Body/HeadLight_L"},
        {"sports bike",
         [] {
             engine::SceneObject* bike = content::BuildBike(0);
             content::gameplay::MakeRideable(bike);
             return bike;
         },
         "Rotator/WheelieTransform/LeanTransform/Body/HeadlightLeft"},
        {"dirt bike",
         [] {
             engine::SceneObject* bike = content::BuildBike(1);
             content::gameplay::MakeRideable(bike);
             return bike;
         },
         "Rotator/WheelieTransform/LeanTransform/ForkPivot/BikeSteering/Headlight"},
    };
    // One sun serves all three vehicles. Each round sets it to white at the start and again at the
    // end, so every vehicle is built and first checked by day.
    auto* sun = Make("Sun")->AddComponent<engine::Light>();
    sun->type = LightType::Directional;
    // Finds a light in the latest frame by its instance id, or gives null if it did not get a
    // place there. The pointer leads into the frame's own list, so use it before the next Step.
    const auto frameLightOf = [](const engine::Light* l) -> const engine::LightItem* {
        for (const engine::LightItem& item : engine::RenderSystem::Get().frame().lights)
            if (item.lightId == l->GetInstanceID()) return &item;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sun->color = engine::Color::white;
        engine::SceneObject* root = nullptr;
        {
            engine::BuildScope scope;
            root = c.build();
        }
        auto* night = root->GetComponent<content::lights::NightLights>();
        ASSERT_NE(night, nullptr);
        night->checkEvery = 1;
        // Both headlights share a single beam, so a vehicle takes up one light and not two.
        ASSERT_EQ(night->lights.size(), 1u);
        engine::Light* beam = night->lights[0].get();
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->type, LightType::Spot);
        // Measured in the vehicle's own space, so the check does not depend on where the builder
        // placed the root.
        const engine::Vector3 at = root->transform()->InverseTransformPoint(beam->transform()->position());
        EXPECT_GT(at.z, 0.5f) << "at the front";
        EXPECT_GT(beam->transform()->forward().z, 0.9f) << "aimed ahead";
        engine::Transform* lamp = root->transform()->Find(c.lamp);
        ASSERT_NE(lamp, nullptr);
        const engine::Material* glass = lamp->gameObject()->GetComponent<engine::Renderer>()->sharedMaterial().get();

        // The component whose enabled state stands for being driven. The test switches it directly
        // instead of putting a player in the seat.
        engine::Component* driver = night->driver.get();
        ASSERT_NE(driver, nullptr);
        Step(3);
        EXPECT_FALSE(beam->enabled()) << "parked by day";
        // The flag tells EmissionOf whether it is dark. The same glass must give no red with false
        // here and more than 0.5 with true further down, so the material itself need not change.
        EXPECT_EQ(engine::EmissionOf(glass, false).r, 0.0f) << "the lamp is unlit by day";
        driver->SetEnabled(true);
        Step(3);
        EXPECT_FALSE(beam->enabled()) << "driven by day";
        sun->color = engine::Color(0.2f, 0.25f, 0.45f, 1);
        Step(3);
        EXPECT_TRUE(beam->enabled()) << "driven at night";
        EXPECT_GT(engine::EmissionOf(glass, true).r, 0.5f) << "the lamp glows at night";
        // The beam being enabled is not enough: it must also have arrived in the frame's light
        // list, with its priority carried over to the item there.
        const engine::LightItem* drawn = frameLightOf(beam);
        ASSERT_NE(drawn, nullptr) << "the beam is in the drawn frame";
        EXPECT_TRUE(drawn->important) << "driven, its beam comes first";
        // Still night, so only the driver has changed. The beam must go out and also give up its
        // priority.
        driver->SetEnabled(false);
        Step(3);
        EXPECT_FALSE(beam->enabled()) << "parked at night it stands dark";
        EXPECT_FALSE(beam->important);
        driver->SetEnabled(true);
        Step(3);
        EXPECT_TRUE(beam->enabled());
        sun->color = engine::Color::white;
        Step(3);
        EXPECT_FALSE(beam->enabled()) << "off again by day";
        // The vehicle is left as parked and removed with a step, so its beam is gone before the
        // next one is built under the same sun.
        driver->SetEnabled(false);
        engine::Destroy(root);
        Step();
    }
}

// A showroom car has no driver: its beam follows the dark alone. A vehicle without lamp parts
// gets no beam.
TEST_F(CityLightingTest, AGarageCarsHeadlightsFollowTheDarkAlone) {
    engine::SceneObject* car = nullptr;
    {
        engine::BuildScope scope;
        car = content::BuildCar(2);
    }
    // With no lamp of that name there is nothing to place a beam at, so the result is null.
    EXPECT_EQ(content::lights::AddOwnHeadlights(car, {"NoSuchLamp"}, nullptr), nullptr);
    auto* night = content::lights::AddOwnHeadlights(
        car, {content::car_parts::kHeadLights[0], content::car_parts::kHeadLights[1]}, nullptr);
    ASSERT_NE(night, nullptr);
    night->checkEvery = 1;
    engine::Light* beam = night->lights[0].get();
    // The beam sits at the middle of the lamps it was given: lamps at x = -0.7 and 0.7, for
    // example, put it at 0.
    EXPECT_NEAR(car->transform()->InverseTransformPoint(beam->transform()->position()).x, 0.0f, 0.01f)
        << "between the two lamps";
    // The colour is left at its default, which must already read as day.
    auto* sun = Make("Sun")->AddComponent<engine::Light>();
    sun->type = LightType::Directional;
    Step(3);
    EXPECT_FALSE(beam->enabled());
    sun->color = engine::Color(0.2f, 0.25f, 0.45f, 1);
    Step(3);
    EXPECT_TRUE(beam->enabled());
    // Without a driver the beam may be lit but never gains priority, so a showroom car does not
    // compete with the one being driven.
    EXPECT_FALSE(beam->important);
}

}  // namespace
