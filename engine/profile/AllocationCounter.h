#pragma once
// Counts heap allocations made through global operator new, process-wide. Linking a program with
// engine_profile and calling InstallAllocationCounter() replaces operator new with a counting one;
// benchmarks and the --profile run use it, tests and the plain game do not pay for it.
#include <cstdint>

namespace engine {

// Makes sure the counting operator new is part of the program; returns whether it is active.
bool InstallAllocationCounter();
// Allocations since the start of the process (0 when the counter is not linked in).
uint64_t AllocationCount();
// Bytes held through operator new right now, and the most held at once since the start or the last
// ResetPeakAllocatedBytes (0 when the counter is not linked in). Memory the libraries take with
// malloc directly is not seen.
int64_t AllocatedBytes();
int64_t PeakAllocatedBytes();
void ResetPeakAllocatedBytes();

}  // namespace engine
