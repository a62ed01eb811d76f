// tessaly: the standalone host. Processes audio files through the effect module from the command line,
// lists its parameters and prints its description.

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/batch_heap.h"
#include "tools/host/editor_commands.h"
#include "tools/host/host_common.h"
#include "tools/host/module_client.h"
#include "tools/host/sound_files.h"

namespace {

using namespace StandaloneHost;

constexpr const char* kVersion = "tessaly 1.1.0";
constexpr std::size_t kFileRun = 8192;  // frames

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: tessaly process IN OUT [--set NAME=VALUE]... [--state FILE] [--save-state FILE]\n"
        "                      [--block N] [--mono] [--float] [--module PATH]\n"
        "       tessaly params [--module PATH]\n"
        "       tessaly edit [--state FILE] [--module PATH]\n"
        "       tessaly screenshot OUT.png [--state FILE] [--size WxH] [--scale S] [--module PATH]\n"
        "       tessaly describe [--module PATH]\n"
        "       tessaly --version | --help\n"
        "--block N: 1 to 65536 frames per call (512). --scale S: 1 to 4. --size WxH: each 1 to 16384.\n"
        "The module is --module PATH, else $TESSALY_MODULE, else libVnTessaly.so beside this program.\n",
        to);
}

// For mistakes on the command line: the reason and the usage text go to stderr, and the exit code
// comes back so that a caller can return it directly.
int Usage(const std::string& reason) {
    std::fprintf(stderr, "tessaly: %s\n", reason.c_str());
    PrintUsage(stderr);
    return kUsage;
}

// An empty TESSALY_MODULE counts as unset. The program's folder comes from the /proc link rather
// than from argv[0], so neither the working folder nor PATH matters; if the link cannot be read,
// the current folder is used.
std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("TESSALY_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(".") : self.parent_path()) / "libVnTessaly.so";
}

std::string Lower(std::string text) {
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // above 127 are where char is signed.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Accepts a number only if it fills the whole text: "0.5x" stops before the x and is refused, as
// is the empty text. from_chars ignores the locale, so the decimal sign is a point everywhere. It
// also reads "inf" and "nan", which the finite check turns away; callers can therefore compare
// ranges without thinking of NaN.
std::optional<float> ParseFloat(const std::string& text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// %g gives up to six significant digits without trailing zeros, so 0.5 prints as "0.5" and not
// "0.500000"; 32 characters hold any float in this form.
std::string FormatNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// One set of options for all commands. The parser does not tie an option to a command: each
// command reads the fields it needs, and the defaults stand where an option is not given.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::string> settings;
    std::string statePath, saveStatePath, modulePath;
    uint32_t block = 512;
    int32_t width = 500, height = 400;
    float scale = 1.0f;
    bool mono = false, asFloat = false;
};

/// The options after the command; the reason when one is unknown, lacks its value or lies outside its range.
std::expected<Options, std::string> ParseOptions(int argc, char** argv) {
    Options options;
    // Starts at 2, as argv[0] is the program and argv[1] the command.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--set" || arg == "--state" || arg == "--save-state" || arg == "--block" ||
            arg == "--module" || arg == "--size" || arg == "--scale") {
            if (i + 1 >= argc) return std::unexpected(arg + " wants a value");
            // Moves past the value as well, so the loop does not take it for an option or a file
            // name.
            const std::string value = argv[++i];
            if (arg == "--set") options.settings.push_back(value);
            if (arg == "--state") options.statePath = value;
            if (arg == "--save-state") options.saveStatePath = value;
            if (arg == "--module") options.modulePath = value;
            if (arg == "--size") {
                // Split at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves
                // "600x2" for the height, which ParseFloat refuses.
                const auto x = value.find('x');
                const auto w = x == std::string::npos ? std::nullopt : ParseFloat(value.substr(0, x));
                const auto h = x == std::string::npos ? std::nullopt : ParseFloat(value.substr(x + 1));
                if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384 || *w != std::floor(*w) ||
                    *h != std::floor(*h))
                    return std::unexpected("--size takes WxH, each a whole number from 1 to 16384, not " +
                                           value);
                // The cast is exact: the value is whole and at most 16384, and a float holds every
                // whole number up to 2^24.
                options.width = static_cast<int32_t>(*w);
                options.height = static_cast<int32_t>(*h);
            }
            if (arg == "--scale") {
                const auto scale = ParseFloat(value);
                if (!scale || *scale < 1.0f || *scale > 4.0f)
                    return std::unexpected("--scale takes a number from 1 to 4, not " + value);
                options.scale = *scale;
            }
            if (arg == "--block") {
                // Read as a float like the other numbers, so "1e3" is accepted as 1000, while
                // 512.5 fails the comparison with its floor.
                const auto n = ParseFloat(value);
                if (!n || *n < 1.0f || *n > 65536.0f || *n != std::floor(*n))
                    return std::unexpected("--block takes a whole number from 1 to 65536, not " + value);
                options.block = static_cast<uint32_t>(*n);
            }
        } else if (arg == "--mono") {
            options.mono = true;
        } else if (arg == "--float") {
            options.asFloat = true;
        } else if (arg.starts_with("--")) {
            return std::unexpected("unknown option " + arg);
        } else {
            options.positional.push_back(arg);
        }
    }
    // Looked up only after the loop, so --module wins over the environment wherever it stands on
    // the line.
    if (options.modulePath.empty()) options.modulePath = DefaultModulePath();
    return options;
}

