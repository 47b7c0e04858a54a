#pragma once
// A collider's shape kept by value, so it can be put onto another object even after the collider
// it was read from is gone (a wrecked vehicle's replacement may arrive later than the wreck lives).
#include <memory>

#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"

namespace engine {
class SceneObject;
}

struct ColliderCopy {
    bool valid = false;
    engine::Collider::ShapeKind kind = engine::Collider::ShapeKind::Box;
    engine::Vector3 center;
    engine::Vector3 size;
    float radius = 0;
    float height = 0;
    int direction = 1;
    std::shared_ptr<const engine::CollisionMesh> mesh;
    bool convex = false;
    bool isTrigger = false;
    std::shared_ptr<engine::PhysicMaterial> material;

    // Nothing valid for a shape that cannot be copied (a character controller).
    static ColliderCopy Of(const engine::Collider* collider);
    // Replaces the target's collider by this shape (none is added for an invalid copy).
    engine::Collider* ApplyTo(engine::SceneObject* target, bool enabled) const;
};
