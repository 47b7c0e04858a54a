#pragma once
// A fresh world per test with its own in-memory preference store and a clock that moves only when
// told, as a fresh install on a phone would start.
#include <memory>

#include "engine/core/Clock.h"
#include "engine/persist/PreferenceStore.h"
#include "game/core/GameDataAssets.h"
#include "tests/support/HeadlessWorld.h"

namespace services_test {

// 2024-03-10 12:00 UTC, the clock two hours ahead of UTC.
inline constexpr int64_t kLocalOffset = 2 * 3600 * engine::kTicksPerSecond;

class ServicesTest : public testing_support::WorldTest {
protected:
    ServicesTest() : store_(engine::PreferenceStore::OpenInMemory()) {
        engine::Prefs::Use(store_.get());
        RegisterGameDataAssetTypes();
        clock = std::make_shared<engine::ManualClock>(engine::TicksFromDate(2024, 3, 10, 12, 0, 0), kLocalOffset);
        engine::Clock::Use(clock);
    }
    ~ServicesTest() override {
        engine::Clock::Use(nullptr);
        engine::Prefs::Use(nullptr);
    }
    engine::PreferenceStore& prefs() { return *store_; }
    SetupSO& setup() { return *engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup); }

    std::shared_ptr<engine::ManualClock> clock;

private:
    std::unique_ptr<engine::PreferenceStore> store_;
};

}  // namespace services_test