// Needs only the loaded module and creates no instance, unlike the parameter listing below.
int Describe(const Options& options) {
    ModuleClient client;
    if (const int code = LoadModule(client, options.modulePath); code != kOk) return code;
    const auto d = client.Describe();
    std::printf("product: %s\nmaker: %s\nversion: %s (number %u, build %u)\n", d.product.c_str(),
                d.maker.c_str(), d.version.c_str(), d.versionNumber, d.buildNumber);
    return kOk;
}

/// The parameters need an instance; the listing creates one at 44.1 kHz stereo.
int Params(const Options& options) {
    ModuleClient client;
    if (const int code = LoadModule(client, options.modulePath); code != kOk) return code;
    if (const Host::Status status = client.Create(44100.0f, true); status != Host::Status::Success)
        return Fail(kRefusedFormat, "the module refused to create an instance (status " +
                                        std::to_string(Host::ToInt(status)) + ")");
    for (const auto& p : client.Parameters()) {
        // Kind 1 is a switch and is shown by its two values; other kinds show their limits.
        const std::string range =
            p.kind == 1 ? "0 or 1" : FormatNumber(p.minimum) + " to " + FormatNumber(p.maximum);
        std::printf("%-12s %-14s default %-6s %s\n", p.name.c_str(), range.c_str(),
                    FormatNumber(p.defaultValue).c_str(), p.unit.c_str());
    }
    return kOk;
}

