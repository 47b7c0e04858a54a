#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box in the object's frame; size and center are local and follow the transform's scale.
class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(ShapeKind::Box) {}
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one;
};

}  // namespace engine
