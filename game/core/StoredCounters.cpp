/*
 * Adds and reads counts so that a negative number is never carried into a total.
 */
#include "game/core/StoredCounters.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"

namespace StoredCounters {

int AddClamped(int a, int b) {
    // Both operands are raised to zero and widened before adding, so INT_MAX + 1 cannot overflow
    // and -5 + 3 gives 3.
    const int64_t sum = int64_t{std::max(a, 0)} + int64_t{std::max(b, 0)};
    return static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
}

int Read(std::string_view key) {
    const int value = engine::Prefs::GetInt(key);
    if (value >= 0) return value;
    engine::Log::Warning("Stored count \"" + std::string(key) + "\" is below zero (" + std::to_string(value) +
                         "); it counts as 0");
    return 0;
}

}  // namespace StoredCounters
