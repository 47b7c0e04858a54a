// The walking character's capsule mover, on Bullet's convex sweep tests.
//
// One Move: push out of anything that moved into us, then three sweeps of the capsule:
//   up    by the upward part of the motion plus, when standing and walking, stepOffset;
//   along the horizontal motion, sliding along what it hits (walkable surfaces are followed,
//         steeper ones are walls and only their horizontal normal is taken out);
//   down  by the downward part plus the lift, and, when standing, by stepOffset more so that
//         walking down stairs and slopes keeps the feet on the ground.
// If the lifted attempt ends on a steep surface above where it started, the step was really a
// climb up that surface: the move is redone without the lift.
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {
namespace detail {
namespace {

constexpr float kGap = 0.002f;  // kept between the capsule and what it stops against

bool Blocks(const WorldImpl& w, const ColliderBackend& self, const btCollisionObject* o, bool dynamicToo) {
    if (o == self.object.get() || !o->hasContactResponse()) return false;
    if (o->getUserIndex() == kRoleCollider) {
        auto* c = static_cast<const ColliderBackend*>(o->getUserPointer());
        return !c->trigger && w.CollidersMayTouch(self, *c);
    }
    if (o->getUserIndex() != kRoleBody) return false;
    auto* b = static_cast<const BodyBackend*>(o->getUserPointer());
    if (!dynamicToo && !b->kinematic) return false;
    for (const ColliderBackend* c : b->children)
        if (w.CollidersMayTouch(self, *c)) return true;
    return false;
}

struct SweepHit {
    bool hit = false;
    float distance = 0;
    Vector3 normal;
    Vector3 point;
};

struct CharacterSweep : btCollisionWorld::ConvexResultCallback {
    CharacterSweep(const WorldImpl& w, const ColliderBackend& s, btVector3 d) : world(w), self(s), dir(d) {}
    const WorldImpl& world;
    const ColliderBackend& self;
    btVector3 dir;
    bool found = false;
    btVector3 normal, point;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject), true);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderBackend* c = world.Resolve(r.m_hitCollisionObject, child);
        if (!c || c->trigger || !world.CollidersMayTouch(self, *c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        n.safeNormalize();
        // Surfaces we slide along or move away from do not stop us.
        if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        found = true;
        normal = n;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

struct Penetrations : btCollisionWorld::ContactResultCallback {
    Penetrations(const WorldImpl& w, const ColliderBackend& s) : world(w), self(s) {}
    const WorldImpl& world;
    const ColliderBackend& self;
    btScalar deepest = 0;
    btVector3 push = btVector3(0, 0, 0);

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Dynamic bodies do not push the character: only static and kinematic ones do.
        return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject), false);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        bool selfFirst = w0->getCollisionObject() == self.object.get();
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderBackend* c = world.Resolve(other, selfFirst ? index1 : index0);
        if (!c || c->trigger || !world.CollidersMayTouch(self, *c)) return 0;
        if (cp.getDistance() < deepest) {
            deepest = cp.getDistance();
            push = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

btTransform At(Vector3 p) {
    return btTransform(btQuaternion::getIdentity(), ToBt(p));
}

struct Mover {
    WorldImpl& world;
    ColliderBackend& self;
    const btConvexShape& shape;
    float cosLimit;
    float halfHeight;  // capsule centre above the feet

    SweepHit Sweep(Vector3 from, Vector3 delta) const {
        SweepHit out;
        float len = delta.Magnitude();
        if (len < 1e-6f) return out;
        CharacterSweep cb(world, self, ToBt(delta / len));
        world.world.convexSweepTest(&shape, At(from), At(from + delta), cb, 0);
        if (!cb.found) return out;
        out.hit = true;
        out.distance = static_cast<float>(cb.m_closestHitFraction) * len;
        out.normal = FromBt(cb.normal);
        out.point = FromBt(cb.point);
        return out;
    }

    // A capsule resting on an edge reports a slanted normal; look at the surface just past the
    // contact to tell a step's top from a steep slope.
    bool Walkable(const SweepHit& h) const {
        if (h.normal.y > cosLimit) return true;
        Vector3 flat(h.normal.x, 0, h.normal.z);
        if (flat.SqrMagnitude() < 1e-8f) return false;
        Vector3 from = h.point - flat.Normalized() * 0.02f + Vector3::up * 0.05f;
        btVector3 a = ToBt(from), b = ToBt(from + Vector3::down * 0.1f);
        struct Probe : btCollisionWorld::ClosestRayResultCallback {
            Probe(const WorldImpl& w, const ColliderBackend& s, btVector3 f, btVector3 t)
                : ClosestRayResultCallback(f, t), world(w), self(s) {}
            const WorldImpl& world;
            const ColliderBackend& self;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject), true);
            }
        } probe(world, self, a, b);
        world.world.rayTest(a, b, probe);
        if (!probe.hasHit()) return false;
        btVector3 n = probe.m_hitNormalWorld;
        n.safeNormalize();
        return n.y() > cosLimit;
    }

    struct Result {
        Vector3 position;
        CollisionFlags flags = CollisionFlags::None;
        bool steepLanding = false;
    };

    Result Attempt(Vector3 p, Vector3 horizontal, float vertical, float lift, float snap, float skin) const {
        Result r;
        Vector3 q = p;
        // Up.
        float rise = std::max(vertical, 0.0f) + lift;
        float lifted = 0;
        if (rise > 0) {
            SweepHit h = Sweep(q, Vector3::up * rise);
            float moved = h.hit ? std::max(0.0f, h.distance - kGap) : rise;
            q.y += moved;
            if (h.hit && vertical > 0 && moved < vertical) r.flags = r.flags | CollisionFlags::Above;
            lifted = std::max(0.0f, moved - std::max(vertical, 0.0f));
        }
        // Along.
        Vector3 rest = horizontal;
        for (int i = 0; i < 4 && rest.SqrMagnitude() > 1e-12f; ++i) {
            SweepHit h = Sweep(q, rest);
            if (!h.hit) {
                q += rest;
                break;
            }
            float len = rest.Magnitude();
            Vector3 dir = rest / len;
            float moved = std::max(0.0f, h.distance - kGap);
            q += dir * moved;
            Vector3 left = dir * (len - moved);
            if (h.normal.y > cosLimit) {
                rest = Vector3::ProjectOnPlane(left, h.normal);  // walk up or along the surface
            } else {
                Vector3 wall = Vector3(h.normal.x, 0, h.normal.z).Normalized();
                if (wall.SqrMagnitude() == 0) break;
                rest = left - wall * Vector3::Dot(left, wall);
                rest.y = 0;
                r.flags = r.flags | (h.normal.y < -0.5f ? CollisionFlags::Above : CollisionFlags::Sides);
            }
        }
        // Down.
        float fall = std::max(-vertical, 0.0f) + lifted;
        SweepHit h = Sweep(q, Vector3::down * (fall + snap + skin));
        if (h.hit) {
            // Landing on something higher above the feet than the lift: the round bottom of the
            // capsule rolled over an edge that is not a step.
            bool tooHigh = lift > 0 && h.point.y - (p.y - halfHeight) > lift + 0.01f;
            bool walkable = !tooHigh && Walkable(h);
            if (walkable || h.distance <= fall + skin) {
                q.y -= std::min(std::max(0.0f, h.distance - kGap), fall + snap);
                if (walkable) {
                    r.flags = r.flags | CollisionFlags::Below;
                } else {
                    r.flags = r.flags | CollisionFlags::Sides;
                    r.steepLanding = true;
                }
            } else if (tooHigh) {
                r.steepLanding = true;
                q.y -= fall;
            } else {
                q.y -= fall;
            }
        } else {
            q.y -= fall;
        }
        r.position = q;
        return r;
    }
};

}  // namespace
}  // namespace detail

