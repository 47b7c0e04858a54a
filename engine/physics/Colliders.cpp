// Collider components, their Bullet shapes, bounds and nearest points.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/internal/WorldInternals.h"

namespace engine {
namespace detail {
namespace {

// SharedMeshData passes Bullet the address of the first vertex's x and a stride of
// sizeof(Vector3), so a build with double-precision btScalar or a padded Vector3 has to stop here
// rather than read wrong coordinates.
static_assert(sizeof(Vector3) == 3 * sizeof(btScalar), "meshes are handed to Bullet without copying");

// Floor for box half extents and round radii, so a size, radius or scale of zero still gives
// Bullet a shape with some thickness.
constexpr float kMinExtent = 1e-4f;

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float MaxComponent(Vector3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Returns an empty string for a usable mesh, otherwise the end of a sentence that BuildShape logs
// after the collider's name. The range check on indices is what lets later code index vertices
// without checking again. It scans the whole mesh on each call, and bounds and ClosestPoint call
// it too.
std::string MeshProblem(const CollisionMesh* m) {
    if (!m || m->indices.empty() || m->vertices.empty()) return "has no triangles";
    if (m->indices.size() % 3 != 0)
        return "has " + std::to_string(m->indices.size()) + " indices, which is not a whole number of triangles";
    for (int32_t i : m->indices)
        if (i < 0 || static_cast<size_t>(i) >= m->vertices.size())
            return "uses vertex " + std::to_string(i) + " but has " + std::to_string(m->vertices.size()) + " vertices";
    for (const Vector3& v : m->vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return "has a vertex that is not a number";
    return {};
}

// Colliders using the same CollisionMesh share one triangle tree. The cache holds weak pointers,
// so the tree lives only as long as some backend's meshData holds it. The mesh must already have
// passed MeshProblem, because vertices[0] is read below.
std::shared_ptr<MeshShapeData> SharedMeshData(WorldImpl& w, const std::shared_ptr<const CollisionMesh>& mesh) {
    auto it = w.meshCache.find(mesh.get());
    if (it != w.meshCache.end())
        if (auto data = it->second.lock(); data && data->mesh == mesh) return data;
    // Expired entries are swept on a miss, just before a new one goes in, so keys of meshes that
    // are gone don't pile up.
    std::erase_if(w.meshCache, [](const auto& entry) { return entry.second.expired(); });
    auto data = std::make_shared<MeshShapeData>();
    data->mesh = mesh;
    // Bullet keeps pointers into the mesh's own arrays here. The data->mesh reference set above
    // keeps those arrays alive, and they must not be resized or moved while the tree exists.
    data->triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh->indices.size() / 3), const_cast<int*>(mesh->indices.data()),
        static_cast<int>(3 * sizeof(int32_t)), static_cast<int>(mesh->vertices.size()),
        const_cast<btScalar*>(&mesh->vertices[0].x), static_cast<int>(sizeof(Vector3)));
    data->bvh = std::make_unique<btBvhTriangleMeshShape>(data->triangles.get(), true, true);
    w.meshCache[mesh.get()] = data;
    return data;
}

// Scale is baked into the points, so a hull fits one scale only and has to be made again when the
// scale changes.
std::unique_ptr<btConvexHullShape> MakeHull(const CollisionMesh& mesh, Vector3 scale) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounding box update, which would otherwise run for each point;
    // the single recalcLocalAabb after the loop makes up for it.
    for (const Vector3& v : mesh.vertices) hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    hull->setMargin(0.005f);
    return hull;
}

// Capsule of a CapsuleCollider in its own frame: radius and the half length of the inner segment.
void CapsuleDims(const CapsuleCollider& c, Vector3 scale, float& radius, float& halfSegment) {
    // For example, direction 1, radius 0.5, height 2 and scale (2, 3, -1): the larger scale across
    // the axis is 2, so the radius is 1, and the half segment is 0.5 * 2 * 3 - 1 = 2. A height
    // below the diameter gives a half segment of 0, which is a sphere.
    Vector3 s = Abs(scale);
    int axis = c.direction();
    float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    radius = std::max(c.radius() * across, kMinExtent);
    halfSegment = std::max(0.0f, 0.5f * c.height() * s[axis] - radius);
}

Vector3 AxisVector(int axis) {
    return axis == 0 ? Vector3::right : (axis == 1 ? Vector3::up : Vector3::forward);
}

// Projects p onto the line and clamps to the ends. From (0, 0, 0) to (10, 0, 0), the point (13, 4,
// 0) gives t = 1.3, clamped to 1, so the answer is the far end. A segment of no length returns a,
// which the sphere case of ClosestPoint relies on.
Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    if (len2 <= 0) return a;
    float t = Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2);
    return a + ab * t;
}