/// Applies NAME=VALUE settings by host name, case-insensitive, each value checked against its range.
int ApplySettings(const ModuleClient& client, const std::vector<std::string>& settings) {
    // The settings are applied in the order given, so the last of two with the same name wins. A
    // bad one ends the loop with those before it already set on the instance, which is harmless to
    // files because Process calls this before it opens OUT.
    const auto parameters = client.Parameters();
    for (const auto& setting : settings) {
        const auto equals = setting.find('=');
        if (equals == std::string::npos) return Fail(kUsage, "--set wants NAME=VALUE: " + setting);
        // Both sides are lowered for the comparison; the messages use the name as typed or as the
        // module spells it.
        const std::string name = Lower(setting.substr(0, equals));
        const auto found =
            std::ranges::find_if(parameters, [&](const auto& p) { return Lower(p.name) == name; });
        if (found == parameters.end())
            return Fail(kUnknownParameter, "unknown parameter: " + setting.substr(0, equals));
        const auto value = ParseFloat(setting.substr(equals + 1));
        const bool isBool = found->kind == 1;
        // The missing value is tested first, since the later tests read through it. A switch takes
        // exactly 0 or 1, and kind 2 takes whole numbers: 2.5 differs from its floor 2 and is
        // refused.
        if (!value || *value < found->minimum || *value > found->maximum ||
            (isBool && *value != 0.0f && *value != 1.0f) ||
            (found->kind == 2 && *value != std::floor(*value)))
            return Fail(kValueOutOfRange,
                        found->name + " takes " +
                            (isBool ? std::string("0 or 1")
                                    : FormatNumber(found->minimum) + " to " + FormatNumber(found->maximum)) +
                            ", not " + setting.substr(equals + 1));
        if (client.SetParameter(found->index, *value) != Host::Status::Success)
            return Fail(kValueOutOfRange, "the module refused " + setting);
    }
    return kOk;
}

// A bar of 40 characters on stderr, redrawn in place. It appears only on a terminal, so that logs
// stay free of it, and only for more than five seconds of audio: at 44100 Hz, above 220500 frames.
class Progress {
public:
    Progress(sf_count_t total, int rate) : total(total), shown(isatty(STDERR_FILENO) && total > 5 * rate) {}
    void Update(sf_count_t done) {
        if (!shown) return;
        // Multiplied before the division, as done / total alone would be 0 until the end; the
        // lower limit of 1 avoids dividing by zero. 110250 of 441000 frames give 25.
        const int percent = static_cast<int>(100 * done / std::max<sf_count_t>(total, 1));
        // Redraws at most once per percent, though the loop calls this for every block.
        if (percent == last) return;
        last = percent;
        // The precision cuts the row of marks and the width pads it to 40: 25 percent draws 10
        // marks and 30 spaces. The carriage return puts each bar over the last.
        std::fprintf(stderr, "\r[%-40.*s] %3d%%", percent * 40 / 100,
                     "########################################", percent);
    }
    void Finish() {
        if (shown) std::fputs("\n", stderr);
    }

private:
    sf_count_t total;
    bool shown;
    // No percentage equals -1, so the first update draws even at 0.
    int last = -1;
};

