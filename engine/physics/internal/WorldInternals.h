#pragma once
// Bullet-side state behind the physics components. Only engine/physics sources and the physics
// tests and benchmarks include this; the public headers hand out opaque handles only.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::detail {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform PoseOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// btCollisionObject user index: says what the user pointer is.
constexpr int kRoleCollider = 1;  // a ColliderBackend (static collider, body trigger, character)
constexpr int kRoleBody = 2;      // a BodyBackend (the compound of a rigid body's solid colliders)

// Contacts closer than this count as touching (Bullet keeps points a little apart too).
constexpr float kContactOffset = 0.01f;

struct BodyBackend;
struct VehicleBackend;
struct JointBackend;
struct WorldImpl;

// Triangle data shared by every static MeshCollider that uses the same CollisionMesh.
struct MeshShapeData {
    std::shared_ptr<const CollisionMesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

enum class Attachment {
    Static,       // own static object
    Member,       // child shape of a body's compound
    BodyTrigger,  // own kinematic, no-response object that follows its body
    Character,    // own kinematic object moved by CharacterController::Move
};

struct ColliderBackend {
    Collider* collider = nullptr;
    uint32_t serial = 0;  // tells registrations apart: events of an older one are dropped
    size_t index = 0;     // position in WorldImpl::colliders
    Attachment attachment = Attachment::Static;
    BodyBackend* body = nullptr;
    int childIndex = -1;                      // in the body's compound (members)
    std::shared_ptr<MeshShapeData> meshData;  // declared first: outlives the shape wrapping it
    std::unique_ptr<btCollisionShape> ownedShape;
    btCollisionShape* shape = nullptr;          // null while the collider cannot be built (bad mesh)
    std::unique_ptr<btCollisionObject> object;  // own object, when not a member
    bool inWorld = false;
    bool dirty = true;     // shape (and own object) must be rebuilt
    bool trigger = false;  // as built
    int layer = 0;         // as filtered
    uint64_t syncedVersion = 0;
    Vector3 builtScale = Vector3::one;
    btTransform local = btTransform::getIdentity();  // collider frame in the body frame
    float volume = 0;
};

struct BodyBackend {
    Rigidbody* rb = nullptr;
    uint32_t serial = 0;
    size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderBackend*> members;   // in the order they joined
    // Every member and trigger sits on the body's own object: an unchanged body pose then means
    // nothing of the body moved, and a pose sync can pass it by. Worked out on each full sync.
    bool collidersOnBody = false;
    std::vector<ColliderBackend*> children;  // members with a shape, by compound child index
    std::vector<ColliderBackend*> triggers;  // body triggers, in the order they joined
    bool inWorld = false;
    bool dirty = true;
    bool kinematic = false;                   // as built
    bool single = false;                      // the body's shape is its one collider's, no compound
    const Transform* sortedParent = nullptr;  // parent when the write-back order was made
    btVector3 com = btVector3(0, 0, 0);       // centre of mass in the body frame
    uint64_t syncedVersion = 0;
    // Velocities the contacts of this step are measured with (before the solver ran).
    btVector3 contactLinear = btVector3(0, 0, 0);
    btVector3 contactAngular = btVector3(0, 0, 0);
    bool movePending = false;
    bool rotatePending = false;
    btVector3 moveTarget;
    btQuaternion rotateTarget;
    btVector3 pendingAngularAcceleration = btVector3(0, 0, 0);
    btTransform stepStart = btTransform::getIdentity();
    VehicleBackend* vehicle = nullptr;
};

// A joint's Bullet constraint. Built only while both bodies are in the world and dropped before
// either leaves it, so the constraint never refers to a body Bullet no longer steps (or that is gone).
struct JointBackend {
    Joint* joint = nullptr;
    size_t index = 0;
    BodyBackend* a = nullptr;  // as built
    BodyBackend* b = nullptr;  // null: held to the world
    std::unique_ptr<btTypedConstraint> constraint;
    bool inWorld = false;
};

struct VehicleBackend {
    RaycastVehicle* component = nullptr;
    size_t index = 0;
    BodyBackend* body = nullptr;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

// Friend of the components: the world reads and writes their private state through this.
struct WorldAccess {
    static ColliderBackend*& backend(const Collider& c) { return const_cast<Collider&>(c).backend_; }
    static BodyBackend*& backend(const Rigidbody& r) { return const_cast<Rigidbody&>(r).backend_; }
    static VehicleBackend*& backend(const RaycastVehicle& v) { return const_cast<RaycastVehicle&>(v).backend_; }
    static JointBackend*& backend(const Joint& j) { return const_cast<Joint&>(j).backend_; }
    static Joint& joint(const JointBackend& j) { return *j.joint; }
    static bool& jointBroken(Joint& j) { return j.broken_; }
    static bool& connectedFrameSet(Joint& j) { return j.connectedFrameSet_; }
    static Vector3& connectedPosition(Joint& j) { return j.connectedPosition_; }
    static Quaternion& connectedRotation(Joint& j) { return j.connectedRotation_; }
    static bool wantsConnected(const Joint& j) { return j.wantsConnected_; }
    static const Ref<Rigidbody>& connected(const Joint& j) { return j.connected_; }
    static Collider::ShapeKind kind(const Collider& c) { return c.kind_; }
    static std::vector<VehicleWheel>& wheels(RaycastVehicle& v) { return v.wheels_; }
    static Vector3& storedVelocity(Rigidbody& r) { return r.velocity_; }
    static Vector3& storedAngularVelocity(Rigidbody& r) { return r.angularVelocity_; }
    static bool customCenterOfMass(const Rigidbody& r) { return r.customCenterOfMass_; }
    static Vector3 centerOfMassSetting(const Rigidbody& r) { return r.centerOfMass_; }
};

// Who a Bullet object is, for filtering.
struct Side {
    BodyBackend* body = nullptr;
    ColliderBackend* single = nullptr;  // null for a body's compound
    bool trigger = false;
    bool dynamic = false;
    bool mover = false;    // has a rigid body or is a character: may set off triggers
    bool foreign = false;  // not one of ours (a query's probe)
};

enum class PairKind : uint8_t { Trigger, Collision };
enum class EventType : uint8_t { Enter, Stay, Exit };

struct ContactSample {
    uint64_t key;
    uint32_t order;
    ColliderBackend* lo;  // lower instance id
    ColliderBackend* hi;
    btVector3 point;
    btVector3 normal;  // toward lo
    float separation;
    float impulse;
};

struct ActivePair {
    uint64_t key;
    PairKind kind;
    Ref<Collider> a, b;  // a = lower instance id
    Ref<Rigidbody> rbA, rbB;
    uint32_t serialA, serialB;
    bool enterDelivered;
};

struct PairEvent {
    EventType type;
    PairKind kind;
    uint64_t key;
    Ref<Collider> a, b;
    Ref<Rigidbody> rbA, rbB;
    uint32_t serialA, serialB;
    bool enterDelivered;       // exits: only pairs whose enter was delivered report an exit
    Vector3 relativeVelocity;  // b's velocity minus a's
    Vector3 impulse;           // on a
    size_t firstContact = 0;   // into WorldImpl::eventContacts (a's view)
    size_t contactCount = 0;
};

// The exit report of a pair that stops touching (or loses a side).
inline PairEvent ExitEventFor(const ActivePair& p) {
    PairEvent ev{};
    ev.type = EventType::Exit;
    ev.kind = p.kind;
    ev.key = p.key;
    ev.a = p.a;
    ev.b = p.b;
    ev.rbA = p.rbA;
    ev.rbB = p.rbB;
    ev.serialA = p.serialA;
    ev.serialB = p.serialB;
    ev.enterDelivered = p.enterDelivered;
    return ev;
}

// Filters for queries: by layer mask and the trigger choice.
struct QueryFilter {
    int mask = ~0;
    bool triggers = false;
    const btCollisionObject* skip = nullptr;
    bool Passes(const ColliderBackend& c) const;
    bool PassesObject(const btCollisionObject* o) const;
};

class PairFilterCallback : public btOverlapFilterCallback {
public:
    explicit PairFilterCallback(WorldImpl& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    WorldImpl& world_;
};

class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, WorldImpl& w) : btCollisionDispatcher(config), world(w) {}
    WorldImpl& world;
};

struct WorldImpl {
    explicit WorldImpl();
    ~WorldImpl();
    WorldImpl(const WorldImpl&) = delete;
    WorldImpl& operator=(const WorldImpl&) = delete;

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    PairFilterCallback pairFilter;
    btEmptyShape emptyShape;

