/*
 * Sends the memory context's pixel buffer to a window. Both present calls go through Show, which
 * turns logical rectangles into pixel ones; the flag that Reallocate sets and Show clears makes it
 * send the whole buffer instead.
 */
#include "ui/native/host/device_draw_context.h"

#include "ui/core/helpers/rect_ops.h"

namespace UI {

DeviceDrawContext::DeviceDrawContext(String name, Windowing::WindowSystem& system, Windowing::WindowId window)
    : MemoryDrawContext(std::move(name)), system(system), window(window) {}

void DeviceDrawContext::Reallocate(const Size& logicalSize, float scale) {
    MemoryDrawContext::Reallocate(logicalSize, scale);
    needsFullUpload = true;
}

void DeviceDrawContext::Present(const std::vector<Rect>& rects, Native::WindowHandle,
                                Native::DeviceContextHandle) {
    Show(rects);
    // Comes after Show, which reads the logical size and shows nothing once it is empty.
    InvalidateLogicalSize();
}

void DeviceDrawContext::PresentRect(const Rect& rect, Native::WindowHandle, Native::DeviceContextHandle) {
    Show({rect});
}

void DeviceDrawContext::Show(const std::vector<Rect>& rects) {
    const auto bitmap = GetBitmap();
    const Size logical = LogicalSize();
    if (bitmap && bitmap->Bits() && logical.width > 0 && logical.height > 0) {
        const Size pixels = bitmap->GetSize();
        const Windowing::PixelView view{reinterpret_cast<const uint8_t*>(bitmap->Bits()), pixels.width,
                                        pixels.height, bitmap->Stride() * 4};
        std::vector<Windowing::Rect> dirty;
        // With a full upload due, the list stays empty, which asks for the whole buffer.
        if (!needsFullUpload) {
            const Rect area = Rect::FromXYWH(0, 0, logical.width, logical.height);
            for (const Rect& r : rects) {
                const Rect clamped = Intersect(r, area);
                if (!IsValid(clamped)) continue;
                const Rect d = clamped.Scale(GetScale());
                dirty.push_back({d.left, d.top, Width(d), Height(d)});
            }
        }
        // An empty list shows the whole buffer; with nothing valid to show there is nothing to do.
        if (needsFullUpload || !dirty.empty()) system.Present(window, view, dirty);
        // Reached only with a bitmap and a logical size, so a present that comes too early leaves
        // the full upload due.
        needsFullUpload = false;
    }
}

}  // namespace UI
