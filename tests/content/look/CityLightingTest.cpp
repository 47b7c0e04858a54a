// The city's light follows the stored weather; vehicles' night lights follow the darkness of the
// picture being drawn.
#include <gtest/gtest.h>

#include "content/lights/CityLighting.h"
#include "content/lights/NightLights.h"
#include "engine/core/SceneObject.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Emission.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/HeadlessWorld.h"

namespace {
using content::lights::CityWeather;
using engine::LightType;

class CityLightingTest : public testing_support::WorldTest {
protected:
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
        for (const engine::LightItem& l : f.lights) suns += l.type == LightType::Directional;
        EXPECT_EQ(suns, 1);
        EXPECT_EQ(engine::IsDarkScene(f.environment, f.lights), c.dark);
        EXPECT_EQ(f.environment.fog, c.fog);
        EXPECT_EQ(camera->GetComponentInChildren<engine::ParticleSystem>() != nullptr, c.rain);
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
    night->checkEvery = 1;
    engine::SceneObject* sunObject = Make("Sun");
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->type = LightType::Directional;
    sun->color = engine::Color::white;
    Step(3);
    EXPECT_FALSE(beam->enabled()) << "off by day";
    sun->color = engine::Color(0.2f, 0.25f, 0.45f, 1);
    Step(3);
    EXPECT_TRUE(beam->enabled()) << "on at night";
    EXPECT_EQ(beam->type, LightType::Spot);
    EXPECT_GT(beam->transform()->forward().z, 0.9f) << "aimed ahead of the car";
    EXPECT_LT(beam->transform()->forward().y, 0.0f) << "and down at the road";
    sun->color = engine::Color::white;
    Step(3);
    EXPECT_FALSE(beam->enabled());
}

TEST_F(CityLightingTest, WithoutDrawnFramesNightLightsStayOff) {
    engine::RenderSystem::Get().SetRenderer(std::make_unique<engine::NullRenderer>(false));
    engine::SceneObject* car = Make("Car");
    auto* night = car->AddComponent<content::lights::NightLights>();
    night->lights.emplace_back(content::lights::AddLampGlow(car->transform(), engine::Color::red, 8));
    night->checkEvery = 1;
    Make("Moon")->AddComponent<engine::Light>()->color = engine::Color(0.1f, 0.1f, 0.2f, 1);
    Step(5);
    EXPECT_FALSE(night->lights[0]->enabled());
}

}  // namespace
