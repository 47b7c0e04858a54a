#pragma once
// The sky over the city follows the weather chosen in the garage (stored under "CurrentWeather":
// 0 day, 1 dusk, 2 night, 3 fog), plus 4, rain: a grey sky, fog and falling rain around the
// camera. It sets the sun, the ambient colours, the fog and the sky's tint.
namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace content::lights {

inline constexpr const char* kWeatherPref = "CurrentWeather";
enum class CityWeather { Day = 0, Dusk = 1, Night = 2, Fog = 3, Rain = 4 };

// The stored weather (day when none is stored or the value is unknown).
CityWeather StoredCityWeather();
// Builds the sun (and, in rain, the rain around `camera`) and applies the weather's light to the
// render settings.
engine::SceneObject* BuildCityLighting(CityWeather weather, engine::Transform* camera);

}  // namespace content::lights
