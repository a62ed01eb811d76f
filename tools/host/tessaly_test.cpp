// Runs the real tessaly executable on files the tests make, against the test module (the same module entry
// with the test instance: five host parameters, a pass-through delayed by its reported latency) and, where
// creation matters, the product module.

#include <sndfile.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out;
};

Result RunTessaly(const std::string& arguments, const char* module = VN_TEST_MODULE) {
    const std::string command = std::string(VN_TESSALY) + " " + arguments + " --module " + module + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

Audio ReadAudio(const fs::path& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr) return audio;
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    (void)sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

/// A chord with noise at half scale, different on each channel.
void WriteAudio(const fs::path& path, int channels, int rate, int subtype, double seconds) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | subtype;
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
std::vector<float> Samples(const std::string& path) {
    return ReadAudio(path).samples;
}

std::vector<char> Bytes(const fs::path& path) {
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

struct FormatCase {
    int channels, rate, subtype;
    const char* name;
};

class Formats : public HostRun, public ::testing::WithParamInterface<FormatCase> {};

// Bypass through the delayed pass-through: OUT equals IN sample for sample only when the latency is
// compensated, the length kept and the format written back as it was read.
TEST_P(Formats, BypassGivesInputBackAlignedInItsFormat) {
    const auto& c = GetParam();
    WriteAudio(P("in.wav"), c.channels, c.rate, c.subtype, 0.25);
    const Audio in = ReadAudio(P("in.wav"));
    for (const bool mono : {false, true}) {
        const Result run = RunTessaly("process " + P("in.wav") + " " + P("out.wav") + " --set Bypass=1" +
                                      (mono ? " --mono" : ""));
        ASSERT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find("frames"), std::string::npos);
        const Audio out = ReadAudio(P("out.wav"));
        EXPECT_EQ(out.info.frames, in.info.frames);
        EXPECT_EQ(out.info.samplerate, c.rate);
        EXPECT_EQ(out.info.format, in.info.format);
        const int expectedChannels = c.channels == 2 || !mono ? 2 : 1;
        ASSERT_EQ(out.info.channels, expectedChannels);
        for (sf_count_t i = 0; i < in.info.frames; ++i)
            for (int ch = 0; ch < expectedChannels; ++ch)
                ASSERT_EQ(out.samples[i * expectedChannels + ch],
                          in.samples[i * c.channels + std::min(ch, c.channels - 1)])
                    << "frame " << i << " channel " << ch << (mono ? " mono" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Formats,
                         ::testing::Values(FormatCase{1, 44100, SF_FORMAT_PCM_16, "mono44k16"},
                                           FormatCase{2, 44100, SF_FORMAT_PCM_24, "stereo44k24"},
                                           FormatCase{1, 48000, SF_FORMAT_FLOAT, "mono48kFloat"},
                                           FormatCase{2, 48000, SF_FORMAT_PCM_16, "stereo48k16"},
                                           FormatCase{1, 96000, SF_FORMAT_PCM_24, "mono96k24"},
                                           FormatCase{2, 96000, SF_FORMAT_FLOAT, "stereo96kFloat"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostRun, BlockSizeDoesNotChangeTheOutput) {
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_FLOAT, 0.3);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("a.wav")).code, 0);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("b.wav") + " --block 37").code, 0);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("c.wav") + " --block 4096").code, 0);
    EXPECT_EQ(Samples(P("a.wav")), Samples(P("b.wav")));
    EXPECT_EQ(Samples(P("a.wav")), Samples(P("c.wav")));
}

TEST_F(HostRun, FloatOptionWritesFloatAtTheSameLength) {
    WriteAudio(P("in.wav"), 1, 48000, SF_FORMAT_PCM_16, 0.2);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("out.wav") + " --float").code, 0);
    const Audio out = ReadAudio(P("out.wav"));
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.info.frames, 9600);
}

