/*
 * Declares a component whose variants are counted by its list of scene objects. One
 * weather-changed hook is shared by the whole class, and two further hooks belong to each
 * instance.
 */
#pragma once
// Switches between weather and time-of-day variants (scene objects plus a lighting preset) and
// remembers the choice.
#include <string>
#include <vector>

#include "engine/core/Hook.h"
#include "engine/ui/Selectable.h"
#include "game/menu/LightSettingSO.h"

namespace Tovrin {

class Weather final : public engine::Component {
public:
    LightSettingSO* lightSetting = nullptr;
    std::vector<engine::Ref<engine::Transform>> switchObjects;
    std::vector<engine::Ref<engine::ui::Button>> switchButtons;
    int switchIndex = 0;
    std::string prefsName = "CurrentWeather";
    int index = 0;
    // Static, so a listener can subscribe without holding an instance, whichever one raises it.
    static inline engine::Hook<int> OnWeatherChangedAction;
    engine::Hook<> OnStartEvent;
    engine::Hook<> OnWeatherChangedEvent;

    void OnWeatherSwitch(int i);
    void SequenceWeatherSwitch();
    void RandomWeatherSwitch();
    void OnStart() override;

private:
    int Count() const { return static_cast<int>(switchObjects.size()); }
    void ShowOnly(int i);
    void Apply(int i);
};

}  // namespace Tovrin
