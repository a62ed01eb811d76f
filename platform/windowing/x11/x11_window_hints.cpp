// The window manager's side of a top-level window: its class, its size hints and whether it stays on top.
// ICCCM and EWMH: WM_CLASS and WM_NORMAL_HINTS are the client's properties at any time; _NET_WM_STATE is the
// client's only until the window is mapped, after which the manager owns it and changes go to it as client
// messages.

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/windowing/x11/x11_window_system.h"

namespace Windowing {

namespace {

// The atoms of a window's _NET_WM_STATE list, empty when it has none.
std::vector<Atom> ReadAtomList(Display* display, ::Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr && format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        atoms.assign(list, list + items);
    }
    if (data != nullptr) XFree(data);
    return atoms;
}

}  // namespace

void X11WindowSystem::SetCreationHints(WindowId window) {
    const Window& w = windows.at(window);
    if (!w.params.windowClass.empty()) {
        std::string name = w.params.windowClass, klass = w.params.windowClass;
        XClassHint hint{name.data(), klass.data()};
        XSetClassHint(display, window, &hint);
    }
    if (w.params.alwaysOnTop) {
        const Atom above = Intern("_NET_WM_STATE_ABOVE");
        XChangeProperty(display, window, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    }
}

void X11WindowSystem::ApplyNormalHints(WindowId window, std::optional<Rect> client) {
    const Window& w = windows.at(window);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    const SizeLimits& limits = w.limits;
    if (limits.minWidth || limits.minHeight) {
        hints.flags |= PMinSize;
        hints.min_width = limits.minWidth.value_or(1);
        hints.min_height = limits.minHeight.value_or(1);
    }
    if (limits.maxWidth || limits.maxHeight) {
        hints.flags |= PMaxSize;
        hints.max_width = limits.maxWidth.value_or(INT32_MAX);
        hints.max_height = limits.maxHeight.value_or(INT32_MAX);
    }
    if (!w.params.style.resizable && !w.params.style.popup) {
        // Equal minimum and maximum: the manager offers no resizing and no maximizing.
        const Rect size = client.value_or(w.rect);
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = std::max(size.width, 1);
        hints.min_height = hints.max_height = std::max(size.height, 1);
    }
    XSetWMNormalHints(display, window, &hints);
}

void X11WindowSystem::SetResizable(WindowId window, bool resizable) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    found->second.params.style.resizable = resizable;
    if (found->second.parentX != root) return;
    ApplyNormalHints(window);
    XFlush(display);
}

void X11WindowSystem::SetAlwaysOnTop(WindowId window, bool onTop) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    found->second.params.alwaysOnTop = onTop;
    if (found->second.parentX != root || found->second.params.style.popup) return;
    if (found->second.mapped) {
        SendWmState(window, onTop, "_NET_WM_STATE_ABOVE", nullptr);
    } else {
        // Not mapped: the list is still the client's to write, and the manager reads it at the next map.
        const Atom state = Intern("_NET_WM_STATE"), above = Intern("_NET_WM_STATE_ABOVE");
        std::vector<Atom> atoms = ReadAtomList(display, window, state);
        std::erase(atoms, above);
        if (onTop) atoms.push_back(above);
        std::vector<unsigned long> items(atoms.begin(), atoms.end());
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    }
    XFlush(display);
}

}  // namespace Windowing
