#pragma once
// The people of the game: one humanoid skeleton, a roster of looks (clothes, skin, hair, build), and
// the clip set every person plays.
//
// A humanoid is a transform hierarchy under its root (standard bone names below, the same for every
// look), each bone carrying low-poly meshes as children named "<Bone>_<part>" (so the bone's own
// transform is unscaled and rotations never shear). The root holds an engine::Animator with the
// shared humanoid controller and the roster look's avatar, so Animator::GetBoneTransform works for
// every bone in kHumanoidBones; the root faces +z with its feet at local y = 0.
//
//   Character_<id> ── Armature (at standing hip height, uniformly scaled by the look's height) ──
//   Hips ── Spine ── Chest ── Neck ── Head
//    │                 ├── LeftShoulder ── LeftUpperArm ── LeftLowerArm ── LeftHand
//    │                 └── RightShoulder ── RightUpperArm ── RightLowerArm ── RightHand
//    ├── LeftUpperLeg ── LeftLowerLeg ── LeftFoot
//    └── RightUpperLeg ── RightLowerLeg ── RightFoot
//
// Controller states (layer 0 "Base Layer", IK pass on), each playing the clip of the same name from
// content/Animations/<name>.json:
//   "Idle" (default, loops), "Walk" (loops), "Run" (loops), "EnteringCar", "EnterCarSecondHalf",
//   "Exiting Car", "Pull Heavy Object Start", "Pull Heavy Object" (loops),
//   "Pull Heavy Object Stop", "Pulled From Seat", "Driving" (the seated pose at the wheel, loops),
//   "Get On Bike" (1.5 s) and "Get Off Bike" (2 s), whose events place and release the limbs on a
//   motorbike one by one, and "Riding" (astride a motorbike, loops; the root is the seat point).
// Placement: standing clips keep the feet on the root's y = 0. The seated clips ("Driving", the end
// of "EnterCarSecondHalf", the start of "Exiting Car" and "Pulled From Seat") treat the root as the
// seat point on the cushion. For a look of height 1 (the skeleton under "Armature" is scaled by
// the look's height, clips included): hips 0.08 m above the root, back reclined about 26 degrees
// with the top of the head about 0.89 m up, knees level with the hips 0.47 m ahead, feet 0.34 m
// below and 0.72 m ahead (0.16 m either side), hands 0.58 m up and 0.38 m ahead, where a wheel rim
// sits; IK pulls hands and feet the last few centimetres.
// Bone frames: every bone's rest local rotation is identity; arms and legs hang along -y, feet
// and the face point +z. A hand or foot goal rotation equal to the root's rotation gives the rest
// orientation (hand pointing down its arm, foot flat forward).
// Nothing moves between states by itself: callers cross-fade (the walker by its speed, the vehicle
// code through the enter/exit choreography). A clip file that is missing or bad is logged and its
// state stays, playing no pose, so the rest of the game carries on.
//
// Making people:
//   - the walking character: BuildHumanoid(look) as a child of the walker's root (the one with
//     character::ThirdPersonCharacter, which finds the Animator below it and plays Idle/Walk/Run);
//   - a clone or NPC driver: BuildHumanoid(look), or Instantiate(FindTemplate("Character_<id>")),
//     and drive its Animator directly; the IK pass is on, so an IK component on the root can pull
//     hands and feet to door handles, the wheel and the pedals.
// RegisterHumanoidTemplates() registers "Character_<id>" for every roster look (RegisterContent
// calls it; calling it again re-registers the same builders).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/math/Color.h"

namespace engine {
class SceneObject;
}

namespace content {

// Bone names of the rig, in parent-before-child order.
inline constexpr std::array<engine::HumanBodyBones, 19> kHumanoidBones = {
    engine::HumanBodyBones::Hips,          engine::HumanBodyBones::Spine,         engine::HumanBodyBones::Chest,
    engine::HumanBodyBones::Neck,          engine::HumanBodyBones::Head,          engine::HumanBodyBones::LeftShoulder,
    engine::HumanBodyBones::LeftUpperArm,  engine::HumanBodyBones::LeftLowerArm,  engine::HumanBodyBones::LeftHand,
    engine::HumanBodyBones::RightShoulder, engine::HumanBodyBones::RightUpperArm, engine::HumanBodyBones::RightLowerArm,
    engine::HumanBodyBones::RightHand,     engine::HumanBodyBones::LeftUpperLeg,  engine::HumanBodyBones::LeftLowerLeg,
    engine::HumanBodyBones::LeftFoot,      engine::HumanBodyBones::RightUpperLeg, engine::HumanBodyBones::RightLowerLeg,
    engine::HumanBodyBones::RightFoot,
};

// Controller state names (also the clip file names).
namespace humanoid_states {
inline constexpr const char* kIdle = "Idle";
inline constexpr const char* kWalk = "Walk";
inline constexpr const char* kRun = "Run";
inline constexpr const char* kEnteringCar = "EnteringCar";
inline constexpr const char* kEnterCarSecondHalf = "EnterCarSecondHalf";
inline constexpr const char* kExitingCar = "Exiting Car";
inline constexpr const char* kPullStart = "Pull Heavy Object Start";
inline constexpr const char* kPull = "Pull Heavy Object";
inline constexpr const char* kPullStop = "Pull Heavy Object Stop";
inline constexpr const char* kPulledFromSeat = "Pulled From Seat";
inline constexpr const char* kDriving = "Driving";
inline constexpr const char* kGetOnBike = "Get On Bike";
inline constexpr const char* kGetOffBike = "Get Off Bike";
inline constexpr const char* kRiding = "Riding";
}  // namespace humanoid_states
// Every state, in controller order (Idle first).
const std::vector<std::string>& HumanoidStateNames();

enum class HairStyle { Short, Long, Cap, Bald };

// One look of the roster.
struct HumanoidLook {
    int id = 0;
    std::string name;
    engine::Color skin, hair, top, legs, shoes;
    HairStyle hairStyle = HairStyle::Short;  // a cap takes the hair colour
    bool longSleeves = false;
    float height = 1.0f;  // scale of the bone lengths (1 = about 1.78 m)
    float build = 1.0f;   // scale of torso and limb girth
};

// The looks, ids 0..n-1 in order (at least four).
const std::vector<HumanoidLook>& HumanoidRoster();
// Null for an id not in the roster.
const HumanoidLook* FindHumanoidLook(int id);

// The avatar of a look (bone -> transform name). Every look shares the bone names, but each has its
// own avatar so a controller can swap looks at run time.
std::shared_ptr<const engine::Avatar> HumanoidAvatar(int lookId);

// The shared controller with all states above; clips are read from the content folder once per
// process.
std::shared_ptr<engine::AnimatorController> HumanoidController();

// A new humanoid of the look (an unknown id falls back to look 0 with a warning), named
// "Character_<id>", at the origin.
engine::SceneObject* BuildHumanoid(int lookId);
// A humanoid of a look that is not in the roster (passers-by), named "Character_<look.id>".
engine::SceneObject* BuildHumanoid(const HumanoidLook& look);

void RegisterHumanoidTemplates();

}  // namespace content
