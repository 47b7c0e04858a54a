#pragma once
// The six garage cars, built from meshes, each with its own look and handling. Index = the garage
// index of its VehicleSpecs asset (0..5). Every car is also an object template
// "Vehicle_Car_<index>".
//
// The hierarchy (names are stable; other code finds the parts by them):
//   Vehicle_Car_<i>        root: Rigidbody, RaycastVehicle, car::CarController, the body's
//                          BoxCollider; layer "vehicles", tag "Vehicle"
//     Body                 every body mesh (the part lowered or raised as one)
//       Chassis, Cabin, Glass_Front, Glass_Rear, Glass_Left, Glass_Right, Bumper_Front, Bumper_Rear
//       HeadLight_L, HeadLight_R          lamps (emissive white)
//       TailLight_L, TailLight_R          brake lights: the controller brightens them when braking
//       ReverseLight_L, ReverseLight_R
//       SteeringWheel
//     Doors
//       Door_FL            driver's door first (left-hand drive). Each door is a hinge pivot at
//       Door_FR            its front edge: a positive turn about local Y swings the left doors
//                          out, a negative one the right doors.
//       (Door_RL, Door_RR  on four-door bodies)
//         <door>_Panel, <door>_Window   the door's meshes
//         DoorHandle       (driver's door) left-hand IK target on the outside handle
//     Wheels
//       Wheel_FL, Wheel_FR, Wheel_RL, Wheel_RR   visual wheels (pivot at the centre): the controller
//                          spins and steers them from the ray-cast wheels (same order)
//     WheelColliders       sphere colliders at the wheels, for a parked car (enabled by the game)
//       WheelCollider_FL, WheelCollider_FR, WheelCollider_RL, WheelCollider_RR
//     DriverSeat           where the driver sits (parent of the seated driver)
//     DoorStandPoint       outside the driver's door, facing it: where a walker stops to open it
//     ExitPoint            where the driver stands after getting out
//     NpcGrabPoint, NpcDropPoint   where the player grabs and drops a pulled-out NPC driver
//     SteeringHandIK_L, SteeringHandIK_R   hands on the wheel rim
//     PedalFootIK_L, PedalFootIK_R         feet on the pedals
//     CameraTarget         what the cameras follow and look at
//     EnterExitCamera      an inactive virtual camera framing the driver's door
//     EngineAudio, TyreAudio, CrashAudio   the controller's sound sources
//     CollisionSparks      the controller's crash particles
#include <string>

namespace engine {
class SceneObject;
}

namespace content {

inline constexpr int kGarageCarCount = 6;

namespace car_parts {
inline constexpr const char* kBody = "Body";
inline constexpr const char* kDoors = "Doors";
inline constexpr const char* kDriverDoor = "Door_FL";
inline constexpr const char* kDoorHandle = "DoorHandle";
inline constexpr const char* kWheels = "Wheels";
inline constexpr const char* kWheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
inline constexpr const char* kWheelColliders = "WheelColliders";
inline constexpr const char* kWheelColliderNames[4] = {"WheelCollider_FL", "WheelCollider_FR", "WheelCollider_RL",
                                                       "WheelCollider_RR"};
inline constexpr const char* kHeadLights[2] = {"HeadLight_L", "HeadLight_R"};
inline constexpr const char* kTailLights[2] = {"TailLight_L", "TailLight_R"};
inline constexpr const char* kDriverSeat = "DriverSeat";
inline constexpr const char* kDoorStandPoint = "DoorStandPoint";
inline constexpr const char* kExitPoint = "ExitPoint";
inline constexpr const char* kNpcGrabPoint = "NpcGrabPoint";
inline constexpr const char* kNpcDropPoint = "NpcDropPoint";
inline constexpr const char* kSteeringHandLeft = "SteeringHandIK_L";
inline constexpr const char* kSteeringHandRight = "SteeringHandIK_R";
inline constexpr const char* kPedalFootLeft = "PedalFootIK_L";
inline constexpr const char* kPedalFootRight = "PedalFootIK_R";
inline constexpr const char* kCameraTarget = "CameraTarget";
inline constexpr const char* kEnterExitCamera = "EnterExitCamera";
}  // namespace car_parts

// "Vehicle_Car_<index>".
std::string CarTemplateName(int vehicleIndex);
// The car's look in words ("sedan", "hatchback", ...), for logs and the garage.
const char* CarStyleName(int vehicleIndex);

// Builds garage car `vehicleIndex` (0..5) at the origin, facing +Z, its controller disabled (parked).
// An index out of range logs an error and returns null.
engine::SceneObject* BuildCar(int vehicleIndex);

// Registers the six templates "Vehicle_Car_0" .. "Vehicle_Car_5".
void RegisterCarTemplates();

}  // namespace content
