#pragma once

// Test support: runs the real tessaly executable (VN_TESSALY) on files a test makes in its own folder, and
// reads back the audio and pictures it writes.

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/png/png_codec.h"

namespace TessalyTest {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out;
};

/// LeakSanitizer's stop-the-world tracer can crash as a sanitized tessaly exits on a loaded machine, after
/// its work is done; the process then exits with 1 whatever it would have answered. True when a child's
/// output says so.
inline bool LeakTracerCrashed(const std::string& output) {
    return output.find("Tracer caught signal 11") != std::string::npos &&
           output.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

/// A child's answer the tracer's crash hid: the program reports every assertion and then exits with 1, so
/// that the test command runs it once more (scripts/rerun-tracer-crashes.sh) instead of passing a run
/// whose child was not checked for leaks.
class LeakTracerCrashes : public ::testing::EmptyTestEventListener {
public:
    static void Note() {
        static LeakTracerCrashes* const listener = [] {
            auto* made = new LeakTracerCrashes;
            ::testing::UnitTest::GetInstance()->listeners().Append(made);  // owned by GoogleTest
            return made;
        }();
        listener->crashed = true;
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (!crashed) return;
        std::fprintf(stderr, "a child's LeakSanitizer tracer crashed (Tracer caught signal 11): exit 1\n");
        std::fflush(nullptr);
        std::_Exit(1);  // the second run checks this program for leaks
    }

private:
    bool crashed = false;
};

inline Result RunTessalyOnce(const std::string& arguments, const char* module, const char* prefix) {
    const std::string command =
        std::string(prefix) + VN_TESSALY + " " + arguments + " --module " + module + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

/// Runs the command once more, once, when only the leak tracer's crash failed it: its runs are repeatable.
/// `prefix` goes before the program (for example "env -u DISPLAY ").
inline Result RunTessaly(const std::string& arguments, const char* module = VN_TEST_MODULE,
                         const char* prefix = "") {
    Result result = RunTessalyOnce(arguments, module, prefix);
    if (result.code == 1 && LeakTracerCrashed(result.out)) {
        std::fprintf(stderr, "tessaly %s: LeakSanitizer's tracer crashed at exit; running it once more\n",
                     arguments.c_str());
        result = RunTessalyOnce(arguments, module, prefix);
    }
    return result;
}

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

inline Audio ReadAudio(const fs::path& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr) return audio;
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    (void)sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

/// A chord with noise at half scale, different on each channel.
inline void WriteAudio(const fs::path& path, int channels, int rate, int subtype, double seconds,
                       int container = SF_FORMAT_WAV) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = container | subtype;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / rate;
            samples[i * channels + c] =
                static_cast<float>(0.2 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) +
                                   0.2 * std::sin(2 * M_PI * 277.2 * t) + noise(random));
        }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames)),
              static_cast<sf_count_t>(frames));
    sf_close(file);
}

/// The samples as read back, compared exactly (float WAV files carry a time stamp in their PEAK chunk).
inline std::vector<float> Samples(const std::string& path) {
    return ReadAudio(path).samples;
}

inline std::vector<char> Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tessaly_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const char* name) const { return (dir / name).string(); }
    /// Nothing named OUT or beginning with it.
    bool NothingWritten(const char* name) const {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with(name)) return false;
        return true;
    }
    fs::path dir;
};

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB rows
};

inline Picture ReadPng(const fs::path& path) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto image = Platform::Png::Read(bytes);
    if (!image) return picture;
    picture.width = image->width;
    picture.height = image->height;
    for (const uint32_t p : image->pixels)
        picture.rgb.push_back(p & 0xFFFFFF);
    return picture;
}

}  // namespace TessalyTest
