/*
 * Puts rectangles of a window's pixels on the screen by two routes that share one GC.
 * PrepareSurface keeps a shared-memory image of the window's size in image and segment, and
 * PutFast copies into it and has the server read from there, so Ready must come before a fast put.
 * PutPlain needs no surface and sends the pixels over the connection. Attaching and both puts run
 * under an error trap, so a window that vanishes meanwhile only makes the put fail.
 */
#include "platform/windowing/x11/x11_present_device.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/windowing/x11/x11_error_trap.h"

namespace Windowing {

namespace {

// Spreads an 8-bit channel over a visual's mask.
unsigned long ToMask(uint32_t channel, unsigned long mask) noexcept {
    // An empty mask has no lowest bit, and the shift below would be as wide as the type.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // For the 5-bit mask 0xF800 a channel of 0xFF becomes 31, and shifted up by 11 it fills the
    // mask; the low three bits are dropped.
    const unsigned long value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (value << shift) & mask;
}

// Both buffers use the same coordinates and 4 bytes a pixel, so each rectangle must lie within
// both. Rows are copied one by one because the strides may differ.
void CopyRows(const PixelView& pixels, const Rect& r, char* destination, int destinationStride) {
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        std::memcpy(destination + static_cast<std::ptrdiff_t>(y) * destinationStride + r.x * 4,
                    pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride + r.x * 4,
                    static_cast<std::size_t>(r.width) * 4);
    }
}

}  // namespace

bool X11PresentDevice::IsBgraVisual(Display* display, Visual* visual, int depth) noexcept {
    if (visual->c_class != TrueColor || (depth != 24 && depth != 32)) return false;
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    // A pixel 0x00RRGGBB stored lowest byte first is B, G, R, X in memory.
    if (ImageByteOrder(display) != LSBFirst) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirtyTwo = false;
    for (int i = 0; i < count; ++i) {
        // Depth 24 may also be stored packed in 3 bytes, so the storage size is checked apart from
        // the depth.
        if (formats[i].depth == depth) thirtyTwo = formats[i].bits_per_pixel == 32;
    }
    if (formats) XFree(formats);
    return thirtyTwo;
}

X11PresentDevice::X11PresentDevice(Display* display, ::Window window, Visual* visual, int depth)
    : display(display), window(window), visual(visual), depth(depth) {
    gc = XCreateGC(display, window, 0, nullptr);
    bgra = IsBgraVisual(display, visual, depth);
    // The extension can be present and attaching still fail, as on a remote display;
    // PrepareSurface finds that out.
    shmAvailable = XShmQueryExtension(display) == True;
}

X11PresentDevice::~X11PresentDevice() {
    // Talks to the server, so the device must go before the display is closed.
    DropSurface();
    if (gc) XFreeGC(display, gc);
}

PresentDevice::Setup X11PresentDevice::PrepareSurface(int32_t width, int32_t height) {
    if (!bgra || !shmAvailable) return Setup::WrongFormat;
    // The surface is kept from one present to the next until the size changes.
    if (image && image->width == width && image->height == height) return Setup::Ready;
    DropSurface();
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return Setup::Failed;
    // The image comes first, without data, because its bytes_per_line decides how large the
    // segment must be.
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        image = nullptr;
        return Setup::Failed;
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    bool attached = false;
    if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
        // An attach error arrives later than the call. Asking the trap waits for it, so the
        // outcome is known before the segment is marked for removal.
        X11ErrorTrap trap(display);
        attached = XShmAttach(display, &segment) && !trap.Failed();
    }
    // Marked for removal now, the segment goes once both sides have detached, even if we crash.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
        // The pixels belonged to the segment, so the image gives up its pointer before it is
        // destroyed.
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
        return Setup::Failed;
    }
    return Setup::Ready;
}

void X11PresentDevice::DropSurface() {
    if (!image) return;
    // The server lets go first, and the sync makes sure that it has before our own mapping is
    // removed.
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = {};
}

bool X11PresentDevice::PutFast(const PixelView& pixels, std::span<const Rect> rects) {
    if (!image) return false;
    X11ErrorTrap trap(display);
    for (const Rect& r : rects) {
        CopyRows(pixels, r, image->data, image->bytes_per_line);
        // The last argument asks for no completion event, as the trap's sync already marks the end
        // of reading.
        XShmPutImage(display, window, gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                     static_cast<unsigned>(r.height), False);
    }
    // The server has read the segment once the sync returns, so the next present may overwrite it.
    return !trap.Failed();
}

void X11PresentDevice::PutPlain(const PixelView& pixels, std::span<const Rect> rects) {
    X11ErrorTrap trap(display);
    if (bgra) {
        // The buffer already has the visual's layout: one image over it, read in place, no copy.
        XImage* whole = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     const_cast<char*>(reinterpret_cast<const char*>(pixels.data)),
                                     static_cast<unsigned>(pixels.width),
                                     static_cast<unsigned>(pixels.height), 32, pixels.stride);
        if (whole) {
            for (const Rect& r : rects) {
                XPutImage(display, window, gc, whole, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                          static_cast<unsigned>(r.height));
            }
            whole->data = nullptr;  // not ours to free
            XDestroyImage(whole);
        }
    } else {
        for (const Rect& r : rects) {
            // With a row size of 0 Xlib works it out from width and depth, so the buffer can be
            // allocated only afterwards.
            XImage* converted =
                XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), 32, 0);
            if (!converted) continue;
            std::vector<char> data(static_cast<std::size_t>(converted->bytes_per_line) * r.height);
            converted->data = data.data();
            for (int32_t y = 0; y < r.height; ++y) {
                const uint8_t* row =
                    pixels.data + static_cast<std::ptrdiff_t>(r.y + y) * pixels.stride + r.x * 4;
                for (int32_t x = 0; x < r.width; ++x) {
                    const uint8_t* p = row + x * 4;
                    // The fourth byte of the source is ignored. XPutPixel sees to the image's own
                    // pixel size and byte order.
                    XPutPixel(converted, x, y,
                              ToMask(p[2], visual->red_mask) | ToMask(p[1], visual->green_mask) |
                                  ToMask(p[0], visual->blue_mask));
                }
            }
            XPutImage(display, window, gc, converted, 0, 0, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height));
            // The vector owns this memory; XDestroyImage would otherwise free it a second time.
            converted->data = nullptr;
            XDestroyImage(converted);
        }
    }
    (void)trap.Failed();  // a window that went meanwhile shows nothing; its destruction is reported apart
}

}  // namespace Windowing
