#pragma once

// tessaly's editor commands: `edit` opens the effect's editor in a real X11 window, `screenshot` renders it
// headless to a PNG.

#include <string>

namespace StandaloneHost {

struct EditorCommandOptions {
    std::string output;      // screenshot: the PNG
    std::string statePath;   // may be empty
    std::string modulePath;
    int32_t width = 500, height = 400;  // asked of the editor, which may take another size
    float scale = 1.0f;
};

/// One instance, audio-less but started, its editor in a top-level window until that window closes; the
/// state file is restored when it exists and written back (atomically) at the close. Exit code.
[[nodiscard]] int RunEditor(const EditorCommandOptions& options);
/// One frame of the headless editor at the display scale, written atomically. Exit code.
[[nodiscard]] int RunScreenshot(const EditorCommandOptions& options);

}  // namespace StandaloneHost
