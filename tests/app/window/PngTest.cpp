// Screenshots: the PNG writer's files decode back to the pixels written, malformed pictures are
// refused, and a failed write leaves nothing behind under the requested name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/window/Png.h"
#include "tests/app/window/PngDecode.h"

namespace app::window {
namespace {

// Pixels are stored row by row with the channels together. The three factors differ, so swapped
// rows, columns or channels change the result. Values wrap at 256; x 2, y 1, channel 1 gives 74 +
// 91 + 13 = 178.
PngImage Gradient(int w, int h, int channels) {
    PngImage img{w, h, channels, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) img.pixels.push_back(static_cast<uint8_t>(x * 37 + y * 91 + c * 13));
    return img;
}

TEST(Png, RgbAndRgbaPicturesDecodeToThePixelsWritten) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Width and height differ, so exchanging them would be noticed.
        const PngImage img = Gradient(7, 5, channels);
        const Decoded d = Decode(EncodePng(img));
        EXPECT_EQ(d.width, 7);
        EXPECT_EQ(d.height, 5);
        // In PNG, colour type 6 is RGB with alpha and 2 is plain RGB.
        EXPECT_EQ(d.colourType, channels == 4 ? 6 : 2);
        EXPECT_EQ(d.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        EXPECT_EQ(d.pixels, img.pixels);
    }
}

// The pixel count must match exactly: 2x2 with three channels needs 12 bytes and gets 11, and with
// four it needs 16 and gets 17. Refusal shows as an empty result.
TEST(Png, MalformedPicturesAreRefused) {
    struct Case {
        const char* what;
        PngImage image;
    } cases[] = {
        {"no width", {0, 4, 3, {}}},
        {"negative height", {4, -1, 3, {}}},
        {"two channels", {1, 1, 2, {1, 2}}},
        {"too few pixels", {2, 2, 3, std::vector<uint8_t>(11)}},
        {"too many pixels", {2, 2, 4, std::vector<uint8_t>(17)}},
    };
    for (const Case& c : cases) EXPECT_TRUE(EncodePng(c.image).empty()) << c.what;
}

TEST(Png, WriteLeavesOnlyTheFinishedFile) {
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("citydrive-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    const PngImage img = Gradient(16, 9, 3);
    ASSERT_TRUE(WritePng(dir / "shot.png", img, error)) << error;
    std::ifstream in(dir / "shot.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Decode(bytes).pixels, img.pixels);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png.partial"));

    // Two different failures: a folder that does not exist, and a default picture that cannot be
    // encoded. The second must not leave an empty file under the requested name.
    EXPECT_FALSE(WritePng(dir / "missing-folder" / "shot.png", img, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(WritePng(dir / "empty.png", PngImage{}, error));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app::window
