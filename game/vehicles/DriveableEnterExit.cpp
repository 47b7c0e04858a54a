/*
 * Runs the player's change between walking and driving. Finder hooks show the enter button and
 * bind its click; the click swaps the walker for a clone and sends it to the vehicle through that
 * vehicle's mover, and the arrival hands the clone to EnterDriveable. Mode changes travel as
 * OnControllerChanged events into ChangeController, which switches canvases, cameras and the
 * active player. The members driveable, currentDriveable, driveableInstanceID and cloneCharacter
 * carry one entry from click to exit, so they have to describe the same vehicle and clone
 * throughout.
 */
#include "game/vehicles/DriveableEnterExit.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/services/AdsWrapper.h"
#include "game/vehicles/ActiveDriveableBiker.h"
#include "game/vehicles/ActiveGetToDriveable.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/IDriveable.h"
#include "game/vehicles/ITrafficDriveable.h"
#include "game/vehicles/PlayerInfo.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/vcam/CameraBrain.h"
#include "packages/vcam/VirtualCamera.h"

using Driveable::IDriveable;
using Driveable::Core::OnActivePlayer;
using Driveable::Core::OnControllerChanged;
using Driveable::Core::OnDriveableCameraSwitch;
using Driveable::Core::OnTPSSelected;
using Tovrin::Advertisement::AdAction;
using Tovrin::Advertisement::AdsWrapper;
using Tovrin::Events::EventBus;

const int DriveableEnterExit::runHash = engine::Animator::StringToHash("Run");

namespace {
void SetObjectActive(engine::Component* c, bool on) {
    if (c && c->gameObject()) c->gameObject()->SetActive(on);
}
character::ThirdPersonCamera* ThirdPersonCameraOf(const Driveable::Core::CameraCanvas& canvas) {
    if (canvas.tps.empty() || !canvas.tps.front()) return nullptr;
    return canvas.tps.front()->GetComponent<character::ThirdPersonCamera>();
}
// Searches from t downwards, so callers must pass the vehicle's root or a parent of the component,
// not a sibling part.
IDriveable* DriveableIn(engine::Transform* t) {
    return t ? t->gameObject()->GetComponentInChildren<IDriveable>(true) : nullptr;
}
Driveable::ITrafficDriveable* TrafficDriveableIn(engine::Transform* t) {
    return t ? t->gameObject()->GetComponentInChildren<Driveable::ITrafficDriveable>(true) : nullptr;
}
}  // namespace

// A stored player that has since been switched off counts as none, for example the walker after a
// clone has replaced it.
engine::SceneObject* DriveableEnterExit::GetActivePlayer() const {
    engine::SceneObject* p = activePlayer.get();
    return p && p->activeInHierarchy() ? p : nullptr;
}

// Free means that SetupEnterButton lets the player in without an advertisement; an id that is not
// listed costs one.
bool DriveableEnterExit::IsFree(int id) const {
    return std::find(driveableInstanceIDs.begin(), driveableInstanceIDs.end(), id) != driveableInstanceIDs.end();
}

// Each id is held once, however often it is added. OnStart empties the list, so ids have to be
// added after it has run.
void DriveableEnterExit::AddFreeDriveable(int id) {
    if (!IsFree(id)) driveableInstanceIDs.push_back(id);
}

void DriveableEnterExit::OnEnable() {
    foundSubscription_ = DriveableFinder::OnDriveableFoundAction.Subscribe([this](bool f) { DriveableFound(f); });
    enterSubscription_ = DriveableFinder::OnDriveableEnterAction.Subscribe([this](int id) { SetupEnterButton(id); });
    reachedSubscription_ =
        NavigateToTarget::OnDestinationReachedAction.Subscribe([this](NavigateToTarget* m) { OnReachedDriveable(m); });
    controllerChangedEventBinding = std::make_unique<Tovrin::Events::EventBinding<OnControllerChanged>>(
        this, &DriveableEnterExit::OnControllerChangedEvent);
    // The bus is given a raw pointer while the unique_ptr member keeps ownership, so the binding
    // has to stay alive until OnDisable deregisters it.
    EventBus<OnControllerChanged>::Register(controllerChangedEventBinding.get());
    tpsSelectedEventBinding =
        std::make_unique<Tovrin::Events::EventBinding<OnTPSSelected>>(this, &DriveableEnterExit::OnTPSSelectedEvent);
    EventBus<OnTPSSelected>::Register(tpsSelectedEventBinding.get());
    // Levels place the character this coordinator names, not whichever walker they find first.
    engine::Ref<DriveableEnterExit> self(this);
    // Captures a Ref instead of this, so a level asking after the coordinator is gone gets null
    // and not a dangling pointer.
    LevelInfo::walkingCharacterSource = [self]() -> engine::Transform* {
        return self ? self->tpsCharacter.tpsCharacterController.get() : nullptr;
    };
}

