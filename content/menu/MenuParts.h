#pragma once
// The menu scene's pieces. Each builder names every object it makes (input files click buttons by
// their paths, e.g. "MenuCanvas/MainMenu/PlayButton") and wires every field and hook.
#include <functional>
#include <string>

#include "content/ui/UiBuilder.h"
#include "engine/core/SceneObject.h"

class MenuManager;
class LevelSelect;
class Settings;
class VehicleSelection;
namespace Tovrin {
class PlayerProfile;
class Weather;
}  // namespace Tovrin

namespace content::menu {

// Prices of the six garage cars: the first is free, the last takes a good part of the three modes'
// rewards (a level pays 1000 to 2000 coins).
inline constexpr int kCarPrices[6] = {0, 2000, 4500, 8000, 12000, 18000};
inline const char* const kCarNames[6] = {"Car 1", "Car 2", "Car 3", "Car 4", "Car 5", "Car 6"};
inline const char* const kModeNames[3] = {"Open World", "Driving Challenge", "Gangster Challenge"};

// Palette shared by every menu screen.
namespace palette {
inline const engine::Color kCard{0.1f, 0.12f, 0.17f, 0.94f};
inline const engine::Color kCardLight{0.16f, 0.19f, 0.26f, 1};
inline const engine::Color kAccent{0.98f, 0.62f, 0.12f, 1};
inline const engine::Color kBlue{0.15f, 0.45f, 0.85f, 1};
inline const engine::Color kGreen{0.18f, 0.66f, 0.32f, 1};
inline const engine::Color kRed{0.72f, 0.18f, 0.18f, 1};
inline const engine::Color kMuted{0.26f, 0.29f, 0.36f, 1};
inline const engine::Color kText{0.93f, 0.95f, 1, 1};
inline const engine::Color kDimText{0.64f, 0.69f, 0.78f, 1};
}  // namespace palette

void OnClick(engine::ui::Button* button, std::function<void()> fn);
// A full-screen root tagged with its screen type.
engine::SceneObject* ScreenRoot(const std::string& name, engine::Transform* canvas, int screenType);
// A title bar across the top of a screen with a back button at the left; returns the back button.
engine::ui::Button* Header(engine::Transform* screen, const std::string& title);

// The 3-D showroom behind the menu: camera, lights, floor, turntable with the six car slots and the
// weather variants. Returns the root (MenuManager.garage).
struct Showroom {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* carSlots[6] = {};
    engine::SceneObject* turntable = nullptr;
    Tovrin::Weather* weather = nullptr;
};
Showroom BuildShowroom();

engine::SceneObject* BuildGarageScreen(engine::Transform* canvas, const Showroom& showroom);
// The settings component itself goes on `menuObject`, which is always active.
engine::SceneObject* BuildSettingsScreen(engine::Transform* canvas, engine::Transform* mainMenuRoot,
                                         engine::SceneObject* menuObject);
void RegisterSettingSprites();
// The profile editor (its own canvas above the screens) and the card on the main menu.
engine::SceneObject* BuildProfilePanel(engine::Transform* menuObject);
void BuildProfileCard(engine::Transform* mainMenu, engine::SceneObject* profilePanel);
void RegisterMenuSprites();

}  // namespace content::menu
