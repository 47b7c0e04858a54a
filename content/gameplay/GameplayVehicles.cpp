// Driving in the gameplay scene: the garage cars made drivable (walk-around waypoints, door, seat,
// IK targets, parking colliders), the player's clone and the NPC drivers, the enter/exit coordinator
// with its buttons and cameras, and the parked cars of the plaza.
#include <memory>
#include <string>

#include "content/Layers.h"
#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/lights/NightLights.h"
#include "content/sounds/SoundBank.h"
#include "content/ui/UiBuilder.h"
#include "content/vehicles/CarHud.h"
#include "content/vehicles/CarModels.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/KeyShortcut.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/ActiveGetToDriveable.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/AnimatorIK.h"
#include "game/vehicles/BodyWheelsTransform.h"
#include "game/vehicles/DriveableCar.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DriveableExitButton.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/DriverSO.h"
#include "game/vehicles/PlayerInfo.h"
#include "game/vehicles/ToggleCarDrift.h"
#include "packages/car/CarCamera.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSceneManager.h"
#include "packages/character/CharacterParts.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/VirtualCamera.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {

inline constexpr const char* kCarDrivers = "ScriptableObjects/Driver/DriverSO_Cars";

engine::Transform* Part(SceneObject* car, const char* name) {
    return car->transform()->Find(name);
}

SceneObject* Marker(const std::string& name, engine::Transform* parent, Vector3 local) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(local);
    return o;
}

// A person of the roster with an IK rig and animation-event receiver on its root.
SceneObject* RiggedHumanoid(int look, const std::string& name) {
    SceneObject* person = BuildHumanoid(look);
    person->SetName(name);
    auto* anim = person->GetComponent<engine::Animator>();
    auto* ik = person->AddComponent<AnimatorIK>();
    ik->animator = anim;
    auto* voice = person->AddComponent<engine::AudioSource>();
    voice->playOnAwake = false;
    auto* events = person->AddComponent<AnimationEvents>();
    events->m_AudioSource = voice;
    events->footStepSound.audioClips = {Sound("footstep")};
    events->footStepSound.audioSource = voice;
    // Where someone pulling this person out takes hold.
    if (anim) {
        events->bodyIK.leftHandIK = anim->GetBoneTransform(engine::HumanBodyBones::LeftShoulder);
        events->bodyIK.rightHandIK = anim->GetBoneTransform(engine::HumanBodyBones::RightShoulder);
    }
    return person;
}

}  // namespace

void MakeDriveable(SceneObject* car) {
    engine::Transform* t = car->transform();
    // After dark its own lamps light the road ahead, first among the lamps while it is driven.
    lights::AddOwnHeadlights(car, {car_parts::kHeadLights[0], car_parts::kHeadLights[1]},
                             car->GetComponent<car::CarController>());
    auto* drive = car->AddComponent<DriveableCar>();
    drive->root = t;
    drive->target = Part(car, car_parts::kDoorStandPoint);
    if (engine::Transform* doors = Part(car, car_parts::kDoors))
        drive->leftDoorTransform = doors->Find(car_parts::kDriverDoor);
    drive->driverSeatTransform = Part(car, car_parts::kDriverSeat);
    drive->npcDriverDropTransform = Part(car, car_parts::kNpcDropPoint);
    drive->npcDriverGrabPointTransform = Part(car, car_parts::kNpcGrabPoint);
    if (drive->leftDoorTransform) drive->doorHandleIK = drive->leftDoorTransform->Find(car_parts::kDoorHandle);
    if (engine::Transform* cam = Part(car, car_parts::kEnterExitCamera)) drive->enterExitCamera = cam->gameObject();
    drive->driver.driverTransform = drive->driverSeatTransform;
    drive->doorOpenCloseSounds.openAudioClip = Sound("door_open");
    drive->doorOpenCloseSounds.closeAudioClip = Sound("door_close");
    drive->driverIK.leftHandIK = Part(car, car_parts::kSteeringHandLeft);
    drive->driverIK.rightHandIK = Part(car, car_parts::kSteeringHandRight);
    drive->driverIK.leftFootIK = Part(car, car_parts::kPedalFootLeft);
    drive->driverIK.rightFootIK = Part(car, car_parts::kPedalFootRight);
    if (engine::Transform* wheels = Part(car, car_parts::kWheelColliders))
        for (engine::Transform* w : wheels->children())
            if (auto* sphere = w->gameObject()->GetComponent<engine::SphereCollider>())
                drive->wheelColliders.push_back(sphere);

    // A ring of waypoints round the body; both ends of the ring are next to the driver's door, so
    // the clone walks round whichever way is shorter and finishes at the door.
    Vector3 half{1, 0, 2.2f};
    if (auto* hull = car->GetComponent<engine::BoxCollider>()) half = hull->size() * 0.5f;
    const float x = half.x + 0.9f, z = half.z + 0.9f;
    SceneObject* ring = Marker("Waypoints", t, {});
    auto* mover = ring->AddComponent<NavigateToTarget>();
    mover->moveSpeed = 4.5f;
    const Vector3 points[] = {{-x, 0, z * 0.55f}, {-x * 0.6f, 0, z},  {x * 0.6f, 0, z},   {x, 0, 0},
                              {x * 0.6f, 0, -z},  {-x * 0.6f, 0, -z}, {-x, 0, -z * 0.55f}};
    for (size_t i = 0; i < std::size(points); ++i)
        mover->nodes.push_back(Marker("Waypoint" + std::to_string(i), ring->transform(), points[i])->transform());
    drive->navigateToTarget = mover;

    // The car parks and collects like the walker does.
    car->AddComponent<Collector>()->onVehicle = true;
    auto* heights = car->AddComponent<BodyWheelsTransform>();
    heights->bodyParent = Part(car, car_parts::kBody);
    heights->wheelCollidersParent = Part(car, car_parts::kWheelColliders);
    if (heights->wheelCollidersParent) heights->wheelsYOffset = heights->wheelCollidersParent->localPosition().y;
    if (heights->bodyParent) heights->chassisYOffset = heights->bodyParent->localPosition().y;
}

