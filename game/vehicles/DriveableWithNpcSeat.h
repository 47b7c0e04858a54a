#pragma once
// A drivable vehicle whose seat may come with an NPC in it (the car and the bike): the NPC data and
// seat, the hand and foot targets, where the player grabs him and where he is put down. A vehicle
// taken from traffic is a fresh copy that waits for the traffic vehicle's announcement and seats
// the very model the traffic vehicle showed; every other vehicle ignores it.
#include <string>

#include "game/vehicles/DriveableCore.h"
#include "game/vehicles/DriveableVehicle.h"

namespace engine {
class Animator;
}
class AnimationEvents;

class DriveableWithNpcSeat : public DriveableVehicle {
public:
    // Editor data.
    Driveable::Core::Driver driver;
    Driveable::Core::DriverIK driverIK;
    engine::Ref<engine::Transform> npcDriverDropTransform, npcDriverGrabPointTransform;

    // The driver data of this vehicle is dropped when the announcement names this vehicle.
    void RemoveDriverSO(Driveable::Core::OnDriverSORemove soRemove);
    // The traffic hand-over calls this on the replacement it has just made: only a vehicle waiting
    // for its NPC seats the one that the next OnTrafficToDriveable names.
    void AwaitTrafficDriver() { awaitingTrafficDriver = true; }
    bool IsAwaitingTrafficDriver() const { return awaitingTrafficDriver; }
    // Seats NPC model `driverIndex` of the driver data with hands and feet on the controls. False,
    // with a warning, for an index the data does not list or when someone sits there already.
    bool SeatNpcDriver(int driverIndex);
    engine::SceneObject* npcDriver() const { return npcDriverClone.get(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // `role` and `vehicle` word the warnings ("driver", "car").
    DriveableWithNpcSeat(const char* role, const char* vehicle) : role_(role), vehicle_(vehicle) {}
    // Seats the NPC the hand-over announced, when this is the copy waiting for him.
    void TakeTrafficDriver(Driveable::Core::OnTrafficToDriveable event);
    // The pulled-out NPC is on his own now: off the seat, gone after a while, and running away.
    void ReleaseNpcDriver();

    engine::Ref<engine::SceneObject> npcDriverClone;
    engine::Ref<engine::Animator> npcDriverAnimator;
    engine::Ref<AnimationEvents> npcAnimationEvents;
    bool awaitingTrafficDriver = false;

private:
    const char* role_;
    const char* vehicle_;
    Tovrin::Events::EventBinding<Driveable::Core::OnTrafficToDriveable> trafficBinding_{
        this, &DriveableWithNpcSeat::TakeTrafficDriver};
    Tovrin::Events::EventBinding<Driveable::Core::OnDriverSORemove> removeBinding_{
        this, &DriveableWithNpcSeat::RemoveDriverSO};
};
