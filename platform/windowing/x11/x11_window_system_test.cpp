// GoogleTest comes before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "platform/windowing/x11/x11_window_system.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/windowing/x11/x11_present_device.h"
#include "platform/windowing/x11/xvfb_test_support.h"

namespace Windowing {
namespace {

// Each test owns a fresh server, so no state leaks from one to the next.
class X11Test : public testing::Test {
protected:
    // The default screen is 24 bits deep. A fixture that needs another depth overrides this and
    // calls StartServer itself, without calling this version, so that one server is started per
    // test.
    void SetUp() override { StartServer(24); }

    // Starts the server, connects the system to it and then installs the handler that fills
    // events. An ASSERT here returns from this helper alone, but GoogleTest skips the test body
    // after a fatal failure in SetUp, so tests may use system and display without checking them.
    void StartServer(int depth) {
        auto started = Testing::XvfbServer::Start(depth);
        ASSERT_TRUE(started) << started.error();
        server.emplace(std::move(*started));
        system = X11WindowSystem::Connect(loop, server->DisplayName());
        ASSERT_NE(system, nullptr);
        system->SetEventHandler([this](const Event& e) { events.push_back(e); });
        // This is the system's own connection, borrowed and not to be closed here. Requests a test
        // makes on it are handled in order with the system's requests, whereas a second connection
        // has no such order and needs an XSync.
        display = system->NativeDisplay();
    }

    void TearDown() override {
        // The system goes before the server, so that it closes its connection while there is still
        // a server at the other end.
        system.reset();
        server.reset();
    }

    /// Dispatches until the predicate holds; false after two seconds.
    bool WaitFor(const std::function<bool()>& done) {
        // Each round handles what the server has sent and then gives the loop up to 5 ms. Sync is
        // skipped once the connection is lost, so the same wait also serves the test that stops
        // the server.
        return Testing::WaitUntil(done, [this] {
            if (system->IsConnected()) system->Sync();
            loop.DispatchOnce(5);
        });
    }

    // Searches everything recorded since events was last cleared, so an earlier event of the same
    // type satisfies it at once. Clear events before provoking the one to wait for.
    bool WaitForEvent(EventType type, WindowId window) {
        return WaitFor([&] {
            return std::ranges::any_of(events,
                                       [&](const Event& e) { return e.type == type && e.window == window; });
        });
    }

    // Activates top-level windows but not children, so showing a child leaves the focus where it
    // was. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    WindowId MakeShownWindow(const WindowParams& params) {
        const WindowId id = system->CreateWindow(params);
        system->Show(id, params.parent == 0);
        EXPECT_TRUE(WaitFor([&] { return system->IsVisible(id); }));
        return id;
    }

    // Injects the key into the server, which routes it by the current input focus just as it does
    // for a real keyboard; the target window must therefore have the focus first. Letter case is
    // not carried: XK_a and XK_A share one keycode and Shift has to be pressed separately. XFlush
    // is needed because Xlib would otherwise hold the request in its buffer.
    void Key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
        XFlush(display);
    }

    /// The screen's pixels in `area`, 0x00RRGGBB, read off the root as a screenshot tool would.
    std::vector<uint32_t> ScreenArea(const Rect& area) {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(area.width) * area.height);
        XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                                  area.height, AllPlanes, ZPixmap);
        // A failed read returns zeros in the full size of the area, so callers can index the
        // result either way.
        if (!image) return pixels;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x)
                pixels[y * area.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
        }
        XDestroyImage(image);
        return pixels;
    }

    bool WriteScreenPng(const char* name, const Rect& area);

    std::optional<Testing::XvfbServer> server;
    // Declared before system, which keeps a reference to the loop, so the loop is destroyed after
    // it.
    RunLoop loop;
    std::unique_ptr<X11WindowSystem> system;
    Display* display = nullptr;
    std::vector<Event> events;
};

