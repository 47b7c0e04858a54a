#pragma once
// The signal heads of a city's junctions: each shows red or green as the traffic system's lights
// stand for the street axis it faces. One component drives them all, and a junction's heads are
// looked at only when its lights are due to change, so a quiet frame costs one comparison however
// many heads the city has; the lamps are plain objects switched on and off.
#include <cstdint>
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
    // Read again whenever their number changes; a head edited in place shows from its junction's
    // next change of lights.
    std::vector<Head> heads;

    // Junctions whose heads were looked at in the last update (for tests and the profiler).
    int junctionsLookedAtLastUpdate() const { return lookedAt_; }

private:
    void OnUpdate() override;
    // Forgets the schedule: every junction is looked at in the next update.
    void Reschedule();
    void ShowJunction(int junction);

    struct Junction {
        int node = 0;
        std::vector<int> heads;  // indices into `heads`
    };
    struct Due {
        double at;
        int junction;
    };
    std::vector<Junction> junctions_;
    std::vector<Due> due_;  // a min-heap on `at`
    // What the schedule was made for: any change to these makes it again.
    const TrafficSystem* scheduledFor_ = nullptr;
    size_t scheduledHeads_ = 0;
    float greenTime_ = 0;
    float clearanceTime_ = 0;
    double lastClock_ = 0;
    int lookedAt_ = 0;
};

}  // namespace traffic
