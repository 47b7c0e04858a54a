// Glowing surfaces: lamps that glow only in the dark, lamps switched by the game, and what counts
// as a dark scene.
#include <gtest/gtest.h>

#include "engine/render/Emission.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::RenderTest;

namespace {

// Checks when a surface glows, first through two plain functions and then through a built frame.
// IsDarkScene takes the environment and the list of lights and gives one flag. EmissionOf takes a
// material and that flag and gives the colour to add. The last test puts a window and a sun in a
// world and reads both results from the frame, so it depends on a Step after each change to the
// light. The helper here builds a directional light, which is the type the darkness cases treat as
// a sun.
LightItem Sun(Color c, float intensity = 1) {
    LightItem l;
    l.type = LightType::Directional;
    l.color = c;
    l.intensity = intensity;
    return l;
}

// Either a weak sun or a weak ambient light is enough to make the scene dark. The night and flat
// cases keep a full white sun and still expect true, so neither input may overrule the other.
TEST(EmissionTest, DarknessFollowsTheSunAndTheAmbientLight) {
    RenderSettings trilightDay;
    trilightDay.ambientMode = AmbientMode::Trilight;
    trilightDay.ambientSkyColor = Color(0.55f, 0.65f, 0.8f, 1);
    RenderSettings trilightNight = trilightDay;
    trilightNight.ambientSkyColor = Color(0.12f, 0.15f, 0.28f, 1);
    trilightNight.ambientIntensity = 0.7f;
    RenderSettings flatDim;
    flatDim.ambientMode = AmbientMode::Flat;
    flatDim.ambientLight = Color(0.1f, 0.1f, 0.1f, 1);
    LightItem lamp;
    lamp.type = LightType::Point;
    struct Case {
        const char* what;
        RenderSettings env;
        std::vector<LightItem> lights;
        bool dark;
    };
    // An empty list and a list with lamps alone differ: with no lights a default sun is assumed
    // and the scene is bright, but one point light without a sun gives a dark scene.
    const Case cases[] = {
        {"bright sun, bright sky", trilightDay, {Sun(Color(1, 0.96f, 0.88f, 1))}, false},
        {"red low dusk sun", trilightDay, {Sun(Color(1, 0.55f, 0.3f, 1))}, true},
        {"blue moonlight", trilightDay, {Sun(Color(0.35f, 0.42f, 0.7f, 1))}, true},
        {"bright sun dimmed by its intensity", trilightDay, {Sun(Color::white, 0.5f)}, true},
        {"night sky ambient under a bright sun", trilightNight, {Sun(Color::white)}, true},
        {"dim flat ambient", flatDim, {Sun(Color::white)}, true},
        {"lamps but no sun", trilightDay, {lamp}, true},
        {"no light at all: the default sun", trilightDay, {}, false},
        {"skybox ambient follows the sun", RenderSettings{}, {Sun(Color::white)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDarkScene(c.env, c.lights), c.dark) << c.what;
}

TEST(EmissionTest, NightLampsGlowOnlyInTheDarkSwitchedLampsAlways) {
    Material pane;
    pane.SetColor("_EmissionColor", Color(1, 0.8f, 0.4f, 1));
    pane.EnableKeyword("_EMISSION_AT_NIGHT");
    EXPECT_EQ(EmissionOf(&pane, false), Color(0, 0, 0, 0));
    EXPECT_EQ(EmissionOf(&pane, true), Color(1, 0.8f, 0.4f, 1));

    // Without the night keyword the flag has no effect, so this lamp glows with dark set to false.
    Material brake;
    brake.SetColor("_EmissionColor", Color(1, 0, 0, 1));
    EXPECT_EQ(EmissionOf(&brake, false), Color(1, 0, 0, 1));
    // The strength multiplies red, green and blue but leaves alpha alone, and the result may pass
    // 1: (1, 0, 0, 1) at strength 2 gives (2, 0, 0, 1). A strength that was never set counts as 1,
    // as the check above shows.
    brake.SetFloat("_EmissionStrength", 2);
    EXPECT_EQ(EmissionOf(&brake, true), Color(2, 0, 0, 1));
    brake.SetFloat("_EmissionStrength", -1);
    EXPECT_EQ(EmissionOf(&brake, true), Color(0, 0, 0, 1)) << "a negative strength never darkens";

    // A base colour alone gives no glow. A material without an emission colour and a null material
    // both yield zero in all four channels, alpha included.
    Material plain;
    plain.SetColor(Color::red);
    EXPECT_EQ(EmissionOf(&plain, true), Color(0, 0, 0, 0));
    EXPECT_EQ(EmissionOf(nullptr, true), Color(0, 0, 0, 0));
}

TEST_F(RenderTest, DrawItemsCarryTheGlowOfTheirMaterialForTheFrame) {
    auto window = std::make_shared<Material>("Standard", "Window");
    window->SetColor("_EmissionColor", Color(1, 0.9f, 0.5f, 1));
    window->EnableKeyword("_EMISSION_AT_NIGHT");
    MakeCube("Pane", {0, 0, 10})->SetSharedMaterial(window);
    auto* sunObject = Make("Sun");
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->color = Color::white;
    Step();
    ASSERT_EQ(RenderSystem::Get().frame().items.size(), 1u);
    EXPECT_FALSE(RenderSystem::Get().frame().dark);
    EXPECT_EQ(RenderSystem::Get().frame().items[0].emission, Color(0, 0, 0, 0));
    // Changing the light does not touch the frame already built. The next Step works out darkness
    // again and writes the new glow into the item.
    sun->color = Color(0.2f, 0.25f, 0.5f, 1);
    Step();
    EXPECT_TRUE(RenderSystem::Get().frame().dark);
    EXPECT_EQ(RenderSystem::Get().frame().items[0].emission, Color(1, 0.9f, 0.5f, 1));
}

}  // namespace
