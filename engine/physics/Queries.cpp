// Physics settings, layer names and the world queries.
#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {
namespace detail {

// A collider without a shape never passes, and a trigger passes only when the filter lets triggers
// in. The layer then picks one bit of the mask: with mask 256 only layer 8 passes, since 256 >> 8
// leaves 1.
bool QueryFilter::Passes(const ColliderBackend& c) const {
    if (!c.shape || (c.trigger && !triggers)) return false;
    return (mask >> c.collider->gameObject()->layer()) & 1;
}

// The user index says what the user pointer holds, so it has to be checked before the cast. A body
// passes as soon as one of its child colliders does, which is why the collectors below run Passes
// again on the collider that was really hit.
bool QueryFilter::PassesObject(const btCollisionObject* o) const {
    if (o == skip) return false;
    if (o->getUserIndex() == kRoleCollider) return Passes(*static_cast<const ColliderBackend*>(o->getUserPointer()));
    if (o->getUserIndex() != kRoleBody) return false;
    for (const ColliderBackend* c : static_cast<const BodyBackend*>(o->getUserPointer())->children)
        if (Passes(*c)) return true;
    return false;
}

namespace {

// Entry of o + t d into the sphere |p - c| = r, t >= 0; false when it misses or starts inside.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r, btScalar& t) {
    // Solves a t² + 2 b t + k = 0 for the smaller root. From (0,0,-5) along (0,0,10) against a
    // unit sphere at the origin: a = 100, b = -50, k = 24, disc = 100, so t = (50 - 10) / 100 =
    // 0.4, the point z = -1.
    btVector3 m = o - c;
    btScalar a = d.length2(), b = m.dot(d), k = m.length2() - r * r;
    // A negative k means the start lies inside the sphere. A zero-length direction must leave here
    // too, because a is the divisor below.
    if (k < 0 || a <= 0) return false;
    btScalar disc = b * b - a * k;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0;
}

}  // namespace

