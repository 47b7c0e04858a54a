#include "content/traffic/TrafficBikes.h"

#include <string>

#include "content/characters/Humanoid.h"
#include "content/vehicles/Bikes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/TrafficVehicle.h"

namespace content {

engine::SceneObject* BuildTrafficBike() {
    // The loose bike's look, held on the lane like every other traffic vehicle.
    engine::SceneObject* root = BuildBikeWreck(0);
    root->SetName(std::string("Traffic_") + kTrafficBikeType);
    root->SetLayerRecursively(0);
    auto* rb = root->GetComponent<engine::Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetAngularDrag(0.5f);
    auto* box = root->GetComponent<engine::BoxCollider>();
    static int nextLook = 0;
    const auto& roster = HumanoidRoster();
    const int look = roster[static_cast<size_t>(nextLook++ % static_cast<int>(roster.size()))].id;
    engine::SceneObject* rider = BuildHumanoid(look);
    rider->SetName("Rider");
    rider->transform()->SetParent(root->transform(), false);
    rider->transform()->SetLocalPosition({0, 0.96f, -0.1f});
    if (auto* anim = rider->GetComponent<engine::Animator>()) anim->Play(humanoid_states::kRiding);
    auto* vehicle = root->AddComponent<traffic::TrafficVehicle>();
    vehicle->vehicleType = kTrafficBikeType;
    vehicle->length = box ? box->size().z : 2.0f;
    vehicle->width = box ? box->size().x : 0.5f;
    return root;
}

void RegisterTrafficBikeTemplate() {
    engine::RegisterTemplate(std::string("Traffic_") + kTrafficBikeType, &BuildTrafficBike);
}

}  // namespace content
