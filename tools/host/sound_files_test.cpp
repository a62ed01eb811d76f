// The frames a header promises, read from files libsndfile writes and then cut off (libsndfile itself then
// answers only what is left), and from files that promise nothing.

#include "tools/host/sound_files.h"

#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr sf_count_t kFrames = 1000;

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
        if (file == nullptr) return 0;
        const std::vector<float> samples(static_cast<std::size_t>(kFrames * channels), 0.25f);
        (void)sf_writef_float(file, samples.data(), kFrames);
        sf_close(file);
        SF_INFO read{};
        SNDFILE* again = sf_open(path.c_str(), SFM_READ, &read);
        sf_close(again);
        return read.frames;
    }

    fs::path path;
};

struct FormatCase {
    const char* name;
    int format, channels;
};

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
        ASSERT_GE(whole, kFrames);
        fs::resize_file(path, fs::file_size(path) / 2);
        EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), static_cast<uint64_t>(whole));
    }
}

TEST_F(DeclaredFrames, AreNoneWhereTheHeaderDoesNotSay) {
    (void)Write(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1);
    EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt) << "not read here";
    (void)Write(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    fs::resize_file(path, 30);  // inside the format chunk
    EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt);
    using namespace std::string_literals;
    // The last: a data chunk before any format chunk.
    for (const std::string& text : {""s, "not audio"s, "RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd"s}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(StandaloneHost::DeclaredFrames(path.string()), std::nullopt) << text;
    }
    EXPECT_EQ(StandaloneHost::DeclaredFrames((path.string() + "-missing")), std::nullopt);
}

}  // namespace