// Intersects the segment with the shape in the shape's own frame. The direction is not normalized,
// so t is directly the fraction of from..to, comparable with Bullet's. The outputs are written
// only on success; on false the caller's fraction and normal stay as they were, and callers rely
// on that to keep Bullet's values.
bool RefineRayHit(const WorldImpl& w, const ColliderBackend& c, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
    if (!c.shape) return false;
    const int type = c.shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    const btTransform frame = w.ColliderWorldFrame(c);
    const btVector3 o = frame.invXform(from);
    // The basis is a rotation, so its transpose is its inverse; a direction takes no translation.
    const btVector3 d = frame.getBasis().transpose() * (to - from);
    btScalar t = 0;
    btVector3 n;
    switch (type) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(c.shape)->getHalfExtentsWithMargin();
            // Clips the segment against the three pairs of faces; starting from 0..1 keeps the
            // result within the segment. With half extent 1, o.x = -3 and d.x = 4, the x pair
            // gives t1 = 0.5 and t2 = 1, so the box is entered at 0.5 through the x face.
            btScalar tmin = 0, tmax = 1;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                // Parallel to this pair of faces: the division below would blow up, and the ray
                // either stays between the two faces all along or misses the box.
                if (std::fabs(d[i]) < 1e-12f) {
                    if (std::fabs(o[i]) > h[i]) return false;
                    continue;
                }
                btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
                if (t1 > t2) std::swap(t1, t2);
                // The axis entered last is the face that is hit. The strict comparison leaves a
                // tie, as on an exact edge, with the lower axis.
                if (t1 > tmin) {
                    tmin = t1;
                    axis = i;
                }
                tmax = std::min(tmax, t2);
                if (tmin > tmax) return false;
            }
            if (axis < 0) return false;  // starts inside
            t = tmin;
            n = btVector3(0, 0, 0);
            // The normal points against the ray: moving towards +x enters through the -x face.
            n[axis] = d[axis] > 0 ? -1 : 1;
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            if (!RaySphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(c.shape)->getRadius(), t))
                return false;
            n = (o + d * t).normalized();
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(c.shape);
            const int up = cap->getUpAxis();
            // The half height covers only the straight part, so the cap centres sit at +hh and -hh
            // on the axis and the tips at hh + r.
            const btScalar r = cap->getRadius(), hh = cap->getHalfHeight();
            btVector3 axis(0, 0, 0);
            axis[up] = 1;
            // Inside (nearest point of the segment closer than r): Bullet's answer stands.
            btVector3 onAxis = axis * std::max(-hh, std::min(hh, o[up]));
            if ((o - onAxis).length2() < r * r) return false;
            bool found = false;
            // Starts above the valid range of 0..1, so the first usable cap hit is taken even when
            // the round side gave none.
            btScalar best = 2;
            btVector3 bestN;
            // The round side: the infinite cylinder, kept where it lies between the caps.
            btVector3 o2 = o - axis * o[up], d2 = d - axis * d[up];
            // The same quadratic as in RaySphere with the part along the axis removed. Here a is
            // zero for a ray parallel to the axis, and k is negative for a start within the
            // infinite cylinder but beyond a cap; in both cases only the caps can be hit.
            btScalar a = d2.length2(), b = o2.dot(d2), k = o2.length2() - r * r;
            if (a > 0 && k >= 0) {
                btScalar disc = b * b - a * k;
                if (disc >= 0) {
                    btScalar tc = (-b - std::sqrt(disc)) / a;
                    btScalar y = o[up] + d[up] * tc;
                    if (tc >= 0 && y >= -hh && y <= hh) {
                        found = true;
                        best = tc;
                        // The point is exactly r away from the axis, so dividing by r gives a unit
                        // normal.
                        bestN = (o2 + d2 * tc) / r;
                    }
                }
            }
            // Each cap is tested as a full sphere, but only its outer half counts; the inner half
            // is buried in the cylinder. With r = hh = 0.5 and a ray from 3 to -1 along the axis,
            // the upper cap is hit at t = 0.5, height 1, and the lower one at 0.75 loses to it.
            for (btScalar s : {hh, -hh}) {
                btScalar ts;
                if (RaySphere(o, d, axis * s, r, ts) && ts < best) {
                    btVector3 p = o + d * ts;
                    if ((s > 0 && p[up] >= hh) || (s < 0 && p[up] <= -hh)) {
                        found = true;
                        best = ts;
                        bestN = (p - axis * s) / r;
                    }
                }
            }
            if (!found) return false;
            t = best;
            n = bestN;
            break;
        }
        default:
            return false;
    }
    // The sphere and capsule tests bound t only from below, so a hit past the end of the segment
    // is dropped here.
    if (t > 1) return false;
    fraction = t;
    normal = frame.getBasis() * n;
    return true;
}

namespace {

// The index tells Resolve which part of the object was hit; -1 stands for a hit without part
// information.
int ShapeIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

// One hit on its way to a RaycastHit. The fraction is relative to the whole cast. Rays leave the
// point at zero, because CastRay works it out from the fraction; sweeps store Bullet's contact
// point.
struct Found {
    ColliderBackend* collider = nullptr;
    btScalar fraction = 1;
    btVector3 normal;
    btVector3 point;
};

// Keeps the nearest hit, or the nearest hit of every collider.
struct RayCollector : btCollisionWorld::RayResultCallback {
    RayCollector(const WorldImpl& w, QueryFilter f, bool all, btVector3 a, btVector3 b)
        : world(w), filter(f), collectAll(all), from(a), to(b) {}
    const WorldImpl& world;
    QueryFilter filter;
    bool collectAll;
    // Must be the same end points that are given to rayTest, since exact fractions and Bullet's
    // are compared with each other.
    btVector3 from, to;
    Found best;  // the nearest hit (single queries keep no list: they run every frame)
    bool any = false;
    std::vector<Found> hits;