std::string DriveableCarTemplateName(int vehicleIndex) {
    return "Driveable_Car_" + std::to_string(vehicleIndex);
}

void RegisterDrivingTemplates() {
    RegisterDriverSOType();
    AnimationEvents::RegisterMethods();
    for (int i = 0; i < kGarageCarCount; ++i)
        engine::RegisterTemplate(DriveableCarTemplateName(i), [i]() -> SceneObject* {
            SceneObject* car = BuildCar(i);
            if (car) MakeDriveable(car);
            return car;
        });
    RegisterRidingTemplates();
    // The clone that walks to a vehicle wears the chosen character's look (set just before it is made).
    engine::RegisterTemplate("PlayerClone", [] {
        SceneObject* clone = RiggedHumanoid(ActiveGetToDriveable::activeIndex, "PlayerClone");
        clone->SetLayerRecursively(layers::kPlayer);
        return clone;
    });
    for (const HumanoidLook& look : HumanoidRoster())
        engine::RegisterTemplate("NpcDriver_" + std::to_string(look.id), [id = look.id] {
            SceneObject* npc = RiggedHumanoid(id, "NpcDriver_" + std::to_string(id));
            npc->SetTag(tags::kHuman);
            npc->SetLayerRecursively(layers::kHuman);
            if (auto* anim = npc->GetComponent<engine::Animator>()) anim->Play(humanoid_states::kDriving);
            // Pulled out and put down, the driver is gone a few seconds later.
            auto* vanish = npc->AddComponent<character::SelfDestruct>();
            vanish->delay = 6;
            vanish->SetEnabled(false);
            return npc;
        });
    RegisterFlyingTemplates();
    RegisterWalkerTemplates();
}

namespace {

engine::ui::Button* HudButton(const std::string& name, engine::Transform* parent, const ui::Place& place,
                              const std::string& label, Color color, std::initializer_list<engine::KeyCode> keys) {
    engine::ui::Button* b = ui::Button(name, parent, place, label, color);
    b->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = keys;
    return b;
}

SceneObject* ParkedCar(int vehicleIndex, Vector3 at, float yaw) {
    SceneObject* car = engine::Instantiate(engine::FindTemplate(DriveableCarTemplateName(vehicleIndex)), at,
                                           engine::Quaternion::Euler({0, yaw, 0}));
    car->SetName("ParkedCar_" + std::to_string(vehicleIndex));
    return car;
}

}  // namespace

