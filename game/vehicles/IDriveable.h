#pragma once
// What every drivable vehicle offers the enter/exit coordinator, so it never needs to know whether
// it hands the player a car, a bike or a helicopter.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class NavigateToTarget;

namespace Driveable {

class IDriveable {
public:
    virtual ~IDriveable() = default;
    // The vehicle's root: what moves, and what the player controls while driving.
    virtual engine::Transform* Root() const = 0;
    virtual void SetRoot(engine::Transform* root) = 0;
    // The instance id of Root (cached in the vehicle on every read); the setter stores the cache only.
    virtual int32_t DriveableInstanceID() = 0;
    virtual void SetDriveableInstanceID(int32_t id) = 0;
    // Where the walking clone must arrive before it gets in.
    virtual engine::Transform* Target() const = 0;
    virtual void SetTarget(engine::Transform* target) = 0;
    // The vehicle's walk-around path mover.
    virtual NavigateToTarget* NavigateTo() const = 0;
    virtual void SetNavigateTo(NavigateToTarget* mover) = 0;
    virtual void EnterDriveable(engine::Transform* driver) = 0;
    virtual void ExitDriveable(engine::Transform* driver) = 0;
};

// The same contract with the vehicle's physics controller exposed, for code that needs it.
template <class TController>
class IDriveableT : public IDriveable {
public:
    virtual TController* DriveableController() const = 0;
    virtual void SetDriveableController(TController* controller) = 0;
};

}  // namespace Driveable
