/*
 * Assembles the gameplay scene in code and returns the object that carries its manager.
 * BuildGameplayContent works in order of dependency: templates and sprites, then the player, whose
 * parts the lighting, screens, levels and driving set-up take as input, and finally the
 * GameManager, which collects references to what was made before it. BuildWalker makes a walking
 * character without a camera, so the same code serves the player and the selectable characters;
 * BuildPlayer adds the main camera and the third-person rig around it.
 */
#include "content/gameplay/GameplayContent.h"

#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/lights/BlobShadow.h"
#include "content/lights/CityLighting.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "game/gameplay/CameraStateChanger.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/GameplayMethods.h"
#include "game/gameplay/ParkingBehaviour.h"
#include "game/gameplay/TimerController.h"
#include "packages/car/CarCamera.h"
#include "packages/character/CharacterParts.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/VirtualCamera.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace gameplay {

// The walker comes back with no camera wired: cameraTransform and cameraController are left to the
// caller. BuildPlayer sets them for the first walker and JoinCamera for those made from templates.
SceneObject* BuildWalker(const std::string& name, int look) {
    SceneObject* root = SceneObject::Create(name, Vector3{0, 0, 0});
    root->SetTag("Player");
    auto* capsule = root->AddComponent<engine::CharacterController>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.35f);
    // The centre is half the height, so the capsule runs from y 0 to 1.8 and the root's origin is
    // at the feet. Change the height and the centre together.
    capsule->SetCenter({0, 0.9f, 0});
    root->AddComponent<character::ThirdPersonCharacter>();
    root->AddComponent<Collector>();
    root->AddComponent<lights::BlobShadow>();
    root->AddComponent<character::Health>();
    root->AddComponent<character::ShootingManager>();
    root->AddComponent<character::EquipmentDisplay>();
    root->AddComponent<character::ThirdPersonInput>();
    root->AddComponent<CameraStateChanger>();

    // The walker's body: a humanoid whose idle, walk and run follow the walker's speed.
    SceneObject* body = BuildHumanoid(look);
    // The body stays a child of its own; EquipWalker finds it by searching the children for an
    // Animator.
    body->transform()->SetParent(root->transform(), false);
    return root;
}

Player BuildPlayer() {
    Player p;
    p.root = BuildWalker("Player", 0);
    auto* walker = p.root->GetComponent<character::ThirdPersonCharacter>();
    auto* input = p.root->GetComponent<character::ThirdPersonInput>();

    p.camera = SceneObject::Create("PlayerCamera");
    p.camera->SetTag("MainCamera");
    p.camera->AddComponent<engine::Camera>();
    p.listener = p.camera->AddComponent<engine::AudioListener>();
    // The brain moves this one real camera to match whichever virtual camera is active, which is
    // how walking, riding and driving views share it.
    p.camera->AddComponent<vcam::CameraBrain>();
    // The third-person rig is a virtual camera: switching it off for a drive never stops the
    // picture or the sound, which stay on the main camera.
    p.tpsCamera = SceneObject::Create("ThirdPersonCamera");
    p.tpsCamera->AddComponent<vcam::VirtualCamera>();
    auto* follow = p.tpsCamera->AddComponent<character::ThirdPersonCamera>();
    // The links run both ways: the rig follows the walker, while the walker and its input need the
    // rig for their sense of direction and for turning the view.
    follow->SetTarget(p.root->transform());
    walker->cameraTransform = p.tpsCamera->transform();
    input->cameraController = follow;
    return p;
}

}  // namespace gameplay

