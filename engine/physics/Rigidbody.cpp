/*
 * Holds a body's settings and passes them, along with velocities, forces and moves, to its Bullet
 * counterpart while one exists. Setters store the value first and then notify the world, so
 * settings survive disabling; without a backend, velocities are kept in the component and forces
 * are dropped. Calls that depend on mass, inertia or centre of mass first go through Built, which
 * brings pending structure changes up to date. Velocity and force calls leave kinematic bodies
 * alone.
 */
#include "engine/physics/Rigidbody.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {

using detail::FromBt;
using detail::ToBt;

namespace {
// Null without a backend as well as without a world, so callers that get a world may dereference
// their backend without another check.
detail::WorldImpl* WorldOf(const detail::BodyBackend* b) {
    if (!b) return nullptr;
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? &w->impl() : nullptr;
}
// Forces need the body's mass, inertia and centre of mass as they stand now: a body added or
// edited this frame is built on the spot.
detail::BodyBackend* Built(detail::BodyBackend* b) {
    // A null backend passes straight through, and one that is up to date costs no sync. Callers
    // must read the kinematic flag after this call, because the sync may be what brings it up to
    // date.
    if (b && (b->dirty || !b->inWorld))
        if (auto* w = WorldOf(b)) w->SyncStructure();
    return b;
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (auto* w = WorldOf(backend_)) w->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* w = WorldOf(backend_)) w->RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
    // Written as a negation so that NaN, which fails every comparison, is refused too; isfinite
    // then catches infinity.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Warning("The mass of the rigid body on " + name() + " must be above 0; keeping " + std::to_string(mass_));
        return;
    }
    // An unchanged mass must not cause the body to be updated for nothing.
    if (mass == mass_) return;
    mass_ = mass;
    if (auto* w = WorldOf(backend_)) w->BodySettingsChanged(*backend_);
}

void Rigidbody::SetDrag(float drag) {
    if (drag < 0) Log::Warning("The drag of the rigid body on " + name() + " cannot be negative; using 0");
    drag_ = drag < 0 ? 0 : drag;
}

void Rigidbody::SetAngularDrag(float drag) {
    if (drag < 0) Log::Warning("The angular drag of the rigid body on " + name() + " cannot be negative; using 0");
    angularDrag_ = drag < 0 ? 0 : drag;
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (auto* w = WorldOf(backend_)) w->ApplyBodyFlags(*backend_);
}

void Rigidbody::SetIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (auto* w = WorldOf(backend_)) w->BodySettingsChanged(*backend_);
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    detection_ = mode;
    if (auto* w = WorldOf(backend_)) w->ApplyBodyFlags(*backend_);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (auto* w = WorldOf(backend_)) {
        w->ApplyBodyFlags(*backend_);
        btRigidBody& body = *backend_->body;
        // Bullet's setters do not apply the factors, so motion along a newly frozen axis would
        // otherwise remain. With X frozen, (3, 0, 4) becomes (0, 0, 4). This comes after
        // ApplyBodyFlags so that the factors match the new constraints.
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    }
}

Vector3 Rigidbody::velocity() const {
    return backend_ ? FromBt(backend_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!backend_) {
        velocity_ = v;
        return;
    }
    // A body turned dynamic this frame takes the velocity at once (a ragdoll or a knocked-over
    // prop is set moving in the same frame it is released).
    if (Built(backend_)->kinematic) return;  // kinematic bodies move by their transform only
    btRigidBody& body = *backend_->body;
    // The factor is 0 on frozen axes, so a velocity set from outside cannot break the constraints.
    body.setLinearVelocity(ToBt(v) * body.getLinearFactor());
    // A sleeping body would keep the velocity without moving.
    body.activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return backend_ ? FromBt(backend_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!backend_) {
        angularVelocity_ = w;
        return;
    }
    if (Built(backend_)->kinematic) return;
    btRigidBody& body = *backend_->body;
    body.setAngularVelocity(ToBt(w) * body.getAngularFactor());
    body.activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // Built runs first, so a body switched to dynamic earlier in the frame is not turned away as
    // kinematic.
    if (!Built(backend_) || backend_->kinematic) return;
    btRigidBody& body = *backend_->body;
    btVector3 f = ToBt(force);
    body.activate(true);
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by the mass again, which cancels it out: 2 m/s^2 on 70 kg is passed
            // as 140 N.
            body.applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body.applyCentralImpulse(f * mass_);
            break;
    }
}

