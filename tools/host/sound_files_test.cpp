// The frames a header promises, read from files libsndfile writes and then cut off (libsndfile itself then
// answers only what is left), and from files that promise nothing; 16-bit samples made as libsndfile makes
// them.

#include "tools/host/sound_files.h"

#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr sf_count_t kFrames = 1000;

// Each test writes its files to one path, named after the process so that test processes running
// side by side do not share it.
class DeclaredFrames : public ::testing::Test {
protected:
    void SetUp() override {
        path = fs::temp_directory_path() / ("declared_frames_" + std::to_string(::getpid()));
    }
    void TearDown() override { fs::remove(path); }

    /// Writes kFrames frames in the format; the frames libsndfile reads back from the whole file.
    sf_count_t Write(int format, int channels) const {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = 44100;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // The 0 makes a caller's check against kFrames fail too, instead of going on with a null
        // handle.
        if (file == nullptr) return 0;
        const std::vector<float> samples(static_cast<std::size_t>(kFrames * channels), 0.25f);
        (void)sf_writef_float(file, samples.data(), kFrames);
        // Closing completes the header and the data on disk; only then can the file be read back.
        sf_close(file);
        // Zeroed, because libsndfile wants the format field to be 0 when it opens a file that
        // describes itself.
        SF_INFO read{};
        SNDFILE* again = sf_open(path.c_str(), SFM_READ, &read);
        sf_close(again);
        return read.frames;
    }

    fs::path path;
};

// The name only labels failures; format is libsndfile's container, sample width and byte order in
// one number.
struct FormatCase {
    const char* name;
    int format, channels;
};

// The files whose 16-bit samples the host converts itself.
constexpr FormatCase kHostPcm16Formats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
    {"big-endian riff", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1},
    {"wav extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
};

// The expected count comes from libsndfile reading the whole file, before the cut, so it does not
// depend on the header reader under test.
TEST_F(DeclaredFrames, ComeFromTheHeaderOfACutOffFile) {
    const FormatCase cases[] = {
        {"wav 16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"wav 24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"wav float (with a PEAK chunk before the data)", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"wav extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2},
        {"wav ADPCM (the fact chunk)", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1},
        {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2},
        {"big-endian riff", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sf_count_t whole = Write(c.format, c.channels);
        // Not equality: a block codec such as ADPCM fills its last block, so the file may hold
        // more frames than were written.
        ASSERT_GE(whole, kFrames);
        // Half the file still has the chunks in front of the data but not all samples, so a count
        // taken from the bytes left would come out too small.
        fs::resize_file(path, fs::file_size(path) / 2);
        EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), static_cast<uint64_t>(whole));
    }
}

TEST_F(DeclaredFrames, AreNoneWhereTheHeaderDoesNotSay) {
    (void)Write(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1);
    // The first four bytes are not one of the containers DeclaredFrames knows, so it stops there
    // although libsndfile could read the file.
    EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt) << "not read here";
    (void)Write(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    // The format chunk's body starts at byte 20 and 14 bytes of it are needed, up to 34. That read
    // fails at 30, and the next chunk header lies past the end, so the walk ends without a count.
    fs::resize_file(path, 30);  // inside the format chunk
    EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt);
    using namespace std::string_literals;
    // The last: a data chunk before any format chunk.
    for (const std::string& text : {""s, "not audio"s, "RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd"s}) {
        // The literals carry the s suffix so that their zero bytes count; as plain C strings the
        // last would end after its first size byte. The first two are shorter than the 12 bytes
        // read at the start.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt) << text;
    }
    // A file that cannot be opened gives no count rather than an exception.
    EXPECT_EQ(StandaloneHost::DeclaredFrames((path.string() + "-missing")), std::nullopt);
}

struct Pcm16Case {
    const char* name;
    float sample;
    int16_t expected;
};

