/*
 * Spawns a child whose standard output is a pipe, drains that pipe to its end, and only then reaps
 * the child and judges its status. The order matters: waiting first would deadlock once the output
 * filled the pipe. The two small structs release the descriptors and the spawn actions on each
 * early return.
 */
#include "platform/shell/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace Platform::Shell {
namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
};

struct FileActions {
    posix_spawn_file_actions_t actions;
    bool ready = posix_spawn_file_actions_init(&actions) == 0;
    ~FileActions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
};

}  // namespace

std::optional<std::string> RunAndReadOutput(const std::vector<std::string>& argv, std::size_t maxBytes) {
    if (argv.empty()) return std::nullopt;
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (auto& argument : copies) {
        if (argument.find('\0') != std::string::npos) return std::nullopt;
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    Pipe out;
    if (pipe2(out.fds, O_CLOEXEC) != 0) return std::nullopt;
    FileActions files;
    if (!files.ready || posix_spawn_file_actions_adddup2(&files.actions, out.fds[1], STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
        return std::nullopt;
    pid_t pid = 0;
    if (posix_spawnp(&pid, pointers[0], &files.actions, nullptr, pointers.data(), environ) != 0) return std::nullopt;
    // The parent's copy of the write end has to go before the loop, or read would never report end
    // of file. The -1 keeps the destructor from closing the same number twice.
    close(out.fds[1]);
    out.fds[1] = -1;

    std::string text;
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(out.fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // With maxBytes 9 and ten bytes read, 0 + 10 > 9 sets the flag. It stays set, so later
        // chunks are drained but not kept.
        if (text.size() + static_cast<std::size_t>(got) > maxBytes) tooLong = true;
        if (!tooLong) text.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

}  // namespace Platform::Shell