/// A w × h BGRA pattern with a padded stride: every pixel differs in each channel from its neighbours.
struct Pattern {
    // The stride must stay declared before bytes, because members are initialised in this order
    // and its value sizes the buffer. For a width of 64 it is 64·4 + 12 = 268, and the 12 spare
    // bytes hold 0xEE, so code that took the rows as contiguous would show a slanted picture with
    // wrong colours.
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
    Pattern(int32_t w, int32_t h, uint8_t seed)
        : width(w), height(h), stride(w * 4 + 12), bytes(stride * h, 0xEE) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &bytes[static_cast<std::size_t>(y) * stride + x * 4];
                // Bytes are in the order B, G, R, A and wrap at 256: x = 40 with seed 1 gives 281,
                // stored as 25. The seed enters blue and green but not red, so patterns with seeds
                // 1 and 99 differ by 98 in two channels at each pixel.
                p[0] = static_cast<uint8_t>(x * 7 + seed);
                p[1] = static_cast<uint8_t>(y * 13 + seed);
                p[2] = static_cast<uint8_t>((x ^ y) * 5);
                p[3] = 0x80;  // what a window shows is opaque whatever the buffer's alpha
            }
        }
    }
    // Points into bytes without copying them, so the pattern has to live as long as the view is
    // read. A temporary pattern is good until the end of the full expression, which covers a call
    // it is passed to.
    [[nodiscard]] PixelView View() const { return {bytes.data(), width, height, stride}; }
    // The value a window should show for this pixel: the stored alpha of 0x80 is replaced by 0xFF.
    // With seed 1, pixel (2, 1) has B = 15, G = 14 and R = (2 ^ 1)·5 = 15, which gives 0xFF0F0E0F.
    [[nodiscard]] uint32_t Argb(int32_t x, int32_t y) const {
        const uint8_t* p = &bytes[static_cast<std::size_t>(y) * stride + x * 4];
        return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
};

bool X11Test::WriteScreenPng(const char* name, const Rect& area) {
    return Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / name, ScreenArea(area), area.width,
                                area.height);
}

TEST_F(X11Test, InjectedKeysReachTheFocusedWindowWithTheBoundarysCodes) {
    const WindowId top = MakeShownWindow({.rect = {50, 60, 200, 100}, .title = "keys"});
    // Injected keys go to whichever window holds the focus in the server, so nothing may be typed
    // before the window has it.
    ASSERT_TRUE(WaitFor([&] { return system->FocusedWindow() == top; }));
    EXPECT_EQ(system->ActiveWindow(), top);

    struct Case {
        const char* name;
        KeySym keysym;
        uint32_t vk;
        // Tells apart keys that share a code: both Enter keys report 13 and differ in this flag
        // alone.
        bool extended;
        uint32_t character;  // 0: no Char event
    };
    const Case cases[] = {
        {"Tab", XK_Tab, 9, false, 9},
        {"space", XK_space, 0x20, false, 0x20},
        {"Enter", XK_Return, 13, false, 13},
        {"keypad Enter", XK_KP_Enter, 13, true, 13},
        {"F4", XK_F4, 0x73, false, 0},
        {"Delete", XK_Delete, 46, true, 0},
        {"Backspace", XK_BackSpace, 8, false, 8},
        {"a", XK_a, 0x41, false, 'a'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty list, so that index 0 is this key's KeyDown and index 1
        // its Char, if it has one.
        events.clear();
        Key(c.keysym, true);
        Key(c.keysym, false);
        // The release is injected last and events arrive in order, so once KeyUp is here the
        // KeyDown and any Char have been recorded too.
        ASSERT_TRUE(WaitForEvent(EventType::KeyUp, top));
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0].type, EventType::KeyDown);
        EXPECT_EQ(events[0].key, c.vk);
        EXPECT_EQ(events[0].extendedKey, c.extended);
        EXPECT_FALSE(events[0].repeat);
        const auto chars =
            std::ranges::count_if(events, [](const Event& e) { return e.type == EventType::Char; });
        EXPECT_EQ(chars, c.character ? 1 : 0);
        if (c.character) {
            EXPECT_EQ(events[1].key, c.character);
        }
    }

    // Shift and Ctrl held: the key's event carries both, and so does the live keyboard.
    events.clear();
    Key(XK_Shift_L, true);
    Key(XK_Control_L, true);
    Key(XK_b, true);
    ASSERT_TRUE(WaitFor([&] {
        return std::ranges::any_of(
            events, [](const Event& e) { return e.type == EventType::KeyDown && e.key == 0x42; });
    }));
    const auto b = std::ranges::find_if(events, [](const Event& e) { return e.key == 0x42; });
    EXPECT_TRUE(b->keys.IsDown(Vk::kShift) && b->keys.IsDown(Vk::kControl));
    // LiveKeys is asked while the keys are still held, so the releases have to come after this
    // line.
    EXPECT_TRUE(system->LiveKeys().IsDown('B') && system->LiveKeys().IsDown(Vk::kShift));
    Key(XK_b, false);
    Key(XK_Control_L, false);
    Key(XK_Shift_L, false);
    // Waits for the releases to take effect, so the Caps Lock steps start with no modifier held.
    ASSERT_TRUE(WaitFor([&] { return !system->LiveKeys().IsDown(Vk::kShift); }));

    // Caps Lock: toggled on after one press and release, though no longer held.
    EXPECT_FALSE(system->LiveKeys().IsToggled(Vk::kCapital));
    Key(XK_Caps_Lock, true);
    Key(XK_Caps_Lock, false);
    ASSERT_TRUE(WaitFor([&] { return system->LiveKeys().IsToggled(Vk::kCapital); }));
    EXPECT_FALSE(system->LiveKeys().IsDown(Vk::kCapital));
}

