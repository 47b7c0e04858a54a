#include "content/Layers.h"

#include "engine/physics/Physics.h"

namespace content {

void RegisterLayers() {
    using engine::LayerMask;
    LayerMask::SetLayerName(layers::kPlayer, "Player");
    LayerMask::SetLayerName(layers::kVehicles, "vehicles");
    LayerMask::SetLayerName(layers::kTraffic, "traffic");
    LayerMask::SetLayerName(layers::kHuman, "Human");
    LayerMask::SetLayerName(layers::kGround, "ground");
    LayerMask::SetLayerName(layers::kRoad, "road");
    LayerMask::SetLayerName(layers::kFootpath, "footpath");
    LayerMask::SetLayerName(layers::kProps, "props");
    // The UI layer holds screen-space objects only; nothing in the world should touch them.
    for (int layer = 0; layer < 32; ++layer) engine::Physics::IgnoreLayerCollision(layers::kUI, layer, true);
    // Pedestrians are kept apart by their agents; bodies pushing each other only make them jitter.
    engine::Physics::IgnoreLayerCollision(layers::kHuman, layers::kHuman, true);
}

int DrivableSurfaceMask() {
    return (1 << layers::kDefault) | (1 << layers::kGround) | (1 << layers::kRoad) | (1 << layers::kFootpath);
}

int VehicleMask() {
    return (1 << layers::kVehicles) | (1 << layers::kTraffic);
}

}  // namespace content