    // Besides filtering, this records exact hits itself. Returning false afterwards keeps Bullet
    // from testing the same shape again; when the exact test gives no hit, true hands the object
    // to Bullet's own test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter.PassesObject(o)) return false;
        // A lone box, sphere or capsule is intersected exactly here: Bullet's convex ray test loses
        // hits on very large shapes (short rays onto a ground slab a few kilometres long).
        if (o->getUserIndex() == kRoleCollider) {
            auto* c = static_cast<ColliderBackend*>(o->getUserPointer());
            btScalar fraction = 1;
            btVector3 n;
            if (RefineRayHit(world, *c, from, to, fraction, n)) {
                // Bullet declares this callback const, while recording a hit changes the
                // collector.
                const_cast<RayCollector*>(this)->Record(c, o, fraction, n);
                return false;
            }
        }
        return true;
    }
    // Reached for bodies, for other shapes and for hits the exact test left open. Returning the
    // unchanged m_closestHitFraction for a rejected collider keeps it from shortening the ray and
    // hiding what lies behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderBackend* c = world.Resolve(r.m_collisionObject, ShapeIndex(r.m_localShapeInfo));
        if (!c || !filter.Passes(*c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        btScalar fraction = r.m_hitFraction;
        // The result is ignored on purpose: without an exact hit, Bullet's fraction and normal
        // remain in place.
        RefineRayHit(world, *c, from, to, fraction, n);
        return Record(c, r.m_collisionObject, fraction, n);
    }
    // Both paths end here. In single mode m_closestHitFraction shrinks with each nearer hit, so
    // Bullet can skip what lies farther away. In collect-all mode it is left alone, because
    // lowering it would lose the colliders behind the first.
    btScalar Record(ColliderBackend* c, const btCollisionObject* object, btScalar fraction, btVector3 n) {
        Found f{c, fraction, n.safeNormalize(), btVector3(0, 0, 0)};
        m_collisionObject = object;
        if (!collectAll) {
            // The check of any lets a first hit at fraction exactly 1 through, as
            // m_closestHitFraction starts at 1. A refined fraction can come out farther than the
            // best one so far, so the comparison is needed.
            if (any && fraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = fraction;
            best = f;
            any = true;
            return fraction;
        }
        // A collider can be reported several times, for instance once per triangle, but keeps a
        // single entry with its nearest hit.
        auto it = std::find_if(hits.begin(), hits.end(), [c](const Found& h) { return h.collider == c; });
        if (it == hits.end())
            hits.push_back(f);
        else if (f.fraction < it->fraction)
            *it = f;
        return m_closestHitFraction;
    }
};

// The sweep counterpart of RayCollector. It writes into the caller's list, which it clears first;
// in single mode that list holds at most one entry. Both the list and the exclusion list are held
// by reference and must outlive the collector.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    SweepCollector(const WorldImpl& w, QueryFilter f, bool all, std::vector<Found>& into,
                   const std::vector<ColliderBackend*>& skip)
        : world(w), filter(f), collectAll(all), hits(into), exclude(skip) {
        hits.clear();
    }
    const WorldImpl& world;
    QueryFilter filter;
    bool collectAll;
    std::vector<Found>& hits;
    const std::vector<ColliderBackend*>& exclude;  // already reported as overlapping at the start

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.PassesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ColliderBackend* c = world.Resolve(r.m_hitCollisionObject, ShapeIndex(r.m_localShapeInfo));
        if (!c || !filter.Passes(*c)) return m_closestHitFraction;
        if (std::find(exclude.begin(), exclude.end(), c) != exclude.end()) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Found f{c, r.m_hitFraction, n.safeNormalize(), r.m_hitPointLocal};
        if (!collectAll) {
            // There is no comparison with the earlier hit: this relies on Bullet reporting only
            // hits no farther than m_closestHitFraction, which is lowered here each time.
            m_closestHitFraction = r.m_hitFraction;
            hits.assign(1, f);
            return r.m_hitFraction;
        }
        auto it = std::find_if(hits.begin(), hits.end(), [c](const Found& h) { return h.collider == c; });
        if (it == hits.end())
            hits.push_back(f);
        else if (f.fraction < it->fraction)
            *it = f;
        return m_closestHitFraction;
    }
};

