#include "packages/traffic/TrafficSignals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "packages/traffic/TrafficSystem.h"

namespace traffic {
namespace {
// A junction is looked at this much before its lights are computed to change: the computed moment
// may round a little late, and looking early only costs another look in the next frame.
constexpr double kEarly = 1e-3;
bool Later(double a, double b) { return a > b; }
}  // namespace

void TrafficSignals::Reschedule() {
    junctions_.clear();
    due_.clear();
    const TrafficSystem* system = trafficSystem.get();
    scheduledFor_ = system;
    scheduledHeads_ = heads.size();
    greenTime_ = system->greenTime;
    clearanceTime_ = system->clearanceTime;
    const int nodes = static_cast<int>(system->graph().intersections().size());
    std::vector<int> junctionOf(static_cast<size_t>(nodes), -1);
    for (size_t i = 0; i < heads.size(); ++i) {
        const int node = heads[i].node;
        if (node < 0 || node >= nodes) continue;  // no such junction: never shown
        int& j = junctionOf[static_cast<size_t>(node)];
        if (j < 0) {
            j = static_cast<int>(junctions_.size());
            junctions_.push_back(Junction{node, {}});
        }
        junctions_[static_cast<size_t>(j)].heads.push_back(static_cast<int>(i));
    }
    due_.reserve(junctions_.size());
    for (size_t j = 0; j < junctions_.size(); ++j) due_.push_back(Due{-1.0, static_cast<int>(j)});
    // All due at once: the first update shows every head.
}

void TrafficSignals::ShowJunction(int junction) {
    const TrafficSystem& system = *trafficSystem;
    const Junction& j = junctions_[static_cast<size_t>(junction)];
    for (int index : j.heads) {
        Head& h = heads[static_cast<size_t>(index)];
        const int green = system.IsGreen(h.node, h.axis) ? 1 : 0;
        if (green == h.shown) continue;
        h.shown = green;
        if (h.greenLamp) h.greenLamp->SetActive(green == 1);
        if (h.redLamp) h.redLamp->SetActive(green == 0);
    }
}

void TrafficSignals::OnUpdate() {
    lookedAt_ = 0;
    const TrafficSystem* system = trafficSystem.get();
    if (!system) return;
    const double now = system->SignalClock();
    if (system != scheduledFor_ || heads.size() != scheduledHeads_ || system->greenTime != greenTime_ ||
        system->clearanceTime != clearanceTime_ || now < lastClock_)
        Reschedule();
    lastClock_ = now;
    auto later = [](const Due& a, const Due& b) { return Later(a.at, b.at); };
    while (!due_.empty() && due_.front().at <= now) {
        std::pop_heap(due_.begin(), due_.end(), later);
        Due& next = due_.back();
        ShowJunction(next.junction);
        ++lookedAt_;
        // A lamp's callbacks may have destroyed the traffic system at once.
        if (!trafficSystem) return;
        const double change = trafficSystem->NextSignalChange(junctions_[static_cast<size_t>(next.junction)].node);
        if (std::isinf(change)) {
            due_.pop_back();  // lights that never change: shown once
            continue;
        }
        // Never due again within this update, so a rounding at the wrap cannot spin here.
        next.at = std::max(change - kEarly, std::nextafter(now, std::numeric_limits<double>::infinity()));
        std::push_heap(due_.begin(), due_.end(), later);
    }
}

}  // namespace traffic