TEST_F(X11Test, InjectedPointerReachesTheWindowUnderItOrTheGrab) {
    const WindowId top = MakeShownWindow({.rect = {100, 100, 300, 200}, .title = "pointer"});
    const WindowId child = MakeShownWindow({.parent = top, .rect = {40, 30, 50, 60}});
    ASSERT_TRUE(WaitForEvent(EventType::SetFocus, top));
    // The child's client area starts at (100 + 40, 100 + 30) = (140, 130) and is 50 × 60, so (145,
    // 135) lies 5 pixels inside it. The next point is over the parent alone, and the last is
    // outside both windows, which gives 0.
    EXPECT_EQ(system->WindowFromPoint({145, 135}), child);
    EXPECT_EQ(system->WindowFromPoint({105, 105}), top);
    EXPECT_EQ(system->WindowFromPoint({5, 5}), 0u);

    events.clear();
    // Motion is given in screen coordinates. The pointer stays here for the rest of the test, so
    // the button events below, including those under the grab, all happen at this point.
    XTestFakeMotionEvent(display, 0, 145, 135, CurrentTime);
    Key(XK_Control_L, true);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);  // at once again: a double click
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    Key(XK_Control_L, false);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XFlush(display);
    // The wheel click is injected last, so its arrival means the button events before it are in
    // the list.
    ASSERT_TRUE(WaitForEvent(EventType::MouseWheel, child));
    std::vector<Event> buttons;
    for (const Event& e : events) {
        // Relies on the order of EventType: the button and wheel types lie after MouseMove up to
        // MouseHWheel. Moves are left out, so the count below does not depend on how many were
        // reported. The five are down, up, double click, up and wheel; the release of button 4
        // adds none.
        if (e.type > EventType::MouseMove && e.type <= EventType::MouseHWheel) buttons.push_back(e);
    }
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0].type, EventType::LButtonDown);
    EXPECT_EQ(buttons[0].window, child);
    EXPECT_EQ(buttons[0].position, (Point{5, 5}));
    // The flags describe the state after the change: the button going down is already included
    // here, while the release below reports Control alone.
    EXPECT_EQ(buttons[0].mouseFlags, MouseFlag::kLeft | MouseFlag::kControl);
    EXPECT_EQ(buttons[1].type, EventType::LButtonUp);
    EXPECT_EQ(buttons[1].mouseFlags, MouseFlag::kControl);
    EXPECT_EQ(buttons[2].type, EventType::LButtonDoubleClick);
    EXPECT_EQ(buttons[4].wheelDelta, 120);

    // A grab sends the pointer to the grabbing window, in its coordinates.
    ASSERT_TRUE(system->GrabPointer(top));
    events.clear();
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(WaitForEvent(EventType::RButtonUp, top));
    // The pointer is still over the child at screen (145, 135). The grab turns that into the
    // parent's coordinates, (145 − 100, 135 − 100) = (45, 35), instead of the child's (5, 5).
    EXPECT_EQ(events.front().position, (Point{45, 35}));
    system->ReleasePointer();

    // Cursors of both kinds are accepted.
    system->SetCursor(child, {.fontShape = 152, .image = {}, .hotSpot = {}});  // XC_xterm
    Cursor image;
    image.image.assign(32 * 32, 0xFF000000u);
    image.hotSpot = {40, -3};  // clamped into the image
    system->SetCursor(child, image);
    // Makes the server handle the cursor requests now, so that a protocol error they cause is
    // reported before the check below.
    system->Sync();
    EXPECT_TRUE(system->IsWindow(child));
}

