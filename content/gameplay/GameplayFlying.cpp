// Flying in the gameplay scene: the helicopter made flyable ("Driveable_Helicopter": walk-around
// points, seat, door handle, enter camera), its helipad in a corner of the plaza, the flight HUD
// (exit, lift pedals, a stick for touch, the keys), and the follow camera that takes over while
// a pilot sits in it.
#include <string>

#include "content/gameplay/GameplayParts.h"
#include "content/ui/UiBuilder.h"
#include "content/vehicles/Helicopter.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/KeyShortcut.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/CharacterJoystick.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DriveableHelicopter.h"
#include "game/vehicles/MirroredButton.h"
#include "game/vehicles/TouchAxisButton.h"
#include "packages/heli/HelicopterController.h"
#include "packages/heli/HelicopterFollowCamera.h"
#include "packages/vcam/VirtualCamera.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {

engine::Transform* Part(SceneObject* o, const char* name) {
    return o->transform()->Find(name);
}

SceneObject* Point(const std::string& name, engine::Transform* parent, Vector3 local) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(local);
    return o;
}

// A concrete square with a painted H, flush with the plaza: something to land on.
void BuildHelipad(Vector3 at) {
    SceneObject* pad = SceneObject::Create("Helipad", at);
    auto cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    auto slab = [&](const std::string& name, Vector3 pos, Vector3 scale, Color color) {
        SceneObject* o = SceneObject::Create(name, pad->transform());
        o->transform()->SetLocalPosition(pos);
        o->transform()->SetLocalScale(scale);
        o->AddComponent<engine::MeshFilter>()->sharedMesh = cube;
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(PropMaterial("Helipad" + name, color));
    };
    slab("Deck", {0, 0.02f, 0}, {14, 0.04f, 14}, Color(0.32f, 0.34f, 0.36f, 1));
    slab("Ring", {0, 0.045f, 0}, {11, 0.01f, 11}, Color(0.95f, 0.8f, 0.15f, 1));
    slab("RingInner", {0, 0.05f, 0}, {10, 0.01f, 10}, Color(0.32f, 0.34f, 0.36f, 1));
    slab("HLeft", {-1.6f, 0.055f, 0}, {0.7f, 0.01f, 5}, Color::white);
    slab("HRight", {1.6f, 0.055f, 0}, {0.7f, 0.01f, 5}, Color::white);
    slab("HBar", {0, 0.055f, 0}, {2.6f, 0.01f, 0.7f}, Color::white);
}

}  // namespace

void MakeDriveableHelicopter(SceneObject* heli) {
    engine::Transform* t = heli->transform();
    auto* drive = heli->AddComponent<DriveableHelicopter>();
    drive->root = t;
    drive->target = Part(heli, "ExitPoint");
    drive->driverSeatTransform = Part(heli, "Seat");
    drive->doorHandleIK = Part(heli, "DoorHandle");
    drive->cameraTransform = Part(heli, "CameraTarget");
    if (engine::Transform* seat = drive->driverSeatTransform.get()) {
        drive->driverIK.leftHandIK = seat->Find("LeftHand");
        drive->driverIK.rightHandIK = seat->Find("RightHand");
        drive->driverIK.leftFootIK = seat->Find("LeftFoot");
        drive->driverIK.rightFootIK = seat->Find("RightFoot");
    }
    // Watches the pilot climb in from beside the cabin.
    SceneObject* enterCam = Point("EnterExitCamera", t, {-7, 3.2f, 5});
    enterCam->transform()->LookAt(t->position() + Vector3{-1, 1.4f, 0.4f});
    auto* vcam = enterCam->AddComponent<vcam::VirtualCamera>();
    vcam->blendTime = 0.5f;
    enterCam->SetActive(false);
    drive->enterExitCamera = enterCam;

    // Round the nose or the tail (clear of the rotor mast), ending at the left door.
    SceneObject* ring = Point("Waypoints", t, {});
    auto* mover = ring->AddComponent<NavigateToTarget>();
    mover->moveSpeed = 4.5f;
    const Vector3 points[] = {{-2.6f, 0, 3.2f}, {0, 0, 4.2f},      {2.6f, 0, 3.2f},  {2.6f, 0, -2.5f},
                              {1.2f, 0, -7.0f}, {-1.2f, 0, -7.0f}, {-2.6f, 0, -2.5f}};
    for (size_t i = 0; i < std::size(points); ++i)
        mover->nodes.push_back(Point("Waypoint" + std::to_string(i), ring->transform(), points[i])->transform());
    drive->navigateToTarget = mover;

    // It collects and lands on goals like the player's other vehicles.
    heli->AddComponent<Collector>()->onVehicle = true;
}

