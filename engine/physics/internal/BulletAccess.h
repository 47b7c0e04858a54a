#pragma once
// Test and benchmark access to the Bullet world the engine built; never included by game code.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsWorld.h"

namespace engine::detail {

// Brings the Bullet world up to date with the scene (as a query would) and returns it.
btDiscreteDynamicsWorld& BulletWorldOf(PhysicsWorld& world);

}  // namespace engine::detail
