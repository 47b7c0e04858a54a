/*
 * Turns PNG bytes back into pixels so that tests can compare them with what was encoded. It walks
 * the chunks in file order, takes the size and colour type from IHDR, joins the IDAT data,
 * inflates it with zlib and then undoes the row filters from top to bottom. Mismatches are
 * reported as gtest failures without stopping the test, so a caller still gets a result, possibly
 * an incomplete one.
 */
#pragma once
// Test helper: reads back what EncodePng writes (8-bit RGB or RGBA, filters None and Up), checking
// the signature and every chunk's checksum with gtest expectations on the way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace app::window {

// PNG stores numbers with the highest byte first, so 00 00 05 00 is 1280. Each byte is widened
// before shifting, because a plain uint8_t would become a signed int and shifting it by 24 could
// reach the sign bit.
inline uint32_t U32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct Decoded {
    int width = 0, height = 0, colourType = -1;
    std::vector<uint8_t> pixels;
    std::vector<std::string> chunks;
};

inline Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded d;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8) return d;
    EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);
    std::vector<uint8_t> idat;
    size_t at = 8;
    // Twelve bytes is the smallest chunk: four each for length, type and checksum, with no data.
    while (at + 12 <= file.size()) {
        const uint32_t length = U32(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        uLong crc = crc32(0L, Z_NULL, 0);
        // The checksum covers the type and the data but not the length field, hence 4 + length.
        crc = crc32(crc, &file[at + 4], 4 + length);
        EXPECT_EQ(U32(&file[at + 8 + length]), static_cast<uint32_t>(crc)) << "checksum of " << type;
        d.chunks.push_back(type);
        if (type == "IHDR") {
            d.width = static_cast<int>(U32(data));
            d.height = static_cast<int>(U32(data + 4));
            EXPECT_EQ(data[8], 8);
            d.colourType = data[9];
            EXPECT_EQ(data[12], 0);
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    const int channels = d.colourType == 6 ? 4 : 3;
    const size_t stride = static_cast<size_t>(d.width) * channels;
    // Each row has one filter byte in front: 7 RGB pixels take 22 bytes, so 5 rows take 110.
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(d.height));
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    d.pixels.resize(stride * static_cast<size_t>(d.height));
    for (int y = 0; y < d.height; ++y) {
        const uint8_t filter = raw[static_cast<size_t>(y) * (stride + 1)];
        const uint8_t* in = &raw[static_cast<size_t>(y) * (stride + 1) + 1];
        uint8_t* out = &d.pixels[static_cast<size_t>(y) * stride];
        for (size_t i = 0; i < stride; ++i) {
            // The row above by index: stepping back from `out` would wrap the unsigned offset.
            uint8_t above = y > 0 ? d.pixels[static_cast<size_t>(y - 1) * stride + i] : 0;
            // Filter 2 stored the difference from the row above, modulo 256. Adding it back wraps
            // the same way: 200 + 100 gives 44.
            if (filter == 0)
                out[i] = in[i];
            else if (filter == 2)
                out[i] = static_cast<uint8_t>(in[i] + above);
            else
                ADD_FAILURE() << "unexpected filter " << int(filter);
        }
    }
    return d;
}

inline Decoded DecodeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes);
}

}  // namespace app::window
