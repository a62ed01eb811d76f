#pragma once

// The picture of an open editor on the headless back end: one frame painted, the window's pixels read back
// and the editor's OpenGL windows (EGL framebuffers, not part of the window's pixels) laid over them. What
// the headless screenshot and the tests look at. UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

namespace Windowing {
class HeadlessWindowSystem;
}

namespace UI {

class MainPluginWindow;

struct EditorPicture {
    int32_t width = 0;
    int32_t height = 0;
    /// 0xAARRGGBB rows from the top, alpha FF.
    std::vector<uint32_t> pixels;
};

/// At display scale `scale` (device pixels per view unit): the picture is the editor's size times it. None
/// when the editor has no headless window or the scale is not in 1 to 4. Without a GL frame within
/// timeoutMs a GL window's square keeps what the window shows under it.
[[nodiscard]] std::optional<EditorPicture> CaptureEditorPicture(MainPluginWindow& window,
                                                                Windowing::HeadlessWindowSystem& system,
                                                                float scale = 1, int timeoutMs = 3000);

}  // namespace UI