    Vector3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = false;
    uint32_t collideMatrix[32];
    std::unordered_set<uint64_t> ignoredPairs;  // PairKey of collider instance ids

    std::vector<std::unique_ptr<ColliderBackend>> colliders;
    std::vector<std::unique_ptr<BodyBackend>> bodies;
    std::vector<BodyBackend*> writeOrder;  // bodies by depth in the hierarchy: parents write back first
    bool writeOrderDirty = true;
    std::vector<std::unique_ptr<VehicleBackend>> vehicles;
    std::vector<std::unique_ptr<JointBackend>> joints;  // after bodies: freed before them
    std::unordered_map<const CollisionMesh*, std::weak_ptr<MeshShapeData>> meshCache;
    uint32_t nextSerial = 1;
    bool structureDirty = true;
    uint64_t syncedPoseVersion = 0;
    // Static and character colliders, kept apart from the rest so that a pose sync (before every
    // query) never walks the whole city: statics are looked at only when a transform they hang
    // from moved (Transform::LatestWatchedVersion), characters every time.
    std::vector<ColliderBackend*> staticPoses;
    std::vector<ColliderBackend*> characterPoses;
    bool poseListsDirty = true;
    uint64_t syncedWatchedVersion = 0;
    void RebuildPoseLists();
    void SyncColliderPose(ColliderBackend& c);
    uint64_t seenLayerChanges = ~uint64_t{0};
    // Grows with every change of the world's make-up or settings; with the pose version it tells
    // whether anything happened since the last step.
    uint64_t settingsStamp = 0;
    uint64_t stillAtPoseVersion = 0;
    uint64_t stillAtSettings = ~uint64_t{0};
    bool IsStill() const;

