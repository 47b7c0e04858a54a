#pragma once
// Colliders: the shapes the physics world simulates and answers queries about. A collider with no
// rigid body on its object or on an ancestor is static. Otherwise it is part of the nearest such
// body: every collider under a body (and not under a nearer body) forms one compound body.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"

namespace engine {

class Rigidbody;
namespace detail {
struct ColliderBackend;
struct WorldAccess;
}  // namespace detail

// Surface properties, shared by pointer between colliders. Edits apply to contacts made afterwards.
// Bullet's solver knows one friction coefficient: contacts use the mean of both sides'
// dynamicFriction; staticFriction is kept for the material's authors but does not reach the solver.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;  // mean of both sides, 0 = no bounce, 1 = full bounce
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // unit, pointing from the other collider toward this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;  // negative while the two overlap
};

// What a component learns about a contact. Every field but the contacts describes the other side.
struct Collision {
    Collider* collider = nullptr;        // the other collider
    SceneObject* gameObject = nullptr;   // the other collider's object
    Rigidbody* rigidbody = nullptr;      // the other collider's rigid body (empty when it is static)
    Transform* transform = nullptr;      // the other collider's own transform
    Vector3 relativeVelocity;            // the other side's velocity minus ours at the contact, before the step
    Vector3 impulse;                     // total impulse the solver applied to our side in the step
    std::vector<ContactPoint> contacts;  // empty on exit
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

class Collider : public Component {
public:
    enum class ShapeKind { Box, Sphere, Capsule, Mesh, Character };
    ~Collider() override;
    ShapeKind shapeKind() const { return kind_; }

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // Empty means the default material.
    const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<PhysicMaterial> material) { material_ = std::move(material); }

    // The rigid body this collider belongs to (on its object or an ancestor); empty when static
    // or disabled.
    Rigidbody* attachedRigidbody() const;
    // World axis-aligned box around the collider; empty (all zero) while it is disabled.
    Bounds bounds() const;
    // The point of the collider nearest to position; position itself when it lies inside.
    Vector3 ClosestPoint(Vector3 position) const;

protected:
    explicit Collider(ShapeKind kind) : kind_(kind) {}
    // Subclasses call this when a property that shapes the collider changed.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct detail::WorldAccess;
    ShapeKind kind_;
    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> material_;
    detail::ColliderBackend* backend_ = nullptr;
};

}  // namespace engine
