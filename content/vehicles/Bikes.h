#pragma once
// The motorbikes. Index 0 is a sports bike (red and white full fairing, clip-on bars, a tail
// cowl over a twin exhaust); index 1 is a dirt bike (tall, long-travel fork, knobbly tyres, a
// high front mudguard and a flat seat). Each is registered as the template "Vehicle_Bike_<index>".
//
// Both are built parked: the riding model (KestroBikeController) is switched off and the body is
// kinematic, standing on its wheels; the game switches the controller on, makes the body dynamic
// and calls StartBike when a rider has mounted. The keys are bound: W/S accelerate and reverse,
// A/D steer, Space hand brake, left Shift wheelie; a game controller's "Vertical" and
// "Horizontal" axes throttle and steer too. Every collider is on the ignore-ray layer so the
// wheel rays see only the ground. The root sits at ground level under the middle of the bike,
// facing +z.
//
// Named children (paths under the root) a rider, camera or script finds:
//   "Rotator"                              heading and ground-following frame
//   "Rotator/WheelieTransform"             pitches about the rear tyre's contact for wheelies
//   ".../LeanTransform"                    rolls about the tyres' contact line for leaning
//   ".../LeanTransform/Body"               the drawn frame, tank, fairing, seat and exhaust
//   ".../LeanTransform/RearWheelParent"    rear wheel mount (ray origin, spin axis) and its
//                                          "RearWheel" child, the spinning rear wheel
//   ".../LeanTransform/ForkPivot"          the steering head, raked back like the fork
//   ".../ForkPivot/BikeSteering"           handlebar, fork legs and front mudguard; yaws to steer
//   ".../BikeSteering/FrontWheelParent"    front wheel mount and its "FrontWheel" child
//   ".../LeanTransform/Seat"               where a seated rider's hips go
//   ".../BikeSteering/LeftGrip", "RightGrip"   the rider's hands
//   ".../LeanTransform/LeftFootPeg", "RightFootPeg"   the rider's feet
//   "ExitPoint"                            on the ground left of the seat, facing the bike:
//                                          where a rider stands to get on and is put on getting off
//   "CameraTarget"                         behind and above the seat, facing forward
#include "engine/core/SceneObject.h"

namespace content {

inline constexpr int kBikeModelCount = 2;
inline constexpr const char* kBikeTemplatePrefix = "Vehicle_Bike_";
// The loose bike a crash leaves behind: the same look on one dynamic body, no riding model.
inline constexpr const char* kBikeWreckTemplatePrefix = "Bike_Wreck_";

// Where a rider of bike `index` sits and rests his feet, in the frame of the bike's root (standing
// upright): the rideable bike's "Seat" and foot pegs, and the seat of the same model in traffic.
struct BikeRiderPoints {
    engine::Vector3 seat, leftFootPeg, rightFootPeg;
};
BikeRiderPoints RiderPointsOf(int index);

// Index outside 0..kBikeModelCount-1 builds the sports bike and logs an error.
engine::SceneObject* BuildBike(int index);
engine::SceneObject* BuildBikeWreck(int index);
// Registers "Vehicle_Bike_<i>" and "Bike_Wreck_<i>".
void RegisterBikeTemplates();

}  // namespace content
