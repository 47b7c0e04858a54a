#pragma once
// The HUD shown while driving a car: speedometer (speed and unit), gear, the drift toggle, the exit
// button and the engine start and stop buttons. The builder only lays it out; the game wires the
// buttons (drift toggle, exit, engine) and activates the panel with the car's canvas list.
//
//   CarHud                      full-screen panel
//     Speedometer               bottom centre: Speed (number), SpeedUnit ("km/h" / "mph"), Gear;
//                               car::CarDashboard on it
//     DriftButton               bottom left
//     EngineStartButton, EngineStopButton   bottom right, one shown at a time by the game
//     ExitButton                right, labelled with its keys "Exit [F]"
#include <string>

namespace engine {
class SceneObject;
class Transform;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine
namespace car {
class CarDashboard;
}

namespace content {

struct CarHud {
    engine::SceneObject* root = nullptr;
    car::CarDashboard* dashboard = nullptr;
    engine::ui::Text* speed = nullptr;
    engine::ui::Text* unit = nullptr;
    engine::ui::Text* gear = nullptr;
    engine::ui::Button* drift = nullptr;
    engine::ui::Button* exit = nullptr;
    engine::ui::Button* engineStart = nullptr;
    engine::ui::Button* engineStop = nullptr;
};

// Builds the HUD under `parent` (a canvas or a panel of one), inactive.
CarHud BuildCarHud(engine::Transform* parent);

// The speedometer alone, bottom centre of `parent`, with the dashboard that fills it; every vehicle
// HUD shows speed and gear in this one widget. The car HUD's dashboard reads the driven car.
struct Speedometer {
    engine::SceneObject* root = nullptr;
    car::CarDashboard* dashboard = nullptr;
    engine::ui::Text* speed = nullptr;
    engine::ui::Text* unit = nullptr;
    engine::ui::Text* gear = nullptr;
};
Speedometer BuildSpeedometer(engine::Transform* parent);

}  // namespace content
