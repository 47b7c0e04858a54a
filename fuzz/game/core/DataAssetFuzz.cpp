// Data assets are JSON files under the content folder, which a player or a mod can replace. The
// input is written as one asset file and loaded through the data-asset loader with every record
// type the game registers: the load must give a record or nullptr (with a warning), never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/persist/DataAssets.h"
#include "game/core/GameDataAssets.h"
#include "game/core/GameEventSO.h"

namespace {
std::filesystem::path g_folder;
std::filesystem::path g_file;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    const auto folder =
        std::filesystem::temp_directory_path() / ("citydrive-fuzz-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Fuzz");
    g_folder = folder;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);  // one scratch folder per run, gone with it
    });
    engine::SetContentDir(folder);
    g_file = folder / "Fuzz" / "Asset.json";
    RegisterGameDataAssetTypes();
    Tovrin::Events::RegisterDesignerEventAssetTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::ClearDataAssetCacheForTests();
    engine::DataAsset* asset = engine::detail::LoadUntypedDataAsset("Fuzz/Asset");
    // The same path answers with the same instance (or the same refusal) on the next load, and
    // whatever loaded can be asked for by its own type.
    if (engine::detail::LoadUntypedDataAsset("Fuzz/Asset") != asset) std::abort();
    if (auto* setup = dynamic_cast<SetupSO*>(asset); setup && engine::LoadDataAsset<SetupSO>("Fuzz/Asset") != setup)
        std::abort();
    return 0;
}