void DriveableEnterExit::OnDisable() {
    foundSubscription_.Reset();
    enterSubscription_.Reset();
    reachedSubscription_.Reset();
    // Deregister comes before reset: the other way round, the bus would hold a pointer to a freed
    // binding.
    EventBus<OnControllerChanged>::Deregister(controllerChangedEventBinding.get());
    EventBus<OnTPSSelected>::Deregister(tpsSelectedEventBinding.get());
    controllerChangedEventBinding.reset();
    tpsSelectedEventBinding.reset();
    LevelInfo::walkingCharacterSource = nullptr;
}

void DriveableEnterExit::OnControllerChangedEvent(OnControllerChanged e) {
    ChangeController(e.controller);
}

void DriveableEnterExit::OnTPSSelectedEvent(OnTPSSelected e) {
    SetupControllerCharacter(e.tps.get());
}

void DriveableEnterExit::OnStart() {
    if (auto* b = driveableButtons.enterButton.get()) b->gameObject()->SetActive(false);
    if (auto* b = driveableButtons.exitButton.get()) b->gameObject()->SetActive(false);
    driveableInstanceIDs.clear();
    // The camera is aimed at the walker before the mode event below, so the third-person view has
    // its target by the time it is shown.
    if (auto* cam = ThirdPersonCameraOf(cameraCanvas)) cam->SetTarget(tpsCharacter.tpsCharacterController.get());
    if (auto* walker = tpsCharacter.tpsCharacterController.get()) walker->gameObject()->SetActive(true);
    // This comes back to ChangeController through the binding made in OnEnable; that pass also
    // sets the first active player.
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(ControllerType::TPS));
}

void DriveableEnterExit::DriveableFound(bool isFound) {
    engine::ui::Button* enter = driveableButtons.enterButton.get();
    if (!enter) return;
    enter->gameObject()->SetActive(isFound);
    // SetupEnterButton appends its listener, so losing a vehicle has to clear the button.
    // Otherwise a click at the next vehicle would run the previous vehicle's action too.
    if (!isFound) enter->onClick.RemoveAllListeners();
}

void DriveableEnterExit::SetupEnterButton(int driveableID) {
    // Traffic is tested first and leaves this method early, so neither the id comparison nor the
    // free list applies to it. currentDriveable is filled in later by TrafficEnterProcess, once
    // the drivable copy exists.
    if (Driveable::ITrafficDriveable* traffic = TrafficDriveableIn(driveable.get())) {
        // A traffic vehicle always costs an advertisement: what the player gets is a new car.
        engine::ui::Button* enter = driveableButtons.enterButton.get();
        if (!enter) return;
        if (enter->transform()->childCount() > 0) enter->transform()->GetChild(0)->gameObject()->SetActive(true);
        engine::Ref<DriveableEnterExit> self(this);
        // The advertisement takes time, and the traffic vehicle may be gone when it ends. The Ref
        // is therefore tested again in the reward callback before the entry starts.
        engine::Ref<Driveable::ITrafficDriveable> target(traffic);
        enter->onClick.AddListener([self, target] {
            if (!self) return;
            AdsWrapper* ads = AdsWrapper::GetInstance();
            if (!ads) return;
            engine::Ref<AdsWrapper> adsRef(ads);
            ads->ShowRewardedAds(AdAction(self.get(),
                                          [self, target] {
                                              if (self && target) self->TrafficEnterProcess(target.get());
                                          }),
                                 nullptr, AdAction(ads, [adsRef] { adsRef->ShowAdNotAvailable(); }));
        });
        return;
    }
    IDriveable* found = DriveableIn(driveable.get());
    if (!found) return;
    currentDriveable = found;
    driveableInstanceID = found->DriveableInstanceID();
    // The finder's id must belong to the vehicle under driveable. If it reports 9 while driveable
    // holds 7, no click action is bound.
    if (driveableInstanceID != driveableID) return;
    engine::ui::Button* enter = driveableButtons.enterButton.get();
    if (!enter) return;
    engine::Transform* badge = enter->transform()->childCount() > 0 ? enter->transform()->GetChild(0) : nullptr;
    engine::Ref<DriveableEnterExit> self(this);
    if (IsFree(driveableInstanceID)) {
        if (badge) badge->gameObject()->SetActive(false);
        enter->onClick.AddListener([self] {
            if (self) self->EnterProcess();
        });
        return;
    }
    if (badge) badge->gameObject()->SetActive(true);
    enter->onClick.AddListener([self] {
        if (!self) return;
        AdsWrapper* ads = AdsWrapper::GetInstance();
        if (!ads) return;
        engine::Ref<AdsWrapper> adsRef(ads);
        // The entry starts only once the advertisement has paid out; a closed one changes nothing.
        ads->ShowRewardedAds(AdAction(self.get(), [self] { self->EnterProcess(); }), nullptr,
                             AdAction(ads, [adsRef] { adsRef->ShowAdNotAvailable(); }));
    });
}