// Gathers the distinct colliders touching a probe object. It clears the caller's list first and
// keeps only a reference to it.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const WorldImpl& w, QueryFilter f, const btCollisionObject* probe, bool first,
                     std::vector<ColliderBackend*>& into)
        : world(w), filter(f), probeObject(probe), firstOnly(first), found(into) {
        found.clear();
    }
    const WorldImpl& world;
    QueryFilter filter;
    const btCollisionObject* probeObject;
    bool firstOnly;
    std::vector<ColliderBackend*>& found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // One collider is enough for a yes or no answer, so the remaining objects are skipped.
        if (firstOnly && !found.empty()) return false;
        return filter.PassesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // The probe can be on either side of the contact, so the other object and its part index
        // have to be taken from the same side.
        bool otherIsFirst = w0->getCollisionObject() != probeObject;
        const btCollisionObject* other = otherIsFirst ? w0->getCollisionObject() : w1->getCollisionObject();
        ColliderBackend* c = world.Resolve(other, otherIsFirst ? index0 : index1);
        // Several contact points can belong to one collider; the search keeps it in the list once.
        if (c && filter.Passes(*c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Uses Find, so a query never creates a world; without one the callers report no hits.
// SyncForQuery runs before the world is handed out, so queries should get it from here.
WorldImpl* QueryWorld() {
    PhysicsWorld* w = PhysicsWorld::Find();
    if (!w) return nullptr;
    w->impl().SyncForQuery();
    return &w->impl();
}

QueryFilter MakeFilter(const WorldImpl& w, int mask, QueryTriggerInteraction triggers) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = triggers == QueryTriggerInteraction::Collide ||
                 (triggers == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
    return f;
}

// The comparisons are false for NaN, and the finite checks catch infinite components that would
// pass the first one. An infinite maxDistance is accepted; the casts take their real length from
// QueryLength.
bool ValidCast(Vector3 dir, float maxDistance) {
    return dir.SqrMagnitude() > 0 && maxDistance > 0 && std::isfinite(dir.x) && std::isfinite(dir.y) &&
           std::isfinite(dir.z);
}

RaycastHit MakeHit(const Found& f, Vector3 point, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = FromBt(f.normal);
    h.distance = distance;
    h.collider = f.collider->collider;
    h.rigidbody = f.collider->collider->attachedRigidbody();
    h.transform = f.collider->collider->transform();
    return h;
}

// Orders by instance id, not by distance, so the result does not depend on Bullet's reporting
// order. A collider with id 11 at 7 units comes before one with id 20 at 3 units.
void SortByCollider(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.collider->GetInstanceID() < b.collider->GetInstanceID();
    });
}

// The nearest hit into *hit (when given), or every collider's nearest hit into *all.
bool CastRay(Vector3 origin, Vector3 direction, float maxDistance, int mask, QueryTriggerInteraction triggers,
             RaycastHit* hit, std::vector<RaycastHit>* all) {
    WorldImpl* w = QueryWorld();
    if (!w || !ValidCast(direction, maxDistance)) return false;
    Vector3 dir = direction.Normalized();
    // Fractions refer to this length, not to maxDistance: at length 50 a fraction of 0.4 is a
    // distance of 20.
    float length = w->QueryLength(origin, maxDistance);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector cb(*w, MakeFilter(*w, mask, triggers), all != nullptr, from, to);
    w->world.rayTest(from, to, cb);
    if (all) {
        // Hits are appended and the list is not cleared, so the caller has to pass an empty one
        // for the return value to mean a hit.
        for (const Found& f : cb.hits) {
            float d = static_cast<float>(f.fraction) * length;
            all->push_back(MakeHit(f, origin + dir * d, d));
        }
        SortByCollider(*all);
        return !all->empty();
    }
    if (cb.any && hit) {
        float d = static_cast<float>(cb.best.fraction) * length;
        *hit = MakeHit(cb.best, origin + dir * d, d);
    }
    return cb.any;
}

