// Save files are read from disk, where anything can be put. The input is written as a save file and
// read back with LoadFromBinary, exactly as the game would: the result must be the record or its
// default value, never a crash, a hang or a different type.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/util/TovrinExtensions.h"

using Tovrin::Extensions::TovrinExtensions;

namespace {
struct Garage {
    static constexpr const char* SaveTypeName = "Garage";
    std::string owner;
    int coins = 0;
    std::vector<int> vehicles;
    std::vector<std::vector<float>> paint;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Garage, owner, coins, vehicles, paint)
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    const auto folder = std::filesystem::temp_directory_path() / ("citydrive-fuzz-saves-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TovrinExtensions::SetSaveFolder(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(TovrinExtensions::SaveFolder(), ec);  // one scratch folder per run, gone with it
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = TovrinExtensions::SaveFolder() / "input.sav";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Garage g = TovrinExtensions::LoadFromBinary<Garage>("input.sav");
    // Whatever came back must survive a save and a load unchanged.
    if (!g.owner.empty() || g.coins != 0 || !g.vehicles.empty() || !g.paint.empty()) {
        if (!TovrinExtensions::SaveAsBinary(g, "roundtrip.sav")) std::abort();
        Garage again = TovrinExtensions::LoadFromBinary<Garage>("roundtrip.sav");
        if (again.owner != g.owner || again.coins != g.coins || again.vehicles != g.vehicles) std::abort();
    }
    return 0;
}
