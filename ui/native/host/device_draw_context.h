#pragma once

// The drawing context of a host window that shows its pixels itself: it draws as UI::MemoryDrawContext
// does and presents its buffer straight to the window through the window layer, whose presenter uses the
// fast surface (an MIT-SHM image on X11) and falls back to plain puts. Only the dirty rects go out, except
// the first present after the buffer was made again, which shows the whole buffer. UI thread only.

#include "platform/windowing/window_system.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

class DeviceDrawContext : public MemoryDrawContext {
public:
    /// Presents to `window` of `system`, which must outlive the context.
    DeviceDrawContext(String name, Windowing::WindowSystem& system, Windowing::WindowId window);

    /// Shows the logical rects (clamped to the logical area) of the buffer; the window arguments are
    /// those of the context. Then the logical size is forgotten until the next SetSize, as for every memory
    /// context.
    void Present(const std::vector<Rect>& rects, Native::WindowHandle window,
                 Native::DeviceContextHandle dc) override;
    void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContextHandle dc) override;
    /// A new buffer: the next present shows all of it.
    void Reallocate(const Size& logicalSize, float scale) override;

private:
    void Show(const std::vector<Rect>& rects);

    Windowing::WindowSystem& system;
    Windowing::WindowId window;
    bool needsFullUpload = true;
};

}  // namespace UI