TEST(ToPcm16, RoundsAt32BitsAndKeepsTheTopHalf) {
    const float inf = std::numeric_limits<float>::infinity();
    // Traced for some: 0.5 becomes 2^30, whose top half is 16384. 0.99 of a step becomes about
    // 64881, still below 65536, so 0. 65535.5 is a tie that goes to the even 65536, so 1. -0.01 of
    // a step becomes -655, which floors to -1.
    const Pcm16Case cases[] = {
        {"zero", 0.0f, 0},
        {"negative zero", -0.0f, 0},
        {"half scale", 0.5f, 16384},
        {"just below one step: floored, not rounded", 0.99f / 32768, 0},
        {"a negative fraction of a step floors to -1", -0.01f / 32768, -1},
        {"half a 32-bit step below a step rounds up to it (a tie, to even)", 65535.5f / 2147483648.0f, 1},
        {"a whole 32-bit step below a step stays below", 65535.0f / 2147483648.0f, 0},
        {"full scale clips", 1.0f, 32767},
        {"beyond full scale", 1.5f, 32767},
        {"negative full scale", -1.0f, -32768},
        {"beyond negative full scale", -3.0f, -32768},
        {"infinity", inf, 32767},
        {"negative infinity", -inf, -32768},
        {"NaN", std::nanf(""), -32768},
        {"denormal", 1e-40f, 0},
    };
    // Each value alone, on the scalar path, and as a run of 17, on the vector one where there is one.
    for (const auto& c : cases) {
        // 1234 is the result of no case, so a sample left unwritten shows.
        int16_t made = 1234;
        StandaloneHost::ToPcm16(&c.sample, 1, &made);
        EXPECT_EQ(made, c.expected) << c.name;
        // 17 is one vector block of 16 and one sample over, so a single run checks both paths
        // against each other.
        const std::vector<float> run(17, c.sample);
        std::vector<int16_t> runMade(run.size(), 1234);
        StandaloneHost::ToPcm16(run.data(), run.size(), runMade.data());
        EXPECT_EQ(runMade, std::vector<int16_t>(run.size(), c.expected)) << c.name << ", a run";
    }
}