    std::vector<ContactSample> samples;
    std::vector<ActivePair> active;  // sorted by key
    std::vector<ActivePair> nextActive;
    std::vector<PairEvent> events;
    std::vector<ContactPoint> eventContacts;
    std::vector<PairEvent> dispatching;
    std::vector<ContactPoint> dispatchingContacts;
    // Per callback depth (a callback may disable a collider, which reports exits at once): reused
    // so that steady contact traffic allocates nothing.
    struct DeliveryScratch {
        Collision collision;
        std::vector<Ref<Component>> components;
    };
    std::vector<std::unique_ptr<DeliveryScratch>> scratch;
    size_t deliveryDepth = 0;

    // ---- registration (PhysicsWorld.cpp) ----
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool reportExits);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodySettingsChanged(BodyBackend& b);
    void AddVehicle(RaycastVehicle& v);
    void RemoveVehicle(RaycastVehicle& v);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void JointChanged(Joint& j);
    void SetGravity(Vector3 g);
    void ApplyBodyFlags(BodyBackend& b);
    void SetLayerCollision(int a, int b, bool collide);
    void SetIgnorePair(Collider& a, Collider& b, bool ignore);
    void ForgetIgnores(const Collider& c);

    // ---- bring Bullet up to date ----
    void SyncStructure();
    void SyncPoses();
    void SyncForQuery() {
        if (structureDirty) SyncStructure();
        if (syncedPoseVersion != Transform::LatestVersion()) SyncPoses();
    }

    // ---- the step ----
    void Simulate(float dt);
    void Dispatch();

    // ---- helpers shared by queries, characters and vehicles ----
    Side Describe(const btCollisionObject* o) const;
    bool ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const;
    bool CollidersMayTouch(const ColliderBackend& a, const ColliderBackend& b) const;
    ColliderBackend* Resolve(const btCollisionObject* o, int childIndex) const;
    float QueryLength(Vector3 origin, float maxDistance) const;
    void WakeAround(btCollisionObject* obj);
    void Refilter(btCollisionObject* obj);
    btTransform ColliderWorldFrame(const ColliderBackend& c) const;

private:
    ColliderBackend* NewColliderBackend(Collider& c);
    BodyBackend* FindBodyFor(const Collider& c, const BodyBackend* excluding) const;
    void Attach(ColliderBackend& c, BodyBackend* body);
    void Detach(ColliderBackend& c);
    void RemoveOwnObject(ColliderBackend& c);
    void BuildShape(ColliderBackend& c);
    void BuildOwnObject(ColliderBackend& c);
    void RebuildBody(BodyBackend& b);
    void TakeBodyOut(BodyBackend& b);
    void UpdateBodyTriggers(BodyBackend& b);
    void UpdateMemberLocals(BodyBackend& b, bool force);
    void SyncBodyPose(BodyBackend& b, bool forStep);
    void DropJointsOf(const BodyBackend& b);
    void DropJoint(JointBackend& j);
    void SyncJoints();
    void CheckBrokenJoints();
    void EnsureVehicle(VehicleBackend& v);
    void DropVehicle(VehicleBackend& v);
    void PrepareVehicles(float dt);
    void ReadVehicles(float dt);
    void PreStep(float dt);
    void PostStep(float dt);
    void CollectContacts();
    void Deliver(const PairEvent& ev, const ContactPoint* contacts, size_t count);
    void ExitPairsOf(const Collider& c);
};

uint64_t PairKey(int32_t a, int32_t b);
// Bullet's ray test on boxes, spheres and capsules converges only to about a centimetre on large
// shapes; this recomputes such a hit exactly. Returns false (keep Bullet's answer) for other
// shapes, for a ray starting inside, or when the exact ray misses.
bool RefineRayHit(const WorldImpl& w, const ColliderBackend& c, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal);
// Collider centre in its object's frame (zero for meshes).
Vector3 LocalCenter(const Collider& c);
// World frame of a collider's shape as its transform places it (centre included, scale applied).
btTransform ColliderFrame(const Collider& c);
// Builds a stand-alone Bullet shape of a collider as it stands now (for ClosestPoint on hulls).
std::unique_ptr<btCollisionShape> MakeConvexShape(const Collider& c, Vector3 scale);

}  // namespace engine::detail
