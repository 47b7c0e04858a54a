#pragma once
// Wall-clock access goes through here so tests and --clock can set "now".
#include <cstdint>
#include <memory>

namespace engine {

// 100-ns ticks since 0001-01-01 00:00.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t UtcNowTicks() const = 0;
    // Offset of local time from UTC, in ticks.
    virtual int64_t LocalOffsetTicks() const = 0;
    int64_t LocalNowTicks() const { return UtcNowTicks() + LocalOffsetTicks(); }
    int64_t UnixSeconds() const { return (UtcNowTicks() - kUnixEpochTicks) / kTicksPerSecond; }

    static Clock& Current();
    static void Use(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
};

class SystemClock final : public Clock {
public:
    int64_t UtcNowTicks() const override;
    int64_t LocalOffsetTicks() const override;
};

// A clock that starts at a given time and moves only when told (tests) or with the game's real
// time (--clock), so a run is repeatable.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t utcTicks, int64_t localOffsetTicks = 0) : now_(utcTicks), offset_(localOffsetTicks) {}
    int64_t UtcNowTicks() const override { return now_; }
    int64_t LocalOffsetTicks() const override { return offset_; }
    void Set(int64_t utcTicks) { now_ = utcTicks; }
    void Advance(double seconds) { now_ += static_cast<int64_t>(seconds * kTicksPerSecond); }

private:
    int64_t now_;
    int64_t offset_;
};

// Ticks of a calendar date and time of day (UTC interpretation, proleptic Gregorian).
int64_t TicksFromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace engine