TEST_F(X11Test, PresentedPixelsReadBackExactlyThroughBothPaths) {
    const WindowId top = MakeShownWindow({.rect = {0, 0, 64, 48}, .title = "present"});
    // Drawing into a window that is not yet viewable is discarded by the server, so the first
    // Paint has to come before anything is presented.
    ASSERT_TRUE(WaitForEvent(EventType::Paint, top));
    const Pattern first(64, 48, 1);
    const Pattern second(64, 48, 99);
    // Takes a callable that gives the expected colour at (x, y). Mismatches are counted and
    // checked once, so a broken picture gives one failure and not up to 64·48 = 3072.
    const auto expectShows = [&](const auto& expected, const char* what) {
        SCOPED_TRACE(what);
        const std::vector<uint32_t> shown = system->ReadPixels(top, {0, 0, 64, 48});
        int wrong = 0;
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x)
                wrong += shown[static_cast<std::size_t>(y) * 64 + x] != expected(x, y);
        }
        EXPECT_EQ(wrong, 0);
    };

    // An empty dirty list stands for the whole window.
    system->Present(top, first.View(), {});
    EXPECT_TRUE(system->PresentsThroughSharedMemory(top));
    expectShows([&](int32_t x, int32_t y) { return first.Argb(x, y); }, "shared memory, whole");
    const Rect dirty[] = {{10, 5, 20, 10}, {60, 40, 30, 30}};  // the second runs past the edge
    system->Present(top, second.View(), dirty);
    // The second rectangle spans x 60–89 and y 40–69, but the window ends at 64 × 48, so 4 × 8
    // pixels of it remain. Its far edges need no test here because the loops stop at the window's
    // size. Pixels outside both rectangles must keep the first pattern.
    const auto inDirty = [](int32_t x, int32_t y) {
        return (x >= 10 && x < 30 && y >= 5 && y < 15) || (x >= 60 && y >= 40);
    };
    expectShows([&](int32_t x, int32_t y) { return inDirty(x, y) ? second.Argb(x, y) : first.Argb(x, y); },
                "shared memory, two rects");
    // The window sits at the screen's origin, so client and screen coordinates agree. ScreenPixel
    // carries no alpha, hence the mask.
    EXPECT_EQ(system->ScreenPixel({12, 7}), second.Argb(12, 7) & 0xFFFFFF);

    // Reading past the window gives 0 there.
    const std::vector<uint32_t> edge = system->ReadPixels(top, {63, 47, 2, 1});
    EXPECT_EQ(edge, (std::vector<uint32_t>{second.Argb(63, 47), 0}));

    // The plain path shows the same pixels.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, top, &attributes);
    // Built from the window's own visual and depth, since the server refuses an image whose depth
    // differs from the window's. The first pattern is used again because the window now shows
    // parts of the second, so a call that drew nothing would be noticed.
    X11PresentDevice device(display, top, attributes.visual, attributes.depth);
    const Rect whole{0, 0, 64, 48};
    device.PutPlain(first.View(), std::span(&whole, 1));
    expectShows([&](int32_t x, int32_t y) { return first.Argb(x, y); }, "plain, whole");
}

