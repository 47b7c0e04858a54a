// WAV files: reading what we and other tools write, refusing damaged or hostile files, and
// writing atomically.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Gives a test its own directory and removes it with everything inside when the test ends, also
// when an ASSERT returns early. Declare it before anything that uses its paths.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "citydrive-audio-XXXXXX").string();
        // mkdtemp replaces the six X characters in the buffer itself, so it needs the writable
        // string, and path_ is taken from that string only after the call succeeded.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing, which
        // matters inside a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Appends the low byte first, as RIFF files require, whatever the byte order of the machine:
// 0x1234 becomes 34 12.
void U16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void U32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters and no terminator, so a shorter name must be padded, as "fmt " is
// with its space.
void Tag(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// Describes a WAV file for Build to write. The defaults give a consistent header for 16-bit mono
// PCM, so a test sets only what it is about. Build checks nothing, which is what lets the tests
// write contradictory headers.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // A negative value means that Build works out the block size from channels and bits. Zero or
    // more is written as it stands.
    int blockAlignOverride = -1;
    std::vector<uint8_t> data;
    // Negative means the real size of data. The field is 64 bits wide so that the full 32-bit
    // range, up to 0xFFFFFFFF, can be declared beside that marker.
    int64_t declaredDataSize = -1;  // lie about the data chunk length
    bool extensible = false;
    std::vector<uint8_t> extraChunkBeforeData;  // raw bytes of a whole chunk
};

