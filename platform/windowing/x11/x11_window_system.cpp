/*
 * Creates and drives windows over one X connection and turns what the server reports into Event
 * values for a single handler. The loop calls ReadEvents, which takes events from Xlib's queue and
 * gives them to Handle; that tries the filters, an open message box and the keys of foreign
 * parents before it looks the window up. Calls such as Show or SetGeometry only ask: the stored
 * rectangle and mapped state change when the server's notice is handled. Window records leave
 * through Forget, children first. Once lost is set, ReadEvents drops the remaining records.
 */
#include "platform/windowing/x11/x11_window_system.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/windowing/keysyms.h"
#include "platform/windowing/x11/x11_error_trap.h"
#include "platform/windowing/x11/x11_present_device.h"

namespace Windowing {

namespace {

// StructureNotifyMask brings the map, unmap, configure and destroy notices that keep each window's
// record current; without it IsVisible and GetGeometry would go stale.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask;
// Both double-click limits are inclusive, and the distance is taken on each axis by itself.
constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;
// X reports the wheel as button presses, and HandleButton turns each one into a delta of this
// size.
constexpr int kWheelNotch = 120;

// A lost connection calls this instead of exit(); the system learns of it through its user data.
void OnIoErrorExit(Display*, void* user) {
    *static_cast<bool*>(user) = true;
}

// The character a key press types, or 0 for none, in which case HandleKey sends no Char event. The
// keys with fixed codes come first, so modifiers do not change what they give.
uint32_t CharacterOf(KeySym keysym, const char* text, int length) {
    if (keysym == XK_Return || keysym == XK_KP_Enter) return 13;
    if (keysym == XK_Tab || keysym == XK_ISO_Left_Tab) return 9;
    if (keysym == XK_BackSpace) return 8;
    if (keysym == XK_Escape) return 27;
    // Keysyms in this range equal their Latin-1 code, but the looked-up text has Control applied
    // and goes first: Ctrl+A has keysym 0x61 and text 1, and gives 1.
    if (keysym >= 0x20 && keysym <= 0xFF) return length == 1 ? static_cast<unsigned char>(text[0]) : keysym;
    // The code point sits in the low 24 bits: 0x01000416 gives 0x416.
    if ((keysym & 0xFF000000) == 0x01000000) return keysym & 0x00FFFFFF;  // Unicode keysyms
    if (length == 1 && static_cast<unsigned char>(text[0]) < 0x20) return static_cast<unsigned char>(text[0]);
    return 0;
}

uint32_t MouseFlagsOf(unsigned state) {
    uint32_t flags = 0;
    if (state & Button1Mask) flags |= MouseFlag::kLeft;
    if (state & Button3Mask) flags |= MouseFlag::kRight;
    if (state & ShiftMask) flags |= MouseFlag::kShift;
    if (state & ControlMask) flags |= MouseFlag::kControl;
    if (state & Button2Mask) flags |= MouseFlag::kMiddle;
    return flags;
}

// Wheel and extra buttons give 0, so HandleButton leaves the state unchanged for them.
unsigned ButtonMask(unsigned button) {
    switch (button) {
        case Button1:
            return Button1Mask;
        case Button2:
            return Button2Mask;
        case Button3:
            return Button3Mask;
        default:
            return 0;
    }
}

// 0x00RRGGBB of a pixel value in a TrueColor visual; channels narrower than 8 bits are spread to 0–255.
uint32_t RgbOf(unsigned long pixel, const Visual& visual) {
    const auto channel = [pixel](unsigned long mask) -> uint32_t {
        if (mask == 0) return 0;
        // Moves the channel down to bit 0. A zero mask has returned already, as the shift would
        // then be as wide as the type.
        const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
        const int bits = std::popcount(mask);
        // A 5-bit value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255, so full intensity
        // stays full; wider channels just lose their low bits.
        return static_cast<uint32_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
    };
    return channel(visual.red_mask) << 16 | channel(visual.green_mask) << 8 | channel(visual.blue_mask);
}

}  // namespace

// Returns null when the display cannot be opened. An empty name lets Xlib choose from the DISPLAY
// variable. The new system owns the connection and closes it in its destructor.
std::unique_ptr<X11WindowSystem> X11WindowSystem::Connect(RunLoop& loop, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(loop, display));
}

X11WindowSystem::X11WindowSystem(RunLoop& loop, Display* display)
    : loop(loop), display(display), screen(DefaultScreen(display)), root(RootWindow(display, screen)) {
    // Set before any other request, so that a connection failing from here on sets the flag rather
    // than ending the process.
    XSetIOErrorExitHandler(display, OnIoErrorExit, &lost);
    RegisterErrorSink(display, [this](const XErrorEvent& error) { OnProtocolError(error); });
    // Auto-repeat then sends presses without releases in between, so a repeat is a press of a held key.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // Root property changes are for the event filters; Handle itself drops what comes for the root
    // once they have run.
    XSelectInput(display, root, PropertyChangeMask);
    // The second callback is needed because events that Xlib has already read leave the socket
    // quiet: without it the loop could wait while events sit in the queue.
    loop.AddSource(
        ConnectionNumber(display), [this] { ReadEvents(); },
        [this] { return !lost && XEventsQueued(this->display, QueuedAlready) > 0; });
}

