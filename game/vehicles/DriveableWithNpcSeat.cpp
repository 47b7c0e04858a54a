/*
 * Fills and empties the NPC seat in response to two bus events. Once AwaitTrafficDriver has armed
 * the vehicle, the next OnTrafficToDriveable event passes through TakeTrafficDriver into
 * SeatNpcDriver, which keeps the seated model until ReleaseNpcDriver lets it go. A set
 * npcDriverClone marks the seat as taken, and the driver data must still be in place when the
 * event arrives.
 */
#include "game/vehicles/DriveableWithNpcSeat.h"

#include "engine/anim/Animator.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/DriverSO.h"
#include "packages/character/CharacterParts.h"

using Driveable::Core::OnDriverSORemove;
using Driveable::Core::OnTrafficToDriveable;
using Tovrin::Events::EventBus;

void DriveableWithNpcSeat::OnEnable() {
    DriveableVehicle::OnEnable();
    EventBus<OnTrafficToDriveable>::Register(&trafficBinding_);
    EventBus<OnDriverSORemove>::Register(&removeBinding_);
}

void DriveableWithNpcSeat::OnDisable() {
    DriveableVehicle::OnDisable();
    EventBus<OnTrafficToDriveable>::Deregister(&trafficBinding_);
    EventBus<OnDriverSORemove>::Deregister(&removeBinding_);
}

void DriveableWithNpcSeat::RemoveDriverSO(OnDriverSORemove soRemove) {
    if (soRemove.id != RootInstanceID()) return;
    driver.driverSO = nullptr;
    driver.driverTransform = nullptr;
}

void DriveableWithNpcSeat::TakeTrafficDriver(OnTrafficToDriveable event) {
    // Every vehicle hears this; only the replacement the hand-over just made takes the NPC, once.
    if (!awaitingTrafficDriver || npcDriverClone) return;
    // Returning here leaves the wait armed, so a later announcement can still seat someone once
    // data and seat are set.
    if (!driver.driverSO || driver.driverSO->drivers.empty() || !driver.driverTransform) return;
    // Cleared before seating, so a failed SeatNpcDriver is not tried again on the next event.
    awaitingTrafficDriver = false;
    SeatNpcDriver(event.driverIndex);
}

bool DriveableWithNpcSeat::SeatNpcDriver(int driverIndex) {
    if (npcDriverClone) return false;
    const Driveable::Core::SeatedNpc npc =
        Driveable::Core::SeatNpc(driver, driverIndex, driverIK, name(), role_, vehicle_);
    // Nothing is stored without a model, so the seat still counts as free.
    if (!npc.model) return false;
    npcDriverClone = npc.model;
    npcDriverAnimator = npc.animator;
    npcAnimationEvents = npc.events;
    return true;
}

void DriveableWithNpcSeat::ReleaseNpcDriver() {
    // With the data gone, TakeTrafficDriver cannot seat another NPC after this one.
    driver.driverSO = nullptr;
    if (engine::SceneObject* npc = npcDriverClone.get()) {
        npc->transform()->SetParent(nullptr);
        if (auto* vanish = npc->GetComponentInChildren<character::SelfDestruct>(true)) vanish->SetEnabled(true);
        // Put down: whatever makes him run off (an NPC driver controller) starts now.
        engine::SendMessage(*npc, "StartRunning");
    }
    npcDriverClone = nullptr;
}