TEST_F(HostRun, SavedStateRestoredGivesTheSameOutputAndState) {
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_24, 0.2);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("a.wav") +
                         " --set amount=70 --set SEPARATION=25 --set Variation=0 --save-state " + P("s1"))
                  .code,
              0);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("b.wav") + " --state " + P("s1") +
                         " --save-state " + P("s2"))
                  .code,
              0);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("c.wav") + " --save-state " + P("s3")).code, 0);
    EXPECT_EQ(Samples(P("a.wav")), Samples(P("b.wav")));
    EXPECT_FALSE(Bytes(P("s1")).empty());
    EXPECT_EQ(Bytes(P("s1")), Bytes(P("s2"))) << "the restored state reached the instance";
    EXPECT_NE(Bytes(P("s1")), Bytes(P("s3"))) << "the settings reached the instance";
}

struct ErrorCase {
    const char* name;
    std::string arguments;  // IN and OUT follow the command; "@" stands for the test folder
    const char* module;
    int code;
};

class Errors : public HostRun, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, DistinctCodeAndNoOutput) {
    const auto& c = GetParam();
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_16, 0.1);
    std::ofstream(P("text.wav")) << "not audio";
    std::ofstream(P("bad.state")) << "corrupt";
    std::string arguments = c.arguments;
    for (std::size_t at; (at = arguments.find('@')) != std::string::npos;)
        arguments.replace(at, 1, dir.string() + "/");
    const Result run = RunTessaly(arguments, c.module);
    EXPECT_EQ(run.code, c.code) << run.out;
    EXPECT_NE(run.out.find("tessaly: "), std::string::npos) << "a message on standard error";
    EXPECT_TRUE(NothingWritten("out")) << "no OUT and no temporary left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Errors,
    ::testing::Values(
        ErrorCase{"MissingInput", "process @missing.wav @out.wav", VN_TEST_MODULE, 2},
        ErrorCase{"InputNotAudio", "process @text.wav @out.wav", VN_TEST_MODULE, 2},
        ErrorCase{"UnknownParameter", "process @in.wav @out.wav --set Depth=3", VN_TEST_MODULE, 3},
        ErrorCase{"ValueAboveRange", "process @in.wav @out.wav --set Amount=100.5", VN_TEST_MODULE, 4},
        ErrorCase{"ValueNotANumber", "process @in.wav @out.wav --set Amount=lots", VN_TEST_MODULE, 4},
        ErrorCase{"BoolBetween", "process @in.wav @out.wav --set Bypass=0.5", VN_TEST_MODULE, 4},
        ErrorCase{"CreationRefused", "process @in.wav @out.wav", VN_PRODUCT_MODULE, 5},
        ErrorCase{"CorruptState", "process @in.wav @out.wav --state @bad.state", VN_TEST_MODULE, 6},
        ErrorCase{"MissingState", "process @in.wav @out.wav --state @none.state", VN_TEST_MODULE, 6},
        ErrorCase{"ModuleMissing", "process @in.wav @out.wav", "/nonexistent/libVnTessaly.so", 7},
        ErrorCase{"WrongSymbol", "process @in.wav @out.wav", VN_WRONG_MODULE, 8},
        ErrorCase{"UnwritableOutput", "process @in.wav @out/x.wav", VN_TEST_MODULE, 9},
        ErrorCase{"UnknownOption", "process @in.wav @out.wav --loud", VN_TEST_MODULE, 1},
        ErrorCase{"MissingOutput", "process @in.wav", VN_TEST_MODULE, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostRun, ParamsListsTheHostParametersWithRangeAndDefault) {
    const Result run = RunTessaly("params");
    ASSERT_EQ(run.code, 0) << run.out;
    for (const char* line :
         {"Amount       0 to 100       default 50     %", "Separation   0 to 100       default 100",
          "Variation    0 to 100       default 30", "Bypass       0 or 1         default 0",
          "Effect-Only  0 or 1         default 0"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST_F(HostRun, DescribeAndVersion) {
    const Result product = RunTessaly("describe", VN_PRODUCT_MODULE);
    ASSERT_EQ(product.code, 0) << product.out;
    EXPECT_NE(product.out.find("product: Tessaly"), std::string::npos) << product.out;
    EXPECT_NE(product.out.find("maker: Velnora, Inc."), std::string::npos);
    EXPECT_NE(product.out.find("version: 1.1.0 (number 1100, build 109)"), std::string::npos);
    const Result version = RunTessaly("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "tessaly 1.1.0\n");
    EXPECT_EQ(RunTessaly("params", VN_PRODUCT_MODULE).code, 5)
        << "no instance to list until the effect is built";
}

}  // namespace