X11WindowSystem::~X11WindowSystem() {
    if (!lost) loop.RemoveSource(ConnectionNumber(display));
    // With no handler, Emit drops the Destroy events that the teardown below would otherwise send.
    handler = nullptr;
    // Starts again from begin() each time, since one call may remove a whole family of windows.
    // The windows must go before the display, which their present devices still use.
    while (!windows.empty())
        DestroyWindow(windows.begin()->first);
    // On a lost connection Xlib sends nothing more; closing still frees the client side.
    for (const auto& [shape, cursor] : fontCursors)
        XFreeCursor(display, cursor);
    // Closing still carries out pending requests and may report errors, so the error sink is
    // removed only after it.
    XCloseDisplay(display);
    UnregisterErrorSink(display);
}

// Waits until the server has carried out the requests so far, then handles events that came back
// with them. ReadEvents may stop at the loop's deadline, so some can stay queued.
void X11WindowSystem::Sync() {
    if (lost) return;
    XSync(display, False);
    if (!lost) ReadEvents();
}

Atom X11WindowSystem::Intern(const char* name) const {
    // False creates the atom when the server has none, so the name works even if no window manager
    // has made it before.
    return XInternAtom(display, name, False);
}

// A window without a presenter yet counts as true; an unknown window is false.
bool X11WindowSystem::PresentsThroughSharedMemory(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && (!found->second.presenter || found->second.presenter->UsesFastPath());
}

// Returns 0 when the connection is lost, the parent does not exist or the window cannot be made.
// The window starts unmapped; Show puts it on screen.
WindowId X11WindowSystem::CreateWindow(const WindowParams& params) {
    if (lost) return 0;
    ::Window parent = root;
    if (params.parent != 0) {
        // Ours or foreign: the parent must exist now.
        X11ErrorTrap trap(display);
        XWindowAttributes attributes{};
        // The round trip makes the server check the id now, so a bad parent is caught here and not
        // as a later error from XCreateWindow.
        const Status status = XGetWindowAttributes(display, params.parent, &attributes);
        if (trap.Failed() || status == 0) return 0;
        parent = params.parent;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = kEventMask;
    // An override-redirect window is neither placed nor decorated by the window manager, as a
    // popup needs.
    attributes.override_redirect = params.style.popup ? True : False;
    // Keeps the old pixels at the top left when the size changes, instead of having the server
    // throw them away at each step.
    attributes.bit_gravity = NorthWestGravity;
    // X refuses a width or height of 0, so both are raised to at least 1.
    const ::Window xid = XCreateWindow(
        display, parent, params.rect.x, params.rect.y, static_cast<unsigned>(std::max(params.rect.width, 1)),
        static_cast<unsigned>(std::max(params.rect.height, 1)), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect | CWBitGravity, &attributes);
    if (xid == 0) return 0;
    const WindowId id = xid;
    // The record must be in the map before the hints and the title are set, as those methods look
    // the window up by id.
    Window& window = windows[id];
    window.params = params;
    window.parentX = parent;
    window.rect = params.rect;
    // Only a parent that is neither the root nor one of ours is listened to, and the first window
    // made in it gets its keys. Handle uses this entry to pass them on.
    if (parent != root && !windows.contains(parent) && !keysOfForeignParent.contains(parent)) {
        // Our mask on the foreign window is ours alone: its owner's selection stays as it was.
        X11ErrorTrap trap(display);
        XSelectInput(display, parent, KeyPressMask | KeyReleaseMask);
        // Recorded only when the server accepted the selection; otherwise no keys would come from
        // that parent.
        if (!trap.Failed()) keysOfForeignParent[parent] = id;
    }
    if (parent == root) {
        // Asks the manager to send a message when the user closes the window; without this it may
        // cut the whole connection instead.
        Atom protocols[] = {Intern("WM_DELETE_WINDOW")};
        XSetWMProtocols(display, xid, protocols, 1);
        if (params.owner != 0) XSetTransientForHint(display, xid, params.owner);
        SetCreationHints(id);
        ApplyNormalHints(id);
    }
    SetTitle(id, params.title);
    XWindowAttributes created{};
    // The visual and depth were copied from the parent, which may be foreign and differ from the
    // screen's default, so the server is asked what the window really got.
    XGetWindowAttributes(display, xid, &created);
    // The presenter works on the device by reference, so the device is made first.
    window.device = std::make_unique<X11PresentDevice>(display, xid, created.visual, created.depth);
    window.presenter = std::make_unique<Presenter>(*window.device);
    return id;
}

// Does nothing for an unknown id, so a second call does no harm.
void X11WindowSystem::DestroyWindow(WindowId window) {
    if (!windows.contains(window)) return;
    const ::Window xid = window;
    // Windows that an error reported as gone, and those of a lost connection, have nothing left on
    // the server to destroy.
    const bool alive = !lost && !gone.contains(window);
    // The record goes first, while the X window still exists, so its device can release its
    // resources. The server's later DestroyNotify then finds no record and is dropped.
    Forget(window);
    if (alive) {
        X11ErrorTrap trap(display);  // the window may have gone with a foreign parent meanwhile
        XDestroyWindow(display, xid);
        (void)trap.Failed();
    }
}

// Removes the record of a window and its descendants and sends Destroy for each, children before
// parents. It does not destroy the X window, so it also serves windows that the server has already
// removed.
void X11WindowSystem::Forget(WindowId window) {
    auto found = windows.find(window);
    if (found == windows.end()) return;
    // The ids are collected first because the recursion erases from the map being walked.
    std::vector<WindowId> children;
    for (const auto& [id, w] : windows) {
        if (w.parentX == window) children.push_back(id);
    }
    for (const WindowId child : children)
        Forget(child);
    // The calls above changed the map and ran the handler, so the window is looked up afresh.
    found = windows.find(window);
    // Only a cursor made from an image belongs to the window; font cursors are shared and stay in
    // fontCursors.
    if (found->second.cursor != 0) XFreeCursor(display, found->second.cursor);
    std::erase_if(keysOfForeignParent, [window](const auto& entry) { return entry.second == window; });
    // Also destroys the presenter and the device, with its shared memory.
    windows.erase(found);
    // Focus, activation and grab are cleared before the event goes out, so a handler that asks
    // does not meet the dead window.
    if (focus == window) focus = 0;
    if (active == window) active = 0;
    if (grab == window) grab = 0;
    Event event;
    event.type = EventType::Destroy;
    event.window = window;
    Emit(event);
}

void X11WindowSystem::Show(WindowId window, bool activate) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    // The focus cannot be given before the window is viewable, so the wish is kept until
    // MapNotify. Popups do not take it.
    found->second.activateOnMap = activate && !found->second.params.style.popup;
    XMapRaised(display, window);
    XFlush(display);
}