Vector3 ClosestOnCapsule(Vector3 p, Vector3 a, Vector3 b, float radius) {
    Vector3 c = ClosestOnSegment(p, a, b);
    Vector3 d = p - c;
    float len = d.Magnitude();
    // Points inside or on the surface come back unchanged. This also keeps a zero len out of the
    // division below, since the radius is not negative.
    if (len <= radius) return p;
    return c + d * (radius / len);
}

// Ericson, Real-Time Collision Detection 5.1.5.
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    // The tests go corner a, corner b, edge ab, corner c, edge ac, edge bc, then the face. Each
    // later test assumes the earlier ones did not return, so their order matters.
    if (d1 <= 0 && d2 <= 0) return a;
    Vector3 bp = p - b;
    float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // Edge ab: d1 - d3 equals the squared length of ab, so the quotient is the fraction along it.
    // With a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, -1, 0), d1 = 4 and d3 = -12,
    // giving 4 / 16 and the point (1, 0, 0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here p projects into the face, and va, vb and vc are unscaled weights of the corners. In the
    // same triangle, p = (1, 1, 3) gives 128, 64 and 64, so b and c each weigh 0.25 and the result
    // is (1, 1, 0).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// The centre in the object's frame, before scale. Meshes have no centre of their own; their
// vertices are already relative to the object, hence zero.
Vector3 LocalCenter(const Collider& c) {
    switch (WorldAccess::kind(c)) {
        case Collider::ShapeKind::Box:
            return static_cast<const BoxCollider&>(c).center();
        case Collider::ShapeKind::Sphere:
            return static_cast<const SphereCollider&>(c).center();
        case Collider::ShapeKind::Capsule:
            return static_cast<const CapsuleCollider&>(c).center();
        case Collider::ShapeKind::Character:
            return static_cast<const CharacterController&>(c).center();
        case Collider::ShapeKind::Mesh:
            break;
    }
    return Vector3::zero;
}

// The world pose of the shape without any scale, which BuildShape puts into the shape itself. The
// offset does need it: a centre of (0, 1, 0) under scale (1, 2, 1) sits 2 units up the object's y
// axis. For a character, the object's rotation moves the centre but does not tilt the capsule.
btTransform ColliderFrame(const Collider& c) {
    const Transform& t = *c.transform();
    if (WorldAccess::kind(c) == Collider::ShapeKind::Character)  // always upright, never scaled
        return btTransform(btQuaternion::getIdentity(), ToBt(t.position() + t.rotation() * LocalCenter(c)));
    Quaternion r = t.rotation();
    Vector3 offset = Vector3::Scale(LocalCenter(c), t.lossyScale());
    return btTransform(ToBt(r), ToBt(t.position() + r * offset));
}

// Null for any kind but Mesh and for an unusable mesh, so callers must check first or handle null.
// The caller owns the new hull and may change its margin without touching the collider's live
// shape.
std::unique_ptr<btCollisionShape> MakeConvexShape(const Collider& c, Vector3 scale) {
    if (WorldAccess::kind(c) != Collider::ShapeKind::Mesh) return nullptr;
    const auto& mesh = static_cast<const MeshCollider&>(c).sharedMesh();
    if (!MeshProblem(mesh.get()).empty()) return nullptr;
    return MakeHull(*mesh, scale);
}

