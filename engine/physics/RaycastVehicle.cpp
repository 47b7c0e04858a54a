// Ray-cast wheels on Bullet's btRaycastVehicle.
//
// Unit mapping: Bullet's suspension stiffness and damping are per kilogram of chassis, so the
// wheel's spring (N/m) and damper (N s/m) are divided by the body's mass; motor torque becomes a
// drive force of torque / radius; a brake torque caps the rolling impulse per step at
// torque / radius * step (Bullet ignores brakes while a drive force is applied, so a braking
// wheel does not drive).
#include "engine/physics/RaycastVehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {
namespace detail {
namespace {

// The wheels' rays: skip the car's own body and triggers, respect the layer matrix.
struct WheelRaycaster : btVehicleRaycaster {
    WheelRaycaster(WorldImpl& w, BodyBackend& b) : world(w), body(b) {}
    WorldImpl& world;
    BodyBackend& body;

    // Answers Bullet's request for the ground under one wheel. The ray runs through the callback
    // below; on a hit the object is returned and the result holds point, normal and fraction,
    // while null tells Bullet that the wheel hangs in the air and leaves the result untouched.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(WorldImpl& w, BodyBackend& b, const btVector3& f, const btVector3& t)
                : ClosestRayResultCallback(f, t), world(w), body(b) {}
            WorldImpl& world;
            BodyBackend& body;
            // One of the car's own colliders being allowed to touch c is enough for the wheel to
            // stand on it. A car without colliders has no layer to ask about, so its wheels then
            // meet anything that is not a trigger.
            bool Solid(const ColliderBackend& c) const {
                if (c.trigger || c.body == &body) return false;
                for (const ColliderBackend* own : body.children)
                    if (world.CollidersMayTouch(*own, c)) return true;
                return body.children.empty();
            }
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
                // For a compound shape Bullet reports the child's index in m_triangleIndex; -1
                // means the hit came without such information.
                int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                if (ColliderBackend* c = world.Resolve(r.m_collisionObject, child)) {
                    btScalar f = r.m_hitFraction;
                    btVector3 n;
                    if (RefineRayHit(world, *c, m_rayFromWorld, m_rayToWorld, f, n)) {
                        // The refined distance can lie behind a hit found earlier. With a closest
                        // fraction of 0.4 and a refined 0.5, returning 0.4 leaves the nearer hit
                        // in place.
                        if (f >= m_closestHitFraction) return m_closestHitFraction;
                        r.m_hitFraction = f;
                        r.m_hitNormalLocal = n;
                        // The refined normal is already in world space; without this flag the base
                        // class would rotate it by the object's transform a second time.
                        normalInWorldSpace = true;
                    }
                }
                return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
            }
            // Filters candidates before Bullet's own ray test and, for the shapes that
            // RefineRayHit can solve, also records the hit here. Returning false then means
            // "already dealt with" and not only "ignored".
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == body.body.get() || !o->hasContactResponse()) return false;
                if (o->getUserIndex() == kRoleCollider) {
                    auto* c = static_cast<ColliderBackend*>(o->getUserPointer());
                    if (!Solid(*c)) return false;
                    // Boxes, spheres and capsules are met exactly here: Bullet's convex ray test
                    // misses very large ground slabs, and the wheel would drop through the road.
                    btScalar f = 1;
                    btVector3 n;
                    if (RefineRayHit(world, *c, m_rayFromWorld, m_rayToWorld, f, n)) {
                        // Bullet declares needsCollision const, so the hit has to be written
                        // through a cast. These are the same fields that addSingleResult fills,
                        // which lets both ways compete for the closest fraction.
                        auto* self = const_cast<Callback*>(this);
                        if (f < self->m_closestHitFraction) {
                            self->m_closestHitFraction = f;
                            self->m_collisionObject = o;
                            self->m_hitNormalWorld = n;
                            self->m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, f);
                        }
                        // The exact answer stands even when it was farther than the closest hit,
                        // so Bullet must not test this collider again.
                        return false;
                    }
                    return true;
                }
                if (o->getUserIndex() != kRoleBody) return false;
                for (const ColliderBackend* c : static_cast<BodyBackend*>(o->getUserPointer())->children)
                    if (Solid(*c)) return true;
                return false;
            }
        } cb(world, body, from, to);
        world.world.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld;
        result.m_hitNormalInWorld.safeNormalize();
        // Bullet multiplies the fraction by rest length plus radius. With the default wheel the
        // ray is 0.3 + 0.35 = 0.65 m long, so 0.8 means ground at 0.52 m and a suspension length
        // of 0.17 m.
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