void X11WindowSystem::Hide(WindowId window) {
    if (!windows.contains(window) || lost) return;
    XUnmapWindow(display, window);
    XFlush(display);
}

// The state as last reported: right after Show it is still false until the map notice has been
// handled.
bool X11WindowSystem::IsVisible(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && found->second.mapped;
}

// Ignores empty sizes. The stored rectangle is left alone; ConfigureNotify updates it with what
// the window really got and sends Move and Size.
void X11WindowSystem::SetGeometry(WindowId window, const Rect& client) {
    auto found = windows.find(window);
    if (found == windows.end() || lost || client.width <= 0 || client.height <= 0) return;
    if (found->second.rect == client) return;
    // A fixed size follows the window's own resizing.
    if (!found->second.params.style.resizable) ApplyNormalHints(window, client);
    XMoveResizeWindow(display, window, client.x, client.y, static_cast<unsigned>(client.width),
                      static_cast<unsigned>(client.height));
    XFlush(display);
}

Rect X11WindowSystem::GetGeometry(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? Rect{} : found->second.rect;
}

// Asks the server rather than adding up stored rectangles, as a manager's frame or a foreign
// parent may lie in between. The point comes back unchanged for an unknown window or a lost
// connection.
Point X11WindowSystem::ClientToScreen(WindowId window, Point client) const {
    if (!windows.contains(window) || lost) return client;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, root, client.x, client.y, &x, &y, &child);
    return {x, y};
}

void X11WindowSystem::SetTitle(WindowId window, const std::string& title) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    found->second.params.title = title;
    // Window managers that follow EWMH read this UTF-8 property; the older WM_NAME below is for
    // the others.
    XChangeProperty(display, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XStoreName(display, window, title.c_str());
}

std::string X11WindowSystem::GetTitle(WindowId window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? std::string() : found->second.params.title;
}

void X11WindowSystem::SetSizeLimits(WindowId window, const SizeLimits& limits) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    // Stored first, as ApplyNormalHints reads the limits from the record.
    found->second.limits = limits;
    ApplyNormalHints(window);
}

void X11WindowSystem::Raise(WindowId window) {
    if (windows.contains(window) && !lost) XRaiseWindow(display, window);
}

void X11WindowSystem::Lower(WindowId window) {
    if (windows.contains(window) && !lost) XLowerWindow(display, window);
}