// Lays out the RIFF header, the format chunk, an optional extra chunk and the data chunk, in that
// order. In the plain form the format size sits at byte 16 and the data chunk starts at byte 36 if
// there is no extra chunk; the damage tests rely on these offsets.
std::vector<uint8_t> Build(const WavSpec& s) {
    std::vector<uint8_t> b;
    Tag(b, "RIFF");
    U32(b, 0xFFFFFFFF);  // the RIFF size is never trusted
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    // The plain fields take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. The extensible form adds a 2-byte
    // length and the 22 bytes it announces, which makes 40.
    U32(b, s.extensible ? 40 : 16);
    // 0xFFFE marks the extensible form. The real format code then moves to the start of the
    // 16-byte sub-format field further down.
    U16(b, s.extensible ? 0xFFFE : s.format);
    U16(b, s.channels);
    U32(b, s.rate);
    // One frame holds a sample for every channel: 2 channels of 16 bits give 2 * 16 / 8 = 4 bytes.
    const uint16_t align = s.blockAlignOverride >= 0 ? static_cast<uint16_t>(s.blockAlignOverride)
                                                     : static_cast<uint16_t>(s.channels * s.bits / 8);
    U32(b, s.rate * align);
    U16(b, align);
    U16(b, s.bits);
    if (s.extensible) {
        U16(b, 22);
        U16(b, s.bits);
        U32(b, 0);
        U16(b, s.format);
        // Fills up the sub-format field after its 2-byte format code. The remaining bytes stay
        // zero, so a reader has only the code to go by.
        for (int i = 0; i < 14; ++i) b.push_back(0);
    }
    b.insert(b.end(), s.extraChunkBeforeData.begin(), s.extraChunkBeforeData.end());
    Tag(b, "data");
    U32(b, s.declaredDataSize >= 0 ? static_cast<uint32_t>(s.declaredDataSize) : static_cast<uint32_t>(s.data.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

std::vector<uint8_t> Pcm16(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> b;
    for (int16_t s : v) U16(b, static_cast<uint16_t>(s));
    return b;
}
// Copies the bit pattern of each float through memcpy, so NaN and values beyond 1 reach the file
// unchanged.
std::vector<uint8_t> Float32(std::initializer_list<float> v) {
    std::vector<uint8_t> b;
    for (float f : v) {
        uint32_t raw;
        std::memcpy(&raw, &f, 4);
        U32(b, raw);
    }
    return b;
}

}  // namespace

TEST(Wav, ReadsPcm16AndFloatInPlainAndExtensibleForm) {
    for (bool extensible : {false, true}) {
        SCOPED_TRACE(extensible ? "extensible" : "plain");
        WavSpec pcm;
        pcm.channels = 2;
        pcm.extensible = extensible;
        // Samples alternate between the channels, so these four make two frames. Dividing by 32768
        // turns 16384 into 0.5 and -32768 into exactly -1.
        pcm.data = Pcm16({16384, -16384, 32767, -32768});
        std::string err;
        auto clip = ParseWav(Build(pcm), "pcm", &err);
        ASSERT_NE(clip, nullptr) << err;
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->frequency(), 8000);
        EXPECT_EQ(clip->frameCount(), 2);
        EXPECT_FLOAT_EQ(clip->Sample(0, 0), 0.5f);
        EXPECT_FLOAT_EQ(clip->Sample(0, 1), -0.5f);
        EXPECT_FLOAT_EQ(clip->Sample(1, 1), -1.0f);

        WavSpec f;
        f.format = 3;
        f.bits = 32;
        f.extensible = extensible;
        f.data = Float32({0.25f, -0.75f, 2.0f, NAN});
        clip = ParseWav(Build(f), "float", &err);
        ASSERT_NE(clip, nullptr) << err;
        EXPECT_EQ(clip->frameCount(), 4);
        EXPECT_FLOAT_EQ(clip->Sample(1, 0), -0.75f);
        EXPECT_FLOAT_EQ(clip->Sample(2, 0), 1.0f) << "out-of-range floats are clipped";
        EXPECT_FLOAT_EQ(clip->Sample(3, 0), 0.0f) << "non-numbers become silence";
    }
}

// If the pad byte were not skipped, the reader would look for the data chunk one byte too early
// and miss it. Getting both frames back shows that it stays aligned.
TEST(Wav, SkipsUnknownChunksIncludingOddSizedOnes) {
    WavSpec s;
    s.data = Pcm16({1000, 2000});
    // A 3-byte chunk is followed by one pad byte.
    s.extraChunkBeforeData = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    std::string err;
    auto clip = ParseWav(Build(s), "x", &err);
    ASSERT_NE(clip, nullptr) << err;
    EXPECT_EQ(clip->frameCount(), 2);
}

TEST(Wav, RefusesDamagedAndHostileFiles) {
    // Each case starts from this good file of four mono frames, 52 bytes in all, and breaks one
    // thing, so the reason reported can be tied to that change.
    auto base = [] {
        WavSpec s;
        s.data = Pcm16({1, 2, 3, 4});
        return s;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Only a part of the error text, so the rest of the message may change without breaking
        // the test.
        const char* reason;
    };
    std::vector<Case> cases;
    {
        auto b = Build(base());
        // The header still declares 8 bytes of data, but only 5 are left.
        b.resize(b.size() - 3);
        cases.push_back({"data cut short", b, "longer than the file"});
    }
    {
        auto s = base();
        s.declaredDataSize = 0x7FFFFFF0;
        cases.push_back({"data length lies", Build(s), "longer than the file"});
    }
    {
        auto s = base();
        // Adding this size to a chunk's position would wrap round in 32-bit arithmetic and could
        // look like a small, valid end.
        s.declaredDataSize = 0xFFFFFFFF;
        cases.push_back({"data length at the maximum", Build(s), "longer than the file"});
    }
    {
        auto s = base();
        s.channels = 0;
        cases.push_back({"no channels", Build(s), "channel count"});
    }
    {
        auto s = base();
        s.channels = 200;
        // 200 channels of 2 bytes do make 400, so the block size agrees with the header and the
        // channel count is the only thing to refuse.
        s.blockAlignOverride = 400;
        cases.push_back({"absurd channels", Build(s), "channel count"});
    }
    {
        auto s = base();
        s.rate = 0;
        cases.push_back({"zero rate", Build(s), "sample rate"});
    }
    {
        auto s = base();
        s.blockAlignOverride = 3;
        cases.push_back({"block size lies", Build(s), "block size"});
    }
    {
        auto s = base();
        s.bits = 8;
        cases.push_back({"8-bit", Build(s), "unsupported sample format"});
    }
    {
        auto s = base();
        s.format = 2;
        cases.push_back({"compressed", Build(s), "unsupported sample format"});
    }
    {
        auto b = Build(base());
        // Byte 16 is the low byte of the format chunk's size, after three tags and the RIFF size
        // of 4 bytes each. The higher bytes are already zero, so the size becomes 8.
        b[16] = 8;  // fmt chunk of 8 bytes
        cases.push_back({"short format chunk", b, "format chunk too short"});
    }
    {
        std::vector<uint8_t> b;
        Tag(b, "RIFF");
        U32(b, 4);
        Tag(b, "WAVE");
        cases.push_back({"no chunks", b, "no format chunk"});
    }
    {
        auto b = Build(base());
        // 12 bytes of RIFF header, 8 of chunk header and 16 of format fields make 36, so the file
        // ends just before the data tag.
        b.resize(36);  // format chunk only
        cases.push_back({"no data chunk", b, "no data chunk"});
    }
    cases.push_back({"empty", {}, "too short"});
    cases.push_back({"not a wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(ParseWav(c.bytes, "x", &err), nullptr);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST(Wav, DropsATrailingPartialFrameWithAWarning) {
    // The capture has to exist before the parse, or the warning would be logged before anything
    // records it.
    LogCapture log;
    WavSpec s;
    s.channels = 2;
    // Three 16-bit samples are 6 bytes. A stereo frame takes 4, so one frame is whole and 2 bytes
    // are left over.
    s.data = Pcm16({100, 200, 300});
    auto clip = ParseWav(Build(s), "odd");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frameCount(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sound 'odd' ends in a partial frame; the partial frame is dropped"));
}

TEST(Wav, WriteThenLoadGivesTheSameSoundAndLeavesNoTemporaryFile) {
    TempDir dir;
    synth::Synth s(22050);
    synth::Tone tone;
    tone.frequency = 330;
    tone.duration = 0.1f;
    s.Add(tone);
    auto clip = s.Build("tone");
    ASSERT_TRUE(WriteWav(dir / "tone.wav", *clip));
    EXPECT_FALSE(std::filesystem::exists(dir / "tone.wav.tmp"));
    auto back = LoadWav(dir / "tone.wav");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), "tone");
    EXPECT_EQ(back->frequency(), 22050);
    ASSERT_EQ(back->frameCount(), clip->frameCount());
    // The tolerance is about two steps of a 16-bit sample (1 / 32768 each), which leaves room for
    // rounding on the way to the file and back. ASSERT stops at the first bad sample instead of
    // reporting thousands.
    for (int64_t i = 0; i < clip->frameCount(); ++i) ASSERT_NEAR(back->Sample(i, 0), clip->Sample(i, 0), 1.0 / 16000);

    // A clip without samples is written as silence of its length.
    auto quiet = AudioClip::Silent("quiet", 0.5f, 2, 8000);
    ASSERT_TRUE(WriteWav(dir / "quiet.wav", *quiet));
    auto q = LoadWav(dir / "quiet.wav");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->frameCount(), 4000);
    EXPECT_EQ(q->channels(), 2);
    EXPECT_EQ(q->Sample(1234, 1), 0.0f);
}

TEST(Wav, FailedWriteLeavesNothingAndAnOldFileIntact) {
    LogCapture log;
    TempDir dir;
    auto clip = AudioClip::FromSamples("c", {0.5f, 0.5f}, 1, 8000);
    // The directory "missing" doesn't exist, so the file can't be created there. The check for an
    // empty directory below also shows that the write doesn't create the folder.
    EXPECT_FALSE(WriteWav(dir / "missing" / "c.wav", *clip));
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Could not write sound file '" + (dir / "missing" / "c.wav").string() + "'"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // Overwriting goes through the temporary file: the old file is either the old or the new one.
    ASSERT_TRUE(WriteWav(dir / "c.wav", *clip));
    // The first clip has 2 frames and this one 100, so the frame count alone tells which of them
    // the file holds after the second write.
    auto longer = AudioClip::FromSamples("c", std::vector<float>(100, 0.25f), 1, 8000);
    ASSERT_TRUE(WriteWav(dir / "c.wav", *longer));
    EXPECT_EQ(LoadWav(dir / "c.wav")->frameCount(), 100);
}

TEST(Wav, LoadRefusesMissingAndOversizedFilesBeforeReadingThem) {
    LogCapture log;
    TempDir dir;
    EXPECT_EQ(LoadWav(dir / "nothing.wav"), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    // A sparse file: large on paper, cheap on disk.
    { std::ofstream(dir / "huge.wav").put('R'); }
    // One byte over the limit tests the boundary itself. The file must already exist to be
    // resized, hence the single byte written first.
    std::filesystem::resize_file(dir / "huge.wav", kMaxWavFileBytes + 1);
    EXPECT_EQ(LoadWav(dir / "huge.wav"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sound file '" + (dir / "huge.wav").string() + "' is too large (" +
                                                  std::to_string(kMaxWavFileBytes + 1) + " bytes)"));
    // A damaged file names the reason.
    { std::ofstream(dir / "bad.wav") << "RIFF1234WAVEjunk"; }
    // The 12-byte header is valid, but the 4 bytes after it are too few for a chunk's tag and
    // size, so the search ends without a format chunk.
    EXPECT_EQ(LoadWav(dir / "bad.wav"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Sound file '" + (dir / "bad.wav").string() + "' was not loaded: no format chunk"));
}
