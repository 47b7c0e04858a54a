/*
 * Keeps a Bullet world in step with the scene and turns Bullet's contacts into enter, stay and
 * exit callbacks. Edits to colliders and bodies mostly set dirty flags and take things out of the
 * world; SyncStructure rebuilds them later, and SyncPoses carries transform changes into Bullet.
 * Simulate runs structure, poses, layers, the step, the write-back to transforms and contact
 * collection in that order, and leaves events queued for Dispatch. A collider is either a Bullet
 * object of its own (static, character, trigger on a body) or a member of its body's compound, and
 * that attachment decides which path a change takes. Role numbers and user pointers on the Bullet
 * objects lead back to the backends here.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/BulletAccess.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {
namespace detail {
namespace {

// Returned by reference from MaterialOf when a collider has no material, so it has to outlive
// every call.
const PhysicMaterial kDefaultMaterial{};

// Finds the collider behind one side of a contact. A collider with its own object ignores
// childIndex, which for a mesh can be a triangle number. For a body it indexes children; a body
// that uses its only shape directly reports no child, for example index -1, and then the sole
// child is taken. Several children with an index out of range fall back to the default material.
const PhysicMaterial& MaterialOf(const btCollisionObject* o, int childIndex) {
    const ColliderBackend* c = nullptr;
    if (o->getUserIndex() == kRoleCollider) {
        c = static_cast<const ColliderBackend*>(o->getUserPointer());
    } else if (o->getUserIndex() == kRoleBody) {
        auto* b = static_cast<const BodyBackend*>(o->getUserPointer());
        if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
            c = b->children[static_cast<size_t>(childIndex)];
        else if (b->children.size() == 1)
            c = b->children.front();
    }
    if (c && c->collider->material()) return *c->collider->material();
    return kDefaultMaterial;
}

// Bullet multiplies the two sides' coefficients; the game's materials were tuned for the mean.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1) {
    const PhysicMaterial& m0 = MaterialOf(w0->getCollisionObject(), index0);
    const PhysicMaterial& m1 = MaterialOf(w1->getCollisionObject(), index1);
    // With friction 0.2 on one side and 0.6 on the other this gives 0.4, where a product would
    // give 0.12.
    cp.m_combinedFriction = 0.5f * (m0.dynamicFriction + m1.dynamicFriction);
    cp.m_combinedRestitution = 0.5f * (m0.bounciness + m1.bounciness);
    return true;
}

// With at most one child, the answer of ObjectsMayPair already holds for every contact point, so
// NearCallback can leave such pairs alone.
bool HasSeveralChildren(const btCollisionObject* o) {
    return o->getUserIndex() == kRoleBody && static_cast<const BodyBackend*>(o->getUserPointer())->children.size() > 1;
}

// Pairs are filtered per object; a compound whose colliders sit on different layers (or are
// ignored one by one) also needs its points filtered per collider, before the solver sees them.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    // Has to run first: it creates the pair's algorithm and fills the manifolds that are filtered
    // below. The algorithm is still null when the pair was turned down.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (!pair.m_algorithm) return;
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!HasSeveralChildren(o0) && !HasSeveralChildren(o1)) return;
    WorldImpl& w = static_cast<Dispatcher&>(dispatcher).world;
    btManifoldArray manifolds;
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) {
        btPersistentManifold* m = manifolds[i];
        // Runs backwards because removeContactPoint moves the last point into the freed slot. With
        // four points, removing number 1 puts number 3 there, which has already been checked.
        for (int j = m->getNumContacts() - 1; j >= 0; --j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderBackend* a = w.Resolve(m->getBody0(), pt.m_index0);
            ColliderBackend* b = w.Resolve(m->getBody1(), pt.m_index1);
            // A point whose collider can't be resolved is kept, so contacts with objects that
            // don't carry one of our roles are left to Bullet.
            if (a && b && !w.CollidersMayTouch(*a, *b)) m->removeContactPoint(j);
        }
    }
}

// Removes in constant time by moving the last entry into the gap; order is not kept. It relies on
// item->index being the item's position: removing 1 of 4 entries at index 1 moves entry 3 there
// and sets its index to 1. The item is destroyed by pop_back, so the caller's pointer is dead
// afterwards.
template <class T>
void SwapRemove(std::vector<std::unique_ptr<T>>& list, T* item) {
    size_t i = item->index;
    if (i + 1 != list.size()) {
        std::swap(list[i], list.back());
        list[i]->index = i;
    }
    list.pop_back();
}

// Keeps the order of the rest, and does nothing when c is absent. Detach needs that: a member
// without a shape is in members but not in children.
void EraseValue(std::vector<ColliderBackend*>& v, ColliderBackend* c) {
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

// Converts between the transform's origin and Bullet's body origin, which is the centre of mass.
// Multiplying by Offset(com) goes to Bullet and by Offset(-com) comes back: an unturned transform
// at x = 10 with com x = 2 is a Bullet body at x = 12.
btTransform Offset(const btVector3& v) {
    return btTransform(btQuaternion::getIdentity(), v);
}

// Components that hear about a contact of this collider: its object's, then those of the object
// carrying its rigid body. Components enabled and not being destroyed only.
template <class Fn>
void ForEachReceiver(Collider& self, Rigidbody* selfBody, std::vector<Ref<Component>>& components, Fn&& fn) {
    // Held as Refs and looked up again before use, because a callback for the first object may
    // destroy the second.
    Ref<SceneObject> objects[2] = {Ref<SceneObject>(self.gameObject()), Ref<SceneObject>()};
    // Added only when it is a different object, so a collider on the body's own object doesn't
    // have its components told twice.
    if (selfBody && selfBody->gameObject() != self.gameObject()) objects[1] = Ref<SceneObject>(selfBody->gameObject());
    for (auto& ref : objects) {
        SceneObject* obj = ref.get();
        if (!obj || obj->destroyPending()) continue;
        components.clear();
        // The walk goes over a copy, since a callback may add or remove components and so change
        // the object's own list.
        for (auto& c : obj->components()) components.emplace_back(c.get());
        for (auto& r : components) {
            Component* c = r.get();
            if (!c || !c->enableCalled() || c->destroyPending()) continue;
            // A false result ends the whole walk, including the second object. Callers use it when
            // the other collider has gone.
            if (!fn(*c)) return;
        }
    }
    components.clear();
}

}  // namespace

// Gives the same key for either order, with the smaller id in the high half: (7, 3) and (3, 7)
// both give 0x0000000300000007. The casts through uint32_t keep a negative b from spreading its
// sign bits over the high half.
uint64_t PairKey(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// ---------------------------------------------------------------- world

WorldImpl::WorldImpl()
    : dispatcher(&config, *this), world(&dispatcher, &broadphase, &solver, &config), pairFilter(*this) {
    // One row per layer, one bit per other layer; all bits set means every pair collides until
    // SetLayerCollision clears some.
    for (auto& row : collideMatrix) row = 0xFFFFFFFFu;
    // Filtering has two stages: this callback turns down whole object pairs, and NearCallback
    // drops single points of compounds that only partly collide.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    dispatcher.setNearCallback(&NearCallback);
    world.setGravity(ToBt(gravity));
    // Static colliders never move by themselves; their boxes are refreshed when we move them.
    world.setForceUpdateAllAabbs(false);
    // This hook is one global for all Bullet worlds, so OnContactAdded works only from the objects
    // it is given. Bullet calls it just for objects flagged CF_CUSTOM_MATERIAL_CALLBACK, which is
    // why the flag is set on colliders and bodies alike.
    gContactAddedCallback = &OnContactAdded;
}

// Components leave the world in their disable or destroy callbacks, and the engine destroys every
// object before its systems, so only Bullet's own references are left to undo here.
WorldImpl::~WorldImpl() {
    // Joints and vehicles refer to bodies, so they go before the bodies do.
    for (auto& j : joints) DropJoint(*j);
    for (auto& v : vehicles) DropVehicle(*v);
    // Bullet's world holds plain pointers, so the objects must leave it before the backends that
    // own them are freed.
    for (auto& c : colliders)
        if (c->object && c->inWorld) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
        if (b->inWorld) world.removeRigidBody(b->body.get());
}

// This callback replaces Bullet's own group and mask test, so the filter bits given when objects
// are added do not decide anything here.
bool PairFilterCallback::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return world_.ObjectsMayPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 static_cast<const btCollisionObject*>(p1->m_clientObject));
}

// Reduces a Bullet object to what the pair filter asks about. For our roles at least one of single
// and body is set, and a trigger on a body has both; ObjectsMayPair depends on that when it walks
// the children of an object without a single collider.
Side WorldImpl::Describe(const btCollisionObject* o) const {
    Side s;
    switch (o->getUserIndex()) {
        case kRoleBody: {
            auto* b = static_cast<BodyBackend*>(o->getUserPointer());
            s.body = b;
            s.dynamic = !b->kinematic;
            s.mover = true;
            break;
        }
        case kRoleCollider: {
            auto* c = static_cast<ColliderBackend*>(o->getUserPointer());
            s.single = c;
            s.trigger = c->trigger;
            // The trigger counts as part of its body: it takes the body's dynamic state, and
            // sharing the body keeps it from pairing with the body's own colliders.
            if (c->attachment == Attachment::BodyTrigger) {
                s.body = c->body;
                s.dynamic = !c->body->kinematic;
                s.mover = true;
            } else if (c->attachment == Attachment::Character) {
                // A mover but not dynamic: a character sets off triggers, yet gets no contact pair
                // with static colliders or kinematic bodies.
                s.mover = true;
            }
            break;
        }
        default:
            s.foreign = true;
    }
    return s;
}

// Looks at one direction only, for layers 3 and 5 at bit 5 of row 3 or the reverse, which is
// enough because SetLayerCollision writes both rows. The empty test skips key building and lookup
// in the common case of no ignored pairs.
bool WorldImpl::CollidersMayTouch(const ColliderBackend& a, const ColliderBackend& b) const {
    if (!((collideMatrix[a.layer] >> b.layer) & 1u)) return false;
    return ignoredPairs.empty() ||
           !ignoredPairs.count(PairKey(a.collider->GetInstanceID(), b.collider->GetInstanceID()));
}

// A coarse test on whole objects, asked by the broadphase: true as soon as one collider of a may
// touch one of b. For compounds this lets through colliders that must not touch, and NearCallback
// removes their points afterwards.
bool WorldImpl::ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const {
    Side A = Describe(a), B = Describe(b);
    if (A.foreign || B.foreign) return true;
    if (A.body && A.body == B.body) return false;
    if (!A.trigger && !B.trigger) {
        if (!A.dynamic && !B.dynamic) return false;  // nothing would respond, nothing is reported
    } else if (!A.mover && !B.mover) {
        return false;  // triggers need a body or a character on one side
    }
    // A body without children makes this false, so a body with no shapes pairs with nothing but
    // foreign objects.
    auto any = [](const Side& s, auto&& fn) {
        if (s.single) return fn(*s.single);
        for (const ColliderBackend* c : s.body->children)
            if (fn(*c)) return true;
        return false;
    };
    return any(A, [&](const ColliderBackend& ca) {
        return any(B, [&](const ColliderBackend& cb) { return CollidersMayTouch(ca, cb); });
    });
}

// The same mapping as in MaterialOf, but null when there is no clear answer: a foreign object, or
// a body with several children and an index outside them. Callers must expect null;
// CollectContacts skips such points and NearCallback leaves them in.
ColliderBackend* WorldImpl::Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kRoleCollider) return static_cast<ColliderBackend*>(o->getUserPointer());
    if (o->getUserIndex() != kRoleBody) return nullptr;
    auto* b = static_cast<BodyBackend*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[static_cast<size_t>(childIndex)];
    return b->children.size() == 1 ? b->children.front() : nullptr;
}

// Lengths up to 10000 are returned as they are. Longer ones are cut to the distance from the
// origin to the farthest corner of the broadphase box plus 1, so that a hit at that corner still
// lies inside the segment. With a box from (0, 0, 0) to (30, 40, 0) and the origin at zero, an
// infinite ray becomes 51 long.
float WorldImpl::QueryLength(Vector3 origin, float maxDistance) const {
    // Bullet needs a finite segment, and hit distances are fractions of it: keep it no longer than
    // the world so that "infinite" rays stay precise.
    if (maxDistance <= 10000.0f) return maxDistance;
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    btVector3 o = ToBt(origin);
    btScalar farthest = 0;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose low or high on each axis: i = 5 is hi.x, lo.y, hi.z, and 0 to
        // 7 covers all eight corners.
        btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        farthest = std::max(farthest, (corner - o).length());
    }
    return std::min(maxDistance, static_cast<float>(farthest) + 1.0f);
}

// Wakes sleeping bodies that could be affected by a change to obj, in two passes. The manifolds
// give the bodies in contact now, so a caller about to remove obj must call this first. The box
// test then finds neighbours without a manifold, which is the case right after obj was added.
void WorldImpl::WakeAround(btCollisionObject* obj) {
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getBody0() == obj)
            const_cast<btCollisionObject*>(m->getBody1())->activate();
        else if (m->getBody1() == obj)
            const_cast<btCollisionObject*>(m->getBody0())->activate();
    }
    if (!obj->getCollisionShape()) return;
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            if (!o->isStaticOrKinematicObject()) o->activate();
            // Returning true keeps the box test going to the next overlap.
            return true;
        }
    } waker;
    btVector3 lo, hi;
    obj->getCollisionShape()->getAabb(obj->getWorldTransform(), lo, hi);
    broadphase.aabbTest(lo, hi, waker);
}

// For colliders on a body this uses the simulated pose, not the transform, so triggers follow the
// body even where the transform hasn't been written yet. Without rotation, a body at x = 12 with
// com x = 2 and a local x of 1 gives 12 - 2 + 1 = 11. Static and character colliders take their
// transform's frame.
btTransform WorldImpl::ColliderWorldFrame(const ColliderBackend& c) const {
    if ((c.attachment == Attachment::Member || c.attachment == Attachment::BodyTrigger) && c.body)
        return c.body->body->getWorldTransform() * Offset(-c.body->com) * c.local;
    return ColliderFrame(*c.collider);
}

// ---------------------------------------------------------------- registration

ColliderBackend* WorldImpl::NewColliderBackend(Collider& c) {
    auto cb = std::make_unique<ColliderBackend>();
    cb->collider = &c;
    // A collider that leaves and comes back gets a new serial but keeps its instance id.
    // CollectContacts and Dispatch compare serials to tell the two stays in the world apart.
    cb->serial = nextSerial++;
    // Must match the position in colliders, because SwapRemove finds the entry by it.
    cb->index = colliders.size();
    cb->layer = c.gameObject()->layer();
    ColliderBackend* raw = cb.get();
    colliders.push_back(std::move(cb));
    WorldAccess::backend(c) = raw;
    return raw;
}

// Walks up from the collider's own object and returns the nearest rigid body that is registered
// here; one without a backend is passed over and the search goes on upwards. RemoveBody uses
// excluding to find the next body up while the old one is still registered.
BodyBackend* WorldImpl::FindBodyFor(const Collider& c, const BodyBackend* excluding) const {
    for (Transform* t = c.transform(); t; t = t->parent()) {
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) {
            BodyBackend* b = WorldAccess::backend(*rb);
            if (b && b != excluding) return b;
        }
    }
    return nullptr;
}

void WorldImpl::AddCollider(Collider& c) {
    // Changes that can alter the result of a step bump this stamp. Simulate notes its value after
    // each step and IsStill compares it, so a change that forgets to bump it could be missed while
    // the world is skipped.
    ++settingsStamp;
    if (WorldAccess::backend(c)) return;
    ColliderBackend* cb = NewColliderBackend(c);
    poseListsDirty = true;
    // A character keeps a kinematic object of its own, even when it sits under a rigid body.
    if (WorldAccess::kind(c) == Collider::ShapeKind::Character)
        cb->attachment = Attachment::Character;
    else
        Attach(*cb, FindBodyFor(c, nullptr));
    structureDirty = true;
}

// Expects a collider that is on no body, since it only adds to lists; Detach goes first when it
// was on one. Nothing is built here, the dirty flags leave that to SyncStructure. A trigger leaves
// the body's shape and mass alone, while a member changes both, so only a member takes the body
// out for a rebuild.
void WorldImpl::Attach(ColliderBackend& c, BodyBackend* body) {
    c.dirty = true;
    structureDirty = true;
    poseListsDirty = true;
    if (!body) {
        c.attachment = Attachment::Static;
        c.body = nullptr;
        return;
    }
    c.body = body;
    // Turns off the early return in SyncBodyPose until it has checked again where the body's
    // colliders sit.
    body->collidersOnBody = false;
    if (c.collider->isTrigger()) {
        c.attachment = Attachment::BodyTrigger;
        body->triggers.push_back(&c);
    } else {
        c.attachment = Attachment::Member;
        body->members.push_back(&c);
        TakeBodyOut(*body);
        body->dirty = true;
    }
}

// Does nothing for members, which have no object in the world. The object itself is kept, and
// BuildOwnObject uses it again.
void WorldImpl::RemoveOwnObject(ColliderBackend& c) {
    if (!c.object || !c.inWorld) return;
    // Comes before the removal, which drops the manifolds that show what was touching this object.
    WakeAround(c.object.get());
    world.removeCollisionObject(c.object.get());
    c.inWorld = false;
}

// Leaves the collider static, without a body and dirty, ready for Attach or for removal.
void WorldImpl::Detach(ColliderBackend& c) {
    RemoveOwnObject(c);
    if (BodyBackend* b = c.body) {
        b->collidersOnBody = false;
        if (c.attachment == Attachment::Member) {
            EraseValue(b->members, &c);
            EraseValue(b->children, &c);
            // The compound still points at this collider's shape, so the body must not be
            // simulated again until RebuildBody has made a new one.
            TakeBodyOut(*b);
            b->dirty = true;
        } else {
            EraseValue(b->triggers, &c);
        }
    }
    c.body = nullptr;
    c.childIndex = -1;
    // Being a character follows from the shape kind, not from where the collider sits, so it
    // survives detaching.
    if (c.attachment != Attachment::Character) c.attachment = Attachment::Static;
    c.dirty = true;
    structureDirty = true;
    poseListsDirty = true;
}

// Order matters: Detach still needs the backend, SwapRemove frees it, and the exits come last
// because they run game callbacks that may call back into this world. Without reportExits the
// pairs stay in active, and the next CollectContacts finds no samples for them and queues their
// exits.
void WorldImpl::RemoveCollider(Collider& c, bool reportExits) {
    ++settingsStamp;
    ColliderBackend* cb = WorldAccess::backend(c);
    if (!cb) return;
    Detach(*cb);
    WorldAccess::backend(c) = nullptr;
    SwapRemove(colliders, cb);
    poseListsDirty = true;
    if (reportExits) ExitPairsOf(c);
}

void WorldImpl::ColliderChanged(Collider& c) {
    ++settingsStamp;
    ColliderBackend* cb = WorldAccess::backend(c);
    if (!cb) return;
    // True when a collider on a body was switched between solid and trigger. It then has to move
    // between the members and triggers lists, which Detach and Attach do with the same body.
    // Colliders without a body need no such move, as BuildOwnObject reads the trigger setting
    // afresh.
    bool roleChanges = cb->body && (c.isTrigger() != (cb->attachment == Attachment::BodyTrigger));
    if (roleChanges) {
        BodyBackend* body = cb->body;
        Detach(*cb);
        Attach(*cb, body);
    } else if (cb->attachment == Attachment::Member) {
        TakeBodyOut(*cb->body);
        cb->body->dirty = true;
    }
    cb->dirty = true;
    structureDirty = true;
}

void WorldImpl::AddBody(Rigidbody& rb) {
    ++settingsStamp;
    if (WorldAccess::backend(rb)) return;
    auto owned = std::make_unique<BodyBackend>();
    BodyBackend* b = owned.get();
    b->rb = &rb;
    b->serial = nextSerial++;
    b->index = bodies.size();
    // Built with an empty shape and no real pose; RebuildBody fills in shape, mass, centre of mass
    // and position before the body enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, &emptyShape, btVector3(0, 0, 0));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kRoleBody);
    b->body->setCollisionFlags(b->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // The counterpart of RemoveBody, which stores both velocities, so a body taken out and added
    // again goes on at its old speed.
    b->body->setLinearVelocity(ToBt(WorldAccess::storedVelocity(rb)));
    b->body->setAngularVelocity(ToBt(WorldAccess::storedAngularVelocity(rb)));
    bodies.push_back(std::move(owned));
    writeOrderDirty = true;
    // Set before the loop below, since FindBodyFor only sees bodies that have a backend.
    WorldAccess::backend(rb) = b;
    // Colliders already in the world under this body now belong to it.
    for (Collider* c : rb.GetComponentsInChildren<Collider>(true)) {
        ColliderBackend* cb = WorldAccess::backend(*c);
        if (!cb || cb->attachment == Attachment::Character || cb->body == b) continue;
        // Takes over only colliders whose nearest body is this one. Those under another rigid body
        // further down keep that body, while those held by a body higher up change hands.
        if (FindBodyFor(*c, nullptr) != b) continue;
        Detach(*cb);
        Attach(*cb, b);
    }
    for (auto& v : vehicles)
        if (v->component->gameObject() == rb.gameObject()) v->body = nullptr;  // rebinds at the next sync
    b->dirty = true;
    structureDirty = true;
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
    ++settingsStamp;
    BodyBackend* b = WorldAccess::backend(rb);
    if (!b) return;
    // Read before anything is torn down; AddBody puts them back if the component returns.
    WorldAccess::storedVelocity(rb) = FromBt(b->body->getLinearVelocity());
    WorldAccess::storedAngularVelocity(rb) = FromBt(b->body->getAngularVelocity());
    if (b->vehicle) DropVehicle(*b->vehicle);
    DropJointsOf(*b);
    if (b->inWorld) {
        WakeAround(b->body.get());
        world.removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // A copy, because Detach removes each collider from members or triggers during the walk.
    std::vector<ColliderBackend*> owned = b->members;
    owned.insert(owned.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderBackend* cb : owned) {
        Detach(*cb);
        // The colliders pass to the next rigid body up the hierarchy, or become static when there
        // is none. This body still has its backend here, so it has to be excluded by hand.
        Attach(*cb, FindBodyFor(*cb->collider, b));
    }
    WorldAccess::backend(rb) = nullptr;
    SwapRemove(bodies, b);
    // writeOrder still holds a pointer to the freed body. PostStep rebuilds the list before it
    // reads it whenever this flag is set.
    writeOrderDirty = true;
    structureDirty = true;
}

// Joints are let go first because they act on the body; SyncStructure calls SyncJoints once the
// bodies are back. Clearing inWorld is enough to get the body rebuilt there, even when dirty isn't
// set. Calling this again for a body already out is cheap, which callers that loop over members
// rely on.
void WorldImpl::TakeBodyOut(BodyBackend& b) {
    DropJointsOf(b);
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    structureDirty = true;
}

// Uses a full rebuild for any setting. Leaving and entering the world also makes Bullet decide
// about the body's pairs anew.
void WorldImpl::BodySettingsChanged(BodyBackend& b) {
    ++settingsStamp;
    TakeBodyOut(b);
    b.dirty = true;
}

void WorldImpl::SetGravity(Vector3 g) {
    ++settingsStamp;
    gravity = g;
    world.setGravity(ToBt(g));
    // Bullet only updates awake bodies; sleeping ones must fall the new way when they wake.
    for (auto& b : bodies) ApplyBodyFlags(*b);
}

void WorldImpl::ApplyBodyFlags(BodyBackend& b) {
    ++settingsStamp;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    int flags = body.getFlags();
    // The flag keeps world.setGravity and addRigidBody from giving this body the world's gravity
    // again; the zero removes what it already has.
    if (!rb.useGravity() || b.kinematic) {
        body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    } else {
        body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    }
    // Bits 2, 4 and 8 freeze movement along x, y and z, and 16, 32 and 64 freeze turning about
    // them. A value of 10 is 2 + 8, so the linear factor becomes (0, 1, 0) and only y can move.
    int c = static_cast<int>(rb.constraints());
    body.setLinearFactor(btVector3((c & 2) ? 0 : 1, (c & 4) ? 0 : 1, (c & 8) ? 0 : 1));
    body.setAngularFactor(btVector3((c & 16) ? 0 : 1, (c & 32) ? 0 : 1, (c & 64) ? 0 : 1));
    body.setDamping(0, 0);  // drag is applied by us: Bullet clamps damping to 1 per second
    body.setSleepingThresholds(0.1f, 0.1f);
    float ccd = 0;
    // The threshold is half the shortest box side among the children, so the thinnest one decides.
    // A single box of 2 by 0.5 by 1 gives 0.25, and a swept sphere of radius 0.225. Zero leaves
    // Bullet's continuous detection off.
    if (rb.collisionDetectionMode() == CollisionDetectionMode::ContinuousDynamic && !b.children.empty()) {
        ccd = 1e30f;
        for (ColliderBackend* m : b.children) {
            btVector3 lo, hi;
            m->shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 size = hi - lo;
            ccd = std::min(ccd, 0.5f * static_cast<float>(size[size.minAxis()]));
        }
    }
    body.setCcdMotionThreshold(ccd);
    body.setCcdSweptSphereRadius(ccd * 0.9f);
}

// Both layers must be 0 to 31, as they index the matrix and set the shift. Both rows are written
// so that the order of a and b never matters to CollidersMayTouch.
void WorldImpl::SetLayerCollision(int a, int b, bool collide) {
    ++settingsStamp;
    uint32_t bitA = 1u << a, bitB = 1u << b;
    if (collide) {
        collideMatrix[a] |= bitB;
        collideMatrix[b] |= bitA;
    } else {
        collideMatrix[a] &= ~bitB;
        collideMatrix[b] &= ~bitA;
    }
    // Pairs that already exist were decided under the old matrix, so each collider on either layer
    // is put through the filter again, members by way of their body.
    for (auto& c : colliders) {
        if (c->layer != a && c->layer != b) continue;
        if (c->attachment == Attachment::Member)
            BodySettingsChanged(*c->body);
        else if (c->object && c->inWorld)
            Refilter(c->object.get());
    }
}

// The entry is keyed by instance ids, not backends, so it can be made for colliders outside the
// world and survives their leaving and returning. ForgetIgnores is what clears it.
void WorldImpl::SetIgnorePair(Collider& a, Collider& b, bool ignore) {
    ++settingsStamp;
    uint64_t key = PairKey(a.GetInstanceID(), b.GetInstanceID());
    if (ignore)
        ignoredPairs.insert(key);
    else
        ignoredPairs.erase(key);
    for (Collider* c : {&a, &b}) {
        ColliderBackend* cb = WorldAccess::backend(*c);
        if (!cb) continue;
        if (cb->attachment == Attachment::Member)
            BodySettingsChanged(*cb->body);
        else if (cb->object && cb->inWorld)
            Refilter(cb->object.get());
    }
}

void WorldImpl::ForgetIgnores(const Collider& c) {
    ++settingsStamp;
    if (ignoredPairs.empty()) return;
    uint32_t id = static_cast<uint32_t>(c.GetInstanceID());
    // The id can be in either half of the key, depending on whether it was the smaller of the two.
    std::erase_if(ignoredPairs, [id](uint64_t k) { return (k >> 32) == id || (k & 0xFFFFFFFFu) == id; });
}

// Bullet decides about a pair once, when it first overlaps; a changed filter needs fresh pairs.
void WorldImpl::Refilter(btCollisionObject* obj) {
    if (obj->getUserIndex() == kRoleBody) {
        BodySettingsChanged(*static_cast<BodyBackend*>(obj->getUserPointer()));
        return;
    }
    int state = obj->getActivationState();
    world.removeCollisionObject(obj);
    world.addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    obj->forceActivationState(state);
    // Removing the object dropped its manifolds, so here it is the box test in WakeAround that
    // finds the neighbours.
    WakeAround(obj);
}

// ---------------------------------------------------------------- structure

// The caller has taken the old object out of the world before its shape was rebuilt.
void WorldImpl::BuildOwnObject(ColliderBackend& c) {
    // A collider without a shape stays out of the world, with inWorld false.
    if (!c.shape) return;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape);
    o.setUserPointer(&c);
    o.setUserIndex(kRoleCollider);
    // setCollisionFlags replaces all flags at once, so the callback flag has to be part of the set
    // or materials would no longer be mixed.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Must be up to date before addCollisionObject below, because the broadphase can ask the pair
    // filter while the object is being added. The same goes for the layer.
    c.trigger = c.attachment != Attachment::Character && c.collider->isTrigger();
    switch (c.attachment) {
        case Attachment::Static:
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            break;
        case Attachment::BodyTrigger:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            break;
        case Attachment::Character:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            break;
        case Attachment::Member:
            return;  // members live in their body's compound
    }
    o.setCollisionFlags(flags);
    o.setFriction(1.0f);  // the contact callback sets the real mix
    c.layer = c.collider->gameObject()->layer();
    o.setWorldTransform(ColliderWorldFrame(c));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (c.attachment == Attachment::Static)
        o.forceActivationState(ISLAND_SLEEPING);  // static: only awake bodies test against it
    else
        o.forceActivationState(DISABLE_DEACTIVATION);
    c.inWorld = true;
    // Marks the transform as seen, so the next SyncColliderPose doesn't move the object again for
    // nothing.
    c.syncedVersion = c.collider->transform()->version();
    if (c.attachment == Attachment::Static) WakeAround(&o);
}

// Refreshes where each collider sits relative to its body. With force, from RebuildBody,
// everything is recomputed without checks. Otherwise only colliders with a new transform version
// are looked at, and those that left the body or changed scale are marked dirty for others to
// handle.
void WorldImpl::UpdateMemberLocals(BodyBackend& b, bool force) {
    Transform& bt = *b.rb->transform();
    btTransform toBody;
    bool haveToBody = false;
    bool triggersMoved = false;
    // Returns whether the collider's place in the body changed.
    auto update = [&](ColliderBackend& c) {
        Transform& t = *c.collider->transform();
        uint64_t v = t.version();
        if (!force && v == c.syncedVersion) return false;
        c.syncedVersion = v;
        if (!force && &t != &bt && FindBodyFor(*c.collider, nullptr) != &b) {
            c.dirty = true;  // reparented out of this body: re-attached by the caller
            return true;
        }
        // The scale is built into the shape, so a new scale needs a new shape, not only a new
        // local frame.
        if (!force && !(t.lossyScale() == c.builtScale)) {
            c.dirty = true;
            if (c.attachment == Attachment::Member) BodySettingsChanged(b);
        }
        // The inverse is worked out at most once per call, and not at all when no collider has
        // changed.
        if (!haveToBody) {
            toBody = PoseOf(bt).inverse();
            haveToBody = true;
        }
        btTransform local = toBody * ColliderFrame(*c.collider);
        if (!force && local == c.local) return false;
        c.local = local;
        return true;
    };
    // Children of a compound can be moved in place. A body that uses its shape directly has no
    // child transform to change, so it is rebuilt instead.
    for (ColliderBackend* m : b.members)
        if (update(*m) && !force && m->childIndex >= 0 && b.compound) {
            if (b.single)
                BodySettingsChanged(b);  // no longer centred: needs the compound
            else
                b.compound->updateChildTransform(m->childIndex, Offset(-b.com) * m->local, true);
        }
    // The non-short-circuit |= matters: update must run for every trigger, also after one has been
    // found to have moved.
    for (ColliderBackend* t : b.triggers) triggersMoved |= update(*t);
    if (triggersMoved) UpdateBodyTriggers(b);
}

// Triggers on a body are separate kinematic objects that Bullet doesn't carry along, so this
// follows each place where the body's pose is set: rebuild, sync and write-back.
void WorldImpl::UpdateBodyTriggers(BodyBackend& b) {
    for (ColliderBackend* t : b.triggers) {
        if (!t->object || !t->inWorld) continue;
        t->object->setWorldTransform(ColliderWorldFrame(*t));
        world.updateSingleAabb(t->object.get());
    }
}

// Takes the body out, then goes through shapes, local frames, centre of mass, compound, mass,
// pose, world and triggers. Each stage uses the ones before it: the compound is laid out around
// the centre of mass, and the triggers are placed from the finished body pose.
void WorldImpl::RebuildBody(BodyBackend& b) {
    TakeBodyOut(b);
    Rigidbody& rb = *b.rb;
    Transform& t = *rb.transform();
    for (ColliderBackend* m : b.members)
        if (m->dirty) {
            BuildShape(*m);
            m->dirty = false;
        }
    UpdateMemberLocals(b, true);

    // Centre of mass: the volume-weighted centre of the colliders unless the game fixed it.
    if (WorldAccess::customCenterOfMass(rb)) {
        b.com = ToBt(WorldAccess::centerOfMassSetting(rb));
    } else {
        // Volume 1 at x = 0 and volume 3 at x = 4 give 12 / 4 = 3. Members without a shape don't
        // count, and with no volume at all the centre is the transform's origin.
        btVector3 sum(0, 0, 0);
        btScalar volume = 0;
        int count = 0;
        for (ColliderBackend* m : b.members) {
            if (!m->shape) continue;
            sum += m->local.getOrigin() * m->volume;
            volume += m->volume;
            ++count;
        }
        b.com = volume > 0 ? sum / volume : btVector3(0, 0, 0);
    }

    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
    // children must match the compound's child order exactly, as Bullet reports contacts by child
    // index and Resolve looks them up here. Members without a shape are left out: with A shapeless
    // and B and C solid, B is 0, C is 1 and A gets -1.
    b.children.clear();
    for (ColliderBackend* m : b.members) {
        m->layer = m->collider->gameObject()->layer();
        if (!m->shape) {
            m->childIndex = -1;
            continue;
        }
        m->childIndex = compound->getNumChildShapes();
        compound->addChildShape(Offset(-b.com) * m->local, m->shape);
        b.children.push_back(m);
    }
    btRigidBody& body = *b.body;
    // One collider centred on the centre of mass and not turned: the body uses its shape directly.
    // Cheaper, and Bullet only sweeps convex shapes for continuous detection.
    b.single = false;
    if (b.children.size() == 1) {
        btTransform child = Offset(-b.com) * b.children[0]->local;
        // The comparison is on squared length, so 1e-12 lets the shape be up to about 1e-6 away
        // from the centre.
        b.single = child.getOrigin().length2() < 1e-12f && child.getRotation() == btQuaternion::getIdentity() &&
                   b.children[0]->shape->isConvex();
    }
    if (b.children.empty())
        body.setCollisionShape(&emptyShape);
    else if (b.single)
        body.setCollisionShape(b.children[0]->shape);
    else
        body.setCollisionShape(compound.get());
    // The old compound is freed here, after the body has been pointed at its new shape.
    b.compound = std::move(compound);

    b.kinematic = rb.isKinematic();
    if (b.kinematic) {
        // Mass 0 makes Bullet flag the body static; a kinematic body is not static.
        body.setMassProps(0, btVector3(0, 0, 0));
        int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        body.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet takes zero inertia to mean that the body can't be turned. Without colliders each
        // axis therefore gets 0.1 times the mass, so a mass of 10 gives 1.
        btVector3 inertia(0, 0, 0);
        btScalar mass = rb.mass();
        if (b.children.size() == 1 && b.children[0]->local.getRotation() == btQuaternion::getIdentity())
            b.children[0]->shape->calculateLocalInertia(mass, inertia);
        else if (!b.children.empty())
            b.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    btTransform pose = PoseOf(t) * Offset(b.com);
    body.setWorldTransform(pose);
    // The same as the world transform, so the jump to this pose isn't taken for movement.
    body.setInterpolationWorldTransform(pose);
    b.syncedVersion = t.version();
    world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    if (b.kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    }
    // Comes after addRigidBody, which may have given the body the world's gravity; bodies without
    // gravity are set back to zero here.
    ApplyBodyFlags(b);
    // World-space inertia depends on the rotation, which was set only after the first update.
    body.updateInertiaTensor();

    // Waits until the body is placed, since ColliderWorldFrame reads the body's pose. Triggers
    // already in the world and clean only follow it in UpdateBodyTriggers.
    for (ColliderBackend* tr : b.triggers)
        if (tr->dirty || !tr->inWorld) {
            RemoveOwnObject(*tr);
            BuildShape(*tr);
            BuildOwnObject(*tr);
            tr->dirty = false;
        }
    UpdateBodyTriggers(b);
    WakeAround(&body);
    b.dirty = false;
}

// Cleared at the start so that changes made during the pass show up at its end. Rebuilding a body
// sets the flag again through TakeBodyOut, so such a pass is followed by another; the recursion
// stops with a pass that leaves the flag clear.
void WorldImpl::SyncStructure() {
    structureDirty = false;
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderBackend& c = *colliders[i];
        if (!c.dirty || c.attachment == Attachment::Member) continue;
        // RebuildBody will build this trigger once its body has a pose; doing it here would place
        // it by an outdated one.
        if (c.attachment == Attachment::BodyTrigger && (c.body->dirty || !c.body->inWorld)) continue;
        RemoveOwnObject(c);
        BuildShape(c);
        BuildOwnObject(c);
        c.dirty = false;
    }
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->dirty || !bodies[i]->inWorld) RebuildBody(*bodies[i]);
    // Vehicles and joints come after all bodies, because a rebuild has dropped the joints of its
    // body.
    for (auto& v : vehicles) EnsureVehicle(*v);
    SyncJoints();
    if (structureDirty) SyncStructure();  // a collider moved between bodies while rebuilding
}

// Carries the transform's pose and the colliders' places into Bullet. Requested moves are applied
// only with forStep, so a query before the step still sees the body where it is.
void WorldImpl::SyncBodyPose(BodyBackend& b, bool forStep) {
    if (!b.inWorld) return;
    Transform& t = *b.rb->transform();
    btRigidBody& body = *b.body;
    uint64_t v = t.version();
    // The common case before a query: a body that has not moved since the last sync.
    if (v == b.syncedVersion && b.collidersOnBody && !b.movePending && !b.rotatePending) return;
    bool onBody = true;
    for (const ColliderBackend* m : b.members) onBody = onBody && m->collider->transform() == &t;
    for (const ColliderBackend* m : b.triggers) onBody = onBody && m->collider->transform() == &t;
    b.collidersOnBody = onBody;
    if (v != b.syncedVersion) {
        b.syncedVersion = v;
        if (t.parent() != b.sortedParent) writeOrderDirty = true;  // reparented
        btTransform target = PoseOf(t) * Offset(b.com);
        body.setWorldTransform(target);
        if (!b.kinematic) {
            // Placed by the game: no sweep from the old pose, velocity kept.
            body.setInterpolationWorldTransform(target);
            body.activate(true);
        }
        world.updateSingleAabb(&body);
        UpdateBodyTriggers(b);
    }
    UpdateMemberLocals(b, false);
    // Gathered first and moved afterwards, because Detach and Attach change the two lists being
    // walked.
    std::vector<ColliderBackend*> moved;
    for (ColliderBackend* m : b.members)
        if (m->dirty && FindBodyFor(*m->collider, nullptr) != &b) moved.push_back(m);
    for (ColliderBackend* m : b.triggers)
        if (m->dirty && FindBodyFor(*m->collider, nullptr) != &b) moved.push_back(m);
    for (ColliderBackend* m : moved) {
        Detach(*m);
        Attach(*m, FindBodyFor(*m->collider, nullptr));
    }
    if (forStep && (b.movePending || b.rotatePending)) {
        btTransform current = body.getWorldTransform() * Offset(-b.com);
        // Only what was asked for changes: with just a rotation pending, the current position is
        // kept, and the other way round. The com offset is taken off before and put back after, so
        // the body turns about the transform's origin.
        btTransform moveTo(b.rotatePending ? b.rotateTarget : current.getRotation(),
                           b.movePending ? b.moveTarget : current.getOrigin());
        btTransform target = moveTo * Offset(b.com);
        body.setWorldTransform(target);
        // A kinematic body keeps its old interpolation transform, because Bullet works out its
        // velocity from the difference: 0.1 units in a step of 0.02 s is 5 units per second. Its
        // pending flags also stay set, which tells PostStep to write the new pose to the
        // transform.
        if (!b.kinematic) {
            body.setInterpolationWorldTransform(target);
            b.movePending = b.rotatePending = false;  // the write-back after the step shows it
        }
        body.activate(true);
        world.updateSingleAabb(&body);
    }
}

// Static transforms are watched, so SyncPoses can skip the whole static list on one version
// compare. Characters are not watched here and are looked at on every sync.
void WorldImpl::RebuildPoseLists() {
    poseListsDirty = false;
    staticPoses.clear();
    characterPoses.clear();
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderBackend& c = *colliders[i];
        if (c.attachment == Attachment::Static) {
            c.collider->transform()->WatchPose();
            staticPoses.push_back(&c);
        } else if (c.attachment == Attachment::Character) {
            characterPoses.push_back(&c);
        }
    }
    syncedWatchedVersion = 0;  // the newly listed ones have not been looked at yet
}

void WorldImpl::SyncColliderPose(ColliderBackend& c) {
    Transform& t = *c.collider->transform();
    uint64_t v = t.version();
    if (v == c.syncedVersion) return;
    c.syncedVersion = v;
    if (c.attachment == Attachment::Static) {
        // Also catches a static collider whose object was moved under a rigid body; it joins that
        // body and SyncStructure does the rest.
        if (BodyBackend* b = FindBodyFor(*c.collider, nullptr)) {  // now under a rigid body
            Detach(c);
            Attach(c, b);
            return;
        }
        if (!(t.lossyScale() == c.builtScale)) {
            c.dirty = true;
            structureDirty = true;
            return;
        }
    }
    if (!c.object || !c.inWorld) return;
    // Woken twice, before and after the move, so that bodies resting at the old place notice it
    // has gone and those at the new place notice it has come.
    if (c.attachment == Attachment::Static) WakeAround(c.object.get());
    c.object->setWorldTransform(ColliderWorldFrame(c));
    world.updateSingleAabb(c.object.get());
    if (c.attachment == Attachment::Static) WakeAround(c.object.get());
}

void WorldImpl::SyncPoses() {
    // Bodies go first because they can release colliders to the static list, which is then rebuilt
    // before it is walked.
    for (size_t i = 0; i < bodies.size(); ++i) SyncBodyPose(*bodies[i], false);
    if (poseListsDirty) RebuildPoseLists();
    // A static collider found under a body moves to that body's list: the lists are rebuilt
    // after the walk, never during it.
    for (size_t i = 0; i < characterPoses.size(); ++i) SyncColliderPose(*characterPoses[i]);
    const uint64_t watched = Transform::LatestWatchedVersion();
    if (watched != syncedWatchedVersion) {
        syncedWatchedVersion = watched;
        for (size_t i = 0; i < staticPoses.size(); ++i) SyncColliderPose(*staticPoses[i]);
    }
    if (structureDirty) SyncStructure();
    // Noted last. Simulate compares it with the latest version to skip this whole function when no
    // transform has changed.
    syncedPoseVersion = Transform::LatestVersion();
}

// ---------------------------------------------------------------- step

void WorldImpl::PreStep(float dt) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyBackend& b = *bodies[i];
        if (!b.inWorld) continue;
        if (b.movePending || b.rotatePending) SyncBodyPose(b, true);  // poses were synced just before
        if (b.kinematic) continue;
        btRigidBody& body = *b.body;
        // PostStep goes back to this pose for bodies with all rotation or all position frozen.
        b.stepStart = body.getWorldTransform();
        Rigidbody& rb = *b.rb;
        // Turns the angular acceleration gathered since the last step into velocity once, with
        // frozen axes masked out, and then clears it so that it doesn't carry on.
        if (!b.pendingAngularAcceleration.isZero()) {
            body.setAngularVelocity(body.getAngularVelocity() +
                                    b.pendingAngularAcceleration * dt * body.getAngularFactor());
            b.pendingAngularAcceleration.setZero();
        }
        // Dividing by 1 + dt * drag slows the body but can't reverse it, however large the drag.
        // With dt 0.02 and drag 5 the factor is 1 / 1.1, about 0.91.
        if (rb.drag() > 0) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + dt * rb.drag())));
        if (rb.angularDrag() > 0)
            body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + dt * rb.angularDrag())));
        // Taken before Bullet solves the contacts, so the relative velocity reported for a
        // collision is the speed of approach, not what is left after the impact.
        b.contactLinear = body.getLinearVelocity();
        b.contactAngular = body.getAngularVelocity();
    }
    PrepareVehicles(dt);
}

void WorldImpl::PostStep(float dt) {
    if (writeOrderDirty) {
        // A body under another body (a ragdoll's limbs) must be written after its parent, or the
        // parent's write would carry it away from where the simulation put it.
        writeOrderDirty = false;
        std::vector<std::pair<int, BodyBackend*>> byDepth;
        for (auto& b : bodies) {
            int depth = 0;
            // SyncBodyPose compares the parent with this one to notice reparenting, which makes
            // the order stale.
            b->sortedParent = b->rb->transform()->parent();
            // Counts ancestors, so a body under another body always has the larger depth and sorts
            // after it.
            for (const Transform* t = b->sortedParent; t; t = t->parent()) ++depth;
            byDepth.emplace_back(depth, b.get());
        }
        std::stable_sort(byDepth.begin(), byDepth.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        writeOrder.clear();
        for (auto& [depth, b] : byDepth) writeOrder.push_back(b);
    }
    for (BodyBackend* bp : writeOrder) {
        BodyBackend& b = *bp;
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        Transform& t = *b.rb->transform();
        // Bullet derives a kinematic body's velocity during the step, so it is read here and not
        // in PreStep. Without a requested move the transform already holds the right pose and
        // isn't written.
        if (b.kinematic) {
            b.contactLinear = body.getLinearVelocity();
            b.contactAngular = body.getAngularVelocity();
            if (!b.movePending && !b.rotatePending) continue;
            b.movePending = b.rotatePending = false;
        } else {
            int c = static_cast<int>(b.rb->constraints());
            if (c != 0) {
                // Frozen axes read zero, and a fully frozen rotation or position stays exact.
                btVector3 v = body.getLinearVelocity() * body.getLinearFactor();
                btVector3 w = body.getAngularVelocity() * body.getAngularFactor();
                body.setLinearVelocity(v);
                body.setAngularVelocity(w);
                btTransform wt = body.getWorldTransform();
                // 112 is 16 + 32 + 64 and 14 is 2 + 4 + 8, so a pose is restored only when all
                // three axes are frozen; with fewer, the simulated value stands.
                if ((c & 112) == 112) wt.setBasis(b.stepStart.getBasis());
                if ((c & 14) == 14) wt.setOrigin(b.stepStart.getOrigin());
                body.setWorldTransform(wt);
            }
            // Sleeping bodies aren't written, so their transform versions stay the same, which is
            // what lets IsStill find a world at rest.
            if (!body.isActive()) continue;
        }
        btTransform pose = body.getWorldTransform() * Offset(-b.com);
        // A frozen rotation is left as the transform has it: a matrix round trip would move its
        // last bits.
        if (!b.kinematic && (static_cast<int>(b.rb->constraints()) & 112) == 112)
            t.SetPosition(FromBt(pose.getOrigin()));
        else
            t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // The write above changed the transform's version. Noting it, for the body and its
        // colliders, keeps the next sync from taking our own write for a move by the game.
        b.syncedVersion = t.version();
        for (ColliderBackend* m : b.members) m->syncedVersion = m->collider->transform()->version();
        for (ColliderBackend* m : b.triggers) m->syncedVersion = m->collider->transform()->version();
        UpdateBodyTriggers(b);
    }
    ReadVehicles(dt);
}

void WorldImpl::Simulate(float dt) {
    if (structureDirty) SyncStructure();
    // A still world has nothing to pick up: no pose anywhere changed since the last sync.
    if (syncedPoseVersion != Transform::LatestVersion()) SyncPoses();
    // Layers are plain fields of scene objects: changes are picked up once per step, and only
    // when some object's layer changed at all.
    const uint64_t layerChanges = SceneObject::LayerChanges();
    const bool layersMayDiffer = layerChanges != seenLayerChanges;
    seenLayerChanges = layerChanges;
    for (size_t i = 0; layersMayDiffer && i < colliders.size(); ++i) {
        ColliderBackend& c = *colliders[i];
        int layer = c.collider->gameObject()->layer();
        if (layer == c.layer) continue;
        c.layer = layer;
        if (c.attachment == Attachment::Member && c.body)
            BodySettingsChanged(*c.body);
        else if (c.object && c.inWorld)
            Refilter(c.object.get());
    }
    // A changed layer may have taken bodies out of the world, and they must be back before the
    // step.
    if (structureDirty) SyncStructure();
    PreStep(dt);
    // A world where nothing moved, nothing changed and every body sleeps would come out of
    // Bullet's step exactly as it went in, yet the step still walks every static object: skip it.
    // The contacts it keeps are read as usual, so resting contacts still report.
    const bool still = !layersMayDiffer && IsStill();
    if (!still) world.stepSimulation(dt, 0, dt);  // exactly one step of dt: the engine owns the fixed step
    PostStep(dt);
    CheckBrokenJoints();
    CollectContacts();
    // Noted after PostStep has written the transforms, so the next step sees only changes made by
    // others since.
    stillAtPoseVersion = Transform::LatestVersion();
    stillAtSettings = settingsStamp;
}

// True only when the step could not change anything: no structure work, no vehicles, no pose or
// setting changed since the last step, and no active body. Kinematic bodies in the world never
// sleep, so a single one keeps the step running.
bool WorldImpl::IsStill() const {
    if (structureDirty || !vehicles.empty()) return false;
    if (stillAtPoseVersion != Transform::LatestVersion() || stillAtSettings != settingsStamp) return false;
    for (const auto& b : bodies)
        if (b->inWorld && b->body->isActive()) return false;
    return true;
}

namespace {
// Adds the spin's share to the body's velocity: turning at 2 about z, a point 3 along x from the
// centre moves at 6 along y. It uses the velocities saved around the step, and static colliders
// count as still.
btVector3 PointVelocity(const ColliderBackend* c, const btVector3& p) {
    if (c->body) {
        const BodyBackend& b = *c->body;
        return b.contactLinear + b.contactAngular.cross(p - b.body->getCenterOfMassPosition());
    }
    if (c->attachment == Attachment::Character)
        return ToBt(static_cast<const CharacterController*>(c->collider)->velocity());
    return btVector3(0, 0, 0);
}
}  // namespace

// Works in two stages: every contact point becomes a sample, sorted by pair, and then the samples
// are merged with the pairs of the previous step to decide between enter, stay and exit.
void WorldImpl::CollectContacts() {
    samples.clear();
    uint32_t order = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet also keeps points that are still some way apart; those beyond the contact
            // offset don't count as touching.
            if (pt.getDistance() > kContactOffset) continue;
            ColliderBackend* c0 = Resolve(m->getBody0(), pt.m_index0);
            ColliderBackend* c1 = Resolve(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            int32_t id0 = c0->collider->GetInstanceID(), id1 = c1->collider->GetInstanceID();
            // lo is the collider with the smaller id, in line with PairKey. Bullet's order of the
            // two bodies therefore doesn't matter, and the normal is turned so that it points at
            // lo.
            bool swap = id0 > id1;
            ContactSample s;
            s.key = PairKey(id0, id1);
            s.order = order++;
            s.lo = swap ? c1 : c0;
            s.hi = swap ? c0 : c1;
            s.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            s.normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;  // Bullet's normal points at body 0
            s.separation = pt.getDistance();
            s.impulse = pt.getAppliedImpulse();
            samples.push_back(s);
        }
    }
    // The points of a pair end up side by side, in the order they were read.
    std::sort(samples.begin(), samples.end(), [](const ContactSample& a, const ContactSample& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });

    events.clear();
    eventContacts.clear();
    std::vector<ActivePair>& next = nextActive;
    next.clear();
    auto exitEvent = [&](const ActivePair& p) { events.push_back(ExitEventFor(p)); };
    size_t ai = 0, si = 0;
    // Both lists are sorted by key, so one walk is enough. With pairs 3 and 5 active and samples
    // for 5 and 7, 3 exits, 5 stays and 7 enters.
    while (ai < active.size() || si < samples.size()) {
        if (si >= samples.size() || (ai < active.size() && active[ai].key < samples[si].key)) {
            exitEvent(active[ai++]);
            continue;
        }
        const uint64_t key = samples[si].key;
        size_t end = si;
        while (end < samples.size() && samples[end].key == key) ++end;
        ColliderBackend* lo = samples[si].lo;
        ColliderBackend* hi = samples[si].hi;
        PairKind kind = (lo->trigger || hi->trigger) ? PairKind::Trigger : PairKind::Collision;
        bool had = ai < active.size() && active[ai].key == key;
        bool delivered = false;
        if (had) {
            const ActivePair& old = active[ai++];
            // The ids match but the pair isn't the same any more: a collider left and came back,
            // or one became a trigger. The old pair exits and a new one enters in the same step.
            if (old.kind != kind || old.serialA != lo->serial || old.serialB != hi->serial) {
                exitEvent(old);
                had = false;
            } else {
                delivered = old.enterDelivered;
            }
        }
        PairEvent ev{};
        ev.type = had ? EventType::Stay : EventType::Enter;
        ev.kind = kind;
        ev.key = key;
        ev.a = Ref<Collider>(lo->collider);
        ev.b = Ref<Collider>(hi->collider);
        ev.rbA = Ref<Rigidbody>(lo->body ? lo->body->rb : nullptr);
        ev.rbB = Ref<Rigidbody>(hi->body ? hi->body->rb : nullptr);
        ev.serialA = lo->serial;
        ev.serialB = hi->serial;
        ev.enterDelivered = delivered;
        if (kind == PairKind::Collision) {
            // An index and not a pointer, because eventContacts may still grow and move.
            ev.firstContact = eventContacts.size();
            ev.contactCount = end - si;
            btVector3 impulse(0, 0, 0);
            for (size_t k = si; k < end; ++k) {
                const ContactSample& s = samples[k];
                eventContacts.push_back(
                    ContactPoint{FromBt(s.point), FromBt(s.normal), lo->collider, hi->collider, s.separation});
                // The normals point at lo, so the sum is the impulse on lo; Deliver turns it round
                // for the other side.
                impulse += s.normal * s.impulse;
            }
            ev.impulse = FromBt(impulse);
            const btVector3& p = samples[si].point;
            // hi seen from lo, at the first contact point: with lo at rest and hi falling at 5,
            // this is 5 downwards.
            ev.relativeVelocity = FromBt(PointVelocity(hi, p) - PointVelocity(lo, p));
        }
        // Pairs are added in key order, which keeps active sorted for the next merge and for the
        // binary search in Dispatch.
        next.push_back(ActivePair{key, kind, ev.a, ev.b, ev.rbA, ev.rbB, ev.serialA, ev.serialB, delivered});
        events.push_back(std::move(ev));
        si = end;
    }
    active.swap(next);
}

// ---------------------------------------------------------------- dispatch

void WorldImpl::Dispatch() {
    if (events.empty()) return;
    dispatching.swap(events);
    dispatchingContacts.swap(eventContacts);
    for (const PairEvent& ev : dispatching) {
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (!a || !b) continue;
        if (ev.type == EventType::Exit) {
            // An exit is sent only when its enter was, so a component never hears the end of a
            // contact it wasn't told about.
            if (!ev.enterDelivered) continue;
        } else {
            ColliderBackend* ba = WorldAccess::backend(*a);
            ColliderBackend* bb = WorldAccess::backend(*b);
            // An earlier callback in this same loop may have removed a collider or added it anew;
            // the event then no longer applies.
            if (!ba || !bb || ba->serial != ev.serialA || bb->serial != ev.serialB) continue;
            auto it = std::lower_bound(active.begin(), active.end(), ev.key,
                                       [](const ActivePair& p, uint64_t k) { return p.key < k; });
            // A missing pair means that ExitPairsOf has already ended it.
            if (it == active.end() || it->key != ev.key || it->serialA != ev.serialA) continue;
            // Set before the callbacks run: if one of them removes a collider of this pair,
            // ExitPairsOf must know that the enter went out and send the exit.
            it->enterDelivered = true;
        }
        if (ev.kind == PairKind::Collision && ev.contactCount > 0)
            Deliver(ev, &dispatchingContacts[ev.firstContact], ev.contactCount);
        else
            Deliver(ev, nullptr, 0);
    }
    dispatching.clear();
    dispatchingContacts.clear();
}

// Calls can nest, since a callback may remove a collider, which delivers its exits at once. Each
// depth has its own component list and Collision, so an inner call doesn't overwrite what an outer
// one is using. The entries are held by pointer, so mine stays valid when scratch grows.
void WorldImpl::Deliver(const PairEvent& ev, const ContactPoint* contacts, size_t count) {
    if (scratch.size() <= deliveryDepth) scratch.push_back(std::make_unique<DeliveryScratch>());
    DeliveryScratch& mine = *scratch[deliveryDepth];
    ++deliveryDepth;
    // Lowers the depth on every way out, exceptions included.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{deliveryDepth};
    const bool live = ev.type != EventType::Exit;
    // An exit only needs the collider to exist, as it may have left the world already. Enter and
    // stay also need it to be registered under the same serial.
    auto stillValid = [&](const Ref<Collider>& r, uint32_t serial) {
        Collider* c = r.get();
        if (!c) return false;
        if (!live) return true;
        ColliderBackend* cb = WorldAccess::backend(*c);
        return cb && cb->serial == serial;
    };
    if (ev.kind == PairKind::Trigger) {
        auto send = [&](const Ref<Collider>& self, const Ref<Rigidbody>& selfRb, uint32_t selfSerial,
                        const Ref<Collider>& other, uint32_t otherSerial) {
            if (!stillValid(self, selfSerial) || !stillValid(other, otherSerial)) return;
            ForEachReceiver(*self.get(), selfRb.get(), mine.components, [&](Component& c) {
                Collider* o = other.get();
                // Asked again before each component, because the one before may have destroyed the
                // other collider.
                if (!o) return false;
                switch (ev.type) {
                    case EventType::Enter:
                        c.OnTriggerEnter(*o);
                        break;
                    case EventType::Stay:
                        c.OnTriggerStay(*o);
                        break;
                    case EventType::Exit:
                        c.OnTriggerExit(*o);
                        break;
                }
                return true;
            });
        };
        send(ev.a, ev.rbA, ev.serialA, ev.b, ev.serialB);
        // The second side checks both colliders again, since callbacks on the first may have
        // changed them.
        send(ev.b, ev.rbB, ev.serialB, ev.a, ev.serialA);
        return;
    }
    auto send = [&](const Ref<Collider>& self, const Ref<Rigidbody>& selfRb, uint32_t selfSerial,
                    const Ref<Collider>& other, const Ref<Rigidbody>& otherRb, uint32_t otherSerial, bool flip) {
        if (!stillValid(self, selfSerial) || !stillValid(other, otherSerial)) return;
        // Reused from call to call at this depth, so a component must copy what it wants to keep.
        Collision& col = mine.collision;
        col.collider = other.get();
        col.gameObject = col.collider->gameObject();
        col.rigidbody = otherRb.get();
        col.transform = col.collider->transform();
        col.relativeVelocity = flip ? -ev.relativeVelocity : ev.relativeVelocity;
        col.impulse = flip ? -ev.impulse : ev.impulse;
        col.contacts.clear();
        if (live) {
            col.contacts.assign(contacts, contacts + count);
            if (flip)
                for (ContactPoint& p : col.contacts) {
                    // With this turn, the normal points at the receiving collider on both sides.
                    p.normal = -p.normal;
                    std::swap(p.thisCollider, p.otherCollider);
                }
        }
        ForEachReceiver(*self.get(), selfRb.get(), mine.components, [&](Component& c) {
            if (!other.get()) return false;
            switch (ev.type) {
                case EventType::Enter:
                    c.OnCollisionEnter(col);
                    break;
                case EventType::Stay:
                    c.OnCollisionStay(col);
                    break;
                case EventType::Exit:
                    c.OnCollisionExit(col);
                    break;
            }
            return true;
        });
    };
    send(ev.a, ev.rbA, ev.serialA, ev.b, ev.rbB, ev.serialB, false);
    send(ev.b, ev.rbB, ev.serialB, ev.a, ev.rbA, ev.serialA, true);
}

// Pairs leave active before any callback runs, so neither a nested call nor the next
// CollectContacts ends them a second time. The events are gathered in a local list because
// callbacks may change active. A pair whose enter was never delivered disappears without a word.
void WorldImpl::ExitPairsOf(const Collider& c) {
    const uint32_t id = static_cast<uint32_t>(c.GetInstanceID());
    std::vector<PairEvent> exits;
    std::erase_if(active, [&](const ActivePair& p) {
        if ((p.key >> 32) != id && (p.key & 0xFFFFFFFFu) != id) return false;
        if (p.enterDelivered) exits.push_back(ExitEventFor(p));
        return true;
    });
    for (const PairEvent& ev : exits) Deliver(ev, nullptr, 0);
}

btDiscreteDynamicsWorld& BulletWorldOf(PhysicsWorld& w) {
    w.impl().SyncForQuery();
    return w.impl().world;
}

}  // namespace detail

// ---------------------------------------------------------------- system

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<detail::WorldImpl>()) {}
// Defined here, where WorldImpl is a complete type, as the unique_ptr needs that to destroy it.
PhysicsWorld::~PhysicsWorld() = default;

// Creates the system on first use and needs a current engine; Find creates nothing and returns
// null when the engine or the system is absent.
PhysicsWorld& PhysicsWorld::Get() {
    return Engine::Current().GetOrAddSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetSystem<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->SetGravity(g);
}

// Simulating and dispatching are separate phases, so no enter or stay callback runs while Bullet
// is stepping. Other phases do nothing.
void PhysicsWorld::RunPhase(SystemPhase phase) {
    if (phase == SystemPhase::FixedSimulate)
        impl_->Simulate(Time::fixedDeltaTime());
    else if (phase == SystemPhase::FixedDispatch)
        impl_->Dispatch();
}

}  // namespace engine
