#include "editor/shell/x11_parent_redraw.h"

#include <vector>

#include "editor/shell/main_plugin_window.h"
#include "ui/native/host/platform_support_factory.h"

// Last: Xlib defines Status, Bool and None as macros, which the headers above use as names.
#include <X11/Xlib.h>

namespace UI {

namespace {

/// An Expose of the whole window to whoever listens for exposures on it.
void SendExpose(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return;
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.display = display;
    event.xexpose.window = window;
    event.xexpose.width = attributes.width;
    event.xexpose.height = attributes.height;
    (void)XSendEvent(display, window, False, ExposureMask, &event);
}

void ExposeWithChildren(Display* display, ::Window top) {
    // Depth first without recursion: a host's window tree can be deep.
    std::vector<::Window> pending{top};
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        SendExpose(display, window);
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) continue;
        for (unsigned i = 0; i < count; ++i)
            pending.push_back(children[i]);
        if (children != nullptr) XFree(children);
    }
    XFlush(display);
}

}  // namespace

void UseX11ParentRedraw(MainPluginWindow& window, _XDisplay* display) {
    window.redrawParent = [display](Native::NativeWindow parent) {
        if (parent == nullptr) return;
        ExposeWithChildren(display, static_cast<::Window>(Native::ToWindowId(parent)));
    };
}

}  // namespace UI