void Rigidbody::AddRelativeForce(Vector3 localForce, ForceMode mode) {
    if (!Built(backend_)) return;
    // Only the direction is converted, by the body's rotation; AddForce does the kinematic check
    // and the scaling by mode.
    AddForce(FromBt(backend_->body->getWorldTransform().getBasis() * ToBt(localForce)), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!Built(backend_) || backend_->kinematic) return;
    btRigidBody& body = *backend_->body;
    btVector3 t = ToBt(torque);
    body.activate(true);
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Turning this into a torque takes the inertia tensor and not just the mass, so the
            // acceleration is summed in the backend instead of being handed to Bullet here.
            backend_->pendingAngularAcceleration += t;
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            // Added directly to the velocity, which leaves inertia out of it; the factor keeps
            // frozen axes still.
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
    }
}

void Rigidbody::AddRelativeTorque(Vector3 localTorque, ForceMode mode) {
    if (!Built(backend_)) return;
    AddTorque(FromBt(backend_->body->getWorldTransform().getBasis() * ToBt(localTorque)), mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode) {
    if (!Built(backend_) || backend_->kinematic) return;
    btRigidBody& body = *backend_->body;
    btVector3 f = ToBt(force);
    // Bullet expects the lever arm from the centre of mass, in world axes. A force of (0, 0, 10)
    // applied at (1, 0, 0) from it gives a torque of (0, -10, 0); applied at the centre it gives
    // none.
    btVector3 rel = ToBt(worldPosition) - body.getCenterOfMassPosition();
    body.activate(true);
    switch (mode) {
        case ForceMode::Force:
            body.applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            // Scaling by mass makes only the linear part independent of it; how fast the body
            // turns still depends on its inertia.
            body.applyForce(f * mass_, rel);
            break;
        case ForceMode::Impulse:
            body.applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            body.applyImpulse(f * mass_, rel);
            break;
    }
}

// Without a backend the transform moves at once. Otherwise only the target is noted, so a later
// call before the step replaces an earlier one. Position and rotation have separate flags and can
// be requested alone.
void Rigidbody::MovePosition(Vector3 position) {
    if (!backend_) {
        transform()->SetPosition(position);
        return;
    }
    backend_->movePending = true;
    backend_->moveTarget = ToBt(position);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (!backend_) {
        transform()->SetRotation(rotation);
        return;
    }
    backend_->rotatePending = true;
    backend_->rotateTarget = ToBt(rotation.Normalized());
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // Linear velocity plus angular velocity cross lever arm: spinning at (0, 2, 0), a point at (0,
    // 0, 1) from the centre of mass gains (2, 0, 0).
    if (!Built(backend_)) return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody& body = *backend_->body;
    return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getCenterOfMassPosition()));
}

Vector3 Rigidbody::centerOfMass() const {
    // A backend still dirty after Built has no current value, so the custom centre or the object's
    // origin stands in for it.
    if (Built(backend_) && !backend_->dirty) return FromBt(backend_->com);
    return customCenterOfMass_ ? centerOfMass_ : Vector3::zero;
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    // The flag, not the value, marks a custom centre, so setting zero also overrides the one taken
    // from the colliders.
    customCenterOfMass_ = true;
    centerOfMass_ = local;
    if (auto* w = WorldOf(backend_)) w->BodySettingsChanged(*backend_);
}

void Rigidbody::ResetCenterOfMass() {
    customCenterOfMass_ = false;
    if (auto* w = WorldOf(backend_)) w->BodySettingsChanged(*backend_);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (Built(backend_) && backend_->inWorld) return FromBt(backend_->body->getCenterOfMassPosition());
    const Transform& t = *transform();
    // Offset by rotation and position only; the transform's scale is not applied to the centre of
    // mass.
    return t.position() + t.rotation() * centerOfMass();
}

bool Rigidbody::IsSleeping() const {
    // Kinematic bodies and those without a backend report false, whatever their activation state.
    return backend_ && !backend_->kinematic && backend_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (backend_) backend_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!backend_ || backend_->kinematic) return;
    btRigidBody& body = *backend_->body;
    // Velocities are cleared first; otherwise the body would carry on with its old motion when
    // something wakes it.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine
