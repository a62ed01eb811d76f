/*
 * Produces the editor's picture in three stages: bring the headless window to the wanted scale,
 * paint and read its pixels back, then copy the OpenGL windows' frames over them. CaptureGL needs
 * two threads, since one waits for a frame while the calling thread paints it. DispatchAll runs
 * the event loop dry between steps, so that the effects of one are there for the next. A changed
 * display scale stays set afterwards.
 */
#include "editor/shell/editor_snapshot.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <thread>

#include "editor/shell/main_plugin_window.h"
#include "platform/windowing/headless/headless_window_system.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/native_opengl_window.h"

namespace UI {

namespace {

void DispatchAll(Windowing::HeadlessWindowSystem& system) {
    while (system.Loop().DispatchOnce()) {
    }
}

/// The GL window's next frame: the capture waits on another thread while this one paints, because the
/// window draws its GL on the UI thread.
std::vector<uint32_t> CaptureGL(NativeOpenGLWindow& visualization, Frame& frame,
                                Windowing::HeadlessWindowSystem& system, int timeoutMs) {
    auto* child = dynamic_cast<Flarion::EglHeadlessWindow*>(visualization.GetChildWindow());
    if (child == nullptr) return {};
    std::atomic<bool> done{false};
    // The lambda uses `child`, `done` and `timeoutMs` by reference, so the function may not return
    // before the task ends; `captured.get()` below waits for it.
    auto captured = std::async(std::launch::async, [&] {
        auto pixels = child->CaptureFrame(0, timeoutMs);
        done = true;
        return pixels;
    });
    // `done` is set for an empty result too, so a failed capture also ends the loop. Past the
    // deadline painting stops, and the capture's own timeout bounds the wait in `get()`.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < until) {
        visualization.Invalidate(visualization.GetLocalRect(), true);
        frame.Paint(true);
        DispatchAll(system);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return captured.get();
}

}  // namespace

std::optional<EditorPicture> CaptureEditorPicture(MainPluginWindow& window, Windowing::HeadlessWindowSystem& system,
                                                  float scale, int timeoutMs) {
    auto* layer = dynamic_cast<Native::LayerHostWindow*>(window.GetHostWindow());
    // The range is written negated so that NaN, for which both comparisons are false, is refused
    // too.
    if (layer == nullptr || layer->WindowId() == 0 || !(scale >= 1 && scale <= 4)) return std::nullopt;
    DSPFrame& frame = window.GetDSPFrame();
    if (system.DisplayScale(layer->WindowId()) != scale) {
        // The window's client is in device pixels: the frame keeps its size in view units.
        const Rect r = frame.GetFrameRect();
        Windowing::Rect client = system.GetGeometry(layer->WindowId());
        // Right and bottom are inclusive, hence the + 1: a frame from 0 to 799 is 800 units wide,
        // and at scale 1.5 the client becomes 1200 pixels.
        client.width = static_cast<int32_t>(std::lround(static_cast<float>(r.right - r.left + 1) * scale));
        client.height = static_cast<int32_t>(std::lround(static_cast<float>(r.bottom - r.top + 1) * scale));
        system.SetDisplayScale(layer->WindowId(), scale);
        system.SetGeometry(layer->WindowId(), client);
        DispatchAll(system);
        layer->ApplyClientSize();
        frame.HandleScaleChange();
        frame.Invalidate(nullptr, {0, r.right - r.left, 0, r.bottom - r.top}, true);
    }
    DispatchAll(system);
    frame.Paint(true);
    DispatchAll(system);
    std::vector<NativeOpenGLWindow*> glWindows;
    for (Window* w : frame.GetTopLevelWindows())
        if (auto* gl = dynamic_cast<NativeOpenGLWindow*>(w); gl != nullptr && gl->IsVisibleOnScreen()) glWindows.push_back(gl);

    const Windowing::Rect client = system.GetGeometry(layer->WindowId());
    EditorPicture picture;
    picture.width = client.width;
    picture.height = client.height;
    picture.pixels = system.ReadPixels(layer->WindowId(), {0, 0, picture.width, picture.height});
    // The indexing below relies on width times height pixels, so a short or empty read gives no
    // picture at all.
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return std::nullopt;

    for (NativeOpenGLWindow* glWindow : glWindows) {
        const std::vector<uint32_t> gl = CaptureGL(*glWindow, frame, system, timeoutMs);
        auto* child = dynamic_cast<Flarion::EglHeadlessWindow*>(glWindow->GetChildWindow());
        if (child == nullptr || gl.empty()) continue;
        const UI::Size size = child->GetSize();
        // The size is asked after the capture and may no longer belong to it; only a matching
        // pixel count keeps sy * width + sx inside `gl`.
        if (static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) != gl.size()) continue;
        // The square in device pixels; the framebuffer is stretched to it when their sizes differ.
        const Rect square = glWindow->GetFrameRect();
        const int32_t left = static_cast<int32_t>(static_cast<float>(square.left) * scale);
        const int32_t top = static_cast<int32_t>(static_cast<float>(square.top) * scale);
        const int32_t width = static_cast<int32_t>(static_cast<float>(square.right - square.left + 1) * scale);
        const int32_t height = static_cast<int32_t>(static_cast<float>(square.bottom - square.top + 1) * scale);
        for (int32_t y = 0; y < height && top + y < picture.height; ++y)
            for (int32_t x = 0; x < width && left + x < picture.width; ++x) {
                // Nearest-neighbour sampling in integers: with a 200 pixel framebuffer over a 300
                // pixel square, x = 299 reads column 199, so the last column is never passed.
                const int32_t sx = x * size.width / width;
                const int32_t sy = y * size.height / height;
                picture.pixels[static_cast<std::size_t>((top + y) * picture.width + left + x)] =
                    gl[static_cast<std::size_t>(sy * size.width + sx)] | 0xFF000000u;
            }
    }
    return picture;
}

}  // namespace UI
