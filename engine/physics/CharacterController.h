#pragma once
// A capsule mover for walking characters. Move() sweeps the capsule through the world: it slides
// along walls, climbs steps up to stepOffset, refuses slopes steeper than slopeLimit and reports
// what it touched. It is a collider for everyone else's queries and triggers (it enters pick-up
// volumes), dynamic bodies bump into it, but nothing pushes it: only Move() moves it.
// The capsule stands upright whatever the transform's rotation; transform scale is ignored.
#include "engine/physics/Collider.h"

namespace engine {

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasAny(CollisionFlags set, CollisionFlags bits) {
    return (static_cast<int>(set) & static_cast<int>(bits)) != 0;
}

class CharacterController final : public Collider {
public:
    CharacterController() : Collider(ShapeKind::Character) {}

    float height() const { return height_; }
    void SetHeight(float h);
    float radius() const { return radius_; }
    void SetRadius(float r);
    Vector3 center() const { return center_; }  // capsule centre relative to the transform
    void SetCenter(Vector3 c);
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float h) { stepOffset_ = h < 0 ? 0 : h; }
    float slopeLimit() const { return slopeLimit_; }  // degrees
    void SetSlopeLimit(float degrees);
    // Contact tolerance: ground within this distance below the capsule counts as standing on it.
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float w) { skinWidth_ = w < 0.001f ? 0.001f : w; }

    // Moves by motion (metres, world space) as far as the world allows.
    CollisionFlags Move(Vector3 motion);
    bool isGrounded() const { return HasAny(flags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return flags_; }
    // Displacement of the last Move divided by the frame time it ran in.
    Vector3 velocity() const { return velocity_; }

private:
    float height_ = 2.0f;
    float radius_ = 0.5f;
    Vector3 center_;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    float skinWidth_ = 0.08f;
    CollisionFlags flags_ = CollisionFlags::None;
    Vector3 velocity_;
    bool warnedInactive_ = false;
};

}  // namespace engine
