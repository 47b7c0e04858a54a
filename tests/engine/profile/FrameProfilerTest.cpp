// The frame-part profiler: every frame is recorded with its parts, the report names them all, and
// heap allocations are counted per frame (a quiet engine frame makes none).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/profile/AllocationCounter.h"
#include "engine/profile/FrameProfiler.h"
#include "tests/support/HeadlessWorld.h"

using namespace engine;

namespace {
class FrameProfilerTest : public testing_support::WorldTest {};

class Quiet : public Component {
public:
    int frames = 0;
    void OnUpdate() override { ++frames; }
};
class Allocating : public Component {
public:
    int perFrame = 0;
    std::vector<std::unique_ptr<int>> kept;
    void OnUpdate() override {
        for (int i = 0; i < perFrame; ++i) kept.push_back(std::make_unique<int>(i));
    }
};
}  // namespace

TEST_F(FrameProfilerTest, RecordsEveryFrameAndNamesEveryPart) {
    FrameProfiler profiler(4);
    profiler.Attach(engine());
    SceneObject::Create("q")->AddComponent<Quiet>();
    Step(6);
    EXPECT_EQ(profiler.framesRecorded(), 4u) << "the oldest frames are overwritten";
    const std::string report = profiler.Report();
    for (size_t i = 0; i < kFramePhaseCount; ++i)
        EXPECT_NE(report.find(FramePhaseName(static_cast<FramePhase>(i))), std::string::npos) << i;
    EXPECT_NE(report.find("allocations per frame"), std::string::npos);
    const PhaseFigures whole = profiler.Frame();
    EXPECT_GE(whole.p99Ms, whole.medianMs);
    EXPECT_GE(whole.medianMs, 0.0);
    profiler.Detach();
    EXPECT_EQ(engine().phaseObserver(), nullptr);
    Step();
    EXPECT_EQ(profiler.framesRecorded(), 4u) << "a detached profiler hears nothing";
}

TEST_F(FrameProfilerTest, CountsTheAllocationsOfEachFrame) {
    ASSERT_TRUE(InstallAllocationCounter());
    auto* quiet = SceneObject::Create("q")->AddComponent<Quiet>();
    auto* heavy = SceneObject::Create("a")->AddComponent<Allocating>();
    heavy->kept.reserve(1000);
    // One waiting for its first enable: it must not cost a steady frame an allocation either.
    SceneObject::Create("off")->AddComponent<Quiet>()->SetEnabled(false);
    Step(3);  // first frames: starts, lists settling
    FrameProfiler profiler(16);
    profiler.Attach(engine());
    Step(3);
    EXPECT_EQ(profiler.lastAllocations(), 0u) << "a steady frame allocates nothing";
    heavy->perFrame = 5;
    Step();
    EXPECT_EQ(profiler.lastAllocations(), 5u);
    EXPECT_EQ(profiler.FramesWithAllocations(), 1u);
    EXPECT_GT(quiet->frames, 0);
}

TEST(AllocationCounterTest, HeldBytesFollowAllocationsAndThePeakStaysUntilReset) {
    ASSERT_TRUE(InstallAllocationCounter());
    constexpr size_t kBlock = 4 << 20;
    const int64_t before = AllocatedBytes();
    ResetPeakAllocatedBytes();
    EXPECT_EQ(PeakAllocatedBytes(), before);
    {
        auto big = std::make_unique<char[]>(kBlock);
        big[kBlock - 1] = 1;
        EXPECT_GE(AllocatedBytes() - before, static_cast<int64_t>(kBlock));
        auto second = std::make_unique<char[]>(kBlock);
        second[0] = 1;
        EXPECT_GE(AllocatedBytes() - before, static_cast<int64_t>(2 * kBlock));
    }
    // Both blocks are back: the live figure returns, the peak remembers both at once.
    EXPECT_LT(AllocatedBytes() - before, static_cast<int64_t>(kBlock));
    EXPECT_GE(PeakAllocatedBytes() - before, static_cast<int64_t>(2 * kBlock));
    ResetPeakAllocatedBytes();
    EXPECT_LT(PeakAllocatedBytes() - before, static_cast<int64_t>(kBlock));
}