// Bullet's chassis frame has its origin at the centre of mass, not at the object's origin. A mount
// at (0.8, 0.2, 1.3) with the centre of mass at (0, -0.3, 0) becomes (0.8, 0.5, 1.3).
btVector3 ConnectionPoint(const VehicleWheel& w, const BodyBackend& b) {
    return ToBt(w.mountPoint) - b.com;
}

}  // namespace

// Only registers the component; EnsureVehicle creates the Bullet vehicle once a body backend
// exists. A second call does nothing, because the component already has its backend.
void WorldImpl::AddVehicle(RaycastVehicle& v) {
    if (WorldAccess::backend(v)) return;
    auto owned = std::make_unique<VehicleBackend>();
    owned->component = &v;
    owned->index = vehicles.size();
    WorldAccess::backend(v) = owned.get();
    vehicles.push_back(std::move(owned));
    structureDirty = true;
}

void WorldImpl::RemoveVehicle(RaycastVehicle& v) {
    VehicleBackend* vb = WorldAccess::backend(v);
    if (!vb) return;
    DropVehicle(*vb);
    WorldAccess::backend(v) = nullptr;
    size_t i = vb->index;
    // The last vehicle fills the gap so that removal needs no shifting, and its index must follow.
    // Removing 0 out of 3 moves vehicle 2 into slot 0 and sets its index to 0.
    if (i + 1 != vehicles.size()) {
        std::swap(vehicles[i], vehicles.back());
        vehicles[i]->index = i;
    }
    vehicles.pop_back();
}

// Takes the Bullet side apart but keeps the backend registered, so EnsureVehicle can build it
// anew. The order matters: the world holds a plain pointer to the action, and the vehicle one to
// its raycaster, so each user goes before what it uses. The body backend must still be alive here.
void WorldImpl::DropVehicle(VehicleBackend& v) {
    if (v.vehicle) world.removeAction(v.vehicle.get());
    v.vehicle.reset();
    v.raycaster.reset();
    if (v.body) v.body->vehicle = nullptr;
    v.body = nullptr;
}

// Ties the vehicle to the body its object has now. A changed or vanished body drops the old Bullet
// vehicle first, since that one points at the old btRigidBody; an unchanged body with a vehicle is
// left alone. Wheels are added later by PrepareVehicles.
void WorldImpl::EnsureVehicle(VehicleBackend& v) {
    Rigidbody* rb = v.component->GetComponent<Rigidbody>();
    BodyBackend* b = rb ? WorldAccess::backend(*rb) : nullptr;
    if (v.body != b) DropVehicle(v);
    if (!b || v.vehicle) return;
    v.body = b;
    b->vehicle = &v;
    v.raycaster = std::make_unique<WheelRaycaster>(*this, *b);
    btRaycastVehicle::btVehicleTuning tuning;
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, b->body.get(), v.raycaster.get());
    v.vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
    world.addAction(v.vehicle.get());
}

