#pragma once
// The pieces every low-poly model of ours is made of: a coloured material, a mesh placed, turned
// and scaled under its parent, and an empty named point (seats, door handles, camera targets).
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {
class Material;
class Mesh;
class SceneObject;
class Transform;
}  // namespace engine

namespace content::model {

// A fresh material of `shader` in colour `c`.
std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color c,
                                        const std::string& shader = "Standard");

// One drawn piece: `mesh` (a unit primitive, usually) scaled by `scale`, turned by `euler` degrees
// and placed at `position` under `parent`.
engine::SceneObject* MeshPart(const std::string& name, engine::Transform* parent,
                              const std::shared_ptr<engine::Mesh>& mesh,
                              const std::shared_ptr<engine::Material>& material, engine::Vector3 position,
                              engine::Vector3 scale, engine::Vector3 euler = engine::Vector3::zero);

// A named empty point under `parent`.
engine::SceneObject* Marker(const std::string& name, engine::Transform* parent, engine::Vector3 position,
                            engine::Vector3 euler = engine::Vector3::zero);

}  // namespace content::model