void OverlapInto(WorldImpl& w, Vector3 position, float radius, const QueryFilter& filter, bool firstOnly,
                 std::vector<ColliderBackend*>& found) {
    // The lower limit turns a radius of 0 into a tiny probe, so it works as a point test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
    OverlapCollector cb(w, filter, &probe, firstOnly, found);
    w.world.contactTest(&probe, cb);
}

// Working lists of the sphere casts, kept between calls: traffic probes ahead of every vehicle
// each step, and a probe should cost no heap allocation once the lists have grown.
struct CastScratch {
    std::vector<ColliderBackend*> inside;
    std::vector<Found> swept;
};
// One set of lists per thread. The inside list is shared by CastSphere, OverlapSphereNonAlloc and
// CheckSphere, so its contents hold only until the next of these calls on the same thread.
CastScratch& Scratch() {
    thread_local CastScratch scratch;
    return scratch;
}

// Works in two stages: colliders overlapping the start sphere become hits at distance 0, then the
// sweep adds the rest and skips those already listed. The output is cleared before the checks, so
// an invalid cast leaves it empty.
void CastSphere(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                QueryTriggerInteraction triggers, bool all, std::vector<RaycastHit>& out) {
    out.clear();
    WorldImpl* w = QueryWorld();
    if (!w || !ValidCast(direction, maxDistance) || !(radius > 0)) return;
    Vector3 dir = direction.Normalized();
    QueryFilter filter = MakeFilter(*w, mask, triggers);
    // Whatever the sphere already overlaps is hit at once: a sweep alone would miss it.
    std::vector<ColliderBackend*>& inside = Scratch().inside;
    OverlapInto(*w, origin, radius, filter, false, inside);
    for (ColliderBackend* c : inside) {
        RaycastHit h;
        h.point = c->collider->ClosestPoint(origin);
        // An overlap at the start has no entry face, so the normal simply faces against the cast.
        h.normal = -dir;
        h.distance = 0;
        h.collider = c->collider;
        h.rigidbody = c->collider->attachedRigidbody();
        h.transform = c->collider->transform();
        out.push_back(h);
    }
    // A single cast needs no sweep once something overlaps at the start, as nothing can be nearer
    // than 0. Among several, the lowest instance id wins.
    if (!all && !out.empty()) {
        SortByCollider(out);
        out.resize(1);
        return;
    }
    float length = w->QueryLength(origin, maxDistance);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    SweepCollector cb(*w, filter, all, Scratch().swept, inside);
    w->world.convexSweepTest(&sphere, from, to, cb);
    for (const Found& f : cb.hits) {
        float d = static_cast<float>(f.fraction) * length;
        // Holds the caller's limit whatever length was swept.
        if (d > maxDistance) continue;
        out.push_back(MakeHit(f, FromBt(f.point), d));
    }
    if (all) SortByCollider(out);
}

// ---- layer names (project settings, shared by every world) ----
std::array<std::string, 32>& LayerNames() {
    // Filled once, on first use. Slots without a built-in name, such as 3, stay empty until
    // SetLayerName fills them.
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}

bool BuiltInLayer(int layer) {
    return layer == 0 || layer == 1 || layer == 2 || layer == 4 || layer == 5;
}

bool ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer < 32) return true;
    Log::Error(std::string(what) + ": layer " + std::to_string(layer) + " is outside 0..31");
    return false;
}

}  // namespace
}  // namespace detail

