#pragma once
// Rigging constraints: procedural corrections laid over an animated skeleton. A `RigBuilder` on
// the animator's object evaluates its constraints in list order right after the animator's pose,
// events and IK pass of every update (the animator's `afterPose` hook), so each frame starts from
// the animated pose again and weights never accumulate. Every constraint reads the world poses of
// its target transforms at that moment; moving a target (a script, a tween) is all it takes.
//
// Each constraint has a weight in [0, 1]: 0 leaves the bones as animated, 1 applies it fully, in
// between blends the result with the animated pose. A constraint whose bones are missing does
// nothing.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"

namespace engine {

class Animator;
class Transform;

// The analytic two-bone solve the animator's limb IK and the IK constraint share: turns `upper`
// and `lower` so that `end` reaches `goal` (lerped from where it is by `weight`), keeping the bone
// lengths; out of reach the limb lies straight toward the goal. The bend plane follows `pole` by
// `poleWeight` (pole may be null), else the limb's current plane, else `fallbackBend`.
void SolveTwoBone(Transform* upper, Transform* lower, Transform* end, Vector3 goal, float weight, const Vector3* pole,
                  float poleWeight, Vector3 fallbackBend);

class RigConstraint {
public:
    virtual ~RigConstraint() = default;
    float weight = 1;
    // Called with the weight already clamped to (0, 1].
    virtual void Evaluate(float w) = 0;
    // The bones this constraint writes.
    virtual void DrivenBones(std::vector<Transform*>& out) const = 0;
};

// The constrained transform follows a weighted blend of its sources as if it were their child.
// With `maintainOffset` the offset each source had when the constraint was first evaluated is
// kept (captured once, from the pose of that frame); without it the transform sits on the source.
class MultiParentConstraint final : public RigConstraint {
public:
    struct Source {
        Ref<Transform> transform;
        float weight = 1;
    };
    Ref<Transform> constrainedObject;
    std::vector<Source> sources;
    bool maintainOffset = true;
    void Evaluate(float w) override;
    void DrivenBones(std::vector<Transform*>& out) const override { out.push_back(constrainedObject.get()); }

private:
    struct Offset {
        Vector3 position;
        Quaternion rotation;
    };
    std::vector<Offset> offsets_;
};

// A chain of bones from `root` down to `tip` (tip a descendant of root) twists and bends between
// two targets: the root bone takes `rootTarget`'s world rotation, the tip bone `tipTarget`'s, and
// each bone in between the rotation spherically interpolated by its place along the chain. Bone
// positions stay where the skeleton puts them, so the chain never stretches.
class TwistChainConstraint final : public RigConstraint {
public:
    Ref<Transform> root, tip;
    Ref<Transform> rootTarget, tipTarget;
    void Evaluate(float w) override;
    void DrivenBones(std::vector<Transform*>& out) const override;

private:
    std::vector<Transform*> chain_;  // kept between frames: no allocation per evaluation
};

// Two-bone IK with a hint: `root` (upper arm or thigh), `mid` (forearm or shin) and `tip` (hand or
// foot) bend so that the tip reaches `target`'s position (by `targetPositionWeight`) and takes its
// rotation (by `targetRotationWeight`); the elbow or knee points at `hint` by `hintWeight`.
class TwoBoneIKConstraint final : public RigConstraint {
public:
    Ref<Transform> root, mid, tip;
    Ref<Transform> target, hint;
    float targetPositionWeight = 1;
    float targetRotationWeight = 1;
    float hintWeight = 1;
    void Evaluate(float w) override;
    void DrivenBones(std::vector<Transform*>& out) const override {
        out.insert(out.end(), {root.get(), mid.get(), tip.get()});
    }
};

// Turns the constrained bone so that its forward axis points at the target (a head looking ahead).
class LookAtConstraint final : public RigConstraint {
public:
    Ref<Transform> constrainedObject;
    Ref<Transform> target;
    void Evaluate(float w) override;
    void DrivenBones(std::vector<Transform*>& out) const override { out.push_back(constrainedObject.get()); }
};

class RigBuilder final : public Component {
public:
    // The animator whose pose the constraints correct; the one on this object when left empty.
    Ref<Animator> animator;
    float weight = 1;  // scales every constraint's weight

    template <class T>
    T* Add() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        constraints_.push_back(std::move(c));
        return raw;
    }
    const std::vector<std::unique_ptr<RigConstraint>>& constraints() const { return constraints_; }
    // Runs every constraint once on the current pose (the animator's hook calls this).
    void Evaluate();

    void OnEnable() override;
    void OnDisable() override;

private:
    // A bone the rig wrote last time and nothing has posed since would be corrected twice: it is
    // put back to the pose it had before the rig ran, so weights never pile up frame after frame.
    struct Written {
        Ref<Transform> bone;
        Vector3 inputPosition, outputPosition;
        Quaternion inputRotation, outputRotation;
    };
    std::vector<std::unique_ptr<RigConstraint>> constraints_;
    std::vector<Written> written_;
    std::vector<Transform*> scratch_;
    Hook<Animator&>::Subscription subscription_;
};

}  // namespace engine
