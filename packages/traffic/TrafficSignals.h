#pragma once
// The signal heads of a city's junctions: each shows red or green as the traffic system's lights
// stand for the street axis it faces. One component drives them all, so a city with hundreds of
// heads costs one update a frame; the lamps are plain objects switched on and off.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "packages/traffic/LaneGraph.h"

namespace engine {
class SceneObject;
}

namespace traffic {

class TrafficSystem;

class TrafficSignals final : public engine::Component {
public:
    struct Head {
        int node = 0;
        Axis axis = Axis::X;
        engine::Ref<engine::SceneObject> redLamp;
        engine::Ref<engine::SceneObject> greenLamp;
        int shown = -1;  // -1 nothing yet, 0 red, 1 green
    };

    engine::Ref<TrafficSystem> trafficSystem;
    std::vector<Head> heads;

private:
    void OnUpdate() override;
};

}  // namespace traffic