// The file made from ToPcm16's samples is the one libsndfile makes from the floats, byte for byte, in each
// format the host converts for; the samples: every step's edges and midpoints, a random spread, the edges
// of the scale and beyond, NaN, and an odd count so that the last ones take the scalar path.
TEST(ToPcm16, MakesTheFileLibsndfileMakesFromTheFloats) {
    std::vector<float> samples;
    // Goes two steps beyond the 16-bit range at either end, to cover the places where clipping
    // sets in.
    for (int step = -32770; step <= 32770; ++step) {
        // Steps and half steps of this size are exact in a float, and so is the division by 32768:
        // the edges are hit precisely.
        for (const float at : {step - 0.5f, static_cast<float>(step), step + 0.5f}) {
            const float x = at / 32768.0f;
            // The value itself and its nearest float neighbours above and below, where a different
            // rounding would show first.
            samples.insert(samples.end(), {x, std::nextafter(x, 2.0f), std::nextafter(x, -2.0f)});
        }
    }
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.1f, 1.1f);
    for (int i = 0; i < 200001; ++i)
        samples.push_back(spread(random));
    const float inf = std::numeric_limits<float>::infinity();
    samples.insert(samples.end(), {1.0f, -1.0f, 2.0f, -2.0f, inf, -inf, std::nanf(""), 1e-40f, -1e-40f});
    // 65541 steps of 9 samples, 200001 random ones and 9 special ones make 789879: 49367 blocks of
    // 16 and 7 samples for the scalar loop.
    std::vector<int16_t> converted(samples.size());
    StandaloneHost::ToPcm16(samples.data(), samples.size(), converted.data());

    const fs::path floats = fs::temp_directory_path() / ("pcm16_floats_" + std::to_string(::getpid()));
    const fs::path shorts = fs::temp_directory_path() / ("pcm16_shorts_" + std::to_string(::getpid()));
    const auto count = static_cast<sf_count_t>(samples.size());
    for (const auto& c : kHostPcm16Formats) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(StandaloneHost::HostConvertsPcm16(c.format));
        // First the floats, converted by libsndfile, then the samples ToPcm16 made, which
        // libsndfile stores without converting their values.
        for (const bool asShorts : {false, true}) {
            SF_INFO info{};
            info.channels = c.channels;
            info.samplerate = 44100;
            info.format = c.format;
            SNDFILE* file = sf_open((asShorts ? shorts : floats).c_str(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
            // Without this libsndfile does not limit floats beyond full scale, and those samples
            // would differ from ToPcm16's.
            sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            EXPECT_EQ(asShorts ? sf_writef_short(file, converted.data(), count)
                               : sf_writef_float(file, samples.data(), count),
                      count);
            // Both files must be closed before they are compared, or the header and the last
            // samples may not be on disk yet.
            sf_close(file);
        }
        std::ifstream a(floats, std::ios::binary), b(shorts, std::ios::binary);
        const std::vector<char> fromFloats{std::istreambuf_iterator<char>(a), {}};
        const std::vector<char> fromShorts{std::istreambuf_iterator<char>(b), {}};
        // Keeps two empty or truncated files from passing as equal: there must be two bytes for
        // each sample and a header besides.
        EXPECT_GT(fromFloats.size(), samples.size() * 2);
        EXPECT_TRUE(fromFloats == fromShorts);
    }
    fs::remove(floats);
    fs::remove(shorts);
    // Formats with a conversion of their own, and other widths, stay libsndfile's.
    EXPECT_FALSE(StandaloneHost::HostConvertsPcm16(SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    EXPECT_FALSE(StandaloneHost::HostConvertsPcm16(SF_FORMAT_WAV | SF_FORMAT_PCM_24));
}

// Every 16-bit value, in each format the host converts for, read as libsndfile reads floats; an odd count, so
// that the last ones take the scalar path.
TEST(FromPcm16, ReadsTheFloatsLibsndfileReads) {
    std::vector<int16_t> samples;
    // The counter is an int because an int16_t could never exceed INT16_MAX, and the loop would
    // not end.
    for (int value = INT16_MIN; value <= INT16_MAX; ++value)
        samples.push_back(static_cast<int16_t>(value));
    // Five more make 65541 samples: 8192 blocks of eight, and these five for the scalar loop, the
    // extremes among them.
    samples.insert(samples.end(), {0, -1, 1, INT16_MIN, INT16_MAX});
    const fs::path path = fs::temp_directory_path() / ("pcm16_read_" + std::to_string(::getpid()));
    for (const auto& c : kHostPcm16Formats) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StandaloneHost::HostConvertsPcm16(c.format));
        // Whole frames only, and count is computed back from them, so the buffers match what is
        // read for any channel number.
        const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(c.channels));
        const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(c.channels);
        {
            SF_INFO info{};
            info.channels = c.channels;
            info.samplerate = 44100;
            info.format = c.format;
            SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
            ASSERT_EQ(sf_writef_short(file, samples.data(), frames), frames);
            sf_close(file);
        }
        std::vector<float> theirs(count), ours(count);
        std::vector<int16_t> shorts(count);
        // The file is opened anew for each pass, so both read from the first frame: once as
        // libsndfile's floats, once as the raw samples that FromPcm16 then converts.
        for (const bool asShorts : {false, true}) {
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
            EXPECT_EQ(asShorts ? sf_readf_short(file, shorts.data(), frames)
                               : sf_readf_float(file, theirs.data(), frames),
                      frames);
            sf_close(file);
        }
        StandaloneHost::FromPcm16(shorts.data(), count, ours.data());
        // Bits are compared, not values, since 0 and -0 are equal as floats.
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(ours[i]), std::bit_cast<std::uint32_t>(theirs[i])) << i;
    }
    fs::remove(path);
}

}  // namespace

