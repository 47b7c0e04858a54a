#pragma once
// The city-loading panel's progress line and bar while the city's navigation mesh is baked at
// load. Lives on an always-active object and shows or hides the panel it names.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace content {

class CityLoadingProgress final : public engine::Component {
public:
    // Editor data.
    engine::Ref<engine::SceneObject> panel;
    engine::Ref<engine::ui::Text> status;
    engine::Ref<engine::ui::Slider> bar;

    // Shows the panel with "Baking the navigation mesh... <n>%".
    void Show(float share);
    // Hides the panel again if Show put it up.
    void Hide();

private:
    bool shown_ = false;
};

}  // namespace content
