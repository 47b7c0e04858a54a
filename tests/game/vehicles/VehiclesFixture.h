/*
 * Sets up shared state and a playable scene for the vehicle tests, then drives them by clicks and
 * simulated time. The constructor resets the global services and starts recording controller
 * changes; BuildWorld then creates the scene and wires the coordinator, and MakeCar adds cars. A
 * click passes through the input system and one step, after which the game code runs on stepped
 * time. Results come back through the recorded changes, the advertisement count and the visible
 * buttons. The destructor detaches what the globals still point to.
 */
#pragma once
// A small drivable world per test: flat ground, a walking character with its finder, the enter and
// exit buttons on a canvas, the follow and enter/exit cameras, the advertisement facade, and cars
// built in code with the parts the drivable car needs (door pivot, seat, door point, waypoints,
// wheel colliders, a HUD object shown while driving).
#include <memory>
#include <string>
#include <vector>

#include "content/services/ServicesScreens.h"
#include "content/ui/UiBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/input/InputSystem.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/services/AdsWrapper.h"
#include "game/vehicles/DriveableCar.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/PlayerInfo.h"
#include "packages/ads/AdManager.h"
#include "packages/ads/AdSettings.h"
#include "packages/car/CarController.h"
#include "packages/car/CarSceneManager.h"
#include "packages/car/CarSettings.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/VirtualCamera.h"
#include "tests/support/HeadlessWorld.h"

namespace vehicles_test {

using Driveable::Core::ControllerType;
using engine::SceneObject;
using engine::Vector3;

// A plain record of pointers into the scene, which owns nothing. MakeCar fills it and returns it
// by value; copies refer to the same car but have counters of their own.
struct TestCar {
    SceneObject* root = nullptr;
    DriveableCar* car = nullptr;
    car::CarController* controller = nullptr;
    engine::Rigidbody* body = nullptr;
    NavigateToTarget* mover = nullptr;
    engine::Transform* door = nullptr;
    engine::Transform* seat = nullptr;
    engine::Transform* target = nullptr;
    SceneObject* hud = nullptr;
    std::vector<engine::SphereCollider*> wheels;
    // These stay 0 unless CountHooks was called on this very record.
    int exits = 0, entered = 0;
};

class VehiclesTest : public testing_support::WorldTest {
protected:
    VehiclesTest() : store_(engine::PreferenceStore::OpenInMemory()) {
        // Prefs is given a raw pointer, so store_ has to live until the destructor clears it. An
        // in-memory store keeps saved values from passing between tests.
        engine::Prefs::Use(store_.get());
        ads::ResetSettingsForTests();
        Tovrin::Advertisement::AdsWrapper::ResetForTests();
        DriveableEnterExit::ResetForTests();
        car::ResetSettings();
        engine::Device::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // Held on the heap because the bus keeps working with its address; the callback appends
        // each change so tests can read their order.
        controllerBinding_ = std::make_unique<Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged>>(
            [this](Driveable::Core::OnControllerChanged e) { changes.push_back(e.controller); });
        Tovrin::Events::EventBus<Driveable::Core::OnControllerChanged>::Register(controllerBinding_.get());
    }
    // The body runs before the members are destroyed, so the binding is off the bus and Prefs has
    // let go of the store before either is freed.
    ~VehiclesTest() override {
        Tovrin::Events::EventBus<Driveable::Core::OnControllerChanged>::Deregister(controllerBinding_.get());
        ads::ResetSettingsForTests();
        engine::Prefs::Use(nullptr);
    }

