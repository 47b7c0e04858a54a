/*
 * Turns the loose bike model into a traffic vehicle and registers its builder as a template under
 * the name that the built object also bears.
 */
#include "content/traffic/TrafficBikes.h"

#include <string>

#include "content/traffic/TrafficGameplay.h"
#include "content/vehicles/Bikes.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "packages/traffic/TrafficVehicle.h"

namespace content {

engine::SceneObject* BuildTrafficBike() {
    // The loose bike's look, held on the lane like every other traffic vehicle.
    engine::SceneObject* root = BuildBikeWreck(kTrafficBikeModel);
    root->SetName(std::string("Traffic_") + kTrafficBikeType);
    root->SetLayerRecursively(0);
    // The body is used unchecked, so BuildBikeWreck must supply a Rigidbody; the collider may be
    // missing, and fixed sizes then stand in.
    auto* rb = root->GetComponent<engine::Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetAngularDrag(0.5f);
    auto* box = root->GetComponent<engine::BoxCollider>();
    auto* vehicle = root->AddComponent<traffic::TrafficVehicle>();
    vehicle->vehicleType = kTrafficBikeType;
    vehicle->length = box ? box->size().z : 2.0f;
    vehicle->width = box ? box->size().x : 0.5f;
    // Comes after the collider is in place, because the damage effects are positioned from its
    // box.
    FitOutTrafficVehicle(root, kTrafficBikeType);
    return root;
}

void RegisterTrafficBikeTemplate() {
    engine::RegisterTemplate(std::string("Traffic_") + kTrafficBikeType, &BuildTrafficBike);
}

}  // namespace content
