// Joint components and their Bullet constraints.
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {

using detail::FromBt;
using detail::JointBackend;
using detail::ToBt;
using detail::WorldAccess;
using detail::WorldImpl;

namespace {
// Null when the joint is not registered or the world is gone. Callers then do nothing, and a
// setter's new value waits in its field until SyncJoints builds the constraint.
WorldImpl* WorldOf(const detail::JointBackend* b) {
    if (!b) return nullptr;
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? &w->impl() : nullptr;
}
constexpr float kDegToRad = 0.017453292f;
}  // namespace

Joint::~Joint() {
    if (auto* w = WorldOf(backend_)) w->RemoveJoint(*this);
}

// Only registers the joint. The Bullet constraint is made in SyncJoints, once the bodies it needs
// are live.
void Joint::OnEnable() {
    PhysicsWorld::Get().impl().AddJoint(*this);
}

void Joint::OnDisable() {
    if (auto* w = WorldOf(backend_)) w->RemoveJoint(*this);
}

void Joint::Changed() {
    if (auto* w = WorldOf(backend_)) w->JointChanged(*this);
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connected_ = body;
    // Remembers that a body was asked for, so SyncJoints can tell a connected body that has since
    // gone from a joint meant to hold to the world.
    wantsConnected_ = body != nullptr;
    connectedFrameSet_ = false;
    Changed();
}

void Joint::SetAnchor(Vector3 localAnchor) {
    anchor_ = localAnchor;
    connectedFrameSet_ = false;
    Changed();
}

void Joint::SetAxis(Vector3 localAxis) {
    // Too short to normalize, so the previous axis stays.
    if (localAxis.SqrMagnitude() < 1e-12f) return;
    axis_ = localAxis.Normalized();
    connectedFrameSet_ = false;
    Changed();
}

void Joint::SetSwingAxis(Vector3 localAxis) {
    if (localAxis.SqrMagnitude() < 1e-12f) return;
    swingAxis_ = localAxis.Normalized();
    connectedFrameSet_ = false;
    Changed();
}

void Joint::SetBreakForce(float force) {
    // Negative values and NaN both become 0, while infinity passes through.
    breakForce_ = force > 0 ? force : 0;
    Changed();
}

bool Joint::isConnected() const {
    return backend_ && backend_->inWorld;
}

void HingeJoint::SetLimits(float minDegrees, float maxDegrees) {
    // Limits given the wrong way round are swapped, so (30, -30) means -30 to 30. The connected
    // frame is left alone, and the angles still count from the pose of the first connection.
    if (minDegrees > maxDegrees) std::swap(minDegrees, maxDegrees);
    useLimits_ = true;
    min_ = minDegrees;
    max_ = maxDegrees;
    Changed();
}

void HingeJoint::ClearLimits() {
    useLimits_ = false;
    Changed();
}

void BallSocketJoint::SetLimits(float swing1Degrees, float swing2Degrees, float twistDegrees) {
    swing1_ = std::fabs(swing1Degrees);
    swing2_ = std::fabs(swing2Degrees);
    twist_ = std::fabs(twistDegrees);
    Changed();
}

namespace detail {

namespace {
// Bullet places a body's origin at its centre of mass, while joints are described in the object's
// frame; this shift converts between the two.
btTransform ComOffset(const btVector3& v) {
    return btTransform(btQuaternion::getIdentity(), v);
}

btVector3 PerpendicularOf(const btVector3& v) {
    btVector3 a(0, 0, 0), b(0, 0, 0);  // the fourth lane stays defined for the copy out
    btPlaneSpace1(v, a, b);
    return a;
}

// The joint frame in its object's frame. Bullet's hinge turns about the frame's z axis; its
// cone-twist twists about x with the swing spans across y and z.
btTransform LocalJointFrame(const Joint& j) {
    btVector3 primary = ToBt(j.axis()).normalized();
    btVector3 x, y, z;
    btVector3 hint = ToBt(j.swingAxis());
    // Removes the part of the hint that lies along the main axis. With primary (1, 0, 0), a hint
    // of (0.6, 0.8, 0) leaves (0, 0.8, 0), normalized to (0, 1, 0). A hint parallel to the axis
    // leaves almost nothing, so some perpendicular is picked instead.
    hint -= primary * primary.dot(hint);
    if (hint.length2() < 1e-8f) hint = PerpendicularOf(primary);
    hint.normalize();
    if (j.kind() == Joint::Kind::Hinge) {
        z = primary;
        x = hint;
        y = z.cross(x);
    } else {
        x = primary;
        y = hint;
        z = x.cross(y);
    }
    // The constructor takes rows, so the three axes are laid out as columns. Both branches above
    // cross in the order that keeps the frame right-handed, as a rotation must be.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(j.anchor()));
}

BodyBackend* LiveBackend(const Rigidbody* rb) {
    if (!rb || !rb->isActiveAndEnabled()) return nullptr;
    BodyBackend* b = WorldAccess::backend(*rb);
    return (b && b->inWorld) ? b : nullptr;
}

}  // namespace

}  // namespace detail

void detail::WorldImpl::AddJoint(Joint& j) {
    if (WorldAccess::backend(j)) return;
    auto owned = std::make_unique<JointBackend>();
    owned->joint = &j;
    owned->index = joints.size();
    WorldAccess::backend(j) = owned.get();
    joints.push_back(std::move(owned));
    structureDirty = true;
}

void detail::WorldImpl::RemoveJoint(Joint& j) {
    JointBackend* jb = WorldAccess::backend(j);
    if (!jb) return;
    DropJoint(*jb);
    WorldAccess::backend(j) = nullptr;
    // Read before the move below, which destroys this backend. The last joint fills the gap:
    // removing index 1 of 4 moves index 3 to 1, so the order of joints is not stable.
    size_t i = jb->index;
    if (i + 1 != joints.size()) {
        joints[i] = std::move(joints.back());
        joints[i]->index = i;
    }
    joints.pop_back();
}

void detail::WorldImpl::JointChanged(Joint& j) {
    if (JointBackend* jb = WorldAccess::backend(j)) DropJoint(*jb);
    structureDirty = true;
}

void detail::WorldImpl::DropJoint(JointBackend& j) {
    if (j.inWorld) {
        // The world holds a bare pointer, so the constraint must leave it before being freed. Both
        // bodies are woken because a sleeping one would not react to losing its support.
        world.removeConstraint(j.constraint.get());
        j.inWorld = false;
        if (j.a) j.a->body->activate(true);
        if (j.b) j.b->body->activate(true);
    }
    j.constraint.reset();
    j.a = j.b = nullptr;
}

// Must run while the body still exists, since DropJoint wakes it through the stored pointer. The
// joints stay registered and can connect again later.
void detail::WorldImpl::DropJointsOf(const BodyBackend& b) {
    for (auto& j : joints)
        if (j->constraint && (j->a == &b || j->b == &b)) {
            DropJoint(*j);
            structureDirty = true;
        }
}

void detail::WorldImpl::SyncJoints() {
    for (auto& jp : joints) {
        JointBackend& jb = *jp;
        if (jb.constraint) continue;
        Joint& j = *jb.joint;
        if (j.isBroken() || !j.isActiveAndEnabled()) continue;
        BodyBackend* a = LiveBackend(j.GetComponent<Rigidbody>());
        if (!a) continue;
        const Ref<Rigidbody>& connectedRef = WorldAccess::connected(j);
        Rigidbody* connected = connectedRef.get();
        BodyBackend* b = nullptr;
        if (connected) {
            b = LiveBackend(connected);
            // A connected body that is not live yet, or is the joint's own body, leaves the joint
            // unconnected; a later call tries again.
            if (!b || b == a) continue;
        } else if (WorldAccess::wantsConnected(j)) {
            // Its connected body has gone: the joint stays off rather than pinning its body to
            // the world where it happens to be.
            continue;
        }
        // Undoes the centre of mass shift to get the object's pose: with the body at (0, 5, 0),
        // unrotated, and com (0, 1, 0), the object is at (0, 4, 0).
        btTransform objA = a->body->getWorldTransform() * ComOffset(-a->com);
        btTransform local = LocalJointFrame(j);
        // Captured once and kept across rebuilds, so a joint that is switched off and on, or has
        // its limits changed, pulls the bodies back to their first relative pose instead of
        // accepting the present one.
        if (!WorldAccess::connectedFrameSet(j)) {
            btTransform jointWorld = objA * local;
            btTransform inB = jointWorld;
            if (b) inB = (b->body->getWorldTransform() * ComOffset(-b->com)).inverse() * jointWorld;
            WorldAccess::connectedPosition(j) = FromBt(inB.getOrigin());
            WorldAccess::connectedRotation(j) = FromBt(inB.getRotation());
            WorldAccess::connectedFrameSet(j) = true;
        }
        btTransform connectedLocal(ToBt(WorldAccess::connectedRotation(j)), ToBt(WorldAccess::connectedPosition(j)));
        // Constraint frames are relative to the centre of mass: an anchor at (0, 2, 0) with com
        // (0, 0.5, 0) lands at (0, 1.5, 0).
        btTransform frameA = ComOffset(-a->com) * local;
        btTransform frameB = b ? ComOffset(-b->com) * connectedLocal : connectedLocal;
        btRigidBody& bodyA = *a->body;
        btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
        std::unique_ptr<btTypedConstraint> c;
        switch (j.kind()) {
            case Joint::Kind::Fixed:
                c = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
                break;
            case Joint::Kind::Hinge: {
                auto hinge = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
                const auto& h = static_cast<const HingeJoint&>(j);
                if (h.useLimits()) hinge->setLimit(h.minAngle() * kDegToRad, h.maxAngle() * kDegToRad);
                c = std::move(hinge);
                break;
            }
            case Joint::Kind::BallSocket: {
                auto cone = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, frameA, frameB);
                const auto& s = static_cast<const BallSocketJoint&>(j);
                // Bullet's first span turns about the frame's z axis, which carries the twist axis
                // toward y, the swing axis. That is swing2, so it goes first.
                cone->setLimit(s.swing2() * kDegToRad, s.swing1() * kDegToRad, s.twist() * kDegToRad);
                c = std::move(cone);
                break;
            }
        }
        // Bullet compares an impulse, so the force is multiplied by the step length: 1000 N at
        // 0.02 s gives 20. The value is fixed when the constraint is built, which is why
        // SetBreakForce triggers a rebuild.
        if (std::isfinite(j.breakForce())) c->setBreakingImpulseThreshold(j.breakForce() * Time::fixedDeltaTime());
        // Parts held together never collide with each other: a limb's collider overlaps its
        // neighbour's at the joint by design.
        world.addConstraint(c.get(), true);
        bodyA.activate(true);
        if (b) bodyB.activate(true);
        jb.constraint = std::move(c);
        jb.a = a;
        jb.b = b;
        jb.inWorld = true;
    }
}

void detail::WorldImpl::CheckBrokenJoints() {
    for (size_t i = 0; i < joints.size(); ++i) {
        JointBackend& jb = *joints[i];
        // Bullet disables a constraint whose impulse passes the threshold, so a disabled one here
        // is one that broke.
        if (!jb.constraint || jb.constraint->isEnabled()) continue;
        Joint& j = *jb.joint;
        DropJoint(jb);
        // Set before Destroy so that SyncJoints skips this joint if it runs while the joint still
        // exists.
        WorldAccess::jointBroken(j) = true;
        Log::Info("Joint on '" + j.gameObject()->name() + "' broke");
        Destroy(&j);
    }
}

}  // namespace engine