using namespace detail;

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them,
    // layer 3 at the start.
    if (name.empty()) return -1;
    auto& names = LayerNames();
    for (int i = 0; i < 32; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return LayerNames()[static_cast<size_t>(layer)];
}

// Unknown names are skipped without a message. "Default" and "Water" give 1 | 16 = 17.
int LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
    int mask = 0;
    for (std::string_view n : layerNames) {
        int layer = NameToLayer(n);
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (!ValidLayer(layer, "SetLayerName")) return;
    if (BuiltInLayer(layer)) {
        Log::Warning("Layer " + std::to_string(layer) + " is built in as \"" + LayerToName(layer) +
                     "\" and keeps that name");
        return;
    }
    LayerNames()[static_cast<size_t>(layer)] = std::move(name);
}

// Reading gravity does not create a world; until one exists the default is returned. SetGravity
// does create it.
Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? w->gravity() : Vector3(0, -9.81f, 0);
}
void Physics::SetGravity(Vector3 g) {
    PhysicsWorld::Get().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w && w->impl().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().impl().queriesHitTriggers = hit;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (!ValidLayer(layerA, "IgnoreLayerCollision") || !ValidLayer(layerB, "IgnoreLayerCollision")) return;
    // The world stores which layers do collide, hence the inverted flag.
    PhysicsWorld::Get().impl().SetLayerCollision(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    if (!ValidLayer(layerA, "GetIgnoreLayerCollision") || !ValidLayer(layerB, "GetIgnoreLayerCollision")) return false;
    PhysicsWorld* w = PhysicsWorld::Find();
    // Row layerA has one bit per other layer, set when the two collide. Without a world nothing is
    // ignored yet.
    return w && !((w->impl().collideMatrix[layerA] >> layerB) & 1u);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsWorld::Get().impl().SetIgnorePair(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w && w->impl().ignoredPairs.count(PairKey(a.GetInstanceID(), b.GetInstanceID())) != 0;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return detail::CastRay(origin, direction, maxDistance, layerMask, triggers, nullptr, nullptr);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return detail::CastRay(origin, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::Raycast(const engine::Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    detail::CastRay(origin, direction, maxDistance, layerMask, triggers, nullptr, &hits);
    return hits;
}

// The hit is written only on success; after a miss it keeps its earlier contents.
bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    CastSphere(origin, radius, direction, maxDistance, layerMask, triggers, false, hits);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    CastSphere(origin, radius, direction, maxDistance, layerMask, triggers, true, hits);
    return hits;
}

// Replaces the contents of results, also when nothing is hit. Passing the same vector again lets
// its storage be reused.
int Physics::SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction, std::vector<RaycastHit>& results,
                                float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    CastSphere(origin, radius, direction, maxDistance, layerMask, triggers, true, results);
    return static_cast<int>(results.size());
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    OverlapSphereNonAlloc(position, radius, out, layerMask, triggers);
    return out;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::vector<Collider*>& results, int layerMask,
                                   QueryTriggerInteraction triggers) {
    results.clear();
    WorldImpl* w = QueryWorld();
    // Written as a negated comparison so that a NaN radius is refused along with negative ones; 0
    // is allowed, unlike in the sphere casts.
    if (!w || !(radius >= 0)) return 0;
    std::vector<ColliderBackend*>& found = Scratch().inside;
    OverlapInto(*w, position, radius, MakeFilter(*w, layerMask, triggers), false, found);
    for (ColliderBackend* c : found) results.push_back(c->collider);
    std::sort(results.begin(), results.end(),
              [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return static_cast<int>(results.size());
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    WorldImpl* w = QueryWorld();
    if (!w || !(radius >= 0)) return false;
    std::vector<ColliderBackend*>& found = Scratch().inside;
    // The search stops early, so the list may be incomplete; only whether it is empty counts.
    OverlapInto(*w, position, radius, MakeFilter(*w, layerMask, triggers), true, found);
    return !found.empty();
}

}  // namespace engine
