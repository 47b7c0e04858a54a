#pragma once
// One signal head at a junction: shows red or green as the traffic system's lights stand for the
// street axis it faces. The lamps are plain objects switched on and off.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class SceneObject;
}

namespace traffic {

class TrafficSystem;

class TrafficLight final : public engine::Component {
public:
    engine::Ref<TrafficSystem> trafficSystem;
    int node = 0;
    Axis axis = Axis::X;
    engine::Ref<engine::SceneObject> redLamp;
    engine::Ref<engine::SceneObject> greenLamp;

    bool showsGreen() const { return shown_ == 1; }

private:
    void OnUpdate() override;
    int shown_ = -1;  // nothing shown yet
};

}  // namespace traffic
