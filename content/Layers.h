#pragma once
// The content's physics layers, tags and collision matrix. Layers 0..5 are the engine's built-ins
// (0 "Default", 2 "Ignore Raycast", 5 "UI"); the rest are named here once, at content
// registration, so queries can ask for them by name.
namespace content {

namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kUI = 5;
inline constexpr int kPlayer = 8;    // the walking character
inline constexpr int kVehicles = 9;  // drivable vehicles (the player's and parked ones)
inline constexpr int kTraffic = 10;  // traffic vehicles
inline constexpr int kHuman = 11;    // pedestrians and NPC drivers ("Human")
inline constexpr int kGround = 12;   // terrain and open ground
inline constexpr int kRoad = 13;
inline constexpr int kFootpath = 14;
inline constexpr int kProps = 15;  // street furniture, pick-ups' solid parts
}  // namespace layers

namespace tags {
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kVehicle = "Vehicle";
inline constexpr const char* kTraffic = "Traffic";
inline constexpr const char* kHuman = "Human";
inline constexpr const char* kBoost = "Boost";
inline constexpr const char* kMainCamera = "MainCamera";
}  // namespace tags

// Layer names ("Player", "vehicles", "traffic", "Human", "ground", "road", "footpath", "props") and
// the collision matrix: UI touches nothing; pedestrians do not push each other (their agents keep
// them apart); everything else collides.
void RegisterLayers();

// Bit masks for queries.
int DrivableSurfaceMask();  // ground, road, footpath and the default layer
int VehicleMask();          // vehicles and traffic

}  // namespace content
