// The sound device pulls the mix on SDL's audio thread, and never again once stopped. SDL's "disk"
// driver stands in for a sound card, so this runs on any machine.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/window/SdlAudio.h"
#include "engine/core/Log.h"

namespace app::window {
namespace {

TEST(SoundDevice, PullsTheMixUntilStopped) {
    const auto file =
        std::filesystem::temp_directory_path() / ("citydrive-audio-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    engine::LogCapture log;
    std::atomic<int64_t> pulled{0};
    SdlAudioOutput out;
    const bool started = out.Start(22050, [&](float* stereo, int frames) {
        for (int i = 0; i < frames; ++i) {
            const float v = 0.5f * std::sin(static_cast<float>(pulled + i) * 0.05f);
            stereo[2 * i] = v;
            stereo[2 * i + 1] = -v;
        }
        pulled += frames;
    });
    if (!started) GTEST_SKIP() << "SDL has no disk audio driver here";
    EXPECT_TRUE(out.running());
    EXPECT_EQ(out.sampleRate(), 22050);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pulled < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(pulled.load(), 4096);
    out.Stop();
    EXPECT_FALSE(out.running());
    const int64_t atStop = pulled;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pulled.load(), atStop) << "pulled after Stop returned";

    // What reached the device is the mix, not silence. The whole file is read: a device opened
    // paused may write a few silent buffers before the first pull.
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples(static_cast<size_t>(std::filesystem::file_size(file) / sizeof(float)));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
    std::filesystem::remove(file);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
}

TEST(SoundDevice, NoSoundDeviceIsReportedNotFatal) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::LogCapture log;
    SdlAudioOutput out;
    EXPECT_FALSE(out.Start(48000, [](float*, int) {}));
    EXPECT_FALSE(out.running());
    bool warned = false;
    for (const auto& e : log.Entries())
        warned |= e.level == engine::LogLevel::Warning && e.text.rfind("No sound device", 0) == 0;
    EXPECT_TRUE(warned);
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace app::window
