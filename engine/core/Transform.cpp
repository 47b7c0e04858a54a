/*
 * Stores each object's pose relative to its parent and works out world values by walking up the
 * parent chain; nothing world-space is cached. World setters convert to local values through the
 * parent, then end in Touch, which stamps a number from a shared counter so other systems can
 * detect changes. SetParent relinks the hierarchy, keeps the scene's root list in step, and
 * reports activation changes once the links and pose are final.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// Shared by all transforms and only ever raised. A new transform's version_ also starts at 1, so
// it counts as unchanged until its first Touch.
uint64_t g_poseVersion = 1;
uint64_t g_uiVersion = 1;
uint64_t g_watchedVersion = 1;
// A zero scale has no inverse; returning 0 for that axis maps points on it to 0 instead of
// infinity or NaN.
Vector3 SafeInverseScale(Vector3 s) {
    return {s.x != 0 ? 1.0f / s.x : 0.0f, s.y != 0 ? 1.0f / s.y : 0.0f, s.z != 0 ? 1.0f / s.z : 0.0f};
}
}  // namespace

// Call after the fields are written. Only this transform is stamped; descendants notice the change
// through version(), which looks at their ancestors.
void Transform::Touch() {
    version_ = ++g_poseVersion;
    if (watched_) g_watchedVersion = version_;
    if (IsUiNodeOrChildOfOne()) ++g_uiVersion;
}

void Transform::WatchPose() {
    // Every ancestor of a watched transform is watched, so the walk can stop at the first one.
    for (Transform* t = this; t && !t->watched_; t = t->parent_) t->watched_ = true;
}

uint64_t Transform::LatestWatchedVersion() { return g_watchedVersion; }

uint64_t Transform::UiVersion() { return g_uiVersion; }
void Transform::NoteUiChange() { ++g_uiVersion; }

uint64_t Transform::LatestVersion() { return g_poseVersion; }

// The shared counter makes a later change anywhere in the chain the largest number: with 5 here
// and a parent touched at 9, the result is 9.
uint64_t Transform::version() const {
    uint64_t v = version_;
    for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->version_);
    return v;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    Touch();
}
void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.Normalized();
    Touch();
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
// The parent's rotation goes on the left, so the local rotation is applied first. SetRotation
// solves the same equation for the local part.
Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
// A per-axis product up the chain; it takes no account of rotations between the levels.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}
// Writes both fields before a single Touch, so the move counts as one change rather than two.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        localPosition_ = parent_->InverseTransformPoint(p);
        localRotation_ = (Quaternion::Inverse(parent_->rotation()) * q).Normalized();
    } else {
        localPosition_ = p;
        localRotation_ = q.Normalized();
    }
    Touch();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Scales, rotates and offsets by the local pose, then lets the parent do the same. Unrotated, with
// local x 10 and scale 2, point 3 maps to 16.
Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}
// Undoes the chain from the root down, and each level in the opposite order: offset, rotation,
// then scale. In the same example 16 becomes 6, then 3.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    return Vector3::Scale(SafeInverseScale(localScale_), Quaternion::Inverse(localRotation_) * (local - localPosition_));
}
// Leaves out the offset, so moving an object doesn't alter the result; rotation and scale still
// apply.
Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 local = localRotation_ * Vector3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(local) : local;
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
    Vector3 local = parent_ ? parent_->InverseTransformVector(v) : v;
    return Vector3::Scale(SafeInverseScale(localScale_), Quaternion::Inverse(localRotation_) * local);
}

void Transform::Translate(Vector3 d, Space space) {
    // TransformDirection only rotates, so d keeps its length in world units even under a scaled
    // parent.
    SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}
void Transform::Rotate(Vector3 e, Space space) {
    Quaternion q = Quaternion::Euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}
void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else
        SetRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Rotates the offset from point and turns the object by the same amount: at (1,0,0), 180
    // degrees about the y axis through the origin leads to (-1,0,0).
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}
void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - position();
    // Within about a millionth of a unit there is no usable direction, so the rotation is left
    // alone.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Takes the first match in sibling order at each level, skipping children awaiting destruction. An
// empty path returns this transform, and a missing part gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->gameObject()->destroyPending() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    const auto& roots = gameObject()->scene()->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    // Top-level objects are ordered by their scene's list, which this method leaves as it is.
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    // Clamped after the removal, so the list's size is the last valid slot: among three children,
    // index 3 becomes 2 and the child goes to the end.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
    if (IsUiNodeOrChildOfOne()) NoteUiChange();  // a layout group lines children up in this order
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount());
}

void Transform::DetachChildren() {
    // SetParent removes each child from children_, which would invalidate a loop over the list
    // itself.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf is true for the object itself, so this also refuses self-parenting. A cycle would
    // make the walks up the parent chain endless.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("Cannot parent " + gameObject()->name() + " under its own descendant " +
                   newParent->gameObject()->name());
        return;
    }
    SceneObject* go = gameObject();
    // World pose, active state and scene must be read before the links change, as they depend on
    // the old parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    bool wasActive = go->activeInHierarchy();
    Scene* oldScene = go->scene();

    if (parent_) {
        // The Touch further down sees only the new parent, so the old one is checked here.
        if (parent_->uiNode_) NoteUiChange();  // the interface it leaves loses a child
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    } else if (go->scene_) {
        go->scene_->RemoveRoot(go);
    }
    parent_ = newParent;
    if (parent_) {
        // Keeps the rule WatchPose relies on: the ancestors of a watched transform are watched
        // too.
        if (watched_) parent_->WatchPose();
        parent_->children_.push_back(this);
        // Only top-level objects hold a scene pointer; a detached one goes back to the scene it
        // was in.
        go->scene_ = nullptr;
    } else {
        go->scene_ = oldScene ? oldScene : Engine::Current().SceneForNewObjects();
        go->scene_->AddRoot(go);
    }
    // When false, the local values stay as they were and the world pose follows the new parent.
    if (worldPositionStays) {
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one;
        localScale_ = Vector3::Scale(ws, SafeInverseScale(ps));
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * wr).Normalized() : wr;
    }
    // Needed even if the local values didn't change, since the world pose may have; it also runs
    // after parent_ is set so the UI check sees the new parent.
    Touch();
    // Comes last so that Activate or Deactivate works on the finished hierarchy and pose, and only
    // when the new parent changed the effective state.
    bool nowActive = go->activeInHierarchy();
    if (wasActive && !nowActive)
        Engine::Current().Deactivate(*go);
    else if (!wasActive && nowActive)
        Engine::Current().Activate(*go);
}

}  // namespace engine
