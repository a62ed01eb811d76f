// The shell's host window inside a real X11 parent on a private server: a child of the parent, and its
// opacity on the parent's top level only when another window owns that top level.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "editor/shell/main_plugin_window.h"
#include "editor/shell/shell_test_support.h"
#include "editor/shell/x11_parent_redraw.h"
#include "editor/shell/x11_root_opacity.h"
#include "ui/native/host/x11_host_session_test_support.h"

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

/// A private X server with the X11 back end installed, and a connection of the test's own as the host.
class ShellOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Error(), "");
        display = XOpenDisplay(session.DisplayName().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }

    bool scratchRegistry = Testing::FrameFixture::UseScratchRegistry();
    Native::Testing::X11HostSession session;
    Display* display = nullptr;
};

TEST_F(ShellOnX11, OpensAsAChildOfItsParentAndLayersOnlyAnOwnedTopLevel) {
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
}

TEST_F(ShellOnX11, TheFirstTickExposesTheParentAndAllItsChildrenOnce) {
    // The host's window with a child and a grandchild of its own, all listening for exposures.
    const ::Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 500, 0, 0, 0);
    const ::Window child = XCreateSimpleWindow(display, top, 0, 0, 50, 40, 0, 0, 0);
    const ::Window grandchild = XCreateSimpleWindow(display, child, 0, 0, 20, 10, 0, 0, 0);
    for (const ::Window w : {top, child, grandchild}) {
        XSelectInput(display, w, ExposureMask);
        XMapWindow(display, w);
    }
    XSync(display, False);
    const auto exposures = [this] {
        XSync(display, False);
        std::map<::Window, int> seen;
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.send_event) ++seen[event.xexpose.window];
        }
        return seen;
    };
    {
        Testing::FakeEditorHost host;
        auto canvas = std::make_shared<Canvas>("TESSALY");
        MainPluginWindow window(canvas.get(), Native::ToNative(static_cast<Windowing::WindowId>(top)), Point{0, 0},
                                &host, {});
        UseX11ParentRedraw(window, display);
        (void)exposures();
        window.OnCanvasTick();
        EXPECT_EQ(exposures(), (std::map<::Window, int>{{top, 1}, {child, 1}, {grandchild, 1}}));
        window.OnCanvasTick();
        EXPECT_TRUE(exposures().empty());  // once per editor
    }
}

}  // namespace
}  // namespace UI
