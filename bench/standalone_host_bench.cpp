// The standalone host on one minute of stereo voice at 44.1 kHz (16-bit WAV): the whole `tessaly process`
// command as a user runs it, and the module's own work in this process (load, create, process in 512-frame
// blocks plus the latency tail, delete). What the command takes beyond the module's work is the host's own:
// start-up, file reading and writing, interleaving and the latency bookkeeping.
//
// Counters: realtime_factor (seconds of audio per second of the whole command), module_seconds (the module's
// work per run), host_share_percent (the host's own share of the whole command). A module that refuses to
// create an instance skips its row.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "tools/host/module_client.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;
constexpr uint32_t kBlock = 512;

/// A sung line on both channels, gliding 180 to 260 Hz with vibrato, a little different noise on each side.
std::vector<std::vector<float>> MakeStereoVoice() {
    std::vector<std::vector<float>> channels;
    for (unsigned seed : {1u, 2u}) {
        DSP::Testing::VoiceSpec spec;
        spec.sampleRate = kRate;
        spec.seconds = kSeconds;
        spec.startHz = 180.0;
        spec.endHz = 260.0;
        spec.vibratoHz = 5.5;
        spec.vibratoCents = 40.0;
        spec.snrDb = 45.0;
        spec.seed = seed;
        channels.push_back(DSP::Testing::MakeVoice(spec).samples);
    }
    return channels;
}

struct Fixture {
    fs::path folder;
    fs::path in, out;
    std::vector<std::vector<float>> channels;  // the file's samples as the module gets them
};

const Fixture& Voice() {
    static const Fixture fixture = [] {
        Fixture f;
        f.folder = fs::temp_directory_path() / ("tessaly_bench_" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        f.in = f.folder / "voice.wav";
        f.out = f.folder / "voice-doubled.wav";
        f.channels = MakeStereoVoice();
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::size_t frames = f.channels[0].size();
        std::vector<float> interleaved(frames * 2);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                interleaved[2 * i + c] = f.channels[c][i];
        SNDFILE* file = sf_open(f.in.c_str(), SFM_WRITE, &info);
        if (file != nullptr) {
            (void)sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
            sf_close(file);
        }
        // The module gets what the host reads back: the samples quantised to 16 bits.
        file = sf_open(f.in.c_str(), SFM_READ, &info);
        if (file != nullptr) {
            (void)sf_readf_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
            sf_close(file);
        }
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                f.channels[c][i] = interleaved[2 * i + c];
        return f;
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(fixture.folder, ignored);
        }
    } cleanup;
    return fixture;
}

/// The exit code of `tessaly process IN OUT --module MODULE`, standard output and error discarded.
int RunCommand(const char* module) {
    const Fixture& f = Voice();
    const std::string in = f.in.string(), out = f.out.string();
    const char* argv[] = {VN_TESSALY, "process", in.c_str(), out.c_str(), "--module", module, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, VN_TESSALY, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Seconds the module's own work takes in this process, or a negative value when it refuses.
double ModuleWorkSeconds(const char* module) {
    const Fixture& f = Voice();
    // The host's copy of the input with the latency tail: made before the clock starts.
    std::vector<std::vector<float>> audio = f.channels;
    const auto started = std::chrono::steady_clock::now();
    {
        StandaloneHost::ModuleClient client;
        if (!client.Load(module) || client.Create(static_cast<float>(kRate), true) != Host::Status::Success)
            return -1.0;
        const uint32_t latency = client.Latency();
        for (auto& channel : audio)
            channel.resize(channel.size() + latency, 0.0f);
        const std::size_t total = audio[0].size();
        client.Start();
        float* pointers[2];
        for (std::size_t done = 0; done < total;) {
            const auto count = static_cast<uint32_t>(std::min<std::size_t>(kBlock, total - done));
            pointers[0] = audio[0].data() + done;
            pointers[1] = audio[1].data() + done;
            if (client.Process(pointers, count) != Host::Status::Success) return -1.0;
            done += count;
        }
        client.Stop();
    }
    benchmark::DoNotOptimize(audio[0].data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_StandaloneCommand(benchmark::State& state, const char* module) {
    (void)Voice();
    if (ModuleWorkSeconds(module) < 0.0) {  // also warms the page cache and the module's first load
        state.SkipWithError("the module creates no instance");
        return;
    }
    double commandSeconds = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const int code = RunCommand(module);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (code != 0) {
            state.SkipWithError(("tessaly exited with " + std::to_string(code)).c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        commandSeconds += elapsed;
    }
    double moduleSeconds = 0.0;
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        moduleSeconds += ModuleWorkSeconds(module);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["realtime_factor"] = kSeconds * runs / commandSeconds;
    state.counters["module_seconds"] = moduleSeconds / runs;
    state.counters["host_share_percent"] =
        100.0 * std::max(0.0, commandSeconds - moduleSeconds) / commandSeconds;
}

BENCHMARK_CAPTURE(BM_StandaloneCommand, product, VN_PRODUCT_MODULE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
#ifdef VN_TEST_MODULE
// The test instance (a delayed pass-through) costs almost nothing: its row is nearly all host.
BENCHMARK_CAPTURE(BM_StandaloneCommand, test_module, VN_TEST_MODULE)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif

}  // namespace
