#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// World values are derived from the parent chain (scale included) on demand.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

namespace engine {

enum class Space { Self, World };

class Transform : public Component {
public:
    // Local pose.
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 d, Space space = Space::Self);
    // Rotation by Euler degrees about local (Self) or world axes through the object's own position.
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 target, Vector3 worldUp = Vector3::up);
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

    // Hierarchy. An empty parent means the scene root.
    Transform* parent() const { return parent_; }
    Transform* root() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform* Find(std::string_view childName) const;  // direct child by name ("a/b" walks down)
    bool IsChildOf(const Transform& other) const;        // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Bumped on every pose change of this transform or an ancestor; lets systems skip unchanged poses.
    uint64_t version() const;
    // The newest version handed out to any transform: while it stays the same, no pose anywhere has
    // changed, so a system can skip a whole scan.
    static uint64_t LatestVersion();
    // Marks this transform and its ancestors as carrying something that rarely moves (a static
    // collider): a pose change on any of them bumps LatestWatchedVersion, so a scan of such things
    // can be skipped while only other objects move. The mark follows reparenting and stays.
    void WatchPose();
    static uint64_t LatestWatchedVersion();

    // Interface layout: a transform the layout pass has laid out is a UI node. A pose, parent,
    // sibling-order, activation or component change on a UI node or a direct child of one bumps
    // the UI version, so an unchanged interface is not laid out again.
    void MarkUiNode() { uiNode_ = true; }
    bool IsUiNodeOrChildOfOne() const { return uiNode_ || (parent_ && parent_->uiNode_); }
    static uint64_t UiVersion();
    static void NoteUiChange();

private:
    friend class SceneObject;
    friend class Engine;
    void Touch();
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t version_ = 1;
    bool uiNode_ = false;
    bool watched_ = false;
};

}  // namespace engine
