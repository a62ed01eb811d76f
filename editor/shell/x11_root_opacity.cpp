#include "editor/shell/x11_root_opacity.h"

#include <cstdint>
#include <optional>

#include "editor/shell/main_plugin_window.h"
#include "ui/native/host/platform_support_factory.h"

// Last: Xlib defines Status, Bool and None as macros, which the headers above use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace UI {

namespace {

/// The ancestor of `window` that is a child of the root; the window itself when it is one.
::Window TopLevelOf(Display* display, ::Window window) {
    for (::Window current = window;;) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) return current;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) return current;
        current = parent;
    }
}

::Window EditorTopLevel(MainPluginWindow& window, Display* display) {
    Native::HostWindow* host = window.GetHostWindow();
    if (host == nullptr || host->GetNativeWindow() == nullptr) return 0;
    return TopLevelOf(display, static_cast<::Window>(Native::ToWindowId(host->GetNativeWindow())));
}

}  // namespace

void UseX11RootOpacity(MainPluginWindow& window, _XDisplay* display) {
    window.rootHasForeignOwner = [&window, display] {
        const ::Window top = EditorTopLevel(window, display);
        ::Window owner = 0;
        if (top == 0 || XGetTransientForHint(display, top, &owner) == 0) return false;
        XWindowAttributes attributes{};
        // An owner that exists, is not the window itself and has a client area.
        return owner != 0 && owner != top && XGetWindowAttributes(display, owner, &attributes) != 0 &&
               attributes.width > 0 && attributes.height > 0;
    };
    window.applyRootOpacity = [&window, display](std::optional<uint8_t> alpha) {
        const ::Window top = EditorTopLevel(window, display);
        if (top == 0) return;
        const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
        if (!alpha) {
            XDeleteProperty(display, top, opacity);
        } else {
            // The property is a fraction of 0xFFFFFFFF; alpha 255 would be opaque.
            const unsigned long value = static_cast<unsigned long>(*alpha) * 0xFFFFFFFFul / 255ul;
            XChangeProperty(display, top, opacity, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        }
        XFlush(display);
    };
}

}  // namespace UI