using namespace detail;

void CharacterController::SetHeight(float h) {
    height_ = h < 0 ? 0 : h;
    ShapeChanged();
}
void CharacterController::SetRadius(float r) {
    radius_ = r < 0.01f ? 0.01f : r;
    ShapeChanged();
}
void CharacterController::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void CharacterController::SetSlopeLimit(float degrees) {
    slopeLimit_ = Mathf::Clamp(degrees, 0.0f, 90.0f);
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    ColliderBackend* backend = WorldAccess::backend(*this);
    PhysicsWorld* pw = backend ? PhysicsWorld::Find() : nullptr;
    if (!pw) {
        if (!warnedInactive_) Log::Warning("CharacterController.Move called on the inactive controller of " + name());
        warnedInactive_ = true;
        return CollisionFlags::None;
    }
    WorldImpl& w = pw->impl();
    if (w.structureDirty) w.SyncStructure();
    ColliderBackend& self = *backend;
    if (!self.shape || !self.object || !self.inWorld) return CollisionFlags::None;
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
        Log::Warning("CharacterController.Move on " + name() + " was given a motion that is not a number");
        return flags_;
    }
    Transform& t = *transform();
    const Vector3 offset = t.rotation() * center_;
    const Vector3 start = t.position() + offset;

    // Out of whatever static or kinematic collider moved into us.
    Vector3 p = start;
    for (int i = 0; i < 4; ++i) {
        self.object->setWorldTransform(At(p));
        Penetrations pen(w, self);
        w.world.contactTest(self.object.get(), pen);
        if (pen.deepest > -1e-3f) break;
        p += FromBt(pen.push) * (-static_cast<float>(pen.deepest) + kGap);
    }

    Mover mover{w, self, *static_cast<const btConvexShape*>(self.shape), std::cos(slopeLimit_ * Mathf::Deg2Rad),
                std::max(height_ * 0.5f, radius_)};
    Vector3 horizontal(motion.x, 0, motion.z);
    const bool wasGrounded = isGrounded();
    const bool walking = horizontal.SqrMagnitude() > 1e-12f;
    const float snap = (wasGrounded && motion.y <= 0) ? stepOffset_ : 0.0f;
    const float lift = (wasGrounded && walking) ? stepOffset_ : 0.0f;
    Mover::Result r = mover.Attempt(p, horizontal, motion.y, lift, snap, skinWidth_);
    if (lift > 0 && r.steepLanding && r.position.y > p.y + std::max(motion.y, 0.0f) - 1e-3f)
        r = mover.Attempt(p, horizontal, motion.y, 0, snap, skinWidth_);

    flags_ = r.flags;
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (r.position - start) / dt : Vector3::zero;
    t.SetPosition(r.position - offset);
    self.object->setWorldTransform(At(r.position));
    w.world.updateSingleAabb(self.object.get());
    self.syncedVersion = t.version();
    return flags_;
}

}  // namespace engine