void BuildDriving(const Player& player, const Screens& screens, SceneObject* carCamera) {
    engine::Transform* in = screens.inGame->transform();

    // Enter (with its advertisement badge as first child) and exit, both on F or Enter.
    engine::ui::Button* enter = HudButton("EnterButton", in, ui::Place::At({1, 0}, {-110, 470}, {190, 90}), "Enter [F]",
                                          Color(0.15f, 0.6f, 0.3f, 1), {engine::KeyCode::F, engine::KeyCode::Return});
    engine::ui::Image* badge =
        ui::Image("AdBadge", enter->transform(), ui::Place::At({1, 1}, {-8, -8}, {54, 30}), Color(1, 0.8f, 0.1f, 1));
    ui::Label("Text", badge->transform(), ui::Place::Fill(), "AD", 18, Color::black);
    badge->gameObject()->transform()->SetAsFirstSibling();

    // What shows while driving: speed, gear, drift, the engine switch and the exit button.
    CarHud hud = BuildCarHud(in);
    SceneObject* carHud = hud.root;
    engine::ui::Button* exit = hud.exit;
    exit->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::F, engine::KeyCode::Return};
    // The drift button glows while drift is on and greys out while it is off.
    engine::ui::Sprites::Register("drift_engaged", {8, 8}, Color(1, 0.55f, 0.1f, 1));
    engine::ui::Sprites::Register("drift_released", {8, 8}, Color(0.35f, 0.35f, 0.4f, 1));
    auto* driftToggle = carHud->AddComponent<ToggleCarDrift>();
    driftToggle->driftButton.button = hud.drift;
    driftToggle->driftButton.offSprite = "drift_engaged";
    driftToggle->driftButton.onSprite = "drift_released";
    // The engine switch acts on whichever car is driven now; one of its two buttons shows at a time.
    engine::Ref<engine::ui::Button> start(hud.engineStart), stop(hud.engineStop);
    auto driven = []() -> car::CarController* {
        car::CarSceneManager* m = car::CarSceneManager::Instance();
        return m ? m->activePlayerVehicle.get() : nullptr;
    };
    auto show = [start, stop](bool running) {
        if (start) start->gameObject()->SetActive(!running);
        if (stop) stop->gameObject()->SetActive(running);
    };
    hud.engineStart->onClick.AddListener([driven, show] {
        if (car::CarController* c = driven()) {
            c->StartEngine();
            show(true);
        }
    });
    hud.engineStop->onClick.AddListener([driven, show] {
        if (car::CarController* c = driven()) {
            c->KillEngine();
            show(false);
        }
    });
    // Every drive starts with the engine running (the car starts it when the driver sits down), so
    // the switch offers "stop" again whatever it showed at the end of the last drive. One scene's
    // subscription at a time: building the next gameplay scene replaces it.
    show(true);
    static engine::Hook<int>::Subscription seated;
    seated = DriveableCar::OnDriveableEnterAction.Subscribe([show](int) { show(true); });

    // The main camera keeps the picture and the listener; the rigs are virtual cameras it follows.
    SceneObject* follow = SceneObject::Create("FollowCamera");
    auto* followCam = follow->AddComponent<vcam::VirtualCamera>();
    followCam->followOffset = {0, 2.4f, -4.5f};
    followCam->positionDamping = 0.35f;
    followCam->blendTime = 0.4f;
    follow->SetActive(false);
    SceneObject* exitCamObj = SceneObject::Create("EnterExitCamera");
    auto* exitCam = exitCamObj->AddComponent<vcam::VirtualCamera>();
    exitCam->followOffset = {-4, 3, -6};
    exitCam->blendTime = 0.5f;
    exitCamObj->SetActive(false);

    SceneObject* managerObj = SceneObject::Create("CarSceneManager");
    auto* carManager = managerObj->AddComponent<car::CarSceneManager>();
    if (carCamera) carManager->carCamera = carCamera->GetComponent<car::CarCamera>();

    // The walking character: its look id, its footfalls and the finder that offers vehicles.
    EquipWalker(player.root, 0);

    SceneObject* coordObj = SceneObject::Create("DriveableEnterExit");
    auto* coordinator = coordObj->AddComponent<DriveableEnterExit>();
    coordinator->driveableButtons.enterButton = enter;
    coordinator->driveableButtons.exitButton = exit;
    coordinator->tpsCharacter.tpsCharacterController = player.root->transform();
    coordinator->tpsCharacter.tpsGetToDriveableCharacter = engine::FindTemplate("PlayerClone");
    coordinator->tpsCharacter.brainFollowCamera = player.camera->GetComponent<vcam::CameraBrain>();
    coordinator->tpsCharacter.vFollowCamera = followCam;
    coordinator->tpsCharacter.vEnterExitCamera = exitCam;
    coordinator->cameraCanvas.tps = {player.tpsCamera};
    // The walker's camera button and its C key belong to walking: in a vehicle C is the vehicle's
    // own (the bike's camera rig), and a hidden button answers no key.
    if (engine::Transform* cameraButton = in->Find("CameraButton"))
        coordinator->cameraCanvas.tps.push_back(cameraButton->gameObject());
    coordinator->cameraCanvas.car = {carHud};
    // Each vehicle HUD brings its own exit; the bike's also holds the riding buttons.
    carHud->AddComponent<DriveableExitButton>()->button = exit;
    coordinator->cameraCanvas.bike = {BuildBikeHud(in)};
    if (carCamera) coordinator->cameraCanvas.car.push_back(carCamera);
    BuildCarTouchControls(carHud->transform());
    BuildOnFootTouchControls(in, coordinator);
    BuildFlying(screens, coordinator);
    BuildPhone(in);

    // Parked cars round the plaza, free to take; one still has its driver, who is pulled out.
    ParkedCar(2, {9, 0, -9}, 0);
    SceneObject* occupied = ParkedCar(4, {-9, 0, -9}, 0);
    if (auto* car = occupied->GetComponent<DriveableCar>()) {
        car->driver.driverSO = engine::LoadDataAsset<DriverSO>(kCarDrivers);
        car->SeatNpcDriver(1);
    }
    PlaceParkedBikes();
}

}  // namespace content::gameplay
