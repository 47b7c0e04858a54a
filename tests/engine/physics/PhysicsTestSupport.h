#pragma once
// Small scenes for the physics tests: the headless world stepped at exactly one physics step per
// frame, builders for boxes and bodies, and a component that writes down every contact callback.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastVehicle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/HeadlessWorld.h"

namespace physics_test {

using namespace engine;

// Writes "TriggerEnter <other's tag>", "CollisionStay <other's tag>", ... in call order.
class ContactLog final : public Component {
public:
    std::vector<std::string> lines;
    Collision lastCollisionEnter;
    std::vector<Collider*> triggerOthers;

    void OnTriggerEnter(Collider& other) override {
        lines.push_back("TriggerEnter " + other.tag());
        triggerOthers.push_back(&other);
    }
    void OnTriggerStay(Collider& other) override { lines.push_back("TriggerStay " + other.tag()); }
    void OnTriggerExit(Collider& other) override { lines.push_back("TriggerExit " + other.tag()); }
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("CollisionEnter " + c.gameObject->tag());
        lastCollisionEnter = c;
    }
    void OnCollisionStay(const Collision& c) override { lines.push_back("CollisionStay " + c.gameObject->tag()); }
    void OnCollisionExit(const Collision& c) override { lines.push_back("CollisionExit " + c.gameObject->tag()); }

    int Count(std::string_view line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
    // The lines with the consecutive repeats of each line folded into one ("A", "B", "B" -> "A", "B").
    std::vector<std::string> Folded() const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (out.empty() || out.back() != l) out.push_back(l);
        return out;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    testing_support::HeadlessWorld world{0.02f};  // one 0.02 s physics step per frame

    void Steps(int n) { world.Step(n); }
    LogCapture& log() { return world.log(); }

    SceneObject* Make(const std::string& name, Vector3 position = Vector3::zero, Transform* parent = nullptr) {
        SceneObject* o = world.Make(name, parent);
        if (parent)
            o->transform()->SetLocalPosition(position);
        else
            o->transform()->SetPosition(position);
        o->SetTag(name);
        return o;
    }
    BoxCollider* AddBox(SceneObject* o, Vector3 size = Vector3::one) {
        auto* b = o->AddComponent<BoxCollider>();
        b->SetSize(size);
        return b;
    }
    SceneObject* Box(const std::string& name, Vector3 position, Vector3 size = Vector3::one) {
        SceneObject* o = Make(name, position);
        AddBox(o, size);
        return o;
    }
    Rigidbody* AddBody(SceneObject* o, float mass = 1.0f, bool gravity = true) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetUseGravity(gravity);
        return rb;
    }
    // A static ground slab whose top face is at y = 0.
    SceneObject* Ground(float half = 50.0f) { return Box("Ground", {0, -0.5f, 0}, {2 * half, 1, 2 * half}); }
};

}  // namespace physics_test
