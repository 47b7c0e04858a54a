#pragma once
// Joints: tie a rigid body on this object to another body (or to the world when no connected body
// is set). The anchor and axes are in this object's frame (scale not applied); where the joint sits
// on the connected body is taken from the two poses when the joint first connects, so a joint
// holds its bodies as they stood then. A joint whose force exceeds breakForce breaks: it stops
// acting, logs a line and destroys itself.
//
// A joint is in the simulation while it and both bodies are enabled. Destroying either body or the
// joint frees the simulation's constraint at once, so nothing is left pointing at a gone body.
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"

namespace engine {

class Rigidbody;
namespace detail {
struct JointBackend;
struct WorldAccess;
}  // namespace detail

class Joint : public Component {
public:
    enum class Kind { Fixed, Hinge, BallSocket };
    ~Joint() override;
    Kind kind() const { return kind_; }

    // Empty: the joint holds this body to the world.
    Rigidbody* connectedBody() const { return connected_.get(); }
    void SetConnectedBody(Rigidbody* body);
    Vector3 anchor() const { return anchor_; }
    void SetAnchor(Vector3 localAnchor);
    // Hinge: the turning axis. Ball-and-socket: the twist axis (along the limb).
    Vector3 axis() const { return axis_; }
    void SetAxis(Vector3 localAxis);
    // Ball-and-socket: the axis of the first swing limit; made perpendicular to axis.
    Vector3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(Vector3 localAxis);

    float breakForce() const { return breakForce_; }  // newtons; infinity never breaks
    void SetBreakForce(float force);
    bool isBroken() const { return broken_; }
    // The joint is part of the running simulation (both bodies present and enabled).
    bool isConnected() const;

protected:
    explicit Joint(Kind kind) : kind_(kind) {}
    void Changed();  // a setting changed: the constraint is rebuilt at the next step
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::WorldAccess;
    Kind kind_;
    Ref<Rigidbody> connected_;
    bool wantsConnected_ = false;
    Vector3 anchor_;
    Vector3 axis_ = Vector3::right;
    Vector3 swingAxis_ = Vector3::up;
    float breakForce_ = std::numeric_limits<float>::infinity();
    bool broken_ = false;
    // Where the joint sits in the connected body's frame (or the world), fixed on first connect.
    bool connectedFrameSet_ = false;
    Vector3 connectedPosition_;
    Quaternion connectedRotation_;
    detail::JointBackend* backend_ = nullptr;
};

// Holds the two bodies rigidly together.
class FixedJoint final : public Joint {
public:
    FixedJoint() : Joint(Kind::Fixed) {}
};

// Turns about one axis; with useLimits, between minAngle and maxAngle degrees from the pose the
// joint connected in.
class HingeJoint final : public Joint {
public:
    HingeJoint() : Joint(Kind::Hinge) {}
    bool useLimits() const { return useLimits_; }
    float minAngle() const { return min_; }
    float maxAngle() const { return max_; }
    void SetLimits(float minDegrees, float maxDegrees);  // turns the limits on
    void ClearLimits();

private:
    bool useLimits_ = false;
    float min_ = 0;
    float max_ = 0;
};

// Turns freely about its anchor within a cone: the twist axis may swing up to swing1 degrees
// toward swingAxis' perpendicular and swing2 degrees toward swingAxis, and twist up to twist
// degrees either way about itself.
class BallSocketJoint final : public Joint {
public:
    BallSocketJoint() : Joint(Kind::BallSocket) {}
    float swing1() const { return swing1_; }
    float swing2() const { return swing2_; }
    float twist() const { return twist_; }
    void SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees);

private:
    float swing1_ = 45;
    float swing2_ = 45;
    float twist_ = 45;
};

}  // namespace engine
