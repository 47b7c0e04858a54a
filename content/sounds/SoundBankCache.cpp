/*
 * Saves the clips to one binary file and reads them back. The file holds a magic number, the key
 * and the clip count, then for each clip its name, channels, frequency, sample count and raw float
 * samples. Writer and reader must keep the same order and field widths. The reader checks each
 * length before using it and gives up on the whole file at the first mismatch.
 */
#include "content/sounds/SoundBankCache.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"

#ifndef CITYDRIVE_SOUND_BANK_KEY
// Used when the build defines no key. Builds that share this value accept each other's files even
// if their recipes differ.
#define CITYDRIVE_SOUND_BANK_KEY "unkeyed"
#endif

namespace content {
namespace {
// A change to the file layout needs a new value here, so that files in the old layout are refused.
constexpr char kMagic[8] = {'C', 'D', 'S', 'O', 'U', 'N', 'D', '1'};
constexpr uint32_t kMaxClips = 4096;
constexpr uint32_t kMaxNameLength = 256;
constexpr int kMaxFrequency = 384000;

// A bounds-checked reader over the whole file: every read says whether the bytes were there.
struct Reader {
    // A reference, so the string must outlive the reader.
    const std::string& data;
    size_t at = 0;
    bool Bytes(void* out, size_t n) {
        // Compares with the bytes left, because `at + n` could overflow. With 10 bytes and `at` at
        // 8, a read of 4 fails as 4 > 2, and `at` stays put.
        if (n > data.size() - at) return false;
        std::memcpy(out, data.data() + at, n);
        at += n;
        return true;
    }
    template <class T>
    bool Value(T& out) {
        return Bytes(&out, sizeof(T));
    }
};

// Appends the value's bytes as they lie in memory, so its type fixes the width in the file;
// callers cast to fixed-width types for that reason.
template <class T>
void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}
}  // namespace

std::string_view SoundBankKey() { return CITYDRIVE_SOUND_BANK_KEY; }

std::vector<std::shared_ptr<engine::AudioClip>> ReadSoundBankFile(const std::filesystem::path& file, std::string_view key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{data};
    char magic[8];
    uint32_t keyLength = 0, count = 0;
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return {};
    // The length is compared before the string is allocated, so a damaged length cannot ask for a
    // huge buffer.
    if (!r.Value(keyLength) || keyLength != key.size()) return {};
    std::string fileKey(keyLength, '\0');
    if (!r.Bytes(fileKey.data(), keyLength) || fileKey != key) return {};
    if (!r.Value(count) || count > kMaxClips) return {};
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    clips.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0;
        int32_t channels = 0, frequency = 0;
        uint64_t sampleCount = 0;
        if (!r.Value(nameLength) || nameLength == 0 || nameLength > kMaxNameLength) return {};
        std::string name(nameLength, '\0');
        if (!r.Bytes(name.data(), nameLength)) return {};
        if (!r.Value(channels) || !r.Value(frequency) || !r.Value(sampleCount)) return {};
        if (channels < 1 || channels > engine::AudioClip::kMaxChannels || frequency < 1 || frequency > kMaxFrequency) return {};
        // The count covers all channels together: 7 samples cannot belong to a stereo clip.
        // `channels` is known to be at least 1 here, so the division is defined.
        if (sampleCount % static_cast<uint64_t>(channels) != 0) return {};
        // Dividing the bytes left avoids the overflow that multiplying the count could cause: 100
        // bytes allow 25 floats.
        if (sampleCount > (data.size() - r.at) / sizeof(float)) return {};  // more samples than bytes left
        std::vector<float> samples(static_cast<size_t>(sampleCount));
        if (!r.Bytes(samples.data(), samples.size() * sizeof(float))) return {};
        auto clip = engine::AudioClip::FromSamples(std::move(name), std::move(samples), channels, frequency);
        if (!clip) return {};
        clips.push_back(std::move(clip));
    }
    if (r.at != data.size()) return {};  // trailing bytes: not a file this game wrote
    return clips;
}

bool WriteSoundBankFile(const std::filesystem::path& file, std::string_view key,
                        const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, static_cast<uint32_t>(key.size()));
    out.append(key);
    Put(out, static_cast<uint32_t>(clips.size()));
    for (const auto& c : clips) {
        Put(out, static_cast<uint32_t>(c->name().size()));
        out.append(c->name());
        Put(out, static_cast<int32_t>(c->channels()));
        Put(out, static_cast<int32_t>(c->frequency()));
        const auto samples = c->samples();
        Put(out, static_cast<uint64_t>(samples.size()));
        out.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    }
    std::error_code ec;
    // An error here is not checked, since opening the file below then fails and is reported there.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    temp += ".writing";
    {
        // The enclosing block closes the stream before the rename; Windows may refuse to move a
        // file that is still open.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // The stream remembers earlier failures, so this test catches a failed open or write as
        // well as a failed flush.
        if (!f.flush()) {
            engine::Log::Warning("Could not write the sound bank cache " + file.string() + "; sounds are made at every start");
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // Replaces an older bank. The temporary file lies in the same folder, so this is a move within
    // one file system.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        engine::Log::Warning("Could not write the sound bank cache " + file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace content