    void BuildWorld() {
        engine::BuildScope scope;
        SceneObject* ground = Make("Ground");
        auto* box = ground->AddComponent<engine::BoxCollider>();
        box->SetSize({200, 1, 200});
        // Moves the 1-thick box down by half its height: the ground object stays at the origin and
        // the surface lies at y = 0.
        box->SetCenter({0, -0.5f, 0});
        content::BuildAdsOverlay(false);
        content::ui::EventSystem();
        SceneObject* managerObj = Make("CarSceneManager");
        carManager = managerObj->AddComponent<car::CarSceneManager>();

        SceneObject* mainCam = Make("MainCamera");
        mainCam->AddComponent<engine::Camera>();
        brain = mainCam->AddComponent<vcam::CameraBrain>();
        SceneObject* tpsCam = Make("TpsCamera");
        tpsCam->AddComponent<vcam::VirtualCamera>();
        thirdPerson = tpsCam->AddComponent<character::ThirdPersonCamera>();
        SceneObject* follow = Make("FollowCamera");
        followCam = follow->AddComponent<vcam::VirtualCamera>();
        SceneObject* exitCamObj = Make("EnterExitCamera");
        exitCam = exitCamObj->AddComponent<vcam::VirtualCamera>();
        SceneObject* tpsHud = Make("TpsHud");
        SceneObject* carHud = Make("CarHud");

        walker = Make("Walker");
        // Id 0 belongs to the original walker; a test that swaps characters gives the new one
        // another id.
        walker->AddComponent<PlayerInfo>()->id = 0;
        finder = walker->AddComponent<DriveableFinder>();

        SceneObject* canvas = content::ui::Canvas("HudCanvas");
        enterButton = content::ui::Button("EnterButton", canvas->transform(),
                                          content::ui::Place::At({1, 0}, {-120, 200}, {160, 80}), "Enter");
        SceneObject* badge = Make("AdBadge", enterButton->transform());
        // BadgeShown() reads child 0 of the button, so the badge must come before any child the
        // button builder made.
        badge->transform()->SetAsFirstSibling();
        exitButton = content::ui::Button("ExitButton", canvas->transform(),
                                         content::ui::Place::At({1, 1}, {-120, -120}, {160, 80}), "Exit");

        SceneObject* coordObj = Make("DriveableEnterExit");
        coordinator = coordObj->AddComponent<DriveableEnterExit>();
        coordinator->driveableButtons.enterButton = enterButton;
        coordinator->driveableButtons.exitButton = exitButton;
        coordinator->tpsCharacter.tpsCharacterController = walker->transform();
        coordinator->tpsCharacter.tpsGetToDriveableCharacter = engine::MakeTemplate("Clone", [this] {
            ++clonesMade;
            return SceneObject::Create("Clone");
        });
        coordinator->tpsCharacter.brainFollowCamera = brain;
        coordinator->tpsCharacter.vFollowCamera = followCam;
        coordinator->tpsCharacter.vEnterExitCamera = exitCam;
        // Objects grouped by control mode: on foot the camera and its HUD, in a car only the HUD,
        // since the follow camera is handed over separately above.
        coordinator->cameraCanvas.tps = {tpsCam, tpsHud};
        coordinator->cameraCanvas.car = {carHud};
        carHudObj = carHud;
    }

    // A parked car at `at`, facing +z, with its driver's door on the left (-x).
    TestCar MakeCar(const std::string& name, Vector3 at) {
        TestCar c;
        c.root = SceneObject::Create(name, at);
        // The root stays off until every part is attached and every reference filled, and is
        // switched on once at the end, so its components do not start half wired.
        c.root->SetActive(false);
        c.body = c.root->AddComponent<engine::Rigidbody>();
        c.body->SetMass(1200);
        auto* box = c.root->AddComponent<engine::BoxCollider>();
        // With its centre at y = 0.9 the body spans 0.5 to 1.3, clear of the ground, so the car
        // rests on its wheels and not on this box.
        box->SetSize({1.8f, 0.8f, 4.2f});
        box->SetCenter({0, 0.9f, 0});
        c.controller = c.root->AddComponent<car::CarController>();
        c.controller->useKeyboardInput = false;
        // Positions are local to the given parent, or to the car root when none is passed; c.root
        // must therefore exist before the first call.
        auto child = [&](const std::string& n, Vector3 local, engine::Transform* parent = nullptr) {
            SceneObject* o = SceneObject::Create(n, parent ? parent : c.root->transform());
            o->transform()->SetLocalPosition(local);
            return o->transform();
        };
        c.door = child("Door_FL", {-0.9f, 0.9f, 0.9f});
        c.seat = child("DriverSeat", {-0.4f, 0.6f, 0.1f});
        c.target = child("DoorStandPoint", {-1.5f, 0, 0.3f});
        // The stand point is at x = -1.5, 0.6 outside the door at -0.9. A yaw of 90 degrees turns
        // +z to +x, so a character standing there faces the car.
        c.target->SetLocalEulerAngles({0, 90, 0});
        engine::Transform* wheelsParent = child("WheelColliders", {});
        for (Vector3 w : {Vector3{-0.8f, 0.35f, 1.4f}, Vector3{0.8f, 0.35f, 1.4f}, Vector3{-0.8f, 0.35f, -1.4f},
                          Vector3{0.8f, 0.35f, -1.4f}}) {
            auto* s = child("Wheel", w, wheelsParent)->gameObject()->AddComponent<engine::SphereCollider>();
            // The radius equals the height of the wheel centres, 0.35, so the wheels just touch y
            // = 0 when the car is placed at ground level.
            s->SetRadius(0.35f);
            s->SetCenter({0, 0, 0});
            c.wheels.push_back(s);
        }
        // Made outside the car's hierarchy and hidden, so it shows only when the car's controller
        // list switches it on.
        c.hud = Make(name + "Lights");
        c.hud->SetActive(false);
        engine::Transform* ring = child("Waypoints", {});
        SceneObject* moverObj = ring->gameObject();
        c.mover = moverObj->AddComponent<NavigateToTarget>();
        c.mover->moveSpeed = 4;
        // The order is the walking order: front left, front, front right, rear right, rear, rear
        // left. Each point lies outside the body, whose half size is 0.9 by 2.1, so a path along
        // the ring does not cut through the car.
        for (Vector3 p : {Vector3{-1.8f, 0, 1.4f}, Vector3{0, 0, 3.2f}, Vector3{1.8f, 0, 1.4f}, Vector3{1.8f, 0, -1.6f},
                          Vector3{0, 0, -3.2f}, Vector3{-1.8f, 0, -1.6f}})
            c.mover->nodes.push_back(child("WP", p, ring));
        c.car = c.root->AddComponent<DriveableCar>();
        c.car->root = c.root->transform();
        c.car->target = c.target;
        c.car->leftDoorTransform = c.door;
        c.car->driverSeatTransform = c.seat;
        c.car->navigateToTarget = c.mover;
        c.car->activateWithController = {c.hud};
        for (auto* w : c.wheels) c.car->wheelColliders.push_back(w);
        c.root->SetActive(true);
        return c;
    }