// A 16-bit screen has no BGRA visual: the window presents plainly for good, each pixel converted to
// 5-6-5 bits, and reads back spread to 0–255 again.
class X11SixteenBitTest : public X11Test {
protected:
    void SetUp() override { StartServer(16); }
};

TEST_F(X11SixteenBitTest, PresentsPlainlyInTheVisualsFormat) {
    const WindowId top = MakeShownWindow({.rect = {0, 0, 16, 8}, .title = "565"});
    ASSERT_TRUE(WaitForEvent(EventType::Paint, top));
    const Pattern pattern(16, 8, 3);
    system->Present(top, pattern.View(), {});
    EXPECT_FALSE(system->PresentsThroughSharedMemory(top));
    const std::vector<uint32_t> shown = system->ReadPixels(top, {0, 0, 16, 8});
    // Drops the low bits, as the 5-6-5 format does, then scales what is left to 0–255, multiplying
    // before dividing. A channel of 0x80 becomes 16 in 5 bits and 16·255/31 = 131; in 6 bits it
    // becomes 32 and 32·255/63 = 129. Both end values, 0 and 255, come back unchanged.
    const auto spread = [](uint32_t channel, int bits) {
        return (channel >> (8 - bits)) * 255 / ((1u << bits) - 1);
    };
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t argb = pattern.Argb(x, y);
            const uint32_t expected = 0xFF000000u | spread(argb >> 16 & 0xFF, 5) << 16 |
                                      spread(argb >> 8 & 0xFF, 6) << 8 | spread(argb & 0xFF, 5);
            ASSERT_EQ(shown[static_cast<std::size_t>(y) * 16 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(X11Test, ChildInAForeignParentFollowsItAndClosesWhenItGoes) {
    // The host's window, made on a connection of its own as a host would.
    Display* host = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(host, nullptr);
    const ::Window frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 200, 150, 400, 300, 0, 0, 0);
    XMapWindow(host, frame);
    // Requests on two connections have no order between them. The frame must exist in the server
    // before the system uses its id as a parent, so this and the later XSync calls on the host's
    // side come before each step that depends on them.
    XSync(host, False);

    const WindowId editor = MakeShownWindow({.parent = frame, .rect = {10, 20, 100, 80}});
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(system->ClientToScreen(editor, {}), (Point{210, 170}));
    XMoveWindow(host, frame, 300, 250);
    XSync(host, False);
    // Moving the frame leaves the child's position within its parent unchanged, so the child gets
    // no ConfigureNotify of its own. The answer must still follow the frame: 300 + 10 and 250 +
    // 20.
    EXPECT_EQ(system->ClientToScreen(editor, {}), (Point{310, 270}));
    EXPECT_EQ(system->WindowFromPoint({315, 275}), editor);
    EXPECT_EQ(system->CreateWindow({.parent = 0x7FFFFF}), 0u);  // no such parent

    // A key our window does not want goes on to the host's window as the keyboard would send it.
    XSelectInput(host, frame, KeyPressMask);
    XSync(host, False);
    Event key;
    key.type = EventType::KeyDown;
    key.nativeKeyCode = XKeysymToKeycode(display, XK_a);
    key.nativeState = ShiftMask;
    ASSERT_TRUE(system->SendKey(frame, key));
    XEvent received{};
    // Polls the host's connection without blocking, while WaitFor keeps the system's side running
    // between tries.
    ASSERT_TRUE(WaitFor([&] { return XCheckTypedWindowEvent(host, frame, KeyPress, &received) == True; }));
    EXPECT_EQ(received.xkey.keycode, key.nativeKeyCode);
    EXPECT_EQ(received.xkey.state, static_cast<unsigned>(ShiftMask));
    EXPECT_TRUE(received.xkey.send_event);

    // The server destroys a window's children with it, whichever client made them, so the editor
    // goes although the system never asked for that.
    XDestroyWindow(host, frame);
    XSync(host, False);
    ASSERT_TRUE(WaitForEvent(EventType::Destroy, editor));
    EXPECT_FALSE(system->IsWindow(editor));
    EXPECT_FALSE(system->SendKey(frame, key));             // gone: the error is ours to swallow
    system->Present(editor, Pattern(4, 4, 0).View(), {});  // ignored, no error escapes
    system->Sync();
    XCloseDisplay(host);
}

TEST_F(X11Test, ScreensWorkAreaAndSizeHints) {
    auto screens = system->Screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].bounds, (Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(screens[0].workArea, screens[0].bounds);  // no window manager, no panels
    // Xlib takes properties of format 32 as an array of long, even where long has 64 bits; an
    // array of int32_t would be misread. The height is 1024 − 30 − 40 = 954.
    const long area[] = {0, 30, 1280, 954};  // a panel of 30 and one of 40, as a manager would publish
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    system->Sync();
    EXPECT_EQ(system->Screens()[0].workArea, (Rect{0, 30, 1280, 954}));

    const WindowId top = system->CreateWindow({.rect = {0, 0, 100, 100}, .style = {.resizable = true}});
    // Gives maximums alone, so the hints must carry PMaxSize without PMinSize. The window is
    // created resizable because a fixed size would set both.
    system->SetSizeLimits(
        top, {.minWidth = std::nullopt, .minHeight = std::nullopt, .maxWidth = 300, .maxHeight = 200});
    system->Sync();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, top, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_FALSE(hints.flags & PMinSize);
    EXPECT_EQ(hints.max_width, 300);
    EXPECT_EQ(hints.max_height, 200);
    EXPECT_EQ(system->DisplayScale(top), 1.0f);
}

// A window manager's stand-in on a connection of its own: it takes over the root's substructure, maps and
// configures what clients ask for, and keeps the _NET_WM_STATE messages clients send it.
class StandInWindowManager {
public:
    // With SubstructureRedirectMask on the root, other clients' requests to map or configure
    // ordinary top-level windows arrive here as events and are not carried out. Until Pump runs,
    // such a window is neither mapped nor resized. The XSync puts this in force before the
    // constructor returns.
    explicit StandInWindowManager(const std::string& name) : display(XOpenDisplay(name.c_str())) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, False);
    }
    ~StandInWindowManager() { XCloseDisplay(display); }
    // The first XSync fetches what the server has sent so far; the last one makes sure that the
    // maps and configures issued here are done on return. Call it repeatedly while waiting, since
    // a client's request may arrive after one pass.
    void Pump() {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                XMapWindow(display, event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& r = event.xconfigurerequest;
                // The fields are copied whole, and value_mask tells the server which of them the
                // client really set; the others are ignored.
                XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
            } else if (event.type == ClientMessage &&
                       event.xclient.message_type == XInternAtom(display, "_NET_WM_STATE", False)) {
                states.push_back(event.xclient);
            }
        }
        XSync(display, False);
    }
    Display* display;
    std::vector<XClientMessageEvent> states;
};