// Copies settings and input of the wheels into Bullet ahead of a step, so edits made through
// wheel() take effect without any notification. Vehicles whose body is not in the world are passed
// over.
void WorldImpl::PrepareVehicles(float dt) {
    for (auto& vp : vehicles) {
        VehicleBackend& v = *vp;
        if (!v.vehicle || !v.body || !v.body->inWorld) continue;
        btRaycastVehicle& car = *v.vehicle;
        auto& wheels = WorldAccess::wheels(*v.component);
        btRaycastVehicle::btVehicleTuning tuning;
        // Wheels are only ever appended, so Bullet's list catches up from its own count and index
        // i means the same wheel on both sides.
        while (car.getNumWheels() < static_cast<int>(wheels.size())) {
            const VehicleWheel& w = wheels[static_cast<size_t>(car.getNumWheels())];
            car.addWheel(ConnectionPoint(w, *v.body), btVector3(0, -1, 0), btVector3(-1, 0, 0), w.suspensionDistance,
                         w.radius, tuning, false);
        }
        // With a 1400 kg body the default spring becomes 35000 / 1400 = 25 and the damper about
        // 3.2. A kinematic body counts as 1 kg, which leaves the values undivided.
        const float mass = v.body->kinematic ? 1.0f : v.body->rb->mass();
        bool driving = false;
        for (size_t i = 0; i < wheels.size(); ++i) {
            const VehicleWheel& w = wheels[i];
            btWheelInfo& info = car.getWheelInfo(static_cast<int>(i));
            // The lower limit keeps torque / radius finite for a wheel of radius 0.
            float radius = std::max(w.radius, 0.01f);
            // Set anew each time because the centre of mass can move while the car exists.
            info.m_chassisConnectionPointCS = ConnectionPoint(w, *v.body);
            info.m_wheelsRadius = radius;
            info.m_suspensionRestLength1 = std::max(w.suspensionDistance, 0.0f);
            // Bullet wants centimetres here: 0.3 m becomes 30. Travel equal to the rest length
            // lets the spring compress all the way to the mount point.
            info.m_maxSuspensionTravelCm = std::max(w.suspensionDistance, 0.0f) * 100.0f;
            info.m_suspensionStiffness = w.spring / mass;
            info.m_wheelsDampingCompression = w.damper / mass;
            info.m_wheelsDampingRelaxation = w.damper / mass;
            info.m_frictionSlip = w.friction;
            info.m_rollInfluence = w.rollInfluence;
            // Bullet clamps the suspension force to this value; it is set so high that spring and
            // damper alone decide the load.
            info.m_maxSuspensionForce = 1e9f;
            bool braking = w.brakeTorque > 0;
            car.applyEngineForce(braking ? 0 : w.motorTorque / radius, static_cast<int>(i));
            // At radius 0.35 and a step of 0.02 s, a brake torque of 700 gives 700 / 0.35 * 0.02 =
            // 40 N s. Zero must be written too, or the last brake value would stay in force.
            car.setBrake(braking ? w.brakeTorque / radius * dt : 0, static_cast<int>(i));
            car.setSteeringValue(w.steerAngle * Mathf::Deg2Rad, static_cast<int>(i));
            driving |= w.motorTorque != 0 || w.steerAngle != 0;
        }
        // A sleeping body would not respond to the wheels. Brakes alone do not count as driving,
        // so a parked car is not kept awake from here.
        if (driving) v.body->body->activate(true);
    }
}

void WorldImpl::ReadVehicles(float dt) {
    for (auto& vp : vehicles) {
        VehicleBackend& v = *vp;
        if (!v.vehicle) continue;
        auto& wheels = WorldAccess::wheels(*v.component);
        // Both counts limit the loop: a wheel added since PrepareVehicles has no Bullet
        // counterpart yet and keeps its old state.
        for (int i = 0; i < v.vehicle->getNumWheels() && i < static_cast<int>(wheels.size()); ++i) {
            const btWheelInfo& info = v.vehicle->getWheelInfo(i);
            VehicleWheel& w = wheels[static_cast<size_t>(i)];
            w.isGrounded = info.m_raycastInfo.m_isInContact;
            // m_deltaRotation is the angle in radians turned during the step: 0.5 rad in 0.02 s is
            // 25 rad/s, or about 239 rpm.
            w.rpm = dt > 0 ? static_cast<float>(info.m_deltaRotation) / dt * 60.0f / (2.0f * Mathf::PI) : 0.0f;
        }
    }
}

}  // namespace detail

