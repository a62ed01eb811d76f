#pragma once

// A private X server for one test: Xvfb on a display it picks itself (-displayfd), one 1280×1024 screen
// (24 bits deep unless a test asks for another depth), no TCP. The test's DISPLAY points at it while it runs;
// it is stopped by its process id when the object goes (also when the test failed), and it dies with the test
// process should that crash.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, without its macros in every test that includes this

namespace Windowing::Testing {

class XvfbServer {
public:
    /// Starts the server and waits (at most a minute, for a loaded machine) until it accepts clients. The
    /// error says what failed.
    [[nodiscard]] static std::expected<XvfbServer, std::string> Start(int depth = 24);

    XvfbServer(XvfbServer&& other) noexcept;
    XvfbServer& operator=(XvfbServer&&) = delete;
    ~XvfbServer() { Stop(); }

    /// ":N".
    [[nodiscard]] const std::string& DisplayName() const noexcept { return display; }
    [[nodiscard]] pid_t ProcessId() const noexcept { return pid; }

    /// Ends the server and waits for it; nothing once it has ended.
    void Stop() noexcept;

private:
    XvfbServer(pid_t pid, std::string display) : pid(pid), display(std::move(display)) {}

    pid_t pid = -1;
    std::string display;
};

/// Runs `step` (a sync with the server and one dispatch, say) until `done` holds; false only after a bound
/// that no event on a loaded machine needs (a minute).
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step);

/// The top-level window whose title (WM_NAME) is `title`, or 0 when none has it yet.
[[nodiscard]] unsigned long FindTopLevel(_XDisplay* display, const char* title);

/// Asks `window` to close as a window manager does (WM_DELETE_WINDOW), and waits for the server to have it.
void AskToClose(_XDisplay* display, unsigned long window);

/// Writes 0x??RRGGBB pixels, row by row, as an RGB PNG for a person to look at (the folder is made);
/// false when the file could not be written.
[[nodiscard]] bool WriteRgbPng(const std::filesystem::path& path, const std::vector<uint32_t>& argb,
                               int width, int height);

}  // namespace Windowing::Testing