// The atoms of a window property, as xprop lists them.
std::vector<std::string> AtomsOf(Display* display, ::Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            names.emplace_back(name);
            XFree(name);
        }
    }
    if (data != nullptr) XFree(data);
    return names;
}

TEST_F(X11Test, WindowManagerHintsNameTheClassFixTheSizeAndKeepTheWindowOnTop) {
    StandInWindowManager wm(server->DisplayName());
    const WindowId top = system->CreateWindow({.rect = {40, 40, 200, 100},
                                               .style = {.resizable = false},
                                               .title = "hints",
                                               .windowClass = "Vn_Test_v1_X11Window",
                                               .alwaysOnTop = true});
    ASSERT_NE(top, 0u);
    system->Sync();
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(wm.display, top, &hint));
    EXPECT_STREQ(hint.res_name, "Vn_Test_v1_X11Window");
    EXPECT_STREQ(hint.res_class, "Vn_Test_v1_X11Window");
    XFree(hint.res_name);
    XFree(hint.res_class);
    // Before the first map the state list is the client's own.
    EXPECT_EQ(AtomsOf(wm.display, top, "_NET_WM_STATE"), std::vector<std::string>{"_NET_WM_STATE_ABOVE"});
    system->SetAlwaysOnTop(top, false);
    system->Sync();
    EXPECT_TRUE(AtomsOf(wm.display, top, "_NET_WM_STATE").empty());
    system->SetAlwaysOnTop(top, true);

    const auto sizeHints = [&] {
        XSizeHints hints{};
        long supplied = 0;
        system->Sync();
        EXPECT_TRUE(XGetWMNormalHints(wm.display, top, &hints, &supplied));
        return hints;
    };
    XSizeHints hints = sizeHints();
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(std::make_pair(hints.min_width, hints.min_height), std::make_pair(200, 100));
    EXPECT_EQ(std::make_pair(hints.max_width, hints.max_height), std::make_pair(200, 100));
    system->SetGeometry(top, {40, 40, 260, 120});  // a fixed size follows the window's own resizing
    hints = sizeHints();
    EXPECT_EQ(std::make_pair(hints.max_width, hints.max_height), std::make_pair(260, 120));
    system->SetResizable(top, true);
    hints = sizeHints();
    EXPECT_FALSE(hints.flags & (PMinSize | PMaxSize));

    // Mapped, the window manager owns the list: changes go to it as messages.
    system->Show(top, false);
    ASSERT_TRUE(WaitFor([&] {
        wm.Pump();
        return system->IsVisible(top);
    }));
    // The window was last set on top, so false comes first; that way both passes are real changes
    // of state.
    for (const bool onTop : {false, true}) {
        system->SetAlwaysOnTop(top, onTop);
        system->Sync();
        ASSERT_TRUE(WaitFor([&] {
            wm.Pump();
            return !wm.states.empty();
        }));
        const XClientMessageEvent message = wm.states.back();
        // Emptied so that the next pass waits for its own message and cannot match this one; the
        // message above is a copy for the same reason.
        wm.states.clear();
        EXPECT_EQ(message.window, top);
        EXPECT_EQ(message.data.l[0], onTop ? 1 : 0);  // add or remove
        EXPECT_EQ(static_cast<Atom>(message.data.l[1]), XInternAtom(wm.display, "_NET_WM_STATE_ABOVE", False));
    }
}

