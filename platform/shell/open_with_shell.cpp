#include "platform/shell/open_with_shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace Platform::Shell {
namespace {

// xdg-open hands the target to the desktop's handler and returns at once; only its generic fallback runs a
// browser in the foreground. Past this wait the opener counts as having taken the request.
constexpr auto kOpenerWait = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

struct OpenerState {
    std::mutex mutex;
    std::string program = kDefaultOpener;
    // Openers still running after the wait: reaped on later calls so that no zombie process lingers.
    std::vector<pid_t> pending;
};

OpenerState& State() {
    static OpenerState state;
    return state;
}

void ReapPending(OpenerState& state) {
    const std::lock_guard lock(state.mutex);
    std::erase_if(state.pending, [](pid_t pid) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        return result != 0;  // exited, or already reaped by the host (ECHILD)
    });
}

}  // namespace

bool OpenWithShell(std::string_view target) {
    if (target.empty() || target.find('\0') != std::string_view::npos) return false;
    OpenerState& state = State();
    ReapPending(state);
    std::string program = OpenerProgram();
    std::string argument(target);
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + kOpenerWait;
    for (;;) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (result < 0 && errno != EINTR) {
            // A host that reaps every child itself leaves us no status: the opener did start.
            return errno == ECHILD;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    const std::lock_guard lock(state.mutex);
    state.pending.push_back(pid);
    return true;
}

void SetOpenerProgram(std::string program) {
    OpenerState& state = State();
    const std::lock_guard lock(state.mutex);
    state.program = program.empty() ? std::string(kDefaultOpener) : std::move(program);
}

std::string OpenerProgram() {
    OpenerState& state = State();
    const std::lock_guard lock(state.mutex);
    return state.program;
}

}  // namespace Platform::Shell
