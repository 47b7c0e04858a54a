#pragma once
// Counters the game stores and only ever grows (coins, unlocked levels, rewards, prices): sums
// stop at the int limit instead of wrapping into a negative balance, and a stored value below zero
// (a damaged or hand-edited store) counts as none.
#include <string_view>

namespace StoredCounters {

// a + b, kept within 0 .. INT_MAX (a negative a or b counts as 0).
int AddClamped(int a, int b);
// The stored count of `key`; below zero it reads as 0, with a warning naming the key.
int Read(std::string_view key);

}  // namespace StoredCounters
