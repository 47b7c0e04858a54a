#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere in the object's frame; the radius follows the largest axis of the transform's scale.
class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(ShapeKind::Sphere) {}
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    float radius() const { return radius_; }
    void SetRadius(float r);

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

}  // namespace engine
