#pragma once
// Skeletal clips: per-bone rotation and position keys over clip time. An animator state that has a
// bone clip writes the sampled local pose onto the bones every update (see Animator.h).
//
// Rotations are quaternion keys, slerped along the shorter arc between neighbours. Positions are
// linear by default; Hermite uses each key's tangents, or Catmull-Rom tangents from the neighbour
// keys when the data gives none. Before the first key and after the last the end values hold.
//
// JSON form (content/Animations/*.json):
//   { "name": "Walk", "length": 0.9, "loop": true,
//     "events": [ {"time": 0.2, "function": "OnFootStepSound"} ],      // as in controller states
//     "bones": [
//       { "bone": "LeftUpperLeg",                     // a humanoid bone name, or a transform name
//         "euler": [[0, -30, 0, 0], [0.45, 25, 0, 0]],  // [time, x, y, z] in degrees, or
//         "rotation": [[0, 0, 0, 0, 1]],                 // [time, x, y, z, w] (normalised on load)
//         "position": [[0, 0, 0.95, 0]],                 // [time, x, y, z(, in xyz, out xyz)]
//         "positionInterpolation": "hermite" } ] }        // or "linear" (the default)
// A clip that cannot be read is logged and refused (nullptr); a bad bone entry or key is logged
// and skipped, the rest of the clip stays usable.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

enum class PositionInterpolation { Linear, Hermite };

struct RotationKey {
    float time = 0;
    Quaternion value = Quaternion::identity;
};

struct PositionKey {
    PositionKey() = default;
    PositionKey(float t, Vector3 v) : time(t), value(v) {}
    PositionKey(float t, Vector3 v, Vector3 in, Vector3 out)
        : time(t), value(v), inTangent(in), outTangent(out), hasTangents(true) {}
    float time = 0;
    Vector3 value;
    Vector3 inTangent, outTangent;  // units per second; used by Hermite only
    bool hasTangents = false;       // false: Hermite derives them from the neighbours
};

struct BoneCurve {
    std::string bone;
    std::vector<RotationKey> rotation;  // sorted by time (AddRotationKey keeps them so)
    std::vector<PositionKey> position;
    PositionInterpolation interpolation = PositionInterpolation::Linear;

    bool hasRotation() const { return !rotation.empty(); }
    bool hasPosition() const { return !position.empty(); }
    void AddRotationKey(float time, Quaternion value);
    void AddPositionKey(PositionKey key);
    // Identity / zero when the curve has no keys of that kind.
    Quaternion SampleRotation(float time) const;
    Vector3 SamplePosition(float time) const;
};

struct BoneClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<BoneCurve> bones;
    std::vector<AnimationEvent> events;

    // The curve of a bone, or null.
    const BoneCurve* Find(std::string_view bone) const;
    BoneCurve& Add(std::string bone);

    static std::shared_ptr<BoneClip> FromJson(std::string_view text, std::string_view source = "clip");
    static std::shared_ptr<BoneClip> LoadJsonFile(const std::string& path);
};

}  // namespace engine