TEST_F(X11Test, MessageBoxAnswersEnterAndEscape) {
    struct Case {
        const char* name;
        KeySym key;
        MessageBoxButtons buttons;
        MessageBoxAnswer expected;
    };
    const Case cases[] = {
        // First, so the kept picture shows the preselected No's second frame.
        {"Enter takes a preselected No", XK_Return, MessageBoxButtons::YesNoDefaultNo, MessageBoxAnswer::No},
        {"Enter takes the first button", XK_Return, MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
        {"Escape cancels", XK_Escape, MessageBoxButtons::YesNoCancel, MessageBoxAnswer::Cancel},
        {"Escape without Cancel says No", XK_Escape, MessageBoxButtons::YesNo, MessageBoxAnswer::No},
    };
    bool shot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key goes in once the box has had time to appear and take the focus; the first box is kept
        // as a picture for a person.
        const RunLoop::TimerId press = loop.AddTimer(100, [&] {
            if (!shot) {
                shot = true;
                EXPECT_TRUE(WriteScreenPng("x11_message_box.png", {450, 440, 380, 140}));
            }
            Key(c.key, true);
            Key(c.key, false);
        });
        EXPECT_EQ(system->ShowMessageBox(0, "Tessaly",
                                         "The preset could not be read. It may come from a newer version; "
                                         "the current settings are kept.",
                                         c.buttons),
                  c.expected);
        // Removed before the next case, so this case's key cannot be typed into the next box.
        loop.RemoveTimer(press);
    }
}

TEST_F(X11Test, LostConnectionClosesEveryWindowAndLeavesTheProcessRunning) {
    const WindowId top = MakeShownWindow({.rect = {0, 0, 50, 50}});
    const WindowId child = MakeShownWindow({.parent = top, .rect = {0, 0, 10, 10}});
    events.clear();
    server->Stop();
    ASSERT_TRUE(WaitFor([&] { return !system->IsConnected(); }));
    std::vector<WindowId> destroyed;
    for (const Event& e : events) {
        if (e.type == EventType::Destroy) destroyed.push_back(e.window);
    }
    // A child is reported before its parent, so a handler can still rely on the parent while it
    // tears down the child.
    EXPECT_EQ(destroyed, (std::vector<WindowId>{child, top}));
    EXPECT_EQ(system->CreateWindow({.rect = {0, 0, 5, 5}}), 0u);
    EXPECT_TRUE(system->Screens().empty());
}

