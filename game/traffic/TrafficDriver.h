#pragma once
// On a traffic vehicle, at the driver's seat: seats a random NPC model of the driver data with
// hands and feet on the controls, and lets the vehicle's damage handler make him swear.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/vehicles/DriveableCore.h"

class DriverSO;

class TrafficDriver final : public engine::Component {
public:
    // Editor data.
    DriverSO* driverSO = nullptr;  // empty: the vehicle drives itself with nobody visible
    Driveable::Core::DriverIK driverIK;
    Driveable::Core::OneShotAudio profanityAudio;  // the source is set in the editor, clips per model
    std::string seatedState;                       // the pose he holds there (astride a bike); empty: his own
    int32_t chosenDriverIndex = -1;                // a model the vehicle picked itself; -1: a random one

    // Run time.
    engine::Ref<engine::SceneObject> driverClone;
    int32_t driverID = 0;
    int32_t driverIndex = 0;  // read when the vehicle is taken over, so the copy seats the same man

    void PlayProfanityAudio();

    void OnStart() override;

private:
    // A traffic driver only ever sits: once his pose holds the controls it is kept, and his
    // animation stops costing a frame's work (a pulled-out driver is a fresh model of the copy).
    engine::Routine HoldPose();
};