void WorldImpl::BuildShape(ColliderBackend& cb) {
    Collider& c = *cb.collider;
    const Vector3 scale = c.transform()->lossyScale();
    cb.builtScale = scale;
    // The owned shape goes before meshData because a scaled mesh shape points into the shared tree
    // that meshData keeps alive. Clearing everything first also means that the early return for a
    // bad mesh leaves no shape and zero volume.
    cb.ownedShape.reset();
    cb.meshData.reset();
    cb.shape = nullptr;
    cb.volume = 0;
    const Vector3 s = Abs(scale);
    switch (WorldAccess::kind(c)) {
        case Collider::ShapeKind::Box: {
            Vector3 half = Abs(Vector3::Scale(static_cast<BoxCollider&>(c).size(), s)) * 0.5f;
            // A flat box, say size (2, 0, 2), is kept as a very thin slab instead of a shape with
            // no thickness.
            half = Vector3::Max(half, Vector3(kMinExtent, kMinExtent, kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // Boxes are rounded by their margin; keep it small next to the box.
            box->setMargin(std::min(0.04f, 0.2f * std::min(half.x, std::min(half.y, half.z))));
            cb.volume = 8 * half.x * half.y * half.z;
            cb.ownedShape = std::move(box);
            break;
        }
        case Collider::ShapeKind::Sphere: {
            // A sphere stays a sphere under uneven scale by taking the largest factor: radius 0.5
            // with scale (1, 3, 2) becomes 1.5. bounds and ClosestPoint use the same rule, and
            // must change along with this one.
            float r = std::max(static_cast<SphereCollider&>(c).radius() * MaxComponent(s), kMinExtent);
            cb.ownedShape = std::make_unique<btSphereShape>(r);
            cb.volume = 4.18879f * r * r * r;
            break;
        }
        case Collider::ShapeKind::Capsule: {
            auto& cap = static_cast<CapsuleCollider&>(c);
            float r, half;
            // Bullet's capsule height is the distance between the centres of the two caps, not the
            // full length, which is why 2 * half is passed below.
            CapsuleDims(cap, scale, r, half);
            if (cap.direction() == 0)
                cb.ownedShape = std::make_unique<btCapsuleShapeX>(r, 2 * half);
            else if (cap.direction() == 2)
                cb.ownedShape = std::make_unique<btCapsuleShapeZ>(r, 2 * half);
            else
                cb.ownedShape = std::make_unique<btCapsuleShape>(r, 2 * half);
            // A cylinder plus the two caps, which make one sphere. With r = 1 and half = 2 that is
            // about 12.57 + 4.19 = 16.76.
            cb.volume = 3.14159265f * r * r * (2 * half) + 4.18879f * r * r * r;
            break;
        }
        case Collider::ShapeKind::Character: {
            auto& cc = static_cast<CharacterController&>(c);
            float r = std::max(cc.radius(), kMinExtent);
            // The controller's height includes both caps, so a height of 2 and radius of 0.5 leave
            // 1 between the cap centres. Scale is ignored, as in ColliderFrame, and volume stays
            // 0.
            cb.ownedShape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, cc.height() - 2 * r));
            break;
        }
        case Collider::ShapeKind::Mesh: {
            auto& mc = static_cast<MeshCollider&>(c);
            const auto& mesh = mc.sharedMesh();
            std::string problem = MeshProblem(mesh.get());
            if (!problem.empty()) {
                Log::Error("MeshCollider on " + c.name() + " " + problem + "; it does not collide");
                return;
            }
            // Bullet's triangle tree shape is meant for static geometry only, so colliders
            // attached to a body fall back to a hull even when convex is off.
            bool moving = cb.attachment == Attachment::Member || cb.attachment == Attachment::BodyTrigger;
            if (mc.convex() || moving) {
                if (!mc.convex())
                    Log::Warning("MeshCollider on " + c.name() +
                                 " belongs to a rigid body and is not convex; it collides as its convex hull");
                auto hull = MakeHull(*mesh, scale);
                btVector3 lo, hi;
                hull->getAabb(btTransform::getIdentity(), lo, hi);
                btVector3 size = hi - lo;
                // The volume of the hull's bounding box stands in for its true volume, so it is
                // too large for anything that isn't box-shaped.
                cb.volume = static_cast<float>(size.x() * size.y() * size.z());
                cb.ownedShape = std::move(hull);
            } else {
                cb.meshData = SharedMeshData(*this, mesh);
                // At unit scale the shared tree is used directly and ownedShape stays empty.
                // Otherwise a light wrapper applies the scale, so colliders of different sizes
                // still share one tree.
                if (scale == Vector3::one) {
                    cb.shape = cb.meshData->bvh.get();
                } else {
                    cb.ownedShape = std::make_unique<btScaledBvhTriangleMeshShape>(cb.meshData->bvh.get(), ToBt(scale));
                }
            }
            break;
        }
    }
    // Only the unscaled shared mesh has set shape by now; the other kinds point it at what they
    // own.
    if (!cb.shape) cb.shape = cb.ownedShape.get();
}

}  // namespace detail

