/*
 * Times the parts of each engine frame and keeps the results in a ring of samples. Once attached
 * as the engine's phase observer, it clears the current sample at frame begin, adds phase times to
 * it, and stores it at frame end. Recording only fills existing slots; the statistics copy and
 * sort the samples when asked, so reading is the costly side.
 */
#include "engine/profile/FrameProfiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/profile/AllocationCounter.h"

namespace engine {

// At least one slot is needed, because FrameEnd takes the write position modulo the ring's size.
FrameProfiler::FrameProfiler(size_t capacity) : samples_(std::max<size_t>(capacity, 1)) {
    countsAllocations_ = InstallAllocationCounter();
}

// Detaching here keeps the engine from calling a destroyed observer. It goes through the stored
// raw pointer, so an engine that dies first must be detached from beforehand.
FrameProfiler::~FrameProfiler() { Detach(); }

void FrameProfiler::Attach(Engine& engine) {
    // Lets go of an earlier engine first, which would otherwise keep reporting here as well.
    Detach();
    engine_ = &engine;
    engine.SetPhaseObserver(this);
}

void FrameProfiler::Detach() {
    if (engine_) engine_->SetPhaseObserver(nullptr);
    engine_ = nullptr;
}

// A measurement of the program's own running time, not game time: it never feeds the simulation,
// so it reads the monotonic clock directly rather than the game's settable clock.
double FrameProfiler::Now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void FrameProfiler::FrameBegin() {
    current_ = Sample{};
    frameStart_ = Now();
    allocationsAtStart_ = AllocationCount();
}

void FrameProfiler::PhaseBegin(FramePhase phase) { startedAt_[static_cast<size_t>(phase)] = Now(); }

void FrameProfiler::PhaseEnd(FramePhase phase) {
    const size_t i = static_cast<size_t>(phase);
    // Adds rather than assigns, so a phase that runs several times in one frame is summed: runs of
    // 2 ms and 3 ms give 5 ms. Each begin overwrites the phase's start time, so a phase must end
    // before it begins again.
    current_.phaseMs[i] += static_cast<float>(Now() - startedAt_[i]);
}

void FrameProfiler::FrameEnd() {
    current_.frameMs = static_cast<float>(Now() - frameStart_);
    lastAllocations_ = AllocationCount() - allocationsAtStart_;
    // The stored sample saturates at the 32-bit maximum instead of wrapping; lastAllocations_
    // keeps the full count.
    current_.allocations = static_cast<uint32_t>(std::min<uint64_t>(lastAllocations_, UINT32_MAX));
    for (size_t i = 0; i < kFramePhaseCount; ++i) last_[i] = current_.phaseMs[i];
    lastFrame_ = current_.frameMs;
    // With a capacity of 3, the fourth frame overwrites slot 0, next_ becomes 1 and count_ stays
    // 3. Slots below count_ are therefore the filled ones, though not in time order once the ring
    // has wrapped.
    samples_[next_] = current_;
    next_ = (next_ + 1) % samples_.size();
    count_ = std::min(count_ + 1, samples_.size());
}

// An index of kFramePhaseCount selects whole-frame times instead of a phase. The caller's vector
// is scratch space, so Report can reuse one buffer for all its rows.
PhaseFigures FrameProfiler::Figures(std::vector<float>& v, size_t phaseIndex) const {
    v.clear();
    for (size_t k = 0; k < count_; ++k)
        v.push_back(phaseIndex < kFramePhaseCount ? samples_[k].phaseMs[phaseIndex] : samples_[k].frameMs);
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    // Picks an actual sample at rank q * n, rounded down, without interpolating. Four samples give
    // index 2 for the median, the upper of the middle two; 50 samples give index 49 for p99, the
    // largest. The cap matters for q = 1, which would land one past the end.
    auto at = [&](double q) { return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]); };
    return {at(0.5), at(0.99)};
}

PhaseFigures FrameProfiler::Phase(FramePhase phase) const {
    std::vector<float> v;
    return Figures(v, static_cast<size_t>(phase));
}

PhaseFigures FrameProfiler::Frame() const {
    std::vector<float> v;
    return Figures(v, kFramePhaseCount);
}

double FrameProfiler::medianAllocationsPerFrame() const { return AllocationsQuantile(0.5); }

double FrameProfiler::AllocationsQuantile(double q) const {
    if (count_ == 0) return 0;
    std::vector<uint32_t> v;
    for (size_t k = 0; k < count_; ++k) v.push_back(samples_[k].allocations);
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

size_t FrameProfiler::FramesWithAllocations() const {
    size_t n = 0;
    for (size_t k = 0; k < count_; ++k)
        if (samples_[k].allocations > 0) ++n;
    return n;
}

double FrameProfiler::meanAllocationsPerFrame() const {
    if (count_ == 0) return 0;
    double sum = 0;
    for (size_t k = 0; k < count_; ++k) sum += samples_[k].allocations;
    return sum / static_cast<double>(count_);
}

std::string FrameProfiler::Report() const {
    std::string out = "Frame profile over " + std::to_string(count_) + " frames (ms):\n";
    char line[128];
    std::snprintf(line, sizeof line, "  %-12s %9s %9s\n", "part", "median", "p99");
    out += line;
    std::vector<float> v;
    // Runs one step past the last phase on purpose: that index makes Figures return the
    // whole-frame row.
    for (size_t i = 0; i <= kFramePhaseCount; ++i) {
        const PhaseFigures f = Figures(v, i);
        const char* name = i < kFramePhaseCount ? FramePhaseName(static_cast<FramePhase>(i)) : "whole frame";
        std::snprintf(line, sizeof line, "  %-12s %9.4f %9.4f\n", name, f.medianMs, f.p99Ms);
        out += line;
    }
    if (countsAllocations_) {
        std::snprintf(line, sizeof line, "  allocations per frame: median %.0f, p99 %.0f, mean %.2f; %zu of %zu frames allocated\n",
                      medianAllocationsPerFrame(), AllocationsQuantile(0.99), meanAllocationsPerFrame(), FramesWithAllocations(), count_);
    } else {
        std::snprintf(line, sizeof line, "  allocations per frame: not counted\n");
    }
    out += line;
    return out;
}

}  // namespace engine
