/*
 * Copies a block of pixels to a window through a temporary XImage that borrows the caller's
 * memory.
 */
#include "ui/native/menus/x11_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace UI::Native {

void PutArgbPixels(_XDisplay* display, unsigned long window, const std::vector<uint32_t>& pixels, int32_t width,
                   int32_t height) {
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    if ((depth != 24 && depth != 32) || pixels.size() < static_cast<size_t>(width) * height || width <= 0 || height <= 0)
        return;
    // Wraps the pixels without copying them. Rows have no padding: a width of 100 gives 400 bytes
    // per line.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels.data())),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr) return;
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;  // the caller's pixels, not Xlib's to free
    XDestroyImage(image);
    // Waits until the server has handled the drawing, so the pixels are in place when this
    // returns.
    XSync(display, False);
}

}  // namespace UI::Native
