/*
 * Converts between WAV bytes and AudioClip objects. LoadWav reads a whole file into memory and
 * passes it to ParseWav, which walks the chunks, checks the format only once the walk is over, and
 * turns the samples into floats. WriteWav goes the other way: it builds the complete file image in
 * memory before it touches the disk. Multi-byte integers pass through the small read and put
 * helpers byte by byte, so the result does not depend on the byte order of the machine.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>
#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "engine/core/Log.h"

namespace engine {
namespace {

// Codes found in the format chunk. The extensible code only says that the real code stands further
// on, in the sub-format field.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;

// Low byte first, from any alignment: 0x44 0xAC gives 0xAC44 = 44100. The caller must have checked
// that the bytes exist.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before the shift; a plain int shifted by 24 could run into its sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Returns null so that a caller can set the reason and leave in one statement; the error pointer
// may be null.
std::shared_ptr<AudioClip> Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
// Writes exactly four characters, so the tag must have at least that many; the terminator is left
// out.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::shared_ptr<AudioClip> ParseWav(std::span<const uint8_t> bytes, std::string name, std::string* error) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    // The two comparisons below read up to byte 12.
    if (n < 12) return Fail(error, "file too short for a WAV header");
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");

    bool haveFmt = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;

    // The RIFF size field is ignored: the chunks are walked over the bytes really present.
    size_t pos = 12;
    // A chunk header takes 8 bytes; a shorter tail ends the walk without an error.
    while (pos + 8 <= n) {
        const uint8_t* chunk = b + pos;
        const size_t size = ReadU32(chunk + 4);
        const size_t body = pos + 8;
        // Written as a subtraction because body + size could wrap where size_t has 32 bits. The
        // loop condition guarantees body <= n, so n - body cannot go below zero.
        if (size > n - body)
            return Fail(error, "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                                   "' is longer than the file (truncated or damaged)");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return Fail(error, "format chunk too short");
            const uint8_t* f = b + body;
            format = ReadU16(f);
            channels = ReadU16(f + 2);
            rate = ReadU32(f + 4);
            blockAlign = ReadU16(f + 12);
            bits = ReadU16(f + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID fills bytes 24 to 39 of the chunk, hence 40.
                if (size < 40) return Fail(error, "extensible format chunk too short");
                format = ReadU16(f + 24);  // the sub-format GUID starts with the plain format code
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            data = b + body;
            dataSize = size;
        }
        // A chunk of 5 bytes advances by 6. If the pad byte is absent at the end of the file, pos
        // lands past n and the loop stops.
        pos = body + size + (size & 1);  // chunks are padded to even length
    }

    // Checked after the walk, so the format and data chunks may come in either order.
    if (!haveFmt) return Fail(error, "no format chunk");
    if (!data) return Fail(error, "no data chunk");
    if (channels < 1 || channels > AudioClip::kMaxChannels)
        return Fail(error, "unsupported channel count " + std::to_string(channels));
    if (rate < kMinRate || rate > kMaxRate) return Fail(error, "unsupported sample rate " + std::to_string(rate));
    const bool pcm16 = format == kFormatPcm && bits == 16;
    const bool float32 = format == kFormatFloat && bits == 32;
    if (!pcm16 && !float32)
        return Fail(error, "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                               " bits (16-bit PCM or 32-bit float expected)");
    const size_t bytesPerSample = bits / 8u;
    // 16-bit stereo must give 2 * 2 = 4. As channels is at least 1 here, this also rules out a
    // zero divisor below.
    if (blockAlign != channels * bytesPerSample) return Fail(error, "block size does not match the channel layout");

    // Whole frames only: 10 bytes in blocks of 4 give 2 frames.
    const size_t frames = dataSize / blockAlign;
    if (dataSize % blockAlign != 0)
        Log::Warning("Sound '" + name + "' ends in a partial frame; the partial frame is dropped");
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint8_t* p = data + i * bytesPerSample;
        if (pcm16) {
            // Maps -32768 to exactly -1 and 32767 to just under 1.
            samples[i] = static_cast<int16_t>(ReadU16(p)) / 32768.0f;
        } else {
            uint32_t raw = ReadU32(p);
            float v;
            std::memcpy(&v, &raw, sizeof v);
            // The finite test has to come first, as clamp would let a NaN through.
            samples[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
    }
    return AudioClip::FromSamples(std::move(name), std::move(samples), channels, static_cast<int>(rate));
}

std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path, std::string name) {
    if (name.empty()) name = path.stem().string();
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::Error("Could not read sound file '" + path.string() + "': " + ec.message());
        return nullptr;
    }
    if (size > kMaxWavFileBytes) {
        Log::Error("Sound file '" + path.string() + "' is too large (" + std::to_string(size) + " bytes)");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The read must deliver the full size measured above, so a file that shrank in between fails
    // here. An empty file passes and is turned down by ParseWav as too short.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Log::Error("Could not read sound file '" + path.string() + "'");
        return nullptr;
    }
    std::string reason;
    auto clip = ParseWav(bytes, std::move(name), &reason);
    if (!clip) Log::Error("Sound file '" + path.string() + "' was not loaded: " + reason);
    return clip;
}

bool WriteWav(const std::filesystem::path& path, const AudioClip& clip) {
    const uint64_t frames = static_cast<uint64_t>(clip.frameCount());
    const uint64_t dataBytes = frames * static_cast<uint64_t>(clip.channels()) * 2u;
    // The RIFF size field has 32 bits and counts everything after itself: 4 bytes for WAVE, 24 for
    // the format chunk, 8 for the data header, then the samples.
    if (dataBytes + 36 > 0xFFFFFFFFull) {
        Log::Error("Sound '" + clip.name() + "' is too long for a WAV file");
        return false;
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(dataBytes) + 44);
    PutTag(out, "RIFF");
    PutU32(out, static_cast<uint32_t>(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<uint16_t>(clip.channels()));
    PutU32(out, static_cast<uint32_t>(clip.frequency()));
    // Bytes per second, then bytes per frame: 22050 Hz mono gives 44100 and 2.
    PutU32(out, static_cast<uint32_t>(clip.frequency() * clip.channels() * 2));
    PutU16(out, static_cast<uint16_t>(clip.channels() * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    // Two bytes per sample keep this even, so no pad byte has to follow.
    PutU32(out, static_cast<uint32_t>(dataBytes));
    const auto samples = clip.samples();
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(clip.channels());
    for (size_t i = 0; i < count; ++i) {
        // The header already promised frameCount() frames, so missing samples are filled with
        // zeros to keep the sizes true.
        const float s = i < samples.size() ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaled by 32767 so that +1 still fits in 16 bits; -1 becomes -32767. ParseWav divides by
        // 32768, so a full-scale sample comes back very slightly quieter.
        PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
    }

    std::filesystem::path temp = path;
    // Appended to the whole name: a.wav goes through a.wav.tmp.
    temp += ".tmp";
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) {
        Log::Error("Could not write sound file '" + path.string() + "'");
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0;
#if defined(__unix__) || defined(__APPLE__)
    // The bytes must reach the disk before the rename, or a crash could leave the final name on
    // incomplete data.
    ok = ok && fsync(fileno(f)) == 0;
#endif
    // fclose stands first so that it runs even after a failed write; it can also report a write
    // error of its own.
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        // Reuses ec only to keep remove from throwing; the outcome of the cleanup is not looked
        // at.
        std::filesystem::remove(temp, ec);
        Log::Error("Could not write sound file '" + path.string() + "'");
        return false;
    }
    return true;
}

}  // namespace engine