// Publishes the id of the chosen character so that the clone and the bike rider look like the
// walker. Without a PlayerInfo the previous indices stay. It runs before each clone is made, on
// each mode change and on the exit click.
void DriveableEnterExit::CopyPlayerInfoId() {
    engine::Transform* walker = tpsCharacter.tpsCharacterController.get();
    if (!walker) return;
    if (auto* info = walker->gameObject()->GetComponent<PlayerInfo>()) {
        ActiveGetToDriveable::activeIndex = info->id;
        // The rider a bike shows is the same person.
        ActiveDriveableBiker::index = info->id;
    }
}

void DriveableEnterExit::EnterProcess() {
    IDriveable* vehicle = currentDriveable.get();
    engine::Transform* walker = tpsCharacter.tpsCharacterController.get();
    if (!vehicle || !walker) return;
    if (auto* b = driveableButtons.enterButton.get()) b->gameObject()->SetActive(false);
    // One clone exists at a time: the one left from an earlier entry goes before its replacement
    // is made.
    if (auto* old = cloneCharacter.get()) engine::Destroy(old->gameObject());
    CopyPlayerInfoId();
    if (!tpsCharacter.tpsGetToDriveableCharacter) {
        engine::Log::Error("DriveableEnterExit: no clone template set, the entry cannot start");
        return;
    }
    // The clone appears exactly where the walker stands and looks, so hiding the walker a moment
    // later reads as the same person starting to run.
    engine::SceneObject* clone =
        engine::Instantiate(tpsCharacter.tpsGetToDriveableCharacter, walker->position(), walker->rotation());
    // Must be stored before the mode event below: the TPSDriveable case points the follow camera
    // at cloneCharacter and makes it the active player.
    cloneCharacter = clone->transform();
    if (auto* anim = clone->GetComponentInChildren<engine::Animator>()) anim->CrossFadeInFixedTime(runHash, 0.5f);
    walker->gameObject()->SetActive(false);
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(ControllerType::TPSDriveable));
    // Both ends of the walk are set before the path is requested. The arrival comes back through
    // OnReachedDriveable, which continues the entry; a vehicle without a mover starts no walk
    // here.
    if (NavigateToTarget* mover = vehicle->NavigateTo()) {
        mover->toMove = clone->transform();
        mover->destination = vehicle->Target();
        mover->FindTheShortestPath();
    }
}

void DriveableEnterExit::TrafficEnterProcess(Driveable::ITrafficDriveable* traffic) {
    engine::Transform* walker = tpsCharacter.tpsCharacterController.get();
    engine::Transform* from = driveable.get();
    if (!traffic || !walker || !from) return;
    if (auto* b = driveableButtons.enterButton.get()) b->gameObject()->SetActive(false);
    // The pose is copied before the spawn call, so the new vehicle gets the place where the player
    // met the traffic vehicle even if that call moves it.
    const engine::Vector3 position = from->position();
    const engine::Quaternion rotation = from->rotation();
    IDriveable* copy = traffic->SpawnDriveableAndRespawnAI(position, rotation);
    if (!copy) return;
    // All three members move to the copy together. OnReachedDriveable compares the id with
    // currentDriveable, and the exit click looks for its vehicle under driveable, so a member
    // still on the traffic vehicle would break the entry or the exit.
    currentDriveable = copy;
    driveableInstanceID = copy->DriveableInstanceID();
    driveable = copy->Root();
    if (auto* old = cloneCharacter.get()) engine::Destroy(old->gameObject());
    CopyPlayerInfoId();
    if (!tpsCharacter.tpsGetToDriveableCharacter) {
        engine::Log::Error("DriveableEnterExit: no clone template set, the entry cannot start");
        return;
    }
    // Here the clone starts facing the way the new vehicle points, unlike EnterProcess, which
    // keeps the walker's rotation. The walker's direction is used only when the copy has no root.
    const engine::Vector3 forward = copy->Root() ? copy->Root()->forward() : walker->forward();
    engine::SceneObject* clone = engine::Instantiate(tpsCharacter.tpsGetToDriveableCharacter, walker->position(),
                                                     engine::Quaternion::LookRotation(forward));
    cloneCharacter = clone->transform();
    // A kinematic body is not pushed by forces or collisions, so physics does not fight the mover
    // that carries the clone.
    if (auto* body = clone->GetComponent<engine::Rigidbody>()) body->SetIsKinematic(true);
    if (auto* anim = clone->GetComponentInChildren<engine::Animator>()) anim->CrossFadeInFixedTime(runHash, 0.5f);
    walker->gameObject()->SetActive(false);
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(ControllerType::TPSDriveable));
    if (NavigateToTarget* mover = copy->NavigateTo()) {
        mover->toMove = clone->transform();
        mover->destination = copy->Target();
        mover->FindTheShortestPath();
    }
}

