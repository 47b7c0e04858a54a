#pragma once
// Humanoid skeleton mapping: which transform under the animated object plays which body bone.
// An avatar names the bones; the animator finds them under its own object when the avatar is set
// (inactive parts of the hierarchy included), so one avatar serves every copy of a character.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace engine {

enum class HumanBodyBones {
    Hips,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LeftToes,
    RightToes,
    LeftEye,
    RightEye,
    Jaw,
    LeftThumbProximal,
    LeftThumbIntermediate,
    LeftThumbDistal,
    LeftIndexProximal,
    LeftIndexIntermediate,
    LeftIndexDistal,
    LeftMiddleProximal,
    LeftMiddleIntermediate,
    LeftMiddleDistal,
    LeftRingProximal,
    LeftRingIntermediate,
    LeftRingDistal,
    LeftLittleProximal,
    LeftLittleIntermediate,
    LeftLittleDistal,
    RightThumbProximal,
    RightThumbIntermediate,
    RightThumbDistal,
    RightIndexProximal,
    RightIndexIntermediate,
    RightIndexDistal,
    RightMiddleProximal,
    RightMiddleIntermediate,
    RightMiddleDistal,
    RightRingProximal,
    RightRingIntermediate,
    RightRingDistal,
    RightLittleProximal,
    RightLittleIntermediate,
    RightLittleDistal,
    UpperChest,
    LastBone,  // terminator: not a bone
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);
const char* HumanBoneName(HumanBodyBones bone);

class Avatar {
public:
    std::string name;
    // A humanoid avatar from (bone, transform name) pairs; bones left out stay unmapped.
    static std::shared_ptr<Avatar> Humanoid(std::string name,
                                            std::initializer_list<std::pair<HumanBodyBones, std::string>> bones);

    bool isHuman() const { return human_; }
    // Empty when the bone is not mapped.
    const std::string& BoneName(HumanBodyBones bone) const;
    void SetBone(HumanBodyBones bone, std::string transformName);

private:
    bool human_ = false;
    std::array<std::string, kHumanBoneCount> bones_;
};

}  // namespace engine
