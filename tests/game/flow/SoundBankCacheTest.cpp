// The sound bank file: what one start writes the next reads back exactly, and anything else
// (another build's bank, a cut-off or altered file) is refused so the bank is made anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "content/sounds/SoundBankCache.h"

namespace fs = std::filesystem;
using engine::AudioClip;

namespace {
class SoundBankCacheTest : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("citydrive-soundbank-" + std::to_string(::getpid()));
    fs::path file = dir / "sound-bank.bin";
    std::vector<std::shared_ptr<AudioClip>> clips;
    void SetUp() override {
        // The directory is removed and not made again, so the writer has to create it itself.
        fs::remove_all(dir);
        clips.push_back(AudioClip::FromSamples("blip", {0.0f, 0.5f, -0.25f, 1.0f}, 1, 22050));
        // Channel count and sample rate differ from the first clip, so values mixed up between
        // clips would show.
        clips.push_back(AudioClip::FromSamples("stereo", {0.1f, -0.1f, 0.2f, -0.2f}, 2, 44100));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Bytes() {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Rewrite(const std::string& bytes) {
        // Truncating matters for the shortened cases: without it the tail of the earlier file
        // would remain behind the new bytes.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};
}  // namespace

TEST_F(SoundBankCacheTest, WrittenBankReadsBackSampleForSample) {
    ASSERT_TRUE(content::WriteSoundBankFile(file, "key-1", clips));
    // The bank is written under a side name first, and that file must be gone once the write has
    // succeeded.
    EXPECT_FALSE(fs::exists(dir / "sound-bank.bin.writing"));
    auto back = content::ReadSoundBankFile(file, "key-1");
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(back[i]->name(), clips[i]->name());
        EXPECT_EQ(back[i]->channels(), clips[i]->channels());
        EXPECT_EQ(back[i]->frequency(), clips[i]->frequency());
        ASSERT_EQ(back[i]->samples().size(), clips[i]->samples().size());
        // Compared without a tolerance: a sample such as 0.1f has to come back as the very same
        // float, so the format may not round it.
        for (size_t k = 0; k < clips[i]->samples().size(); ++k) EXPECT_EQ(back[i]->samples()[k], clips[i]->samples()[k]);
    }
}

TEST_F(SoundBankCacheTest, AnotherBuildsBankOrAMissingFileIsNotRead) {
    EXPECT_TRUE(content::ReadSoundBankFile(file, "key-1").empty());
    ASSERT_TRUE(content::WriteSoundBankFile(file, "key-1", clips));
    EXPECT_TRUE(content::ReadSoundBankFile(file, "key-2").empty());
    // This key is a prefix of the stored one, so the reader must compare the whole key and not
    // just its beginning.
    EXPECT_TRUE(content::ReadSoundBankFile(file, "key-").empty());
    EXPECT_FALSE(content::SoundBankKey().empty());
}

TEST_F(SoundBankCacheTest, DamagedFilesAreRefusedWhole) {
    ASSERT_TRUE(content::WriteSoundBankFile(file, "key-1", clips));
    const std::string good = Bytes();
    // Table of damage: every one must make the reader give up rather than hand out a bad clip.
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeCount = good;
    // The clip count starts at byte 17 and is stored low byte first.
    const size_t countAt = 8 + 4 + 5;  // magic, key length, key
    // Setting the top byte of the four turns the count 2 into 0x7f000002, over two billion clips.
    hugeCount[countAt + 3] = '\x7f';
    std::string hugeSamples = good;
    const size_t firstSamplesAt = countAt + 4 + 4 + 4 + 4 + 4;  // count, name length, "blip", channels, frequency
    // The first clip's sample count starts at byte 37 and is eight bytes long. Changing its last
    // byte adds 2^60 samples, far more than the file can hold.
    hugeSamples[firstSamplesAt + 7] = '\x10';
    std::string zeroChannels = good;
    // Byte 29 is the low byte of the first clip's channel count; that clip has one channel, so
    // clearing it leaves zero.
    zeroChannels[countAt + 4 + 4 + 4] = '\0';
    const std::vector<Case> cases = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 10)},
        {"cut in the samples", good.substr(0, good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"wrong magic", "X" + good.substr(1)},
        {"absurd clip count", hugeCount},
        {"more samples than bytes", hugeSamples},
        {"no channels", zeroChannels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rewrite(c.bytes);
        // An empty result is required even if some clips are intact: cutting the last three bytes
        // harms only the second clip, yet the first must not be returned either.
        EXPECT_TRUE(content::ReadSoundBankFile(file, "key-1").empty());
    }
    Rewrite(good);
    EXPECT_EQ(content::ReadSoundBankFile(file, "key-1").size(), 2u) << "the untouched bytes still read";
}
