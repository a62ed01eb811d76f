#pragma once

// For the X11 tests of the module's own windows: a private X server with two connections, the code's own
// and a driver's that plays the person through XTest, and screenshots of an area of the root window written
// as PNGs for a person to look at.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/registry/scratch_hives.h"
#include "platform/windowing/x11/xvfb_test_support.h"

#include "ui/core/geometry/geometry.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace UI::Native::Testing {

/// The server and both connections; `error` says what failed when either connection is missing. Fonts come
/// from the test font list.
struct XvfbSession {
    Platform::Registry::ScratchHives hives;
    std::optional<Windowing::Testing::XvfbServer> server;
    Display* display = nullptr;
    Display* driver = nullptr;
    std::string error;

    XvfbSession() {
        ::Platform::Fonts::UseTestFontList();
        auto started = Windowing::Testing::XvfbServer::Start();
        if (!started) {
            error = started.error();
            return;
        }
        server.emplace(std::move(*started));
        display = XOpenDisplay(server->DisplayName().c_str());
        driver = XOpenDisplay(server->DisplayName().c_str());
        if (display == nullptr || driver == nullptr) error = "cannot connect to " + server->DisplayName();
    }
    ~XvfbSession() {
        if (driver != nullptr) XCloseDisplay(driver);
        if (display != nullptr) XCloseDisplay(display);
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;
};

/// Writes the root window's area (inclusive) to folder/name; false when it cannot be read or written.
inline bool WriteScreenPng(Display* display, const Rect& area, const std::string& folder, const char* name) {
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.left, area.top, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    Bmp::Bitmap bitmap(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const size_t i = static_cast<size_t>(y) * w + x;
            bitmap.red[i] = static_cast<float>((p >> 16) & 0xFF);
            bitmap.green[i] = static_cast<float>((p >> 8) & 0xFF);
            bitmap.blue[i] = static_cast<float>(p & 0xFF);
        }
    XDestroyImage(image);
    std::filesystem::create_directories(folder);
    return EncodePNG(String(folder + "/" + name), bitmap, false, PngEncodeOptions{}) == PngEncodeResult::Written;
}

}  // namespace UI::Native::Testing