// Asks the window manager to add or remove one or two states in a single message; second may be
// null. It suits a mapped window, whose state list belongs to the manager.
void X11WindowSystem::SendWmState(WindowId window, bool add, const char* first, const char* second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("_NET_WM_STATE");
    event.xclient.format = 32;
    // In the EWMH message 1 adds the state and 0 removes it.
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(Intern(first));
    event.xclient.data.l[2] = second ? static_cast<long>(Intern(second)) : 0;
    event.xclient.data.l[3] = 1;  // a normal application
    // Sent to the root with the masks that a window manager selects there, so it reaches the
    // manager and not the window.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11WindowSystem::SetMaximized(WindowId window, bool maximized) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    // Records what was asked for; the manager may decide otherwise.
    found->second.maximized = maximized;
    SendWmState(window, maximized, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void X11WindowSystem::Minimize(WindowId window) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    // Iconified until mapped again; without a window manager the request changes nothing on screen.
    if (XIconifyWindow(display, window, screen)) found->second.minimized = true;
}

bool X11WindowSystem::IsMinimized(WindowId window) const {
    const auto found = windows.find(window);
    return found != windows.end() && found->second.minimized;
}

// Popups are refused. For a window not yet mapped the wish is kept, and MapNotify carries it out.
void X11WindowSystem::Activate(WindowId window) {
    const auto found = windows.find(window);
    if (found == windows.end() || lost || found->second.params.style.popup) return;
    if (!found->second.mapped) {
        found->second.activateOnMap = true;
        return;
    }
    SetFocus(window);
}

void X11WindowSystem::SetFocus(WindowId window) {
    const auto found = windows.find(window);
    if (found == windows.end() || lost || !found->second.mapped) return;
    X11ErrorTrap trap(display);  // refused for a window that is not viewable yet
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    (void)trap.Failed();
}

// Builds the key states from an event's modifier bits, so they hold for the time of the event and
// not for now. Mod1 is taken as Alt, and Caps Lock counts as toggled, not as held.
KeyStates X11WindowSystem::KeysFromState(unsigned state) const {
    KeyStates keys;
    keys.SetDown(Vk::kShift, state & ShiftMask);
    keys.SetDown(Vk::kControl, state & ControlMask);
    keys.SetDown(Vk::kMenu, state & Mod1Mask);
    keys.SetDown(Vk::kLButton, state & Button1Mask);
    keys.SetDown(Vk::kMButton, state & Button2Mask);
    keys.SetDown(Vk::kRButton, state & Button3Mask);
    keys.SetToggled(Vk::kCapital, state & LockMask);
    return keys;
}

// The keys as they are now, put together from three queries: the key map for held keys, the
// keyboard state for Caps Lock and the pointer for the buttons.
KeyStates X11WindowSystem::LiveKeys() const {
    KeyStates keys;
    if (lost) return keys;
    char map[32] = {};
    XQueryKeymap(display, map);
    // X keycodes run from 8 to 255.
    for (int code = 8; code < 256; ++code) {
        // One bit for each keycode, lowest bit first: code 38 is bit 6 of byte 4.
        if ((map[code / 8] >> (code % 8) & 1) == 0) continue;
        // The first group and level, as in HandleKey, so a key has the same code whether or not
        // Shift is down.
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        keys.SetDown(VirtualKeyFromKeysym(static_cast<uint32_t>(keysym)).code, true);
    }
    XkbStateRec state{};
    // The key map tells only whether the key is held; whether the lock is on comes from the locked
    // modifiers.
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
        keys.SetToggled(Vk::kCapital, (state.locked_mods & LockMask) != 0);
    }
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    keys.SetDown(Vk::kLButton, mask & Button1Mask);
    keys.SetDown(Vk::kMButton, mask & Button2Mask);
    keys.SetDown(Vk::kRButton, mask & Button3Mask);
    return keys;
}