using namespace detail;

RaycastVehicle::~RaycastVehicle() {
    if (backend_)
        if (auto* w = PhysicsWorld::Find()) w->impl().RemoveVehicle(*this);
}

void RaycastVehicle::OnEnable() {
    PhysicsWorld::Get().impl().AddVehicle(*this);
}

void RaycastVehicle::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->impl().RemoveVehicle(*this);
}

// The Bullet wheel follows at the next PrepareVehicles. Growing the vector can move its elements,
// so references obtained from wheel() must not be kept across this call.
int RaycastVehicle::AddWheel(const VehicleWheel& wheel) {
    wheels_.push_back(wheel);
    return static_cast<int>(wheels_.size()) - 1;
}

// An index out of range leaves both outputs as they were.
void RaycastVehicle::GetWorldPose(int index, Vector3& position, Quaternion& rotation) const {
    if (index < 0 || index >= wheelCount()) return;
    const VehicleWheel& w = wheel(index);
    if (!backend_ || !backend_->vehicle || index >= backend_->vehicle->getNumWheels()) {
        const Transform& t = *transform();
        // Until Bullet knows the wheel, it is shown at full extension, steered but without spin.
        position = t.TransformPoint(w.mountPoint) - t.up() * w.suspensionDistance;
        rotation = t.rotation() * Quaternion::AngleAxis(w.steerAngle, Vector3::up);
        return;
    }
    btRaycastVehicle& car = *backend_->vehicle;
    // Recomputes the wheel from the chassis pose as it is now; false asks for the simulated
    // transform instead of the interpolated one.
    car.updateWheelTransform(index, false);
    const btWheelInfo& info = car.getWheelInfo(index);
    position = FromBt(info.m_worldTransform.getOrigin());
    Quaternion chassis = FromBt(backend_->body->body->getWorldTransform().getRotation());
    // Read from right to left: spin about the axle, then steer about the up axis, then turn with
    // the chassis. Swapping spin and steer would tilt the steering axis as the wheel rolls.
    rotation = chassis * Quaternion::AngleAxis(w.steerAngle, Vector3::up) *
               Quaternion::AngleAxis(static_cast<float>(info.m_rotation) * Mathf::Rad2Deg, Vector3::right);
}

// The hit is written only when true is returned; a wheel in the air leaves it unchanged.
bool RaycastVehicle::GetGroundHit(int index, WheelHit& hit) const {
    if (!backend_ || !backend_->vehicle || index < 0 || index >= backend_->vehicle->getNumWheels()) return false;
    const btWheelInfo& info = backend_->vehicle->getWheelInfo(index);
    if (!info.m_raycastInfo.m_isInContact) return false;
    hit.point = FromBt(info.m_raycastInfo.m_contactPointWS);
    hit.normal = FromBt(info.m_raycastInfo.m_contactNormalWS);
    hit.force = static_cast<float>(info.m_wheelsSuspensionForce);
    // Bullet's m_skidInfo runs the other way, with 1 for full grip: 0.25 there becomes a slip of
    // 0.75.
    hit.slip = 1.0f - Mathf::Clamp01(static_cast<float>(info.m_skidInfo));
    return true;
}

float RaycastVehicle::forwardSpeed() const {
    if (!backend_ || !backend_->body) return 0;
    const btRigidBody& body = *backend_->body->body;
    // Column 2 of the basis is the body's z axis in world space. Facing +z with a velocity of (3,
    // 0, 4) gives 4; the sideways part drops out.
    btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
    return static_cast<float>(forward.dot(body.getLinearVelocity()));
}

}  // namespace engine
