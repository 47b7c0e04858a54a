#pragma once
// The one coordinator of who the player controls: the walking character, its clone while it walks
// to a vehicle and climbs in or out, or the vehicle. It offers the enter button while the finder
// sees a vehicle (behind a rewarded advertisement until the player has left that vehicle once),
// walks the clone to the door, hands it to the vehicle, and on every OnControllerChanged switches
// cameras, HUD canvases and the active player. Once driving, the exit button appears after 2 s.
#include <memory>
#include <vector>

#include "engine/core/Routine.h"
#include "game/core/ControllerType.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "game/vehicles/DriveableCore.h"

class NavigateToTarget;
namespace Driveable {
class IDriveable;
class ITrafficDriveable;
}  // namespace Driveable

class DriveableEnterExit final : public Tovrin::Singleton::Singleton<DriveableEnterExit> {
public:
    using ControllerType = Driveable::Core::ControllerType;

    // Editor data.
    ControllerType controller = ControllerType::TPS;  // raised after a character swap
    Driveable::Core::DriveableButtons driveableButtons;
    Driveable::Core::TPSCharacter tpsCharacter;
    Driveable::Core::CameraCanvas cameraCanvas;

    static const int runHash;

    // Run-time state, read and written by the vehicles and the finder.
    engine::Ref<Driveable::IDriveable> currentDriveable;
    engine::Ref<engine::SceneObject> activePlayer;
    int driveableInstanceID = 0;
    engine::Ref<engine::Transform> driveable;
    engine::Ref<engine::Transform> cloneCharacter;
    std::vector<int> driveableInstanceIDs;  // entered without an advertisement

    // What the player controls now, if it is still active.
    engine::SceneObject* GetActivePlayer() const;
    const Driveable::Core::TPSCharacter& TpsCharacter() const { return tpsCharacter; }
    void SetTpsCharacter(const Driveable::Core::TPSCharacter& record) { tpsCharacter = record; }
    bool IsFree(int id) const;
    // Adds the id to the free list unless it is there already.
    void AddFreeDriveable(int id);

    void DriveableFound(bool isFound);
    void SetupEnterButton(int driveableID);
    // The mover that arrived is passed along; only the current vehicle's own mover starts an entry.
    void OnReachedDriveable(NavigateToTarget* mover);
    void SetupControllerCharacter(engine::SceneObject* controllerCharacter);
    void ChangeController(ControllerType onController);
    void SetupExitButton();
    void DisableAllCameraCanvas();

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    void EnterProcess();
    // Swaps the traffic vehicle for its drivable copy and walks the clone to the copy's door.
    void TrafficEnterProcess(Driveable::ITrafficDriveable* traffic);
    void HandCameraOver();
    void CopyPlayerInfoId();
    void SetActivePlayer(engine::SceneObject* player);
    engine::Routine ShowExitButtonLater();
    void OnControllerChangedEvent(Driveable::Core::OnControllerChanged e);
    void OnTPSSelectedEvent(Driveable::Core::OnTPSSelected e);

    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnControllerChanged>> controllerChangedEventBinding;
    std::unique_ptr<Tovrin::Events::EventBinding<Driveable::Core::OnTPSSelected>> tpsSelectedEventBinding;
    engine::Hook<bool>::Subscription foundSubscription_;
    engine::Hook<int>::Subscription enterSubscription_;
    engine::Hook<NavigateToTarget*>::Subscription reachedSubscription_;
    engine::RoutineHandle exitButtonRoutine_;
    ControllerType current_ = ControllerType::None;
};
