#pragma once
// A ragdoll over a humanoid skeleton. Build() gives each main bone a rigid body, a collider sized
// from the bone's length and a joint to its parent part with human limits (knees and elbows
// hinge, hips and shoulders swing in a cone, spine and neck bend a little). Parts held by a joint
// never collide with each other.
//
// Built, the ragdoll is kinematic: the bodies follow the bones as the animation moves them.
// Activate() takes the pose the bones have now and the given velocity, turns every part dynamic
// and stops the animator so that physics alone moves the bones; Deactivate() hands the bones
// back to the animator. Destroying the ragdoll (or its object) removes every part it added.
#include <map>
#include <vector>

#include "engine/anim/Avatar.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace engine {

class Animator;
class Collider;
class Joint;
class Rigidbody;
class Transform;

using HumanSkeleton = std::map<HumanBodyBones, Transform*>;

class Ragdoll final : public Component {
public:
    struct Part {
        HumanBodyBones bone;
        Ref<Transform> transform;
        Ref<Rigidbody> body;
        Ref<Collider> collider;
        Ref<Joint> joint;  // empty for the hips
        HumanBodyBones parent = HumanBodyBones::Hips;
    };

    float totalMass = 70;  // kg, shared out over the parts by the usual human proportions
    // Stopped while the ragdoll is active, restarted on deactivation (may stay empty).
    Ref<Animator> animator;

    // Needs at least the hips; bones missing from the map are skipped and their children hang on
    // the nearest part above them. Returns false (and adds nothing) without hips or when already built.
    bool Build(const HumanSkeleton& bones);
    bool isBuilt() const { return !parts_.empty(); }
    bool isActive() const { return active_; }

    void Activate(Vector3 linearVelocity, Vector3 angularVelocity = Vector3::zero);
    void Deactivate();

    const std::vector<Part>& parts() const { return parts_; }
    const Part* FindPart(HumanBodyBones bone) const;
    Rigidbody* BodyOf(HumanBodyBones bone) const;

protected:
    void OnDestroy() override;

private:
    void RemoveParts();
    std::vector<Part> parts_;
    bool active_ = false;
    bool animatorWasEnabled_ = false;
};

}  // namespace engine
