#pragma once

// Test support: a view window in its own host window on a private X server (the tests' fonts, a scratch
// registry, the X11 platform door for the session's length), with waits that pump the run loop, pixel reads
// from the server and clicks injected through XTest. Include it after GoogleTest and our headers: Xlib's
// macros (None, Bool, Cursor) would break them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"

#include "platform/windowing/x11/x11_window_system.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/extensions/XTest.h>

namespace Plexa::Testing {

class X11ViewSession {
public:
    X11ViewSession() { error = session.Error(); }  // error comes first among the members
    ~X11ViewSession() { window.reset(); }
    X11ViewSession(const X11ViewSession&) = delete;
    X11ViewSession& operator=(const X11ViewSession&) = delete;

    /// Empty when the server and the door are up.
    std::string error;

    [[nodiscard]] Windowing::X11WindowSystem& System() { return session.System(); }

    /// Runs the loop until done holds; false after the wait's limit.
    bool WaitFor(const std::function<bool()>& done) { return session.WaitFor(done); }

    /// Opens the view window at rect in its own host window on a black frame and waits until it shows.
    bool Open(RectF rect) {
        auto canvas = std::make_shared<UI::Canvas>("Views");
        const auto host = NativeViewHost::Make(canvas.get(), "Views");
        if (host == nullptr) return false;
        window = std::make_shared<Window>();
        window->Create(canvas, rect, host);
        native = static_cast<UI::Native::LayerHostWindow&>(host->GetHostWindow()).WindowId();
        if (native == 0 || !WaitFor([&] { return System().IsVisible(native); })) return false;
        window->GetFrame()->backgroundColor = 0xFF000000;
        return true;
    }

    /// Waits until every probe shows its 0xRRGGBB on the server, writes the picture for a person to look at
    /// and checks the probes.
    void ExpectPixels(const std::vector<std::pair<Windowing::Point, uint32_t>>& probes, int32_t w, int32_t h,
                      const char* name) {
        std::vector<uint32_t> pixels;
        const auto matches = [&] {
            pixels = System().ReadPixels(native, {0, 0, w, h});
            if (pixels.size() != static_cast<std::size_t>(w * h)) return false;
            for (const auto& [p, colour] : probes)
                if ((pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF) != colour) return false;
            return true;
        };
        (void)WaitFor(matches);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
        WritePng(pixels.data(), w, h, w, name);
        for (const auto& [p, colour] : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            EXPECT_EQ(pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF, colour);
        }
    }

    /// A left click at a point of the window, through the server.
    void Click(Windowing::Point at) {
        Display* display = System().NativeDisplay();
        const Windowing::Point screen = System().ClientToScreen(native, at);
        XTestFakeMotionEvent(display, 0, screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    std::shared_ptr<Window> window;
    Windowing::WindowId native = 0;

private:
    // The tests' fonts, the driver and the scratch registry come before the server and the door.
    static bool Prepare() {
        Platform::Fonts::UseTestFontList();
        Flarion::Testing::KeepMesaDriverLoaded();
        return UI::Testing::FrameFixture::UseScratchRegistry();
    }

    bool prepared = Prepare();
    UI::Native::Testing::X11HostSession session;
};

}  // namespace Plexa::Testing
