#pragma once
// Pieces the gameplay content builders share (internal to content/gameplay).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {
class Animator;
class AudioListener;
class Material;
class SceneObject;
class Transform;
namespace ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace ui
}  // namespace engine
class DriveableEnterExit;
class GameManager;
class TimerController;

namespace content::gameplay {

// The walking character and the cameras: the main camera (picture, listener, brain) renders
// through whichever virtual camera is live, the third-person rig being the one on foot.
struct Player {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* tpsCamera = nullptr;
    engine::AudioListener* listener = nullptr;
};
Player BuildPlayer();

// What the screens builder made, for the manager to be wired with.
struct Screens {
    engine::SceneObject *inGame = nullptr, *pause = nullptr, *fail = nullptr, *win = nullptr, *adsLoading = nullptr,
                        *loading = nullptr, *cutScene = nullptr, *setting = nullptr, *characterSelection = nullptr,
                        *death = nullptr, *cityLoading = nullptr;
    engine::SceneObject* dialogueCanvas = nullptr;
    engine::SceneObject* objectiveContainer = nullptr;
    engine::ui::Text* objectiveText = nullptr;
    engine::Animator* cutSceneBars = nullptr;
    engine::Animator* canvases = nullptr;
    engine::SceneObject* timerContainer = nullptr;
    TimerController* modeTimers[3] = {nullptr, nullptr, nullptr};
    engine::SceneObject* controls = nullptr;
    engine::SceneObject *engineStart = nullptr, *engineStop = nullptr;
    engine::ui::CanvasGroup* blackScreen = nullptr;
    engine::ui::Image* vintage = nullptr;
    engine::ui::Text *winCoins = nullptr, *winTime = nullptr, *winTotal = nullptr;
};
Screens BuildScreens(const Player& player);

// One mode's levels under an inactive parent, child i = level i.
engine::SceneObject* BuildModeLevels(int mode, const Player& player);

// Driving: the garage cars made drivable ("Driveable_Car_<i>"), the clone and NPC driver templates,
// the enter/exit coordinator with its HUD buttons and cameras, the parked cars of the plaza.
void MakeDriveable(engine::SceneObject* car);
std::string DriveableCarTemplateName(int vehicleIndex);
void RegisterDrivingTemplates();
void BuildDriving(const Player& player, const Screens& screens, engine::SceneObject* carCamera);

// Riding: the bikes made rideable ("Driveable_Bike_<i>", MakeRideable), the rider's ragdoll
// template, the bike HUD (hold buttons, the speedometer and its own exit) and the bikes parked at the kerb.
void MakeRideable(engine::SceneObject* bike);
std::string DriveableBikeTemplateName(int index);
void RegisterRidingTemplates();
engine::SceneObject* BuildBikeHud(engine::Transform* parent);
void PlaceParkedBikes();
// A walking character of a roster look: capsule, walker, pick-ups, health, shooting, camera
// states and body. EquipWalker adds what the player's walker needs to drive: its look id, the
// finder that offers vehicles and its footfalls.
engine::SceneObject* BuildWalker(const std::string& name, int look);
void EquipWalker(engine::SceneObject* walker, int look);
// Walkers the player can switch to ("PlayerCharacter_<id>", one per roster look).
std::string WalkerTemplateName(int look);
void RegisterWalkerTemplates();
// The character selection of a level (display models, previous/next/select on the screen).
void BuildCharacterSelection(engine::SceneObject* level, const Screens& screens);

// Flying: the helicopter made flyable, its helipad in the plaza, its HUD and follow camera.
inline constexpr const char* kDriveableHelicopterTemplate = "Driveable_Helicopter";
inline constexpr const char* kDriveableBikeTemplate = "Driveable_Bike_0";
void MakeDriveableHelicopter(engine::SceneObject* heli);
void RegisterFlyingTemplates();
void BuildFlying(const Screens& screens, DriveableEnterExit* coordinator);

// The phone with its vehicle and character cheats, and the on-screen touch controls.
void BuildPhone(engine::Transform* inGame);
void BuildOnFootTouchControls(engine::Transform* inGame, DriveableEnterExit* coordinator);
void BuildCarTouchControls(engine::Transform* carHud);

// Shared look of the level props.
std::shared_ptr<engine::Material> PropMaterial(const std::string& name, engine::Color color);

}  // namespace content::gameplay
