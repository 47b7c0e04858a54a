// Preference store and data asset costs. The durable set includes its fsync, so its figure depends on
// the disk under the temp folder (TMPDIR); reads never touch the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/persist/DataAssets.h"
#include "engine/persist/PreferenceStore.h"

namespace {

// Declared before the store in each benchmark that uses a file, so it is destroyed after it and
// the folder goes once the store has been closed.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a
        // modifiable string. The path is set only if the folder was made.
        std::string pattern = (std::filesystem::temp_directory_path() / "citydrive-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal in ec instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Gives a store 102 keys in one batch, so that setup does not pay for a separate commit per key.
void FillTypicalKeys(engine::PreferenceStore& store) {
    store.BeginBatch();
    for (int i = 0; i < 100; ++i) store.SetInt("VehicleOwned" + std::to_string(i), i % 2);
    store.SetString("LastRewarded", "638512345678901234");
    store.SetFloat("MusicVolume", 0.8f);
    store.CommitBatch();
}

void BM_PrefSetIntDurable(benchmark::State& state) {
    ScratchDir dir;
    auto store = engine::PreferenceStore::Open(dir.path / engine::kPrefsFileName);
    FillTypicalKeys(*store);
    int coins = 0;
    // The value changes on each pass, so no write repeats what is already stored.
    for (auto _ : state) benchmark::DoNotOptimize(store->SetInt("TotalCoins", ++coins));
}
BENCHMARK(BM_PrefSetIntDurable);

void BM_PrefSetStringDurable(benchmark::State& state) {
    ScratchDir dir;
    auto store = engine::PreferenceStore::Open(dir.path / engine::kPrefsFileName);
    FillTypicalKeys(*store);
    long long ticks = 638512345678901234;
    // Building the string is part of the timed work here, unlike in the integer case.
    for (auto _ : state) benchmark::DoNotOptimize(store->SetString("LastRewarded", std::to_string(++ticks)));
}
BENCHMARK(BM_PrefSetStringDurable);

// A daily-reward claim: coins, the claim flag and the time in one transaction.
void BM_PrefBatchOfThreeDurable(benchmark::State& state) {
    ScratchDir dir;
    auto store = engine::PreferenceStore::Open(dir.path / engine::kPrefsFileName);
    FillTypicalKeys(*store);
    int n = 0;
    for (auto _ : state) {
        // The setters are called on the store, not on the batch. The batch object opened on that
        // store groups them until Commit, which is timed with them.
        engine::PrefsBatch batch(*store);
        store->SetInt("TotalCoins", ++n);
        store->SetInt("ClaimDay3", 1);
        store->SetString("LastRewarded", std::to_string(n));
        benchmark::DoNotOptimize(batch.Commit());
    }
}
BENCHMARK(BM_PrefBatchOfThreeDurable);

// Runs the same loop as the durable integer set, so the gap between the two figures is the cost of
// the file.
void BM_PrefSetIntInMemory(benchmark::State& state) {
    auto store = engine::PreferenceStore::OpenInMemory();
    FillTypicalKeys(*store);
    int coins = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store->SetInt("TotalCoins", ++coins));
}
BENCHMARK(BM_PrefSetIntInMemory);

void BM_PrefGetInt(benchmark::State& state) {
    auto store = engine::PreferenceStore::OpenInMemory();
    FillTypicalKeys(*store);
    // This key was filled in with 57 % 2 = 1, so the lookup measures a key that exists.
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("VehicleOwned57"));
}
BENCHMARK(BM_PrefGetInt);

void BM_PrefGetString(benchmark::State& state) {
    auto store = engine::PreferenceStore::OpenInMemory();
    FillTypicalKeys(*store);
    // The key is present, so the "0" fallback is not what gets returned.
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("LastRewarded", "0"));
}
BENCHMARK(BM_PrefGetString);

void BM_PrefOpenTypicalStore(benchmark::State& state) {
    ScratchDir dir;
    const auto file = dir.path / engine::kPrefsFileName;
    // The filling store is a temporary that ends with this statement, so the timed opens find a
    // finished file.
    FillTypicalKeys(*engine::PreferenceStore::Open(file));
    // Each result is dropped at once, so the figure covers closing as well as opening.
    for (auto _ : state) benchmark::DoNotOptimize(engine::PreferenceStore::Open(file));
}
BENCHMARK(BM_PrefOpenTypicalStore);

struct BenchSetupSO : engine::DataAsset {
    int sModeIndex = 0;
    std::string totalCoinsPref;
};

void BM_DataAssetLoadCached(benchmark::State& state) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path / "ScriptableObjects" / "Setup");
    // The stream is also a temporary: it is flushed and closed at the semicolon, before anything
    // loads the file.
    std::ofstream(dir.path / "ScriptableObjects" / "Setup" / "Setup.json")
        << R"({"type": "BenchSetupSO", "fields": {"sModeIndex": 1, "totalCoinsPref": "Coins"}})";
    // The reader stops at the first field that fails, and its result tells the loader whether the
    // asset could be read.
    engine::RegisterDataAssetType<BenchSetupSO>("BenchSetupSO", [](const nlohmann::json& f, BenchSetupSO& out) {
        return engine::ReadField(f, "sModeIndex", out.sModeIndex) &&
               engine::ReadField(f, "totalCoinsPref", out.totalCoinsPref);
    });
    engine::SetContentDir(dir.path);
    // Clearing first makes the opening iteration read this file; the later ones measure the cache.
    // The clear after the loop keeps the entry from outliving the scratch folder.
    engine::ClearDataAssetCacheForTests();
    for (auto _ : state) benchmark::DoNotOptimize(engine::LoadDataAsset<BenchSetupSO>("ScriptableObjects/Setup/Setup"));
    engine::ClearDataAssetCacheForTests();
}
BENCHMARK(BM_DataAssetLoadCached);

}  // namespace

BENCHMARK_MAIN();
