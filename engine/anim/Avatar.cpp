/*
 * Maps body bones to transform names through one fixed array indexed by the enum value, and turns
 * a bone into its printable name. Humanoid builds an avatar by passing each pair through SetBone,
 * and BoneName later reads the same slots. The lookups and SetBone check the index first, so
 * LastBone or a stray cast value never reaches outside an array.
 */
#include "engine/anim/Avatar.h"

namespace engine {

const char* HumanBoneName(HumanBodyBones bone) {
    // Indexed by the enum value, so the order must match HumanBodyBones entry for entry:
    // LeftUpperLeg is 1 and reads kNames[1]. UpperChest comes last, after the fingers, because the
    // enum puts it there.
    static constexpr const char* kNames[] = {"Hips",
                                             "LeftUpperLeg",
                                             "RightUpperLeg",
                                             "LeftLowerLeg",
                                             "RightLowerLeg",
                                             "LeftFoot",
                                             "RightFoot",
                                             "Spine",
                                             "Chest",
                                             "Neck",
                                             "Head",
                                             "LeftShoulder",
                                             "RightShoulder",
                                             "LeftUpperArm",
                                             "RightUpperArm",
                                             "LeftLowerArm",
                                             "RightLowerArm",
                                             "LeftHand",
                                             "RightHand",
                                             "LeftToes",
                                             "RightToes",
                                             "LeftEye",
                                             "RightEye",
                                             "Jaw",
                                             "LeftThumbProximal",
                                             "LeftThumbIntermediate",
                                             "LeftThumbDistal",
                                             "LeftIndexProximal",
                                             "LeftIndexIntermediate",
                                             "LeftIndexDistal",
                                             "LeftMiddleProximal",
                                             "LeftMiddleIntermediate",
                                             "LeftMiddleDistal",
                                             "LeftRingProximal",
                                             "LeftRingIntermediate",
                                             "LeftRingDistal",
                                             "LeftLittleProximal",
                                             "LeftLittleIntermediate",
                                             "LeftLittleDistal",
                                             "RightThumbProximal",
                                             "RightThumbIntermediate",
                                             "RightThumbDistal",
                                             "RightIndexProximal",
                                             "RightIndexIntermediate",
                                             "RightIndexDistal",
                                             "RightMiddleProximal",
                                             "RightMiddleIntermediate",
                                             "RightMiddleDistal",
                                             "RightRingProximal",
                                             "RightRingIntermediate",
                                             "RightRingDistal",
                                             "RightLittleProximal",
                                             "RightLittleIntermediate",
                                             "RightLittleDistal",
                                             "UpperChest"};
    // Catches a bone added to one list only. It compares counts, so two swapped names would still
    // compile.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kHumanBoneCount);
    auto i = static_cast<int>(bone);
    // Callers get a printable string for any value, never null; the literals live as long as the
    // program.
    return i >= 0 && i < kHumanBoneCount ? kNames[i] : "LastBone";
}

std::shared_ptr<Avatar> Avatar::Humanoid(std::string avatarName,
                                         std::initializer_list<std::pair<HumanBodyBones, std::string>> bones) {
    auto a = std::make_shared<Avatar>();
    a->name = std::move(avatarName);
    // Only this factory marks the avatar as human. A default-constructed Avatar filled through
    // SetBone still answers false from isHuman().
    a->human_ = true;
    // Pairs are applied in order, so when a bone is listed twice the later name wins.
    for (auto& [bone, transformName] : bones) a->SetBone(bone, transformName);
    return a;
}

const std::string& Avatar::BoneName(HumanBodyBones bone) const {
    // The method returns a reference, so the "no such bone" answer needs a string that outlives
    // the call.
    static const std::string kNone;
    auto i = static_cast<int>(bone);
    // An unmapped slot holds an empty string as well, so callers need one test, empty(), for both
    // an unmapped bone and an out-of-range value.
    return i >= 0 && i < kHumanBoneCount ? bones_[i] : kNone;
}

// Overwrites any earlier name, and an empty name unmaps the bone. Values outside the range are
// dropped silently.
void Avatar::SetBone(HumanBodyBones bone, std::string transformName) {
    auto i = static_cast<int>(bone);
    if (i >= 0 && i < kHumanBoneCount) bones_[i] = std::move(transformName);
}

}  // namespace engine
