// The shell's host window inside a real X11 parent on a private server: a child of the parent, and its
// opacity on the parent's top level only when another window owns that top level.

#include <gtest/gtest.h>

#include <optional>

#include "editor/shell/main_plugin_window.h"
#include "editor/shell/shell_test_support.h"
#include "editor/shell/x11_root_opacity.h"
#include "platform/windowing/run_loop.h"
#include "platform/windowing/x11/xvfb_test_support.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace UI {
namespace {

/// _NET_WM_WINDOW_OPACITY of the window, or none.
std::optional<unsigned long> OpacityOf(Display* display, ::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    if (XGetWindowProperty(display, window, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr || count != 1) {
        if (data != nullptr) XFree(data);
        return std::nullopt;
    }
    const unsigned long value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

TEST(ShellOnX11, OpensAsAChildOfItsParentAndLayersOnlyAnOwnedTopLevel) {
    const bool scratch = Testing::FrameFixture::UseScratchRegistry();
    (void)scratch;
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Windowing::RunLoop loop;
    auto factory = Native::PlatformSupportFactoryX11::Connect(loop, server->DisplayName());
    ASSERT_NE(factory, nullptr);
    Native::PlatformSupportFactoryImpl* previous = Native::PlatformSupportFactoryImpl::SetInstance(factory.get());
    Display* display = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    const ::Window root = DefaultRootWindow(display);
    const ::Window owner = XCreateSimpleWindow(display, root, 0, 0, 300, 200, 0, 0, 0);
    {
        Testing::FakeEditorHost host;
        auto canvas = std::make_shared<Canvas>("TESSALY");
        for (const bool owned : {true, false}) {
            SCOPED_TRACE(owned);
            const ::Window top = XCreateSimpleWindow(display, root, 0, 0, 500, 400, 0, 0, 0);
            if (owned) XSetTransientForHint(display, top, owner);
            XMapWindow(display, top);
            XMapWindow(display, owner);
            XSync(display, False);
            MainPluginWindow window(canvas.get(), Native::ToNative(static_cast<Windowing::WindowId>(top)), Point{0, 0},
                                    &host, {});
            UseX11RootOpacity(window, display);
            const auto native = static_cast<::Window>(Native::ToWindowId(window.GetHostWindow()->GetNativeWindow()));
            ::Window queriedRoot = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            ASSERT_NE(XQueryTree(display, native, &queriedRoot, &parent, &children, &count), 0);
            if (children != nullptr) XFree(children);
            EXPECT_EQ(parent, top);

            window.SetWindowOpacity(10);
            XSync(display, False);
            EXPECT_EQ(window.GetWindowOpacity(), 26);
            // The floor: 51 of 255, not 26.
            EXPECT_EQ(OpacityOf(display, top), owned ? std::optional<unsigned long>(51ul * 0xFFFFFFFFul / 255ul)
                                                     : std::nullopt);
            window.SetWindowOpacity(100);
            XSync(display, False);
            EXPECT_EQ(window.GetWindowOpacity(), 255);
            EXPECT_EQ(OpacityOf(display, top), std::nullopt);
        }
    }
    XCloseDisplay(display);
    Native::PlatformSupportFactoryImpl::SetInstance(previous);
}

}  // namespace
}  // namespace UI
