/*
 * Runs a throwaway Xvfb process for a test, with a few helpers around it. Start forks the server,
 * learns its display number through a pipe and puts it into DISPLAY; an XvfbServer object owns the
 * child, and its destructor ends it through Stop. FindTopLevel and AskToClose work on a display
 * the caller has opened, and WaitUntil repeats a step until a condition holds. WriteRgbPng stands
 * apart and only writes pixels to disk.
 */
#include "platform/windowing/x11/xvfb_test_support.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/kernel/wait_test_support.h"
#include "platform/png/png_codec.h"

namespace Windowing::Testing {

namespace {

constexpr int kDisplayFd = 3;  // the child's descriptor on which Xvfb writes its display number
// A loaded machine can take many seconds to start a server; one that never reports is a fault.
constexpr auto kStartTimeout = ::Testing::kGenerousWait;

// Tries the directories of PATH in turn: with "/a:/b" it tests the program in /a, then in /b, and
// stops because the last piece has no colon. An empty piece before a colon means the current
// directory. An empty result means not found.
std::string FindOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return {};
}

}  // namespace

std::expected<XvfbServer, std::string> XvfbServer::Start(int depth) {
    const std::string program = FindOnPath("Xvfb");
    if (program.empty()) return std::unexpected("Xvfb is not installed (scripts/install-deps.sh)");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    const std::string fdText = std::to_string(kDisplayFd);
    const std::string screen = "1280x1024x" + std::to_string(depth);
    // Built before the fork because a vector may allocate, which the child must not do.
    std::vector<const char*> argv = {program.c_str(), "-displayfd", fdText.c_str(), "-screen", "0",
                                     screen.c_str(),  "-nolisten",  "tcp",          nullptr};
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::unexpected(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come, so the child
        // checks that it still has the same parent.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], kDisplayFd);  // dup2 clears close-on-exec on the copy
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // With the parent's own write end left open, a server that dies early would give no end of
    // file and would look merely slow until the timeout.
    close(fds[1]);
    // Owns the child from here on, so the early returns below also stop and reap it.
    XvfbServer server(child, {});

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // The number may arrive in pieces; the newline marks it complete. "99\n" becomes display
    // ":99".
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            close(fds[0]);
            return std::unexpected("Xvfb did not report a display within " +
                                   std::to_string(kStartTimeout.count()) + " s");
        }
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            close(fds[0]);
            return std::unexpected("Xvfb ended before it reported a display");
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    number.pop_back();
    server.display = ":" + number;
    setenv("DISPLAY", server.display.c_str(), 1);
    return server;
}

// Leaves -1 behind, so the destructor of the moved-from object does not stop the server.
XvfbServer::XvfbServer(XvfbServer&& other) noexcept
    : pid(std::exchange(other.pid, -1)), display(std::move(other.display)) {}

void XvfbServer::Stop() noexcept {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Xvfb ends within milliseconds of SIGTERM; one that hangs is killed after two seconds.
    for (int i = 0; i < 200; ++i) {
        // With WNOHANG the call gives 0 while the server still runs; the process id comes back
        // once it has ended and been reaped.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Tests the condition before the deadline on each turn, so a step that succeeds late still counts.
// A step that blocks is not cut short.
bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + ::Testing::kGenerousWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
    }
    return true;
}

unsigned long FindTopLevel(Display* display, const char* title) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    // Looks only at direct children of the root, so a window that a window manager has put inside
    // a frame is not found.
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

void AskToClose(Display* display, unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With NoEventMask the server sends the event to the client that created the window, whatever
    // events that client has selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

bool WriteRgbPng(const std::filesystem::path& path, const std::vector<uint32_t>& argb, int width,
                 int height) {
    std::filesystem::create_directories(path.parent_path());
    const auto png =
        Platform::Png::WriteArgb(argb, static_cast<uint32_t>(width), static_cast<uint32_t>(height), false);
    if (!png) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
    // fclose stands first so that it runs even after a short write; it can fail itself when the
    // last buffered bytes cannot be written.
    return std::fclose(file) == 0 && written;
}

}  // namespace Windowing::Testing