/// The CPU time this process has used, all its threads together: unlike the wall clock, it does not grow
/// while other programs hold the cores.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Whether the major format of `info` has a 32-bit float encoding at its rate and channels.
bool HasFloatForm(const SF_INFO& info) {
    // Checked on a copy, so the caller's format stays. The mask keeps the container and drops the
    // encoding and byte order.
    SF_INFO probe = info;
    probe.format = (info.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT;
    return sf_format_check(&probe) != 0;
}

// Closes a handle when its owner goes, ignoring the result. unique_ptr does not call it for null,
// so a failed open needs no care; where the result matters, Process releases the handle and closes
// it itself.
struct CloseSoundFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, CloseSoundFile>;

int Process(const Options& options) {
    // All that can be refused without touching OUT is checked first: the input, the state, the
    // module, the settings and the output format. Only then is the temporary opened, and OUT
    // itself changes at the commit at the end.
    if (options.positional.size() != 2) return Usage("process wants IN and OUT");
    const std::string& inPath = options.positional[0];
    const std::string& outPath = options.positional[1];

    SF_INFO inInfo{};
    const SoundFile in(sf_open(inPath.c_str(), SFM_READ, &inInfo));
    // A failed open leaves no handle to ask, so the null handle is asked for libsndfile's last
    // open error.
    if (in == nullptr) return Fail(kBadInput, "cannot read " + inPath + ": " + sf_strerror(nullptr));
    if (inInfo.channels < 1 || inInfo.channels > 2)
        return Fail(kBadInput,
                    inPath + " has " + std::to_string(inInfo.channels) + " channels; mono or stereo only");

    std::optional<std::vector<std::byte>> state;
    if (!options.statePath.empty()) {
        // Read before the module is loaded, so a wrong path fails early. An empty file is refused
        // like an unreadable one.
        state = ReadFile(options.statePath);
        if (!state || state->empty())
            return Fail(kCorruptState, "cannot read the state file " + options.statePath);
    }

    ModuleClient client;
    if (const int code = LoadModule(client, options.modulePath); code != kOk) return code;
    // Mono only when --mono is given and IN is mono: a stereo file stays stereo despite --mono,
    // and a mono file without it is fed to both channels.
    const bool stereo = !options.mono || inInfo.channels == 2;
    const int outChannels = stereo ? 2 : 1;
    if (const Host::Status status = client.Create(static_cast<float>(inInfo.samplerate), stereo);
        status != Host::Status::Success)
        return Fail(kRefusedFormat, "the module refused " + std::to_string(inInfo.samplerate) + " Hz " +
                                        (stereo ? "stereo" : "mono") + " (status " +
                                        std::to_string(Host::ToInt(status)) + ")");
    // The state goes in before the settings, so --set overrides what the state file holds.
    if (state && !client.RestoreState(*state))
        return Fail(kCorruptState, "the module refused the state file " + options.statePath);
    if (const int code = ApplySettings(client, options.settings); code != kOk) return code;

    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = outChannels;
    // OUT keeps IN's container and encoding; --float changes only the encoding, so a 16-bit WAV
    // becomes a 32-bit float WAV.
    outInfo.format = options.asFloat ? (inInfo.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT : inInfo.format;
    if (!sf_format_check(&outInfo)) {
        // Two causes are told apart: a container without any float form, where leaving out --float
        // helps, and a format that does not take this channel count.
        const std::string format = MajorFormatName(outInfo.format);
        return Fail(kWriteFailed, options.asFloat && !HasFloatForm(outInfo)
                                      ? "cannot write " + outPath + " with --float: " + format +
                                            " has no 32-bit float form (leave out --float)"
                                      : "cannot write " + outPath + " in " + format + " with " +
                                            std::to_string(outChannels) + " channels");
    }

    AtomicOutput output(outPath);
    if (!output.Open()) return Fail(kWriteFailed, output.Error());
    // Declared after output and so destroyed before it: closing the sound file still writes
    // through output, which has to be alive then.
    SoundFile out(OpenSoundOutput(output, outInfo));
    if (out == nullptr)
        return Fail(kWriteFailed, !output.Error().empty()
                                      ? output.Error()
                                      : "cannot write " + outPath + ": " + sf_strerror(nullptr));
    // Without clipping, a float beyond full scale would wrap round in the conversion to integers
    // and come out as a loud click.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Any failure from here on leaves neither OUT nor its temporary, and an older OUT as it was.
    const auto abandon = [&](int code, const std::string& message) {
        // The sound file closes first, while output can still take its last writes; then the
        // temporary goes. The message was built before this call, so a text asked of the handle
        // outlives it.
        out.reset();
        output.Abandon();
        return Fail(code, message);
    };
    const auto writeFailed = [&] {
        // The output's own error comes first because it names the system's reason; libsndfile's
        // text serves when the output has none.
        return abandon(kWriteFailed, !output.Error().empty()
                                         ? output.Error()
                                         : "cannot write " + outPath + ": " + sf_strerror(out.get()));
    };

    // The file streams through in host blocks, then latency frames of silence; the first latency frames of
    // output are dropped, so that OUT lines up with IN sample for sample and has its length. A file cut off
    // after its header holds fewer frames than it promises: OUT then has the frames it holds.
    const auto promised =
        std::max<uint64_t>(static_cast<uint64_t>(inInfo.frames), DeclaredFrames(inPath).value_or(0));
    // Not const: it shrinks to the frames really read if IN ends early, and the loop's end, the
    // summary and the warning follow it.
    auto frames = static_cast<std::size_t>(inInfo.frames);
    // Read once, after the state and the settings are in; the length of the loop and the frames
    // dropped both rest on this one value.
    const uint32_t latency = client.Latency();
    // Also the unit of the file runs: blocks of 512 give 512 * 16 = 8192 frames, blocks of 3000
    // give 3000 * 2 = 6000, and for 10000 the quotient is 0, so the run is one block.
    const std::size_t block = options.block;
    // The files move in runs of whole blocks, at least kFileRun frames: libsndfile makes one system call per
    // piece of a call, and a block's worth of a 16-bit file is a fraction of a piece.
    const std::size_t fileRun = block * std::max<std::size_t>(1, kFileRun / block);
    const auto inStride = static_cast<std::size_t>(inInfo.channels);
    const auto outStride = static_cast<std::size_t>(outChannels);
    std::vector<float> fileIn(fileRun * inStride);
    // 16-bit samples read as shorts and made floats here: the values libsndfile makes, with less work.
    const bool inPcm16 = HostConvertsPcm16(inInfo.format);
    std::vector<int16_t> fileInShorts(inPcm16 ? fileIn.size() : 0);
    std::vector<float> fileOut(fileRun * outStride);
    // fileIn is used up when inTaken equals inRead; both start at 0, so the first pass reads.
    std::size_t inRead = 0, inTaken = 0, outHeld = 0;  // frames in fileIn, of them handed on; in fileOut
    // An integer output format clips what lies beyond full scale (libsndfile's clipping is on): counted, so
    // that a loud result is not lost silently.
    const int subtype = outInfo.format & SF_FORMAT_SUBMASK;
    const bool clips = subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE;
    // 16-bit samples made here where they are the ones libsndfile makes, in two fifths of its time.
    const bool ownPcm16 = HostConvertsPcm16(outInfo.format);
    std::vector<int16_t> fileShorts(ownPcm16 ? fileOut.size() : 0);
    const auto flush = [&] {
        // The frames held in fileOut, hiding IN's count of the same name. An empty buffer counts
        // as success, and a short write as failure.
        const auto frames = static_cast<sf_count_t>(outHeld);
        outHeld = 0;
        if (frames == 0) return true;
        if (!ownPcm16) return sf_writef_float(out.get(), fileOut.data(), frames) == frames;
        // Converts samples, not frames, hence the factor: 8192 stereo frames are 16384 samples.
        ToPcm16(fileOut.data(), static_cast<std::size_t>(frames) * outStride, fileShorts.data());
        return sf_writef_short(out.get(), fileShorts.data(), frames) == frames;
    };
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(outChannels),
                                             std::vector<float>(block));
    // Points into the channel buffers, which are never resized after this, so the pointers stay
    // valid for the whole loop.
    std::vector<float*> pointers(channels.size());
    std::vector<const float*> kept(channels.size());  // each channel's output past the latency
    for (std::size_t c = 0; c < channels.size(); ++c)
        pointers[c] = channels[c].data();

    Progress progress(static_cast<sf_count_t>(frames + latency), inInfo.samplerate);
    // Started after the module is loaded and the files are open, so the real-time factor covers
    // reading, processing and writing, not the start-up.
    const double cpuStarted = CpuSeconds();
    client.Start();
    float peak = 0.0f;
    std::size_t clipped = 0;
    // done counts frames given to the module, the silence at the end included. With 1000 frames, a
    // latency of 100 and blocks of 512, the passes take 512, 512 and 76 frames; 512, 488 and 0 of
    // them come from the file. The first pass drops 100, so 412 + 512 + 76 = 1000 frames are kept.
    // Both limits are worked out anew on each pass, as frames may shrink inside.
    for (std::size_t done = 0; done < frames + latency;) {
        std::size_t count = std::min(block, frames + latency - done);
        std::size_t fromFile = done < frames ? std::min(count, frames - done) : 0;
        // Reads only when the last run is used up and this block still needs file frames; the
        // silent tail reads nothing.
        if (fromFile > 0 && inTaken == inRead) {
            // A run ends on a block's end, so a block is never split between two runs.
            const std::size_t wanted = std::min(fileRun, frames - done);
            const sf_count_t got =
                inPcm16 ? sf_readf_short(in.get(), fileInShorts.data(), static_cast<sf_count_t>(wanted))
                        : sf_readf_float(in.get(), fileIn.data(), static_cast<sf_count_t>(wanted));
            if (inPcm16 && got > 0)
                FromPcm16(fileInShorts.data(), static_cast<std::size_t>(got) * inStride, fileIn.data());
            // Clamped so that a negative count could not turn into a huge unsigned one.
            inRead = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
            inTaken = 0;
            if (inRead != wanted) {
                // A short read has two meanings: with an error set the file is damaged and the
                // command gives up; without one it simply ended, and the work goes on with fewer
                // frames.
                if (sf_error(in.get()) != SF_ERR_NO_ERROR)
                    return abandon(kBadInput, "cannot read all of " + inPath + ": " + sf_strerror(in.get()));
                // The file ends before the frames its reader announced.
                frames = done + inRead;
                // Worked out again with the smaller count. If the first read brings 300 of 1000
                // frames, with a latency of 100 and blocks of 512, fromFile becomes 300 and count
                // 400. Without this the block would take samples the read never filled.
                fromFile = std::min(count, frames - done);
                count = std::min(block, frames + latency - done);
            }
        }
        // Channel by channel, so that each loop walks one array (this runs for every sample of the file).
        for (int c = 0; c < outChannels; ++c) {
            float* const to = channels[c].data();
            // The channel index is held to IN's last channel: a mono file gives offset 0 for both
            // outputs, a stereo one 0 and 1.
            const float* const from = fileIn.data() + inTaken * inStride + std::min(c, inInfo.channels - 1);
            if (inStride == 1) {
                std::copy_n(from, fromFile, to);  // a mono file: a straight copy
            } else {
                for (std::size_t i = 0; i < fromFile; ++i)
                    to[i] = from[i * inStride];
            }
            std::fill(to + fromFile, to + count, 0.0f);
        }
        inTaken += fromFile;
        // The module works in place: the same buffers hold its input before the call and its
        // output after it.
        if (const Host::Status status = client.Process(pointers.data(), static_cast<uint32_t>(count));
            status != Host::Status::Success)
            return abandon(kRefusedFormat, "the module refused to process (status " +
                                               std::to_string(Host::ToInt(status)) + ")");
        // Output frames before `latency` answer no input frame yet.
        const std::size_t skip = done < latency ? std::min(count, latency - done) : 0;
        const std::size_t keep = count - skip;
        // Written before the next block would overrun the buffer. Dropping the latency shifts the
        // blocks against the runs: with blocks of 512 and a latency of 100, the buffer holds 412 +
        // 15 * 512 = 8092 frames when 512 more would pass 8192, so 8092 are written.
        if (outHeld + keep > fileRun && !flush()) return writeFailed();
        for (std::size_t c = 0; c < channels.size(); ++c)
            kept[c] = channels[c].data() + skip;
        const OutputLevels levels =
            Interleave(kept.data(), kept.size(), keep, fileOut.data() + outHeld * outStride, clips, peak);
        // Interleave is given the peak so far, so its answer replaces the old one, while its
        // clipped count covers this call alone and is added.
        peak = levels.peak;
        clipped += levels.clipped;
        outHeld += keep;
        done += count;
        progress.Update(static_cast<sf_count_t>(done));
    }
    // The last run is seldom full and is still held here; without this call the end of OUT would
    // be missing.
    if (!flush()) return writeFailed();
    client.Stop();
    progress.Finish();
    const double cpuSeconds = CpuSeconds() - cpuStarted;

    if (!options.saveStatePath.empty()) {
        // Saved before OUT is committed, so if the state cannot be written OUT stays as it was
        // too.
        if (const std::string failed = SaveStateFile(client, options.saveStatePath); !failed.empty())
            return abandon(kWriteFailed, failed);
    }

    // Closing writes the header's final sizes; the commit flushes, closes and renames.
    if (sf_close(out.release()) != 0 || !output.Error().empty()) {
        // The handle was released above, so the reason is asked of the null handle, and the
        // abandon helper, which would ask and close the handle, is not used.
        const std::string reason = !output.Error().empty()
                                       ? output.Error()
                                       : "cannot write " + outPath + ": " + sf_strerror(nullptr);
        output.Abandon();
        return Fail(kWriteFailed, reason);
    }
    if (!output.Commit()) return Fail(kWriteFailed, output.Error());

    // Uses the frames really read, not those the header promised.
    const double audioSeconds = static_cast<double>(frames) / inInfo.samplerate;
    // The logarithm of 0 is undefined, so silence is reported as minus infinity; a peak of 0.5
    // gives about -6.0 dBFS and 1.0 gives 0.
    const double peakDb = peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY;
    std::printf(
        "%s: %zu frames, %d Hz, latency %u samples, real-time factor %.1f on CPU time, peak of OUT "
        "%.1f dBFS\n",
        outPath.c_str(), frames, inInfo.samplerate, latency,
        cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0, peakDb);
    // Only a warning: OUT is already in place and the command still succeeds.
    if (promised > frames)
        std::fprintf(stderr,
                     "tessaly: warning: %s ended early: its header promises %llu frames, the file holds %zu, "
                     "which %s has\n",
                     inPath.c_str(), static_cast<unsigned long long>(promised), frames, outPath.c_str());
    if (clipped > 0) {
        // Advises --float only where the container has such a form, as the command would otherwise
        // refuse the option it had just suggested.
        const std::string advice =
            HasFloatForm(outInfo)
                ? "write it with --float or set a lower Amount"
                : "set a lower Amount (" + MajorFormatName(outInfo.format) + " has no float form)";
        std::fprintf(stderr, "tessaly: warning: %zu samples clipped in %s (peak %+.1f dBFS); %s\n", clipped,
                     outPath.c_str(), peakDb, advice.c_str());
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    // Version and help are answered before the options are parsed, so whatever follows them cannot
    // make them fail.
    if (command == "--version") {
        std::puts(kVersion);
        return kOk;
    }
    if (command == "--help" || command == "help" || command == "-h") {
        PrintUsage(stdout);
        return kOk;
    }
    // Parsed before the command is known to exist: with an unknown command and a bad option, the
    // option is the one reported.
    const auto options = ParseOptions(argc, argv);
    if (!options) return Usage(options.error());
    // Has to come before the module is loaded, as the heap must be set up before any thread
    // starts. The other commands keep the usual heap.
    if (command == "process" || command == "screenshot") PrepareBatchHeap();
    if (command == "process") return Process(*options);
    if (command == "params") return Params(*options);
    if (command == "describe") return Describe(*options);
    if (command == "edit" || command == "screenshot") {
        EditorCommandOptions editor;
        editor.statePath = options->statePath;
        editor.modulePath = options->modulePath;
        editor.width = options->width;
        editor.height = options->height;
        editor.scale = options->scale;
        if (command == "edit") {
            // The parser gathers file names without judging their number, so each command checks
            // its own.
            if (!options->positional.empty()) return Usage("edit takes no file names");
            return RunEditor(editor);
        }
        if (options->positional.size() != 1) return Usage("screenshot wants OUT.png");
        editor.output = options->positional[0];
        return RunScreenshot(editor);
    }
    return Usage("unknown command " + command);
}