void DriveableEnterExit::OnReachedDriveable(NavigateToTarget* mover) {
    IDriveable* vehicle = currentDriveable.get();
    if (!driveable || !vehicle) return;
    // The id noted when the entry was set up must still match the current vehicle, or the arrival
    // is ignored.
    if (driveableInstanceID != vehicle->DriveableInstanceID()) return;
    // Walk-around movers of other vehicles report too; only this vehicle's own walk ends an approach.
    if (mover && vehicle->NavigateTo() != mover) return;
    // From here the vehicle runs the seating with the clone; a null mover also gets this far,
    // because the check above compares only a given one.
    vehicle->EnterDriveable(cloneCharacter.get());
}

// Brings the screen to a blank state from which each mode switches on just what it needs, so no
// mode has to know which one came before.
void DriveableEnterExit::DisableAllCameraCanvas() {
    for (auto* list : {&cameraCanvas.tps, &cameraCanvas.car, &cameraCanvas.bike, &cameraCanvas.heli})
        for (auto& o : *list)
            if (o) o->SetActive(false);
    // The brain stays on: the main camera and its listener must never stop, whatever is live.
    SetObjectActive(tpsCharacter.vFollowCamera.get(), false);
    SetObjectActive(tpsCharacter.vEnterExitCamera.get(), false);
    CopyPlayerInfoId();
}

// Moves the follow camera to the third-person camera's pose, so the view continues from where the
// player last saw it. The third-person object is already inactive by now, but its transform can
// still be read. Call it before the follow camera is switched on.
void DriveableEnterExit::HandCameraOver() {
    if (cameraCanvas.tps.empty() || !cameraCanvas.tps.front()) return;
    engine::Transform* tpsCamera = cameraCanvas.tps.front()->transform();
    if (auto* follow = tpsCharacter.vFollowCamera.get())
        follow->transform()->SetPositionAndRotation(tpsCamera->position(), tpsCamera->rotation());
    EventBus<OnDriveableCameraSwitch>::Raise(OnDriveableCameraSwitch(tpsCamera));
}

void DriveableEnterExit::SetActivePlayer(engine::SceneObject* player) {
    activePlayer = player;
    // Raised for a null player as well, so listeners must expect an empty transform.
    EventBus<OnActivePlayer>::Raise(OnActivePlayer(player ? player->transform() : nullptr));
}

engine::Routine DriveableEnterExit::ShowExitButtonLater() {
    co_await engine::Seconds(2);
    // The clone is checked again after the wait, so a drive whose clone has gone by then shows no
    // button.
    SetupExitButton();
}

