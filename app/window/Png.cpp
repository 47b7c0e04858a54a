/*
 * Encodes raw 8-bit pixels as a PNG in memory and puts it on disk in one move. EncodePng checks
 * the sizes, filters the rows, compresses them with zlib and wraps the result in chunks; an empty
 * result is its only sign of failure, which WritePng turns into an error text. WritePng fills a
 * neighbouring temporary file and renames it, so a failed write leaves an existing picture at the
 * target as it was.
 */
#include "app/window/Png.h"

#include <zlib.h>

#include <fstream>
#include <system_error>

namespace app::window {
namespace {

// PNG stores numbers high byte first: 640 goes out as 0, 0, 2, 128.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    // Remembered as an offset, because the insertions may move the buffer.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutU32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngImage& image) {
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4)) return {};
    const size_t stride = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    // Rows must be packed with no padding: 2x2 RGB needs exactly 12 bytes.
    if (image.pixels.size() != stride * static_cast<size_t>(image.height)) return {};

    // Every row gets the "Up" filter (difference to the row above): screenshots have large flat
    // areas, and this roughly halves the file at no cost worth measuring.
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels.data() + stride * static_cast<size_t>(y);
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        // Each row starts with its filter type; the first has no row above and goes out raw as
        // type 0.
        filtered.push_back(y > 0 ? 2 : 0);
        // Differences wrap modulo 256: 10 below 250 is stored as 16, and the reader's 250 + 16
        // wraps back to 10.
        for (size_t i = 0; i < stride; ++i)
            filtered.push_back(static_cast<uint8_t>(above ? row[i] - above[i] : row[i]));
    }
    // An upper bound going in; compress2 overwrites it with the real size, hence the resize after.
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(image.width));
    PutU32(header, static_cast<uint32_t>(image.height));
    header.push_back(8);                            // bits per channel
    header.push_back(image.channels == 4 ? 6 : 2);  // colour type: RGBA or RGB
    header.push_back(0);                            // deflate
    header.push_back(0);                            // adaptive filtering
    header.push_back(0);                            // no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::filesystem::path& path, const PngImage& image, std::string& error) {
    std::vector<uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) {
        error = "the picture is empty or malformed";
        return false;
    }
    std::filesystem::path temp = path;
    temp += ".partial";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = "writing " + temp.string() + " failed";
            // The error_code overload keeps a failed cleanup from throwing.
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // Built before the cleanup reuses ec.
        error = "cannot move the picture to " + path.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace app::window
