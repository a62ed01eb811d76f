// The editor's start-up as a user meets it, each a whole `tessaly` command in a child process:
// - BM_ScreenshotCommand: the first picture, headless (`tessaly screenshot`), timed on the child's CPU (user
//   + system), with its peak resident size;
// - BM_EditFirstPicture: `tessaly edit` on a private X server, timed from the start of the command until its
//   window shows the editor's header colour (start-up, module, instance, editor and the first paint), with
//   the child's resident size and CPU at that moment. The window is then asked to close.
// Both include the GL driver (Mesa's llvmpipe here), which is most of the CPU and the resident size.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/windowing/x11/xvfb_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kHeaderColour = 0x1E2228;  // the editor's header, at (250, 10) of its window

// A folder of this process's own for the pictures and state the commands write, removed at exit.
struct BenchFolder {
    BenchFolder() : path(fs::temp_directory_path() / ("tessaly_editor_bench_" + std::to_string(getpid()))) {
        fs::create_directories(path);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& Folder() {
    static const BenchFolder folder;
    return folder.path;
}

/// Starts `tessaly` with `args`, its output discarded; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all{VN_TESSALY};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--module", VN_PRODUCT_MODULE});
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, VN_TESSALY, &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

void BM_ScreenshotCommand(benchmark::State& state) {
    const std::string out = (Folder() / "first.png").string();
    double residentMb = 0.0;
    for (auto _ : state) {
        const pid_t child = Spawn({"screenshot", out});
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("tessaly screenshot failed");
            return;
        }
        state.SetIterationTime(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
        residentMb += static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_resident_mb"] = residentMb / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScreenshotCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

bool ShowsHeader(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 250, 10, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const bool header = (XGetPixel(image, 0, 0) & 0xFFFFFF) == kHeaderColour;
    XDestroyImage(image);
    return header;
}

/// The child's resident size (MB) and CPU seconds so far, from /proc.
std::pair<double, double> ResidentAndCpu(pid_t child) {
    double residentMb = 0.0, cpu = 0.0;
    if (FILE* file = std::fopen(("/proc/" + std::to_string(child) + "/statm").c_str(), "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(file, "%ld %ld", &pages, &resident) == 2)
            residentMb =
                static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
        std::fclose(file);
    }
    if (FILE* file = std::fopen(("/proc/" + std::to_string(child) + "/stat").c_str(), "r")) {
        unsigned long user = 0, system = 0;
        // Fields 14 and 15 (after the name in parentheses, which holds no space here).
        if (std::fscanf(file, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                        &system) == 2)
            cpu = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
        std::fclose(file);
    }
    return {residentMb, cpu};
}

void BM_EditFirstPicture(benchmark::State& state) {
    auto server = Windowing::Testing::XvfbServer::Start();
    if (!server) {
        state.SkipWithError(("no X server: " + server.error()).c_str());
        return;
    }
    setenv("DISPLAY", server->DisplayName().c_str(), 1);
    Display* display = XOpenDisplay(server->DisplayName().c_str());
    if (display == nullptr) {
        state.SkipWithError("the X server took no client");
        return;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window not yet mapped reads nothing
    const std::string statePath = (Folder() / "edit.state").string();
    double residentMb = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = Spawn({"edit", "--state", statePath});
        Window editor = 0;
        const bool shown = child > 0 && Windowing::Testing::WaitUntil(
                                            [&] {
                                                if (editor == 0)
                                                    editor =
                                                        Windowing::Testing::FindTopLevel(display, "Tessaly");
                                                return editor != 0 && ShowsHeader(display, editor);
                                            },
                                            [&] {
                                                XSync(display, False);
                                                usleep(1000);  // leaves the core to the child
                                            });
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!shown) {
            if (child > 0) kill(child, SIGKILL);
            state.SkipWithError("the editor showed no picture");
            break;
        }
        state.SetIterationTime(elapsed);
        const auto [resident, used] = ResidentAndCpu(child);
        residentMb += resident;
        cpu += used;
        Windowing::Testing::AskToClose(display, editor);
        int status = 0;
        if (!Windowing::Testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                           [] { usleep(1000); })) {
            kill(child, SIGKILL);
            (void)waitpid(child, nullptr, 0);
        }
    }
    XCloseDisplay(display);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["resident_mb"] = residentMb / runs;
    state.counters["cpu_seconds"] = cpu / runs;
}
BENCHMARK(BM_EditFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
