/*
 * Turns a weather into light: the stored number is checked and cast to a CityWeather, which picks
 * one row of a constant table, and that row is written to a new sun and to the render system's
 * shared environment. The environment is global, so each call to BuildCityLighting replaces what
 * the previous one set. Rain adds a particle system under the camera rather than under the
 * returned root, so the two have separate lifetimes.
 */
#include "content/lights/CityLighting.h"

#include <cstddef>
#include <iterator>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"

namespace content::lights {
using engine::Color;

namespace {

// The values that differ between weathers. Linear fog begins at fogStart and is complete at
// fogEnd, so a smaller fogEnd means shorter sight: 120 in fog against 420 at dusk. When fog is
// false the fog fields are still copied to the environment but have no visible effect.
struct Look {
    Color sun;
    float sunPitch;  // degrees above the horizon
    Color sky, equator, ground;
    float ambient;
    bool fog;
    Color fogColor;
    float fogStart, fogEnd;
    Color skyTint;
};

// One row per weather, in the order of CityWeather (day, dusk, night, fog, rain): sun, its pitch,
// ambient sky, equator and ground, ambient intensity, fog on, fog colour, start and end, sky tint.
constexpr Look kLooks[] = {
    {Color(1, 0.96f, 0.88f, 1), 50, Color(0.55f, 0.65f, 0.8f, 1), Color(0.45f, 0.47f, 0.5f, 1),
     Color(0.25f, 0.22f, 0.2f, 1), 1.0f, false, Color(0.75f, 0.82f, 0.9f, 1), 0, 600, Color(0.32f, 0.55f, 0.88f, 1)},
    {Color(1, 0.55f, 0.3f, 1), 12, Color(0.6f, 0.42f, 0.4f, 1), Color(0.55f, 0.35f, 0.25f, 1),
     Color(0.2f, 0.14f, 0.12f, 1), 0.85f, true, Color(0.85f, 0.5f, 0.35f, 1), 60, 420, Color(0.55f, 0.3f, 0.35f, 1)},
    {Color(0.22f, 0.27f, 0.45f, 1), 40, Color(0.1f, 0.12f, 0.22f, 1), Color(0.06f, 0.07f, 0.12f, 1),
     Color(0.03f, 0.03f, 0.05f, 1), 0.8f, true, Color(0.03f, 0.04f, 0.08f, 1), 60, 380, Color(0.02f, 0.03f, 0.09f, 1)},
    {Color(0.75f, 0.76f, 0.8f, 1), 45, Color(0.6f, 0.62f, 0.65f, 1), Color(0.55f, 0.56f, 0.58f, 1),
     Color(0.3f, 0.3f, 0.3f, 1), 0.9f, true, Color(0.7f, 0.72f, 0.75f, 1), 5, 120, Color(0.66f, 0.68f, 0.72f, 1)},
    {Color(0.5f, 0.52f, 0.58f, 1), 50, Color(0.38f, 0.4f, 0.45f, 1), Color(0.3f, 0.31f, 0.34f, 1),
     Color(0.15f, 0.15f, 0.16f, 1), 0.85f, true, Color(0.42f, 0.44f, 0.48f, 1), 20, 260, Color(0.36f, 0.38f, 0.43f, 1)},
};

// The enum value is the row index, so Rain, with value 4, needs exactly 5 rows. A weather added
// after Rain is not caught here unless this line names it instead.
static_assert(std::size(kLooks) == static_cast<size_t>(CityWeather::Rain) + 1, "a look for every weather");

// Falls back to the day row for a value outside the table. A negative value becomes a huge size_t
// in the cast, so the one comparison covers both ends.
const Look& LookOf(CityWeather w) {
    const auto i = static_cast<size_t>(w);
    return i < std::size(kLooks) ? kLooks[i] : kLooks[0];
}

// Rain: streaks falling through a box around the camera, drawn as soft grey-blue drops.
void BuildRain(engine::Transform* parent) {
    engine::SceneObject* rain = engine::SceneObject::Create("Rain", parent);
    rain->transform()->SetLocalPosition({0, 14, 6});
    rain->transform()->SetLocalEulerAngles({90, 0, 0});  // the cone opens downwards
    auto* ps = rain->AddComponent<engine::ParticleSystem>();
    ps->main.loop = true;
    ps->main.startLifetime = {0.9f, 1.3f};
    ps->main.startSpeed = {13, 16};
    ps->main.startSize = {0.03f, 0.05f};
    ps->main.startColor = Color(0.72f, 0.78f, 0.9f, 0.55f);
    // Drops already falling stay on their course in the world when the camera moves or turns; only
    // the place where new ones start follows it.
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    // At 1300 drops a second living 1.1 seconds on average, about 1430 are alive at once, which
    // fits under this cap. Raising the rate or the lifetime means raising the cap as well.
    ps->main.maxParticles = 1600;
    ps->emission.rateOverTime = 1300;
    ps->shape.shapeType = engine::ParticleShape::Cone;
    ps->shape.angle = 4;
    ps->shape.radius = 16;
    ps->shadowCastingMode = engine::ShadowCastingMode::Off;
}

}  // namespace

CityWeather StoredCityWeather() {
    const int w = engine::Prefs::GetInt(kWeatherPref, 0);
    // The range is tested on the plain int before the cast, so a stored 7 or -1 gives Day and no
    // value outside the enum gets out.
    return w >= 0 && w <= static_cast<int>(CityWeather::Rain) ? static_cast<CityWeather>(w) : CityWeather::Day;
}

engine::SceneObject* BuildCityLighting(CityWeather weather, engine::Transform* camera) {
    const Look& look = LookOf(weather);
    engine::SceneObject* root = engine::SceneObject::Create("CityLighting");
    engine::SceneObject* sunObject = engine::SceneObject::Create("Sun", root->transform());
    // The pitch tips the light's forward axis below level: 50 by day gives short shadows, 12 at
    // dusk long ones.
    sunObject->transform()->SetRotation(engine::Quaternion::Euler(look.sunPitch, -35, 0));
    auto* sun = sunObject->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    sun->color = look.sun;
    sun->shadows = engine::LightShadows::Soft;

    engine::RenderSettings& env = engine::RenderSystem::Get().environment();
    env.ambientMode = engine::AmbientMode::Trilight;
    env.ambientSkyColor = look.sky;
    env.ambientEquatorColor = look.equator;
    env.ambientGroundColor = look.ground;
    env.ambientIntensity = look.ambient;
    env.fog = look.fog;
    env.fogMode = engine::FogMode::Linear;
    env.fogColor = look.fogColor;
    env.fogStartDistance = look.fogStart;
    env.fogEndDistance = look.fogEnd;
    auto sky = std::make_shared<engine::Material>("Skybox/Procedural", "CitySky");
    sky->SetColor("_SkyTint", look.skyTint);
    env.skybox = sky;

    // The rain falls around the camera that shows the picture.
    if (weather == CityWeather::Rain && camera) BuildRain(camera);
    return root;
}

}  // namespace content::lights
