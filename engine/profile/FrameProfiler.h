#pragma once
// Where the frames' time goes: the engine reports each frame part, this keeps the last frames'
// durations and allocation counts, and gives the median and 99th percentile of each part. The
// --profile report at exit and the window's frame-stats overlay read it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/FramePhase.h"

namespace engine {

class Engine;

struct PhaseFigures {
    double medianMs = 0;
    double p99Ms = 0;
};

class FrameProfiler final : public FramePhaseObserver {
public:
    // Keeps up to `capacity` frames (the oldest are overwritten), allocating only here.
    explicit FrameProfiler(size_t capacity = 36000);
    ~FrameProfiler() override;
    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;

    void Attach(Engine& engine);
    void Detach();

    void FrameBegin() override;
    void PhaseBegin(FramePhase phase) override;
    void PhaseEnd(FramePhase phase) override;
    void FrameEnd() override;

    size_t framesRecorded() const { return count_; }
    PhaseFigures Phase(FramePhase phase) const;
    PhaseFigures Frame() const;  // whole frames
    double medianAllocationsPerFrame() const;
    double meanAllocationsPerFrame() const;
    double AllocationsQuantile(double q) const;  // q in [0, 1]
    size_t FramesWithAllocations() const;
    bool countsAllocations() const { return countsAllocations_; }
    // The last finished frame, for a live display.
    double lastPhaseMs(FramePhase phase) const { return last_[static_cast<size_t>(phase)]; }
    double lastFrameMs() const { return lastFrame_; }
    uint64_t lastAllocations() const { return lastAllocations_; }

    // A plain table: one line per part with median and p99, then frames and allocations.
    std::string Report() const;

private:
    struct Sample {
        std::array<float, kFramePhaseCount> phaseMs{};
        float frameMs = 0;
        uint32_t allocations = 0;
    };
    static double Now();
    PhaseFigures Figures(std::vector<float>& scratch, size_t phaseIndex) const;

    std::vector<Sample> samples_;
    size_t next_ = 0;
    size_t count_ = 0;
    Sample current_;
    std::array<double, kFramePhaseCount> startedAt_{};
    std::array<double, kFramePhaseCount> last_{};
    double frameStart_ = 0;
    double lastFrame_ = 0;
    uint64_t allocationsAtStart_ = 0;
    uint64_t lastAllocations_ = 0;
    bool countsAllocations_ = false;
    Engine* engine_ = nullptr;
};

}  // namespace engine