void RegisterFlyingTemplates() {
    engine::RegisterTemplate(kDriveableHelicopterTemplate, [] {
        SceneObject* heli = BuildHelicopter();
        MakeDriveableHelicopter(heli);
        return heli;
    });
}

void BuildFlying(const Screens& screens, DriveableEnterExit* coordinator) {
    // The follow camera knows the game's pilot-seated notification only through this pointer.
    heli::HelicopterFollowCamera::targetNotification = &DriveableHelicopter::OnDriveableEnteredAction;
    SceneObject* camObj = SceneObject::Create("HelicopterCamera");
    auto* cam = camObj->AddComponent<vcam::VirtualCamera>();
    cam->blendTime = 0.6f;
    cam->lens.farClipPlane = 1500;
    // Looks down far enough from the anchor above and behind to keep the whole machine in view.
    camObj->AddComponent<heli::HelicopterFollowCamera>()->tiltAngle = 15;
    camObj->SetActive(false);

    // The flight HUD: exit, lift up and down, a stick for pitch and roll, and the keys.
    engine::Transform* in = screens.inGame->transform();
    SceneObject* hud = ui::Panel("HeliHud", in, ui::Place::Fill());
    engine::ui::Button* exit = ui::Button("ExitButton", hud->transform(), ui::Place::At({1, 0}, {-110, 470}, {190, 90}),
                                          "Exit [F]", Color(0.8f, 0.3f, 0.2f, 1));
    exit->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::F, engine::KeyCode::Return};
    // One exit for every vehicle: this button hands its click to the coordinator's, and shows
    // only while that one is offered (two seconds into the flight).
    auto* mirror = hud->AddComponent<MirroredButton>();
    mirror->source = coordinator->driveableButtons.exitButton;
    mirror->mirror = exit;
    exit->gameObject()->SetActive(false);

    auto lift = [&](const std::string& name, float y, const std::string& label, float value) {
        engine::ui::Button* b = ui::Button(name, hud->transform(), ui::Place::At({1, 0}, {-110, y}, {170, 90}), label,
                                           Color(0.2f, 0.5f, 0.8f, 0.85f));
        auto* axis = b->gameObject()->AddComponent<TouchAxisButton>();
        axis->axisName = "Lift";
        axis->pressedValue = value;
    };
    lift("LiftUpButton", 215, "Up [Space]", 1);
    lift("LiftDownButton", 110, "Down [Ctrl]", -1);

    SceneObject* base =
        ui::Image("StickBase", hud->transform(), ui::Place::At({0, 0}, {190, 190}, {220, 220}), Color(1, 1, 1, 0.18f))
            ->gameObject();
    ui::Image("Knob", base->transform(), ui::Place::Center({0, 0}, {96, 96}), Color(1, 1, 1, 0.55f))
        ->gameObject()
        ->AddComponent<CharacterJoystick>();
    ui::Label("Keys", hud->transform(), ui::Place::At({0.5f, 1}, {0, -130}, {1100, 40}),
              "W/S pitch   A/D roll   Q/E turn   Space up   Ctrl down   F exit", 24, Color(1, 1, 1, 0.85f));
    hud->SetActive(false);

    coordinator->cameraCanvas.heli = {hud, camObj};

    // The helipad in the plaza's far corner, clear of the levels' marks and the parked cars.
    const Vector3 pad{20, 0, -18};
    BuildHelipad(pad);
    SceneObject* heli = engine::Instantiate(engine::FindTemplate(kDriveableHelicopterTemplate), pad,
                                            engine::Quaternion::Euler({0, 0, 0}));
    heli->SetName("Helicopter");
}

}  // namespace content::gameplay