TEST_F(X11Test, DemoWindowTreeScreenshot) {
    // A 320 × 200 editor-like window: a header band, a panel child with a border, a row of meters.
    const WindowId top = MakeShownWindow({.rect = {20, 20, 320, 200}, .title = "demo"});
    const WindowId panel = MakeShownWindow({.parent = top, .rect = {16, 56, 140, 120}});
    ASSERT_TRUE(WaitForEvent(EventType::Paint, panel));
    std::vector<uint8_t> back(320 * 200 * 4);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &back[static_cast<std::size_t>(y * 320 + x) * 4];
            const bool header = y < 40;
            // Five bars, each 16 pixels wide with a gap of 8, growing upwards from y = 180. Bar i
            // shows the rows where 180 − y < 30 + 22·i: the first has 29 rows, and the last has
            // 117, from y = 63 to 179, which fits the band starting at 60.
            const bool meter = x >= 180 && x < 300 && y >= 60 && y < 180 && (x - 180) % 24 < 16 &&
                               (180 - y) < 30 + ((x - 180) / 24) * 22;
            const uint8_t shade = static_cast<uint8_t>(40 + y / 10);
            p[0] = header ? 0xB0 : meter ? 0x40 : shade;
            p[1] = header ? 0x60 : meter ? 0xD0 : shade;
            p[2] = header ? 0x20 : meter ? 0x60 : shade;
            p[3] = 0xFF;
        }
    }
    std::vector<uint8_t> panelPixels(140 * 120 * 4);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 140; ++x) {
            uint8_t* p = &panelPixels[static_cast<std::size_t>(y * 140 + x) * 4];
            const bool border = x < 2 || y < 2 || x >= 138 || y >= 118;
            // The ramps divide by 139 and 119, the last column and row, so they would reach 255
            // exactly at the far edges, where the border covers them.
            p[0] = border ? 0xFF : static_cast<uint8_t>(x * 255 / 139);
            p[1] = border ? 0xFF : static_cast<uint8_t>(y * 255 / 119);
            p[2] = border ? 0xFF : 0x80;
            p[3] = 0xFF;
        }
    }
    system->Present(top, {back.data(), 320, 200, 320 * 4}, {});
    system->Present(panel, {panelPixels.data(), 140, 120, 140 * 4}, {});
    system->Sync();

    // The screen around the window, read off the root as a screenshot tool would: our pixels where we
    // drew, the root's black elsewhere.
    const Rect shot{0, 0, 360, 240};
    XImage* image = XGetImage(display, DefaultRootWindow(display), shot.x, shot.y, shot.width, shot.height,
                              AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> screen(shot.width * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x)
            screen[y * shot.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    }
    XDestroyImage(image);
    // Indexes are screen row · 360 + screen column. The window's offset of 20 is added to both, so
    // this is the header's own pixel (10, 10). The bytes B0, 60, 20 written above read back as
    // 0x2060B0, because blue comes first in memory.
    EXPECT_EQ(screen[(20 + 10) * 360 + 20 + 10], 0x2060B0u);  // header
    EXPECT_EQ(screen[(20 + 56) * 360 + 20 + 16], 0xFFFFFFu);  // panel border
    // Panel (70, 60): B = 70·255/139 = 128, G = 60·255/119 = 128, R = 0x80.
    EXPECT_EQ(screen[(20 + 56 + 60) * 360 + 20 + 16 + 70], 0x808080u);
    EXPECT_EQ(screen[5 * 360 + 5], 0u);  // outside: the root
    EXPECT_TRUE(WriteScreenPng("x11_demo_tree.png", shot));
}

}  // namespace
}  // namespace Windowing
