// Runs the real tessaly executable on files the tests make, against the test module (the same module entry
// with the test instance: five host parameters, a pass-through delayed by its reported latency) and, where
// creation matters, the product module.

#include <sndfile.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "tools/host/tessaly_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace TessalyTest;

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
        // The summary names OUT and says what its real-time factor is measured on.
        EXPECT_NE(run.out.find(P("out.wav") + ": " + std::to_string(in.info.frames) + " frames"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(" on CPU time, peak of OUT "), std::string::npos) << run.out;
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

class StateRoundTrip : public HostRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(StateRoundTrip, SavedStateRestoredGivesTheSameOutputAndState) {
    const char* module = GetParam();
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_24, 0.6);
    ASSERT_EQ(
        RunTessaly("process " + P("in.wav") + " " + P("a.wav") +
                       " --set amount=70 --set SEPARATION=25 --set Variation=40 --save-state " + P("s1"),
                   module)
            .code,
        0);
    ASSERT_EQ(RunTessaly("process " + P("in.wav") + " " + P("b.wav") + " --state " + P("s1") +
                             " --save-state " + P("s2"),
                         module)
                  .code,
              0);
    ASSERT_EQ(
        RunTessaly("process " + P("in.wav") + " " + P("c.wav") + " --save-state " + P("s3"), module).code, 0);
    const auto a = Samples(P("a.wav")), b = Samples(P("b.wav"));
    EXPECT_TRUE(a == b) << "a second process renders the restored state bit for bit";
    EXPECT_FALSE(Bytes(P("s1")).empty());
    EXPECT_EQ(Bytes(P("s1")), Bytes(P("s2"))) << "the restored state reached the instance";
    EXPECT_NE(Bytes(P("s1")), Bytes(P("s3"))) << "the settings reached the instance";
}

INSTANTIATE_TEST_SUITE_P(Modules, StateRoundTrip, ::testing::Values(VN_TEST_MODULE, VN_PRODUCT_MODULE),
                         [](const auto& info) { return info.index == 0 ? "TestModule" : "Product"; });

// ---- the product's instance ------------------------------------------------------------------------------