using detail::WorldAccess;

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
    // Find may return null, so a collider that outlives the physics world skips the removal.
    // OnEnable uses Get instead, because there the world is needed.
    if (backend_)
        if (auto* w = PhysicsWorld::Find()) w->impl().RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().impl().AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->impl().RemoveCollider(*this, true);
}

void Collider::OnDestroy() {
    if (auto* w = PhysicsWorld::Find()) w->impl().ForgetIgnores(*this);
}

// Without a backend the collider is not registered, and the new value simply waits in its field
// until BuildShape reads it.
void Collider::ShapeChanged() {
    if (!backend_) return;
    if (auto* w = PhysicsWorld::Find()) w->impl().ColliderChanged(*this);
}

// Setting the present value again does nothing, which spares a needless shape change.
void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    if (kind_ == ShapeKind::Character) {
        Log::Warning("A CharacterController cannot be a trigger (" + name() + ")");
        return;
    }
    isTrigger_ = trigger;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    return backend_ && backend_->body ? backend_->body->rb : nullptr;
}

// Worked out from the transform and the properties at the time of the call, not from Bullet's copy
// of the pose, so a move shows at once.
Bounds Collider::bounds() const {
    if (!backend_) return Bounds();
    const Transform& t = *transform();
    btTransform frame = detail::ColliderFrame(*this);
    Vector3 c = detail::FromBt(frame.getOrigin());
    Quaternion r = detail::FromBt(frame.getRotation());
    Vector3 s = detail::Abs(t.lossyScale());
    // Fits a world-aligned box around a rotated one by adding the absolute parts of its three half
    // axes. Half extents (1, 0.5, 0.5) turned 45 degrees about y reach 0.707 + 0.354 = 1.06 along
    // x, so the box is 2.12 wide there.
    auto boxAround = [&](Vector3 half) {
        Vector3 ax = r * Vector3(half.x, 0, 0), ay = r * Vector3(0, half.y, 0), az = r * Vector3(0, 0, half.z);
        Vector3 e = detail::Abs(ax) + detail::Abs(ay) + detail::Abs(az);
        return Bounds(c, e * 2.0f);
    };
    switch (kind_) {
        case ShapeKind::Box:
            return boxAround(detail::Abs(Vector3::Scale(static_cast<const BoxCollider*>(this)->size(), s)) * 0.5f);
        case ShapeKind::Sphere: {
            float rad = static_cast<const SphereCollider*>(this)->radius() * detail::MaxComponent(s);
            return Bounds(c, Vector3::one * (2 * rad));
        }
        case ShapeKind::Capsule: {
            auto* cap = static_cast<const CapsuleCollider*>(this);
            float rad, half;
            detail::CapsuleDims(*cap, t.lossyScale(), rad, half);
            // The rotated half segment gives the reach of the cap centres on each world axis, and
            // the radius is then added on every side.
            Vector3 axis = r * detail::AxisVector(cap->direction()) * half;
            return Bounds(c, detail::Abs(axis) * 2.0f + Vector3::one * (2 * rad));
        }
        case ShapeKind::Character: {
            auto* cc = static_cast<const CharacterController*>(this);
            // Never less than the radius: a controller shorter than its diameter collides as a
            // sphere, and the box has to match.
            float half = std::max(cc->height() * 0.5f, cc->radius());
            return Bounds(c, Vector3(2 * cc->radius(), 2 * half, 2 * cc->radius()));
        }
        case ShapeKind::Mesh: {
            // From the vertices, not Bullet's box, which adds the collision margin.
            const auto& mesh = static_cast<const MeshCollider*>(this)->sharedMesh();
            if (!detail::MeshProblem(mesh.get()).empty()) return Bounds(c, Vector3::zero);
            btVector3 lo, hi;
            // The shared tree already holds the mesh's unscaled limits, which saves a pass over
            // the vertices. The comparison guards against a tree that was built for another mesh.
            if (backend_->meshData && backend_->meshData->mesh == mesh) {
                lo = backend_->meshData->bvh->getLocalAabbMin();
                hi = backend_->meshData->bvh->getLocalAabbMax();
            } else {
                lo = hi = detail::ToBt(mesh->vertices.front());
                for (const Vector3& v : mesh->vertices) {
                    lo.setMin(detail::ToBt(v));
                    hi.setMax(detail::ToBt(v));
                }
            }
            Vector3 scale = t.lossyScale();
            Vector3 a = Vector3::Scale(detail::FromBt(lo), scale), b = Vector3::Scale(detail::FromBt(hi), scale);
            Vector3 mid = (a + b) * 0.5f;
            // A negative scale swaps the low and high corners on that axis, so the difference
            // needs its absolute value; the midpoint is right either way.
            Vector3 half = detail::Abs(b - a) * 0.5f;
            c = c + r * mid;
            return boxAround(half);
        }
    }
    return Bounds();
}

