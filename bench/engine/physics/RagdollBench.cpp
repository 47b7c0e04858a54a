// BM_RagdollStep10: one physics step (simulation + contact dispatch) with 10 ragdolls falling
// and tumbling on the ground, each a 12-part humanoid. Every 100 steps the ragdolls are stood
// back up and released again (outside the timing), so the figure is for moving ragdolls, not
// sleeping ones.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Ragdoll.h"

namespace {

using namespace engine;
using B = HumanBodyBones;

// The pose pairs each bone's transform with its local position and rotation, so Release can put
// the whole skeleton back without knowing the bone hierarchy.
struct Person {
    Ragdoll* ragdoll = nullptr;
    std::vector<std::pair<Transform*, std::pair<Vector3, Quaternion>>> pose;  // local rest pose
};

// Builds the bones from the hips outwards, because each call looks its parent up in the map and
// the parent must already be there. The ragdoll is built only once the skeleton is complete, and
// the rest pose is read back from the transforms afterwards.
Person MakePerson(Vector3 feet) {
    SceneObject* root = SceneObject::Create("Person");
    root->transform()->SetPosition(feet);
    HumanSkeleton bones;
    auto bone = [&](B b, B parent, Vector3 local) {
        // The hips hang from the root, so the parent passed for them is ignored.
        Transform* p = b == B::Hips ? root->transform() : bones.at(parent);
        SceneObject* o = SceneObject::Create("Bone", p);
        o->transform()->SetLocalPosition(local);
        bones[b] = o->transform();
    };
    bone(B::Hips, B::Hips, {0, 1.0f, 0});
    bone(B::Spine, B::Hips, {0, 0.15f, 0});
    bone(B::Chest, B::Spine, {0, 0.2f, 0});
    bone(B::Neck, B::Chest, {0, 0.25f, 0});
    bone(B::Head, B::Neck, {0, 0.1f, 0});
    // The sign mirrors the limbs: -1 gives the left side on negative x, 1 the right side. Down a
    // leg the heights add up to 1.0 - 0.05 - 0.45 - 0.45 = 0.05, so the foot bone sits just above
    // the given position.
    for (float s : {-1.0f, 1.0f}) {
        bool l = s < 0;
        bone(l ? B::LeftUpperArm : B::RightUpperArm, B::Chest, {0.2f * s, 0.2f, 0});
        bone(l ? B::LeftLowerArm : B::RightLowerArm, l ? B::LeftUpperArm : B::RightUpperArm, {0.28f * s, 0, 0});
        bone(l ? B::LeftHand : B::RightHand, l ? B::LeftLowerArm : B::RightLowerArm, {0.25f * s, 0, 0});
        bone(l ? B::LeftUpperLeg : B::RightUpperLeg, B::Hips, {0.1f * s, -0.05f, 0});
        bone(l ? B::LeftLowerLeg : B::RightLowerLeg, l ? B::LeftUpperLeg : B::RightUpperLeg, {0, -0.45f, 0});
        bone(l ? B::LeftFoot : B::RightFoot, l ? B::LeftLowerLeg : B::RightLowerLeg, {0, -0.45f, 0});
    }
    Person p;
    p.ragdoll = root->AddComponent<Ragdoll>();
    p.ragdoll->Build(bones);
    for (auto& [b, t] : bones) p.pose.push_back({t, {t->localPosition(), t->localRotation()}});
    return p;
}

// Deactivates each ragdoll before writing its rest pose, then activates it from that pose with new
// velocities.
void Release(std::vector<Person>& people, int round) {
    for (size_t i = 0; i < people.size(); ++i) {
        Person& p = people[i];
        p.ragdoll->Deactivate();
        for (auto& [t, pose] : p.pose) {
            t->SetLocalPosition(pose.first);
            t->SetLocalRotation(pose.second);
        }
        // Varies the push by person and round: person 3 in round 4 gets f = 7 % 5 = 2, so the
        // first vector is {4, 0.5, 0.2} and the second {0, 1, 1}.
        float f = static_cast<float>((static_cast<int>(i) + round) % 5);
        p.ragdoll->Activate({2.0f + f, 0.5f, 1.0f - 0.4f * f}, {0, 0.5f * f, 1.0f});
    }
}

void BM_RagdollStep10(benchmark::State& state) {
    Engine engine;
    SceneObject* ground = SceneObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    std::vector<Person> people;
    // Two rows of five, 4 apart both ways; i / 5 is an integer division, so person 7 stands at x =
    // 8, z = 4.
    for (int i = 0; i < 10; ++i) people.push_back(MakePerson({static_cast<float>(i % 5) * 4.0f, 0, (i / 5) * 4.0f}));
    PhysicsWorld& world = PhysicsWorld::Get();
    world.RunPhase(SystemPhase::FixedSimulate);
    int steps = 0, round = 0;
    Release(people, round);
    for (auto _ : state) {
        if (++steps % 100 == 0) {
            state.PauseTiming();
            Release(people, ++round);
            state.ResumeTiming();
        }
        world.RunPhase(SystemPhase::FixedSimulate);
        world.RunPhase(SystemPhase::FixedDispatch);
    }
}
BENCHMARK(BM_RagdollStep10);

}  // namespace