Point X11WindowSystem::PointerPosition() const {
    if (lost) return {};
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

// Returns 0 when none of our windows lies under the point.
WindowId X11WindowSystem::WindowFromPoint(Point screenPoint) const {
    if (lost) return 0;
    WindowId hit = 0;
    ::Window current = root;
    // Descend the window tree under the point; the deepest of ours wins (a foreign frame in between is
    // passed through).
    for (int depth = 0; depth < 64; ++depth) {
        int x = 0, y = 0;
        ::Window child = 0;
        // The translated position is not used; the call is made for child, the mapped subwindow of
        // current that holds the point.
        if (!XTranslateCoordinates(display, root, current, screenPoint.x, screenPoint.y, &x, &y, &child) ||
            child == 0) {
            break;
        }
        // An earlier hit stays when a deeper window is foreign: with a manager's frame, our window
        // and a foreign child under the point, ours is returned.
        if (windows.contains(child)) hit = child;
        current = child;
    }
    return hit;
}

bool X11WindowSystem::GrabPointer(WindowId window) {
    if (!windows.contains(window) || lost) return false;
    // False for owner events has the pointer events reported relative to this window, wherever the
    // pointer is. The grab fails when another client holds one or the window is not viewable.
    const int result =
        XGrabPointer(display, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result != GrabSuccess) return false;
    grab = window;
    return true;
}

void X11WindowSystem::ReleasePointer() {
    if (lost) return;
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    grab = 0;
}

void X11WindowSystem::SetCursor(WindowId window, const Cursor& cursor) {
    auto found = windows.find(window);
    if (found == windows.end() || lost) return;
    ::Cursor xcursor = 0;
    // An image of exactly the full size is used; anything else falls back to the font shape.
    if (cursor.image.size() == static_cast<std::size_t>(Cursor::kImageSize * Cursor::kImageSize)) {
        // A two-colour cursor: opaque pixels (alpha at least half) are shown, dark ones black, light ones
        // white.
        constexpr int kBytesPerRow = Cursor::kImageSize / 8;
        char source[kBytesPerRow * Cursor::kImageSize] = {};
        char mask[kBytesPerRow * Cursor::kImageSize] = {};
        for (int y = 0; y < Cursor::kImageSize; ++y) {
            for (int x = 0; x < Cursor::kImageSize; ++x) {
                const uint32_t argb = cursor.image[static_cast<std::size_t>(y) * Cursor::kImageSize + x];
                // Bitmap data has 8 pixels a byte, the leftmost in the lowest bit: x = 10 is bit 2
                // of the row's second byte.
                const int bit = y * kBytesPerRow + x / 8;
                if ((argb >> 24) >= 0x80) mask[bit] = static_cast<char>(mask[bit] | (1 << (x % 8)));
                // The weights add up to 100, so the result stays within 0 to 255. Pure green gives
                // 150 and turns white, pure red gives 76 and turns black.
                const uint32_t luma =
                    ((argb >> 16 & 0xFF) * 30 + (argb >> 8 & 0xFF) * 59 + (argb & 0xFF) * 11) / 100;
                // A set source bit takes the foreground colour, which is black in the call below.
                // Where the mask bit is clear it has no effect.
                if (luma < 0x80) source[bit] = static_cast<char>(source[bit] | (1 << (x % 8)));
            }
        }
        const Pixmap sourceMap =
            XCreateBitmapFromData(display, window, source, Cursor::kImageSize, Cursor::kImageSize);
        const Pixmap maskMap =
            XCreateBitmapFromData(display, window, mask, Cursor::kImageSize, Cursor::kImageSize);
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        xcursor = XCreatePixmapCursor(
            display, sourceMap, maskMap, &black, &white,
            static_cast<unsigned>(std::clamp(cursor.hotSpot.x, 0, Cursor::kImageSize - 1)),
            static_cast<unsigned>(std::clamp(cursor.hotSpot.y, 0, Cursor::kImageSize - 1)));
        // The cursor no longer needs the pixmaps once it is made.
        XFreePixmap(display, sourceMap);
        XFreePixmap(display, maskMap);
        // The server keeps a freed cursor for as long as a window uses it, so the old one may go
        // before the new one is defined.
        if (found->second.cursor != 0) XFreeCursor(display, found->second.cursor);
        found->second.cursor = xcursor;
    } else {
        // Made once for each shape and shared by the windows; the destructor frees them. It is not
        // stored in the window's record, whose cursor Forget would free.
        auto& shared = fontCursors[cursor.fontShape];
        if (shared == 0) shared = XCreateFontCursor(display, cursor.fontShape);
        xcursor = shared;
    }
    XDefineCursor(display, window, xcursor);
    XFlush(display);
}

// Passes a key on to another window, such as a foreign parent. It needs the keycode and state that
// HandleKey put in the event, and returns false for other event types and when the target is gone.
bool X11WindowSystem::SendKey(WindowId target, const Event& key) {
    if (lost || key.nativeKeyCode == 0) return false;
    const bool press = key.type == EventType::KeyDown || key.type == EventType::SysKeyDown;
    if (!press && key.type != EventType::KeyUp && key.type != EventType::SysKeyUp) return false;
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = target;
    event.xkey.root = root;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = key.nativeKeyCode;
    event.xkey.state = key.nativeState;
    X11ErrorTrap trap(display);  // a foreign window may be gone
    // Events sent this way are marked as sent, and by that mark Handle avoids taking the key back
    // from the foreign parent in a loop.
    const Status sent = XSendEvent(display, target, False, press ? KeyPressMask : KeyReleaseMask, &event);
    return !trap.Failed() && sent != 0;
}

// Gives at least one screen while the connection holds, which ShowMessageBox relies on; a lost
// connection gives none.
std::vector<Screen> X11WindowSystem::Screens() const {
    std::vector<Screen> screens;
    if (lost) return screens;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        const Rect bounds{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        // The work area starts as the whole monitor and is narrowed below if the manager gives
        // one.
        screens.push_back({bounds, bounds});
    }
    if (monitors) XRRFreeMonitors(monitors);
    // Without monitor information the whole X screen counts as one.
    if (screens.empty()) {
        const Rect bounds{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
        screens.push_back({bounds, bounds});
    }
    // The window manager's work area (panels and docks left out), cut to each monitor.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Four values are one rectangle, so only the first desktop's work area is read.
    if (XGetWindowProperty(display, root, Intern("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items >= 4) {
        // Xlib hands out 32-bit property items as longs, which are 8 bytes on most 64-bit systems;
        // reading them as int32_t would be wrong there.
        const long* area = reinterpret_cast<const long*>(data);
        const Rect work{static_cast<int32_t>(area[0]), static_cast<int32_t>(area[1]),
                        static_cast<int32_t>(area[2]), static_cast<int32_t>(area[3])};
        for (Screen& s : screens) {
            // The clip works from 0,0, so the area is moved to the monitor's origin and back: for
            // a monitor at x = 1920 a work area starting at 0 is clipped from -1920.
            const Rect local = ClipRect({work.x - s.bounds.x, work.y - s.bounds.y, work.width, work.height},
                                        s.bounds.width, s.bounds.height);
            // A monitor that the work area does not touch keeps its full bounds.
            if (local.width > 0)
                s.workArea = {local.x + s.bounds.x, local.y + s.bounds.y, local.width, local.height};
        }
    }
    if (data) XFree(data);
    return screens;
}

void X11WindowSystem::Present(WindowId window, const PixelView& pixels, std::span<const Rect> dirty) {
    const auto found = windows.find(window);
    // A window in gone has lost its drawable and only waits for ReadEvents to remove its record.
    if (found == windows.end() || lost || gone.contains(window)) return;
    found->second.presenter->Present(pixels, dirty);
}

// The result has the size of area in every case; what lies outside the window or cannot be read
// stays 0.
std::vector<uint32_t> X11WindowSystem::ReadPixels(WindowId window, const Rect& area) const {
    std::vector<uint32_t> out(static_cast<std::size_t>(std::max(area.width, 0)) * std::max(area.height, 0),
                              0);
    const auto found = windows.find(window);
    if (found == windows.end() || lost) return out;
    // The server refuses a read beyond the window, so only the part inside is asked for.
    const Rect inside = ClipRect(area, found->second.rect.width, found->second.rect.height);
    if (inside.width <= 0) return out;
    X11ErrorTrap trap(display);  // a window that is not viewable cannot be read
    XImage* image = XGetImage(display, window, inside.x, inside.y, static_cast<unsigned>(inside.width),
                              static_cast<unsigned>(inside.height), AllPlanes, ZPixmap);
    if (trap.Failed() || !image) {
        if (image) XDestroyImage(image);
        return out;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    for (int32_t y = 0; y < inside.height; ++y) {
        for (int32_t x = 0; x < inside.width; ++x) {
            // Shifts the clipped part back to its place in area: if area starts at x = -2, window
            // column 0 goes to column 2. Pixels that were read get full alpha, which tells them
            // from the zeros.
            out[static_cast<std::size_t>(inside.y - area.y + y) * area.width + (inside.x - area.x + x)] =
                0xFF000000u | RgbOf(XGetPixel(image, x, y), *attributes.visual);
        }
    }
    XDestroyImage(image);
    return out;
}

// Gives 0 when the pixel cannot be read, which looks the same as black, as no alpha is set here.
uint32_t X11WindowSystem::ScreenPixel(Point screenPoint) const {
    if (lost) return 0;
    X11ErrorTrap trap(display);
    XImage* image = XGetImage(display, root, screenPoint.x, screenPoint.y, 1, 1, AllPlanes, ZPixmap);
    if (trap.Failed() || !image) {
        if (image) XDestroyImage(image);
        return 0;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return RgbOf(pixel, *DefaultVisual(display, screen));
}

void X11WindowSystem::ReadEvents() {
    // One event at least, then only while the loop's bound allows: the rest stays in Xlib's queue, which
    // the source's buffered test reports, and comes in the next step.
    for (bool first = true; !lost && XPending(display) > 0 && (first || !loop.IsPastDeadline()); first = false) {
        XEvent event;
        XNextEvent(display, &event);
        // The connection may have broken inside XNextEvent, and then event holds nothing to
        // handle.
        if (lost) break;
        Handle(event);
    }
    if (lost) {
        OnConnectionLost();
        return;
    }
    // Windows an error reported gone (a foreign parent destroyed under them) close now.
    for (const WindowId window : std::exchange(gone, {}))
        Forget(window);
}

// Sends Destroy for the windows still recorded, so their owners learn that they are gone. The
// source is removed first, as its socket has no more to give.
void X11WindowSystem::OnConnectionLost() {
    loop.RemoveSource(ConnectionNumber(display));
    std::vector<WindowId> tops;
    for (const auto& [id, w] : windows) {
        // Only windows whose parent is not ours are listed, since Forget takes the children along.
        if (!windows.contains(w.parentX)) tops.push_back(id);
    }
    for (const WindowId window : tops)
        Forget(window);
}

// Only notes the ids. Removing records calls the handler and Xlib, which does not belong in the
// middle of error handling, so ReadEvents does it after its events.
void X11WindowSystem::OnProtocolError(const XErrorEvent& error) {
    if (error.error_code != BadWindow && error.error_code != BadDrawable) return;
    for (const auto& [id, w] : windows) {
        // An error naming the parent counts too, as the windows inside it went with it.
        if (id == error.resourceid || w.parentX == error.resourceid) gone.insert(id);
    }
}

void X11WindowSystem::Emit(Event event) {
    if (handler) handler(event);
}

// Sends up to two events for a press, the key and then the character it types, and one for a
// release. The key code comes from the unshifted symbol, so Shift+1 is still the key 1.
void X11WindowSystem::HandleKey(XKeyEvent& key, bool press) {
    const KeySym unshifted = XkbKeycodeToKeysym(display, static_cast<KeyCode>(key.keycode), 0, 0);
    const VirtualKey vk = VirtualKeyFromKeysym(static_cast<uint32_t>(unshifted));
    Event event;
    event.window = key.window;
    event.time = static_cast<uint32_t>(key.time);
    event.keys = KeysFromState(key.state);
    event.key = vk.code;
    event.extendedKey = vk.extended;
    // X gives the state as it was just before the event, so the key itself is put in by hand.
    event.keys.SetDown(vk.code, press);
    // For the same reason a press of Caps Lock reports the opposite of the lock bit in the state.
    if (vk.code == Vk::kCapital && press) event.keys.SetToggled(Vk::kCapital, !(key.state & LockMask));
    // Must be asked before the key is added to the set below, or every press would look like a
    // repeat.
    event.repeat = press && keysDown.contains(key.keycode);
    event.nativeKeyCode = key.keycode;
    event.nativeState = key.state;
    if (press) {
        keysDown.insert(key.keycode);
    } else {
        keysDown.erase(key.keycode);
    }
    // The state still holds Alt when Alt itself is released; leaving that key out makes its press
    // and release both plain key events.
    const bool alt = (key.state & Mod1Mask) != 0 && vk.code != Vk::kMenu;
    event.type = press ? (alt ? EventType::SysKeyDown : EventType::KeyDown)
                       : (alt ? EventType::SysKeyUp : EventType::KeyUp);
    // A key without a virtual code sends no key event but may still type a character below.
    if (vk.code != 0) Emit(event);
    if (!press) return;
    char text[16] = {};
    KeySym shifted = 0;
    // Here the modifiers do count, unlike in the lookup at the top: the result is the shifted
    // symbol and its text.
    const int length = XLookupString(&key, text, sizeof text - 1, &shifted, nullptr);
    const uint32_t character = CharacterOf(shifted, text, length);
    if (character == 0) return;
    // The same event is sent again with its time, key states and native codes; only the type and
    // the key change.
    event.type = EventType::Char;
    event.key = character;
    Emit(event);
}

void X11WindowSystem::HandleButton(XButtonEvent& button, bool press) {
    Event event;
    event.window = button.window;
    event.time = static_cast<uint32_t>(button.time);
    event.position = {button.x, button.y};
    // The message's flags include the button just pressed and leave out the one just released.
    const unsigned state =
        press ? button.state | ButtonMask(button.button) : button.state & ~ButtonMask(button.button);
    event.keys = KeysFromState(state);
    event.mouseFlags = MouseFlagsOf(state);
    switch (button.button) {
        case Button4:
        case Button5:
        case 6:
        case 7:
            // One notch is a press and a release, and only the press counts.
            if (!press) return;
            event.type = button.button <= Button5 ? EventType::MouseWheel : EventType::MouseHWheel;
            // Buttons 4 and 7, up and right, are positive; 5 and 6, down and left, are negative.
            event.wheelDelta = (button.button == Button4 || button.button == 7) ? kWheelNotch : -kWheelNotch;
            Emit(event);
            return;
        case Button1:
            event.type = press ? EventType::LButtonDown : EventType::LButtonUp;
            break;
        case Button2:
            event.type = press ? EventType::MButtonDown : EventType::MButtonUp;
            break;
        case Button3:
            event.type = press ? EventType::RButtonDown : EventType::RButtonUp;
            break;
        default:
            return;
    }
    if (press && button.button == Button1) {
        // The second press has to be close in time and place and in the same window. It comes as a
        // double click instead of a button down, not in addition to it.
        const bool again = lastClick.button == Button1 && lastClick.window == event.window &&
                           button.time - lastClick.time <= kDoubleClickMs &&
                           std::abs(button.x - lastClick.position.x) <= kDoubleClickSlop &&
                           std::abs(button.y - lastClick.position.y) <= kDoubleClickSlop;
        if (again) event.type = EventType::LButtonDoubleClick;
        // Cleared after a double click, so a third quick press starts over: presses at 0, 200 and
        // 400 ms give down, double click, down.
        lastClick = again ? LastClick{} : LastClick{button.button, button.time, event.position, event.window};
    }
    Emit(event);
}

// Ids only grow, and the filters run in that order, the oldest first.
uint64_t X11WindowSystem::AddEventFilter(EventFilter filter) {
    const uint64_t id = nextFilterId++;
    filters.emplace(id, std::move(filter));
    return id;
}

// An unknown id is ignored. A filter removed while Handle walks its copy may still see that one
// event.
void X11WindowSystem::RemoveEventFilter(uint64_t id) { filters.erase(id); }

// A filter that returns true uses the event up. The order matters: filters see even root events,
// and an open message box comes before the key routing, so keys from a foreign parent are held
// back too.
void X11WindowSystem::Handle(XEvent& event) {
    // A copy: a filter may remove itself or another.
    if (!filters.empty())
        for (const auto& [id, filter] : std::map<uint64_t, EventFilter>(filters))
            if (filter(event)) return;
    const WindowId window = event.xany.window;
    if (window == root) return;
    if (openBox && MessageBoxHandles(event)) return;
    if ((event.type == KeyPress || event.type == KeyRelease) && !event.xkey.send_event) {
        // Typed into the foreign window around one of ours; a key we passed on to it comes back synthetic.
        if (const auto parent = keysOfForeignParent.find(window); parent != keysOfForeignParent.end()) {
            // HandleKey takes the window from the event, so our window is written in for the
            // foreign one.
            event.xkey.window = parent->second;
            HandleKey(event.xkey, event.type == KeyPress);
            return;
        }
    }
    auto found = windows.find(window);
    // Late events for a window already forgotten end here.
    if (found == windows.end()) return;
    Window& w = found->second;
    Event out;
    out.window = window;
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            HandleKey(event.xkey, event.type == KeyPress);
            return;
        case ButtonPress:
        case ButtonRelease:
            HandleButton(event.xbutton, event.type == ButtonPress);
            return;
        case MotionNotify:
            out.type = EventType::MouseMove;
            out.position = {event.xmotion.x, event.xmotion.y};
            out.keys = KeysFromState(event.xmotion.state);
            out.mouseFlags = MouseFlagsOf(event.xmotion.state);
            out.time = static_cast<uint32_t>(event.xmotion.time);
            Emit(out);
            return;
        case LeaveNotify:
            // Crossings caused by a grab starting or ending are not the pointer really leaving.
            if (event.xcrossing.mode != NotifyNormal) return;
            out.type = EventType::MouseLeave;
            Emit(out);
            return;
        case Expose:
            out.type = EventType::Paint;
            out.rect = {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height};
            Emit(out);
            return;
        case ConfigureNotify: {
            Rect rect{event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                      event.xconfigure.height};
            if (w.parentX == root && !event.xconfigure.send_event) {
                // A reparenting window manager reports the position within its frame; the manager's own
                // (synthetic) notices and the root translation give the screen position.
                ::Window child = 0;
                // Asks where our own corner lies on the root, in place of the position within the
                // frame. Children keep the position relative to their parent.
                XTranslateCoordinates(display, window, root, 0, 0, &rect.x, &rect.y, &child);
            }
            // Compared before the record is overwritten, so a notice that changes nothing sends
            // nothing.
            const bool moved = rect.x != w.rect.x || rect.y != w.rect.y;
            const bool sized = rect.width != w.rect.width || rect.height != w.rect.height;
            // Stored before the events go out, so a handler calling GetGeometry gets the new
            // rectangle. w is not used after that, as the handler may destroy the window.
            w.rect = rect;
            out.rect = rect;
            out.position = {rect.x, rect.y};
            if (moved) {
                out.type = EventType::Move;
                Emit(out);
            }
            if (sized) {
                out.type = EventType::Size;
                Emit(out);
            }
            return;
        }
        case MapNotify:
            w.mapped = true;
            w.minimized = false;
            // The wish is cleared as it is read, so it holds for one map only.
            if (std::exchange(w.activateOnMap, false)) SetFocus(window);
            return;
        case UnmapNotify:
            // minimized is left alone, as iconifying unmaps the window too; the next map clears
            // it.
            w.mapped = false;
            return;
        case FocusIn:
        case FocusOut: {
            // A keyboard grab moves the focus only for its duration, so its notices are ignored.
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) return;
            // Neither is a real change for this window: the focus merely follows the pointer, or
            // moves between the window and one inside it.
            if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) return;
            const bool in = event.type == FocusIn;
            // Drops a notice that agrees with what is already recorded, so gains and losses are
            // not sent twice.
            if (in == (focus == window)) return;
            if (in)
                focus = window;
            else if (focus == window)
                focus = 0;
            const bool topLevel = w.parentX == root;
            // A top-level window gets Activate before the focus event; a child gets only the focus
            // event.
            if (topLevel) {
                if (in)
                    active = window;
                else if (active == window)
                    active = 0;
                out.type = EventType::Activate;
                out.gained = in;
                Emit(out);
            }
            out.type = in ? EventType::SetFocus : EventType::KillFocus;
            out.gained = in;
            Emit(out);
            return;
        }
        case DestroyNotify:
            // For windows destroyed from outside, as with a foreign parent; those closed by
            // DestroyWindow have no record by now.
            if (event.xdestroywindow.window == window) Forget(window);
            return;
        case ClientMessage:
            if (event.xclient.message_type == Intern("WM_PROTOCOLS") &&
                static_cast<Atom>(event.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW")) {
                // Closing is only a request here: the window stays until DestroyWindow is called.
                out.type = EventType::Close;
                Emit(out);
            }
            return;
        default:
            return;
    }
}

}  // namespace Windowing
