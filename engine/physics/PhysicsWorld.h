#pragma once
// The physics world of the current engine, backed by Bullet. Made on first use (the first
// collider, rigid body or physics setting). Every engine fixed step it
//   FixedSimulate: pushes colliders whose transform changed to the simulation (static and
//                  kinematic ones move; a moved dynamic body is placed there), runs exactly one
//                  simulation step of Time::fixedDeltaTime(), writes dynamic bodies' poses back to
//                  their transforms and collects the contacts;
//   FixedDispatch: calls the contact and trigger callbacks.
// Same inputs in the same order give the same results, bit for bit.
//
// Contacts and triggers:
//  - pairs are reported per collider pair: enter once, stay at every step while they touch, exit
//    when they part or when either collider is disabled or destroyed. Each callback goes to the
//    enabled components of the collider's object and, for a collider under a rigid body's object,
//    of that object too; both sides are told, in order of the pair's lower collider instance id.
//  - a trigger pair needs a rigid body (kinematic is fine) or a character controller on one side.
//  - a collision pair needs a dynamic (non-kinematic) body on one side: kinematic against
//    kinematic, kinematic against static and character controllers against either do not
//    report, since none of them responds to the other. Kinematic against dynamic reports
//    (a parked car rolling into a kinematic pedestrian).
#include <memory>

#include "engine/core/Engine.h"
#include "engine/math/Vector.h"

namespace engine {

namespace detail {
struct WorldImpl;
}

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current engine's world, made on first use.
    static PhysicsWorld& Get();
    // The current engine's world, or empty when nothing physical exists yet.
    static PhysicsWorld* Find();

    Vector3 gravity() const;
    void SetGravity(Vector3 g);

    void RunPhase(SystemPhase phase) override;

    detail::WorldImpl& impl() { return *impl_; }

private:
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace engine