namespace {

// What Interleave promises, sample by sample.
StandaloneHost::OutputLevels InterleavedOneByOne(const std::vector<std::vector<float>>& channels, float* to,
                                                 bool clips, float peak) {
    // Kept plain on purpose of comparison: frame by frame with no vector path, where Interleave
    // goes channel by channel. At least one channel is needed, as the first gives the frame count.
    StandaloneHost::OutputLevels levels{peak, 0};
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const float sample = channels[c][i];
            to[i * channels.size() + c] = sample;
            // The comparison is false for NaN, so such a sample leaves the peak, as Interleave
            // promises.
            if (std::fabs(sample) > levels.peak) levels.peak = std::fabs(sample);
            if (clips && std::fabs(sample) > 1.0f) ++levels.clipped;
        }
    }
    return levels;
}

}  // namespace

// Runs shorter than, equal to and past the vector's eight frames, with loud, NaN, infinite and negative-zero
// samples at places the vector and the scalar tail each reach.
TEST(Interleave, GivesTheSamplesPeakAndClipsOfOneByOne) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::size_t channels, frames;
        bool clips;
        float peakBefore;
        // With two channels, index 9 is frame 4, right channel: 9 / 2 = 4, remainder 1.
        std::vector<std::pair<std::size_t, float>> placed;  // sample index (frame * channels + c), value
    };
    // Frames below the last multiple of eight take the vector path in stereo: in the run of 17,
    // index 2 is frame 1 in the vector part and index 33 is frame 16 in the tail. Mono and three
    // channels are scalar throughout. A sample of exactly 1.0 must not be counted, and an earlier
    // peak of 8 must survive a clipped 1.25.
    const Case cases[] = {
        {"no frames", 2, 0, true, 0.25f, {}},
        {"one stereo frame, right loud", 2, 1, true, 0.0f, {{1, -1.5f}}},
        {"seven frames: all scalar", 2, 7, true, 0.0f, {{3, nan}, {9, 2.0f}}},
        {"eight frames: all vector", 2, 8, true, 0.0f, {{0, nan}, {15, -3.0f}, {6, 1.0f}}},
        {"seventeen frames, peak in the tail", 2, 17, true, 0.0f, {{33, 4.0f}, {2, -inf}}},
        {"counting off", 2, 40, false, 0.0f, {{5, 9.0f}, {70, -9.5f}}},
        {"an earlier peak above all", 2, 24, true, 8.0f, {{11, 1.25f}}},
        {"negative zero only", 2, 16, true, 0.0f, {{0, -0.0f}, {31, -0.0f}}},
        {"mono", 1, 19, true, 0.0f, {{18, -1.01f}, {4, nan}}},
        {"three channels", 3, 13, true, 0.0f, {{38, 7.0f}, {1, -2.0f}}},
    };
    std::mt19937 random(3);
    // Stays below full scale, so only the placed samples can count as clipped.
    std::uniform_real_distribution<float> quiet(-0.9f, 0.9f);
    for (const Case& c : cases) {
        std::vector<std::vector<float>> channels(c.channels, std::vector<float>(c.frames));
        for (auto& channel : channels)
            for (float& sample : channel)
                sample = quiet(random);
        // Placed after the random fill, which would otherwise overwrite them.
        for (const auto& [index, value] : c.placed)
            channels[index % c.channels][index / c.channels] = value;
        std::vector<const float*> pointers;
        for (const auto& channel : channels)
            pointers.push_back(channel.data());

        // One sample more than the run, set to the same value in both buffers: a write past the
        // end changes it in one only. It also gives the case without frames something to compare.
        std::vector<float> made(c.channels * c.frames + 1, 123.0f), expected(made.size(), 123.0f);
        const auto levels = StandaloneHost::Interleave(pointers.data(), c.channels, c.frames, made.data(),
                                                       c.clips, c.peakBefore);
        const auto wanted = InterleavedOneByOne(channels, expected.data(), c.clips, c.peakBefore);
        // Compared as bits, so that NaN and -0 count as themselves; the sample past the run stays.
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(made[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << c.name << ", sample " << i;
        // Exact equality holds because the peak is always one of the magnitudes or the earlier
        // peak, never a computed value.
        EXPECT_EQ(levels.peak, wanted.peak) << c.name;
        EXPECT_EQ(levels.clipped, wanted.clipped) << c.name;
    }
}