// Needs no backend, so it also answers for a disabled collider, using the present transform and
// properties.
Vector3 Collider::ClosestPoint(Vector3 p) const {
    const Transform& t = *transform();
    btTransform frame = detail::ColliderFrame(*this);
    Vector3 c = detail::FromBt(frame.getOrigin());
    Quaternion r = detail::FromBt(frame.getRotation());
    switch (kind_) {
        case ShapeKind::Box: {
            Vector3 half =
                detail::Abs(Vector3::Scale(static_cast<const BoxCollider*>(this)->size(), t.lossyScale())) * 0.5f;
            // In the box's own frame the nearest point is a clamp per axis. With half extents of
            // 1, local (3, 0.5, -2) becomes (1, 0.5, -1), and a point inside is left as it is.
            Vector3 local = Quaternion::Inverse(r) * (p - c);
            Vector3 clamped(Mathf::Clamp(local.x, -half.x, half.x), Mathf::Clamp(local.y, -half.y, half.y),
                            Mathf::Clamp(local.z, -half.z, half.z));
            return c + r * clamped;
        }
        case ShapeKind::Sphere: {
            float rad =
                static_cast<const SphereCollider*>(this)->radius() * detail::MaxComponent(detail::Abs(t.lossyScale()));
            return detail::ClosestOnCapsule(p, c, c, rad);
        }
        case ShapeKind::Capsule: {
            auto* cap = static_cast<const CapsuleCollider*>(this);
            float rad, half;
            detail::CapsuleDims(*cap, t.lossyScale(), rad, half);
            Vector3 axis = r * detail::AxisVector(cap->direction()) * half;
            return detail::ClosestOnCapsule(p, c - axis, c + axis, rad);
        }
        case ShapeKind::Character: {
            auto* cc = static_cast<const CharacterController*>(this);
            float half = std::max(0.0f, cc->height() * 0.5f - cc->radius());
            return detail::ClosestOnCapsule(p, c - Vector3::up * half, c + Vector3::up * half, cc->radius());
        }
        case ShapeKind::Mesh: {
            auto* mc = static_cast<const MeshCollider*>(this);
            const auto& mesh = mc->sharedMesh();
            // The same check MakeConvexShape makes, so the hull built below cannot be null.
            if (!detail::MeshProblem(mesh.get()).empty()) return p;
            Vector3 scale = t.lossyScale();
            // Matches the choice in BuildShape: a mesh on a body collides as its hull, so the
            // answer has to come from the hull too.
            bool moving = backend_ && backend_->body;
            if (mc->convex() || moving) {
                // A hull without the collision margin: the answer is the mesh's own surface.
                std::unique_ptr<btCollisionShape> hull = detail::MakeConvexShape(*this, scale);
                hull->setMargin(0);
                btGjkEpaSolver2::sResults res;
                btScalar d = btGjkEpaSolver2::SignedDistance(detail::ToBt(p), 0,
                                                             static_cast<const btConvexShape*>(hull.get()), frame, res);
                return d <= 0 ? p : detail::FromBt(res.witnesses[0]);
            }
            Vector3 best = p;
            float bestDist = Mathf::Infinity;
            const auto& v = mesh->vertices;
            const auto& idx = mesh->indices;
            // Triangles are tested in world space, since uneven scale would change which one is
            // nearest if distances were compared in the mesh's own frame. The cost grows with the
            // triangle count on each call.
            auto world = [&](int32_t i) { return c + r * Vector3::Scale(v[static_cast<size_t>(i)], scale); };
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                Vector3 q = detail::ClosestOnTriangle(p, world(idx[i]), world(idx[i + 1]), world(idx[i + 2]));
                float d = (q - p).SqrMagnitude();
                if (d < bestDist) {
                    bestDist = d;
                    best = q;
                }
            }
            return best;
        }
    }
    return p;
}

