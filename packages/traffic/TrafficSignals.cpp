#include "packages/traffic/TrafficSignals.h"

#include "engine/core/SceneObject.h"
#include "packages/traffic/TrafficSystem.h"

namespace traffic {

void TrafficSignals::OnUpdate() {
    if (!trafficSystem) return;
    const int nodes = static_cast<int>(trafficSystem->graph().intersections().size());
    for (Head& h : heads) {
        if (h.node < 0 || h.node >= nodes) continue;
        const int green = trafficSystem->IsGreen(h.node, h.axis) ? 1 : 0;
        if (green == h.shown) continue;
        h.shown = green;
        if (h.greenLamp) h.greenLamp->SetActive(green == 1);
        if (h.redLamp) h.redLamp->SetActive(green == 0);
    }
}

}  // namespace traffic