    // Counts the car's own completion hooks (kept in the returned record).
    void CountHooks(TestCar& c) {
        // The listeners keep a reference to the caller's record, so it must outlive the car's
        // events; a copy made later would not be counted on.
        c.car->OnDriveableExited.AddListener([&c] { ++c.exits; });
        c.car->OnDriveableEntered.AddListener([&c] { ++c.entered; });
    }

    // Includes one step, so the click has been handled on return, but anything that takes time
    // still needs StepSeconds.
    void Click(const std::string& path) {
        engine().GetOrAddSystem<engine::InputSystem>().Apply(engine::InputEvent::ClickEvent(path));
        Step();
    }
    // Counts a null component as not shown, and a hidden parent hides its children too.
    bool Shown(engine::Component* c) const { return c && c->gameObject()->activeInHierarchy(); }
    // Looks only at the badge's own flag, which can be true while the button is hidden; check
    // Shown(enterButton) first.
    bool BadgeShown() const { return enterButton->transform()->GetChild(0)->gameObject()->activeSelf(); }
    // A running total, so compare it with an earlier reading when a test shows more than one.
    int RewardedShown() const { return ads::AdManager::Instance().rewardedAdsShown(); }
    // None stands for no change recorded yet.
    ControllerType Last() const { return changes.empty() ? ControllerType::None : changes.back(); }
    // Steps until the walker's next scan has run (scans come once a second).
    void WaitForScan() { StepSeconds(1.05f); }
    // Walks the player into the car: click, advertisement, walk round, door, seat.
    void EnterWithClick() {
        // The enter button must already be offered, so wait for a scan first. Eight seconds is a
        // fixed allowance for the whole sequence; slower movement settings would need more.
        Click("HudCanvas/EnterButton");
        StepSeconds(8);
    }

    std::unique_ptr<engine::PreferenceStore> store_;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged>> controllerBinding_;
    std::vector<ControllerType> changes;
    SceneObject* walker = nullptr;
    DriveableFinder* finder = nullptr;
    DriveableEnterExit* coordinator = nullptr;
    engine::ui::Button* enterButton = nullptr;
    engine::ui::Button* exitButton = nullptr;
    vcam::CameraBrain* brain = nullptr;
    vcam::VirtualCamera* followCam = nullptr;
    vcam::VirtualCamera* exitCam = nullptr;
    character::ThirdPersonCamera* thirdPerson = nullptr;
    car::CarSceneManager* carManager = nullptr;
    SceneObject* carHudObj = nullptr;
    int clonesMade = 0;
};

}  // namespace vehicles_test
