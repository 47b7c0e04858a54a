#pragma once
// The helicopter: a small two-seat machine with a rounded cabin and a tinted canopy, an engine
// cowling, a slim tail boom with fin, stabiliser and tail rotor, landing skids, and a four-blade
// main rotor. Registered as the template "Vehicle_Helicopter"; it is built parked (flight
// controller and rotors switched off) with its root on the skids' underside.
//
// Named children a vehicle script finds by path under the root:
//   "Body"                     the drawn shell (cabin, canopy, boom, skids), no behaviour
//   "MainRotorPivot"           the main rotor hub; MainRotorController and the rotor AudioSource
//   "TailRotorPivot"           the tail rotor hub on the boom's right; SubRotorController
//   "DoorHandle"               the left cabin door's handle, for the pilot's reaching hand
//   "Seat"                     the pilot seat (left of centre), where a seated pilot's hips go
//   "ExitPoint"                on the ground beside the left door, facing the door: where a
//                              pilot stands to get in and is put on getting out
//   "CameraTarget"             above and behind the tail, facing forward: the follow camera's anchor
//   "Seat/LeftHand", "Seat/RightHand", "Seat/LeftFoot", "Seat/RightFoot"
//                              the pilot's hands on the sticks and feet on the pedals
#include "engine/core/SceneObject.h"

namespace content {

inline constexpr const char* kHelicopterTemplate = "Vehicle_Helicopter";

engine::SceneObject* BuildHelicopter();
void RegisterHelicopterTemplate();

}  // namespace content