engine::SceneObject* BuildGameplayContent() {
    // Every field is wired before anything wakes up; the manager, made last, wakes up last.
    engine::BuildScope scope;
    RegisterGameplayMethods();
    // Registered ahead of the levels, the character selection and the driving set-up, since
    // building those can involve finding templates by name.
    gameplay::RegisterDrivingTemplates();
    // The manager is later given these three sprites by name, so the strings here and there have
    // to match.
    engine::ui::Sprites::Register("flash_blue", {4, 4}, Color(0.3f, 0.5f, 1, 1));
    engine::ui::Sprites::Register("flash_green", {4, 4}, Color(0.3f, 1, 0.4f, 1));
    engine::ui::Sprites::Register("flash_red", {4, 4}, Color(1, 0.3f, 0.25f, 1));

    gameplay::Player player = gameplay::BuildPlayer();
    lights::BuildCityLighting(lights::StoredCityWeather(), player.camera->transform());
    gameplay::Screens screens = gameplay::BuildScreens(player);
    SceneObject* modes[kGameplayModeCount];
    for (int m = 0; m < kGameplayModeCount; ++m) modes[m] = gameplay::BuildModeLevels(m, player);
    // The selection belongs to one level, found by its object name under the first mode. If no
    // child has that name, the step is skipped silently.
    if (engine::Transform* heliLevel = modes[0]->transform()->Find("Level4"))
        gameplay::BuildCharacterSelection(heliLevel->gameObject(), screens);

    SceneObject::Create("ParkingBehaviour")->AddComponent<ParkingBehaviour>();

    // The car camera's first child is the win effect.
    SceneObject* carCamera = SceneObject::Create("CarMainCamera");
    // Disabled from the start, so it does not draw alongside the player's main camera.
    carCamera->AddComponent<engine::Camera>()->SetEnabled(false);
    // Any other child of carCamera has to be created after this one to keep the effect in first
    // place.
    SceneObject* confetti = SceneObject::Create("WinConfetti", carCamera->transform());
    confetti->transform()->SetLocalPosition({0, 1, 4});
    auto* burst = confetti->AddComponent<engine::ParticleSystem>();
    burst->main.duration = 2;
    burst->main.loop = false;
    burst->main.startColor = Color(1, 0.85f, 0.2f, 1);
    confetti->SetActive(false);
    // The chase camera of the driven car: a virtual camera shown while driving.
    SceneObject* chase = SceneObject::Create("CarChaseCamera");
    chase->AddComponent<vcam::VirtualCamera>()->blendTime = 0.6f;
    chase->AddComponent<car::CarCamera>();
    // Off while walking; BuildDriving receives it to hook it up to the driven car.
    chase->SetActive(false);
    gameplay::BuildDriving(player, screens, chase);

    SceneObject* managerObj = SceneObject::Create("GameManager");
    GameManager* gm = managerObj->AddComponent<GameManager>();
    gm->inGameScreen = screens.inGame;
    gm->pauseScreen = screens.pause;
    gm->failScreen = screens.fail;
    gm->winScreen = screens.win;
    gm->adsLoadingScreen = screens.adsLoading;
    gm->loadingScreen = screens.loading;
    gm->cutSceneScreen = screens.cutScene;
    gm->settingScreen = screens.setting;
    gm->characterSelectionScreen = screens.characterSelection;
    gm->deathScreen = screens.death;
    gm->cityLoadingScreen = screens.cityLoading;
    gm->dialogueCanvas = screens.dialogueCanvas;
    gm->cutSceneBarsAnimator = screens.cutSceneBars;
    gm->canvasesAnimator = screens.canvases;
    // The only listener in the list is the one on the main camera, which stays on through changes
    // of view.
    gm->audioListeners = {player.listener};
    gm->timerContainer = screens.timerContainer;
    // The mode number ties everything together: levels, timer and reward are read at the same
    // index, and the position in modeLevelSetup is that number again. Adding a mode means
    // extending each of these tables.
    for (int m = 0; m < kGameplayModeCount; ++m) {
        GameManager::ModeLevelSetup setup;
        setup.levelsParentObj = modes[m];
        setup.timeController = screens.modeTimers[m];
        setup.levelWinReward = kModeWinReward[m];
        gm->modeLevelSetup.push_back(setup);
    }
    gm->carMainCamera = carCamera;
    gm->controls = screens.controls;
    gm->enginestartButton = screens.engineStart;
    gm->engineStopButton = screens.engineStop;
    gm->blackScreenEffectCG = screens.blackScreen;
    gm->vintageImage = screens.vintage;
    gm->blueSplash = "flash_blue";
    gm->greenSplash = "flash_green";
    gm->redSplash = "flash_red";
    gm->objectiveContainer = screens.objectiveContainer;
    gm->objectiveText = screens.objectiveText;
    gm->coinText = screens.winCoins;
    gm->winTimeText = screens.winTime;
    gm->totalWinRewardText = screens.winTotal;
    // The player, cameras and levels are not children of this object, so the caller cannot reach
    // or remove them through it.
    return managerObj;
}

}  // namespace content