/// A sung line gliding up a fifth with vibrato; the second channel a few cents higher.
/// A synthetic sung voice; with `peak`, scaled so that its largest sample has that magnitude.
void WriteVoice(const fs::path& path, int channels, int rate, int subtype, double seconds,
                std::optional<float> peak = std::nullopt, int container = SF_FORMAT_WAV) {
    std::vector<std::vector<float>> voices;
    for (int c = 0; c < channels; ++c) {
        DSP::Testing::VoiceSpec spec;
        spec.sampleRate = rate;
        spec.seconds = seconds;
        spec.startHz = 180.0 + 4.0 * c;
        spec.endHz = spec.startHz * 1.5;
        spec.vibratoHz = 5.0;
        spec.vibratoCents = 30.0;
        spec.snrDb = 50.0;
        spec.seed = static_cast<unsigned>(c + 1);
        voices.push_back(DSP::Testing::MakeVoice(spec).samples);
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = container | subtype;
    std::vector<float> interleaved(voices[0].size() * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < voices[0].size(); ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[i * channels + c] = voices[c][i];
    if (peak) {
        float largest = 0.0f;
        for (const float x : interleaved)
            largest = std::max(largest, std::fabs(x));
        for (float& x : interleaved)
            x *= *peak / largest;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(voices[0].size());
    ASSERT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

/// Root-mean-square level in dB of a − b (b may be empty: the level of a), from frame `from` on.
double LevelDb(const Audio& a, const Audio* b, sf_count_t from) {
    double energy = 0.0;
    std::size_t count = 0;
    for (sf_count_t i = from; i < a.info.frames; ++i)
        for (int c = 0; c < a.info.channels; ++c) {
            const std::size_t at = static_cast<std::size_t>(i * a.info.channels + c);
            const double d = a.samples[at] - (b != nullptr ? b->samples[at] : 0.0f);
            energy += d * d;
            ++count;
        }
    return 10.0 * std::log10(std::max(energy / std::max<std::size_t>(count, 1), 1e-30));
}

struct ProductFormatCase {
    int channels, rate, subtype;
    float tolerance;  // the format's quantisation step
    const char* name;
};

class ProductFormats : public HostRun, public ::testing::WithParamInterface<ProductFormatCase> {};

// Bypassed, the product is its input delayed by the latency the host compensates: OUT is IN again.
TEST_P(ProductFormats, BypassGivesInputBackWithinQuantisation) {
    const auto& c = GetParam();
    WriteVoice(P("in.wav"), c.channels, c.rate, c.subtype, 0.5);
    const Audio in = ReadAudio(P("in.wav"));
    const Result run =
        RunTessaly("process " + P("in.wav") + " " + P("out.wav") + " --set Bypass=1", VN_PRODUCT_MODULE);
    ASSERT_EQ(run.code, 0) << run.out;
    const Audio out = ReadAudio(P("out.wav"));
    ASSERT_EQ(out.info.frames, in.info.frames);
    EXPECT_EQ(out.info.format, in.info.format);
    ASSERT_EQ(out.info.channels, 2);
    float worst = 0.0f;
    for (sf_count_t i = 0; i < in.info.frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            worst = std::max(worst, std::fabs(out.samples[i * 2 + ch] -
                                              in.samples[i * c.channels + std::min(ch, c.channels - 1)]));
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProductFormats,
    ::testing::Values(ProductFormatCase{1, 44100, SF_FORMAT_PCM_16, 1.0f / 32768, "mono44k16"},
                      ProductFormatCase{2, 48000, SF_FORMAT_PCM_24, 1.0f / 8388608, "stereo48k24"},
                      ProductFormatCase{2, 96000, SF_FORMAT_FLOAT, 1e-6f, "stereo96kFloat"}),
    [](const auto& info) { return std::string(info.param.name); });

// A loud voice doubled at the defaults exceeds full scale: a 16-bit OUT clips, and the host says how many
// samples (exactly those beyond full scale in the float result) and how loud; the exit code stays 0. It
// suggests --float only where OUT's format has a float form: FLAC has none.
TEST_F(HostRun, ClippingToAnIntegerFormatIsCountedAndReported) {
    WriteVoice(P("in.wav"), 1, 44100, SF_FORMAT_PCM_16, 0.5, 0.95f);
    WriteVoice(P("in.flac"), 1, 44100, SF_FORMAT_PCM_16, 0.5, 0.95f, SF_FORMAT_FLAC);
    const Result asFloat = RunTessaly("process " + P("in.wav") + " " + P("float.wav") + " --float --set Amount=100",
                                      VN_PRODUCT_MODULE);
    ASSERT_EQ(asFloat.code, 0) << asFloat.out;
    EXPECT_EQ(asFloat.out.find("clipped"), std::string::npos) << "a float file keeps every sample";
    std::size_t beyond = 0;
    for (const float x : ReadAudio(P("float.wav")).samples)
        beyond += std::fabs(x) > 1.0f ? 1 : 0;
    ASSERT_GT(beyond, 0u) << "the fixture must exceed full scale";

    for (const bool flac : {false, true}) {
        SCOPED_TRACE(flac ? "flac" : "wav");
        const Result asInteger = RunTessaly("process " + P(flac ? "in.flac" : "in.wav") + " " +
                                                P(flac ? "int.flac" : "int.wav") + " --set Amount=100",
                                            VN_PRODUCT_MODULE);
        EXPECT_EQ(asInteger.code, 0);
        EXPECT_NE(asInteger.out.find("warning: " + std::to_string(beyond) + " samples clipped"),
                  std::string::npos)
            << asInteger.out;
        EXPECT_EQ(asInteger.out.find("--float") != std::string::npos, !flac) << asInteger.out;
        EXPECT_NE(asInteger.out.find("a lower Amount"), std::string::npos);
        EXPECT_NE(asInteger.out.find("dBFS"), std::string::npos);
    }
}

// A WAV cut off after its header: OUT has the frames IN holds, and the host says both counts.
TEST_F(HostRun, AnInputThatEndsEarlyIsProcessedWithAWarning) {
    WriteAudio(P("in.wav"), 1, 44100, SF_FORMAT_PCM_16, 0.1);  // 4410 frames of 2 bytes
    fs::resize_file(P("in.wav"), fs::file_size(P("in.wav")) - (4410 - 1000) * 2);
    const Result run = RunTessaly("process " + P("in.wav") + " " + P("out.wav"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("warning: " + P("in.wav") +
                           " ended early: its header promises 4410 frames, the file "
                           "holds 1000"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadAudio(P("out.wav")).info.frames, 1000);
}

TEST_F(HostRun, HelpPrintsTheUsage) {
    for (const char* command : {"--help", "help"}) {
        SCOPED_TRACE(command);
        const Result run = RunTessaly(command);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out.find("usage: tessaly process IN OUT"), 0u) << run.out;
    }
}

/// The least-squares gain k of `b` ≈ k·`a` from frame `from` on, and the level in dB of what is left.
struct Fit {
    double gain, residualDb;
};

Fit FitGain(const Audio& a, const Audio& b, sf_count_t from) {
    double ab = 0.0, aa = 0.0;
    const auto first = static_cast<std::size_t>(from * a.info.channels);
    for (std::size_t i = first; i < a.samples.size(); ++i) {
        ab += double{a.samples[i]} * b.samples[i];
        aa += double{a.samples[i]} * a.samples[i];
    }
    const double k = aa > 0.0 ? ab / aa : 0.0;
    double energy = 0.0;
    for (std::size_t i = first; i < a.samples.size(); ++i) {
        const double d = b.samples[i] - k * a.samples[i];
        energy += d * d;
    }
    const auto count = static_cast<double>(std::max<std::size_t>(a.samples.size() - first, 1));
    return {k, 10.0 * std::log10(std::max(energy / count, 1e-30))};
}

// With Effect-Only the dry voice is gone: OUT does not null against IN, and turning the doubles down
// (AMOUNT 0; the harmonizer keeps its voices at -20 dB at the least) scales all of OUT, leaving nothing
// that stays at its level, as a dry part would. Without Effect-Only the same pair of runs leaves the dry
// voice.
TEST_F(HostRun, EffectOnlyLeavesNoDrySignal) {
    WriteVoice(P("in.wav"), 2, 44100, SF_FORMAT_FLOAT, 1.5);
    const auto run = [&](const char* out, const std::string& settings) {
        const Result result =
            RunTessaly("process " + P("in.wav") + " " + P(out) + " " + settings, VN_PRODUCT_MODULE);
        EXPECT_EQ(result.code, 0) << result.out;
        return ReadAudio(P(out));
    };
    const Audio in = ReadAudio(P("in.wav"));
    const Audio wet = run("wet.wav", "--set Effect-Only=1");
    const Audio low = run("low.wav", "--set Effect-Only=1 --set Amount=0");
    const Audio mixed = run("mixed.wav", "");
    const Audio mixedLow = run("mixed-low.wav", "--set Amount=0");
    ASSERT_EQ(wet.samples.size(), in.samples.size());
    ASSERT_EQ(low.samples.size(), in.samples.size());
    ASSERT_EQ(mixedLow.samples.size(), in.samples.size());

    const sf_count_t settled = 44100 / 2;  // past the tracker's start
    const double inDb = LevelDb(in, nullptr, settled);
    const double wetDb = LevelDb(wet, nullptr, settled);
    const double nullDb = LevelDb(wet, &in, settled);
    const Fit effectOnly = FitGain(wet, low, settled);
    const Fit withDry = FitGain(mixed, mixedLow, settled);
    EXPECT_GT(wetDb, inDb - 20.0) << "the doubles sound";
    EXPECT_GT(nullDb, inDb - 6.0) << "OUT is not IN";
    EXPECT_LT(effectOnly.gain, 0.5) << "the doubles went down";
    EXPECT_LT(effectOnly.residualDb, inDb - 60.0) << "nothing in OUT stays at its level";
    EXPECT_GT(withDry.residualDb, inDb - 20.0) << "the check sees a dry voice where there is one";
    std::printf(
        "in %.1f dB; effect only %.1f dB, null against IN %.1f dB; doubles down: gain %.3f, "
        "left %.1f dB (with the dry voice: left %.1f dB)\n",
        inDb, wetDb, nullDb, effectOnly.gain, effectOnly.residualDb, withDry.residualDb);
}

TEST_F(HostRun, ParamsListsTheProductsParameters) {
    const Result run = RunTessaly("params", VN_PRODUCT_MODULE);
    ASSERT_EQ(run.code, 0) << run.out;
    for (const char* line :
         {"Amount       0 to 100       default 100    %", "Separation   0 to 100       default 50     %",
          "Variation    0 to 100       default 0      %", "Bypass       0 or 1         default 0",
          "Effect-Only  0 or 1         default 0"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

struct ErrorCase {
    const char* name;
    std::string arguments;  // IN and OUT follow the command; "@" stands for the test folder
    const char* module;
    int code;
    const char* says = "";  // a part of the message
};

class Errors : public HostRun, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, DistinctCodeAndNoOutput) {
    const auto& c = GetParam();
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_16, 0.1);
    WriteAudio(P("in.flac"), 1, 44100, SF_FORMAT_PCM_16, 0.1, SF_FORMAT_FLAC);
    std::ofstream(P("text.wav")) << "not audio";
    std::ofstream(P("bad.state")) << "corrupt";
    std::string arguments = c.arguments;
    for (std::size_t at; (at = arguments.find('@')) != std::string::npos;)
        arguments.replace(at, 1, dir.string() + "/");
    const Result run = RunTessaly(arguments, c.module);
    EXPECT_EQ(run.code, c.code) << run.out;
    EXPECT_NE(run.out.find("tessaly: "), std::string::npos) << "a message on standard error";
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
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
        ErrorCase{"CreationRefused", "process @in.wav @out.wav", VN_REFUSING_MODULE, 5},
        ErrorCase{"CorruptState", "process @in.wav @out.wav --state @bad.state", VN_TEST_MODULE, 6},
        ErrorCase{"MissingState", "process @in.wav @out.wav --state @none.state", VN_TEST_MODULE, 6},
        ErrorCase{"ModuleMissing", "process @in.wav @out.wav", "/nonexistent/libVnTessaly.so", 7},
        ErrorCase{"WrongSymbol", "process @in.wav @out.wav", VN_WRONG_MODULE, 8},
        ErrorCase{"UnwritableOutput", "process @in.wav @out/x.wav", VN_TEST_MODULE, 9},
        ErrorCase{"UnknownOption", "process @in.wav @out.wav --loud", VN_TEST_MODULE, 1,
                  "unknown option --loud"},
        ErrorCase{"BlockZero", "process @in.wav @out.wav --block 0", VN_TEST_MODULE, 1,
                  "--block takes a whole number from 1 to 65536, not 0"},
        ErrorCase{"BlockAboveRange", "process @in.wav @out.wav --block 65537", VN_TEST_MODULE, 1,
                  "--block takes a whole number from 1 to 65536, not 65537"},
        // FLAC has no float form: OUT cannot be written, which is no fault of IN.
        ErrorCase{"FloatIntoFlac", "process @in.flac @out.flac --float", VN_TEST_MODULE, 9,
                  "FLAC has no 32-bit float form"},
        ErrorCase{"MissingOutput", "process @in.wav", VN_TEST_MODULE, 1},
        ErrorCase{"ScreenshotCorruptState", "screenshot @out.png --state @bad.state", VN_PRODUCT_MODULE, 6},
        ErrorCase{"ScreenshotMissingState", "screenshot @out.png --state @none.state", VN_PRODUCT_MODULE, 6},
        ErrorCase{"ScreenshotScaleBelowOne", "screenshot @out.png --scale 0.5", VN_PRODUCT_MODULE, 1},
        ErrorCase{"ScreenshotScaleAboveFour", "screenshot @out.png --scale 5", VN_PRODUCT_MODULE, 1,
                  "--scale takes a number from 1 to 4, not 5"},
        ErrorCase{"ScreenshotBadSize", "screenshot @out.png --size 500", VN_PRODUCT_MODULE, 1},
        // The test instance has no editor.
        ErrorCase{"ScreenshotWithoutEditor", "screenshot @out.png", VN_TEST_MODULE, 11},
        ErrorCase{"ScreenshotUnwritable", "screenshot @out/x.png", VN_PRODUCT_MODULE, 9}),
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
    EXPECT_EQ(RunTessaly("params", VN_REFUSING_MODULE).code, 5) << "no instance to list";
}

// ---- a full disk ------------------------------------------------------------------------------------------

// tessaly writing onto a 256 KB tmpfs that the test mounts in a mount namespace of its own (`unshare -rm`),
// so that nothing outside the test sees it; skipped where the system lets no process make one.
class FullDisk : public HostRun {
protected:
    struct DiskRun {
        int code = -1;
        std::string out;    // what tessaly said
        std::string files;  // "name=first bytes" per file left on the disk, the filler left out
    };

    /// `prepare` runs in the disk's folder first; in `arguments`, "%" stands for the disk's folder and "@"
    /// for the test's.
    DiskRun OnSmallDisk(const std::string& prepare, std::string arguments, const char* module) {
        const fs::path disk = dir / "disk";
        fs::create_directories(disk);
        for (const auto& [mark, folder] : {std::pair{'%', disk}, std::pair{'@', dir}})
            for (std::size_t at; (at = arguments.find(mark)) != std::string::npos;)
                arguments.replace(at, 1, folder.string() + "/");
        std::ofstream(dir / "run.sh")
            << "mount -t tmpfs -o size=256k tmpfs '" << disk.string() << "' || exit 1\n"
            << "cd '" << disk.string() << "'\n"
            << prepare << "\n"
            << "'" << VN_TESSALY << "' " << arguments << " --module '" << module << "' > ../out.txt 2>&1\n"
            << "echo $? > ../code.txt\n"
            << "for f in *; do [ \"$f\" = filler ] || { printf '%s=' \"$f\"; head -c 16 \"$f\"; echo; }; done"
            << " > ../files.txt\n";
        const std::string command = "unshare -rm sh '" + (dir / "run.sh").string() + "' > /dev/null 2>&1";
        (void)std::system(command.c_str());
        DiskRun run;
        std::ifstream code(dir / "code.txt");
        if (!(code >> run.code)) return run;
        const auto text = [&](const char* name) {
            const std::vector<char> bytes = Bytes(dir / name);
            return std::string(bytes.begin(), bytes.end());
        };
        run.out = text("out.txt");
        run.files = text("files.txt");
        return run;
    }
};

// Writing fails in the samples, in a state file on a disk already full, and in a picture: each time exit 9
// with the system's reason, no temporary left and the older file kept.
TEST_F(FullDisk, EveryWriteIsCheckedAndAnOlderFileKept) {
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_16, 2.0);  // 350 KB: more than the disk holds
    WriteAudio(P("short.wav"), 2, 44100, SF_FORMAT_PCM_16, 0.1);
    const std::string fill = "dd if=/dev/zero of=filler bs=4k 2>/dev/null";
    const struct {
        const char* name;
        std::string prepare, arguments;
        const char* module;
        const char* kept;
    } cases[] = {
        {"OUT", "printf older > out.wav", "process @in.wav %out.wav", VN_TEST_MODULE, "out.wav"},
        {"the state file", "printf older > s.state; " + fill,
         "process @short.wav @out.wav --save-state %s.state", VN_TEST_MODULE, "s.state"},
        {"a screenshot", "printf older > shot.png; " + fill, "screenshot %shot.png", VN_PRODUCT_MODULE,
         "shot.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskRun run = OnSmallDisk(c.prepare, c.arguments, c.module);
        if (run.code == -1) GTEST_SKIP() << "this system mounts no tmpfs in a namespace of its own";
        EXPECT_EQ(run.code, 9) << run.out;
        EXPECT_NE(run.out.find(std::string("cannot write ") + (dir / "disk").string() + "/" + c.kept +
                               ": No space left on device"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.files, std::string(c.kept) + "=older\n") << "the older file alone";
        EXPECT_TRUE(NothingWritten("out.wav")) << "OUT goes with the state file that failed";
    }
}

// ---- the editor -----------------------------------------------------------------------------------------

// The headless editor of the product module, as set by a state file: 500 × 400 view units at either scale.
TEST_F(HostRun, ScreenshotRendersTheEditorAsTheStateSetsItAtScaleOneAndTwo) {
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_PCM_16, 0.1);
    const Result saved = RunTessaly("process " + P("in.wav") + " " + P("out.wav") + " --set Bypass=1 --save-state " +
                                        P("bypassed.state"),
                                    VN_PRODUCT_MODULE);
    ASSERT_EQ(saved.code, 0) << saved.out;
    const struct {
        const char* name;
        const char* state;
        float scale;
    } cases[] = {{"tessaly_active", "", 1}, {"tessaly_bypassed", "bypassed.state", 1},
                 {"tessaly_bypassed_2x", "bypassed.state", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = P((std::string(c.name) + ".png").c_str());
        std::string arguments = "screenshot " + out + " --size 800x300 --scale " + std::to_string(c.scale);
        if (*c.state != '\0') arguments += " --state " + P(c.state);
        const Result shot = RunTessaly(arguments, VN_PRODUCT_MODULE);
        ASSERT_EQ(shot.code, 0) << shot.out;
        EXPECT_FALSE(fs::exists(out + ".partial"));
        if (const char* folder = std::getenv("VN_PNG_DIR")) fs::copy_file(out, fs::path(folder) / (std::string(c.name) + ".png"), fs::copy_options::overwrite_existing);
        const Picture picture = ReadPng(out);
        // Any asked size becomes the editor's.
        ASSERT_EQ(picture.width, static_cast<uint32_t>(500 * c.scale));
        ASSERT_EQ(picture.height, static_cast<uint32_t>(400 * c.scale));
        const auto at = [&](int x, int y) {
            return picture.rgb[static_cast<std::size_t>(y * c.scale) * picture.width + static_cast<std::size_t>(x * c.scale)];
        };
        const bool bypassed = *c.state != '\0';
        EXPECT_EQ(at(250, 10), 0x1E2228u);                                // the header
        EXPECT_EQ(at(5, 395), bypassed ? 0x111317u : 0x15181Cu);          // the body under the mask
        EXPECT_EQ(at(383, 25), bypassed ? 0x3A2A10u : 0x1E2228u);         // the bypass button's face
    }
}

TEST_F(HostRun, EditWithoutADisplaySaysSoAndWritesNothing) {
    const Result run = RunTessaly("edit --state " + P("s.state"), VN_PRODUCT_MODULE, "env -u DISPLAY ");
    EXPECT_EQ(run.code, 10) << run.out;
    EXPECT_NE(run.out.find("DISPLAY"), std::string::npos) << run.out;
    EXPECT_TRUE(NothingWritten("s.state"));
}

}  // namespace
