/*
 * Polls the traffic system for one node and axis, switching the lamps only when the answer
 * changes.
 */
#include "packages/traffic/TrafficLight.h"

#include "engine/core/SceneObject.h"
#include "packages/traffic/TrafficSystem.h"

namespace traffic {

void TrafficLight::OnUpdate() {
    // IsGreen indexes the intersections unchecked, so the range is tested here.
    if (!trafficSystem || node < 0 || node >= static_cast<int>(trafficSystem->graph().intersections().size())) return;
    const int green = trafficSystem->IsGreen(node, axis) ? 1 : 0;
    // shown_ starts at -1, so the first answer always gets through.
    if (green == shown_) return;
    shown_ = green;
    if (greenLamp) greenLamp->SetActive(green == 1);
    if (redLamp) redLamp->SetActive(green == 0);
}

}  // namespace traffic