// ---------------------------------------------------------------- shapes' properties

namespace {
// NaN fails the comparison as well, so it also becomes 0.
float NonNegative(float v, const Collider& c, const char* what) {
    if (v >= 0) return v;
    Log::Warning(std::string(what) + " of the collider on " + c.name() + " cannot be negative; using 0");
    return 0;
}
}  // namespace

void BoxCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void BoxCollider::SetSize(Vector3 s) {
    // Signs are dropped without a warning: (-2, 1, 1) is stored as (2, 1, 1).
    size_ = detail::Abs(s);
    ShapeChanged();
}
void SphereCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = NonNegative(r, *this, "The radius");
    ShapeChanged();
}
void CapsuleCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = NonNegative(r, *this, "The radius");
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = NonNegative(h, *this, "The height");
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    // The direction later indexes the scale vector in CapsuleDims, so a value out of range is
    // refused and the old one kept.
    if (axis < 0 || axis > 2) {
        Log::Warning("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(axis) + " (" +
                     name() + ")");
        return;
    }
    direction_ = axis;
    ShapeChanged();
}
void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}
// Makes a new mesh object on each call, so equal data set on two colliders is not shared; use
// SetSharedMesh for that. Nothing is checked here: a bad mesh is reported when BuildShape runs.
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> indices) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->vertices = std::move(vertices);
    mesh->indices = std::move(indices);
    SetSharedMesh(std::move(mesh));
}
void MeshCollider::SetConvex(bool convex) {
    if (convex == convex_) return;
    convex_ = convex;
    ShapeChanged();
}

}  // namespace engine