// Applies one control mode: everything off first, then the parts of the new mode. Modes that break
// out of the switch also set the active player, while None, TPSDriveableBrain and TPSExitDriveable
// return early and keep the previous one.
void DriveableEnterExit::ChangeController(ControllerType c) {
    // Recorded even for modes that return early, because SetupControllerCharacter relies on it to
    // tell whether the player is on foot.
    current_ = c;
    DisableAllCameraCanvas();
    // A pending exit button belongs to the drive that just ended.
    StopRoutine(exitButtonRoutine_);
    exitButtonRoutine_ = {};
    engine::SceneObject* player = nullptr;
    switch (c) {
        case ControllerType::None:
            return;
        case ControllerType::TPS: {
            for (auto& o : cameraCanvas.tps)
                if (o) o->SetActive(true);
            // Makes the walker visible again after an entry has hidden it; where it stands is not
            // changed here.
            if (auto* walker = tpsCharacter.tpsCharacterController.get()) {
                walker->gameObject()->SetActive(true);
                player = walker->gameObject();
            }
            break;
        }
        case ControllerType::TPSDriveable: {
            if (auto* follow = tpsCharacter.vFollowCamera.get()) follow->SetFollow(cloneCharacter.get());
            HandCameraOver();
            SetObjectActive(tpsCharacter.brainFollowCamera.get(), true);
            SetObjectActive(tpsCharacter.vFollowCamera.get(), true);
            player = cloneCharacter ? cloneCharacter->gameObject() : nullptr;
            break;
        }
        case ControllerType::TPSDriveableBrain:
            // Hands over the camera pose and keeps the brain on, but switches on no virtual camera
            // itself.
            HandCameraOver();
            SetObjectActive(tpsCharacter.brainFollowCamera.get(), true);
            return;
        case ControllerType::TPSExitDriveable:
            if (auto* exitCam = tpsCharacter.vEnterExitCamera.get()) {
                // The exit camera frames the vehicle and not the clone, so the shot holds still
                // while the person climbs out.
                exitCam->SetFollow(driveable.get());
                exitCam->SetLookAt(driveable.get());
            }
            SetObjectActive(tpsCharacter.vEnterExitCamera.get(), true);
            SetObjectActive(tpsCharacter.brainFollowCamera.get(), true);
            return;
        case ControllerType::Car:
        case ControllerType::Bike:
        case ControllerType::Helicopter: {
            // The button waits two seconds. A mode change within that time stops the routine
            // above, so leaving the Car mode after one second never shows it.
            exitButtonRoutine_ = StartRoutine(ShowExitButtonLater());
            auto& list = c == ControllerType::Car    ? cameraCanvas.car
                         : c == ControllerType::Bike ? cameraCanvas.bike
                                                     : cameraCanvas.heli;
            for (auto& o : list)
                if (o) o->SetActive(true);
            // Without a vehicle or root the player stays null, and that is what SetActivePlayer
            // then announces.
            if (IDriveable* vehicle = currentDriveable.get())
                if (vehicle->Root()) player = vehicle->Root()->gameObject();
            break;
        }
    }
    SetActivePlayer(player);
}

void DriveableEnterExit::SetupExitButton() {
    engine::ui::Button* exit = driveableButtons.exitButton.get();
    // ExitDriveable needs the clone that sat down, so without one no exit is offered.
    if (!cloneCharacter || !exit) return;
    exit->gameObject()->SetActive(true);
    engine::Ref<DriveableEnterExit> self(this);
    // SetListener is used here in place of AddListener: this runs once per drive, and appended
    // handlers would pile up and exit several times on one click.
    exit->onClick.SetListener([self] {
        if (!self) return;
        // Hidden first: a second click in the same moment finds no button and starts no second exit.
        if (auto* b = self->driveableButtons.exitButton.get()) {
            if (!b->gameObject()->activeSelf()) return;
            b->gameObject()->SetActive(false);
        }
        self->CopyPlayerInfoId();
        // The vehicle is looked up at the moment of the click, so the handler holds no pointer
        // that could outlive it.
        if (IDriveable* vehicle = DriveableIn(self->driveable.get()))
            vehicle->ExitDriveable(self->cloneCharacter.get());
    });
}

void DriveableEnterExit::SetupControllerCharacter(engine::SceneObject* controllerCharacter) {
    if (!controllerCharacter) return;
    // A swap while the clone sits in a vehicle would leave the vehicle driven by nobody.
    if (current_ != ControllerType::TPS && current_ != ControllerType::None) {
        engine::Log::Warning("DriveableEnterExit: character swap ignored while not on foot");
        return;
    }
    if (auto* old = tpsCharacter.tpsCharacterController.get())
        if (old->gameObject() != controllerCharacter) old->gameObject()->SetActive(false);
    tpsCharacter.tpsCharacterController = controllerCharacter->transform();
    if (auto* cam = ThirdPersonCameraOf(cameraCanvas)) cam->SetTarget(controllerCharacter->transform());
    controllerCharacter->SetActive(true);
    // The mode raised is the controller member, not current_. It comes after the swap, so the
    // ChangeController pass copies the new character's PlayerInfo id and, for TPS, makes that
    // character the active player.
    EventBus<OnControllerChanged>::Raise(OnControllerChanged(controller));
}
