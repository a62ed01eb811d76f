// The editor through the entry point in a real X11 parent on a private server: XTest clicks and drags reach
// the instance's parameters, and the audio follows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <expected>
#include <functional>
#include <initializer_list>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "controller/config_file.h"
#include "design/aid/design_aid.h"
#include "design/window_tree/window_tree.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "editor/main/main_window.h"
#include "views/value_controls/scrub_text.h"
#include "editor/visualization/circle_interaction_view.h"
#include "platform/registry/scratch_hives.h"
#include "platform/windowing/run_loop.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_abi.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/plugin_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/host_window.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/core/window/tool_tip.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/lists/tree_list.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr uint32_t kSeparationIndex = 1, kBypassIndex = 3;

/// The pixels (0x??RRGGBB, row by row) of a rectangle of a window; none when it cannot be read.
std::vector<uint32_t> Pixels(Display* display, ::Window window, int left, int top, int width, int height) {
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] = static_cast<uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The editor opened through the entry point in a 500 × 400 top-level window of a private server, mapped,
// exposed and laid out; `pump` runs the editor's loop once.
class EditorOnX11 : public ::testing::Test {
protected:
    void Open() {
        ASSERT_TRUE(server) << server.error();
        setenv("DISPLAY", server->DisplayName().c_str(), 1);
        display = XOpenDisplay(server->DisplayName().c_str());
        ASSERT_NE(display, nullptr);
        // Keys held until the editor has handled them must not repeat on a loaded machine: a repeated D
        // would switch live design back.
        XAutoRepeatOff(display);
        top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 400, 0, 0, 0);
        XMapWindow(display, top);
        XSync(display, False);
        created = harness.Create(44100.0f, 1, "SA");
        ASSERT_EQ(created.status, 0);
        HostTest::EditorBlock open{};
        open.sub = 0;
        open.parent = top;
        open.first = 500;
        open.second = 400;
        ASSERT_EQ(harness.Call(29, 1, created.core, &open), 0);
        plugin = static_cast<Instance::Plugin*>(static_cast<Host::PluginCore*>(created.core));
        // The test's own queries of windows that may just have gone fail quietly; the editor's connection
        // keeps the handler it installed.
        quietDisplay = display;
        chainedHandler = XSetErrorHandler([](Display* d, XErrorEvent* e) -> int {
            return d == quietDisplay || chainedHandler == nullptr ? 0 : chainedHandler(d, e);
        });
        window = dynamic_cast<UI::MainWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        // Mapped, exposed and painted: the view tree is laid out at the first paint.
        for (int i = 0; i < 2000 && window->GetBypassButton().GetBackingWindow().GetFrameRect().left != 381; ++i) pump();
        ASSERT_EQ(window->GetBypassButton().GetBackingWindow().GetFrameRect().left, 381);
        pumpFor(10);
    }
    ~EditorOnX11() override {
        if (created.core != nullptr) {
            HostTest::EditorBlock close{};
            close.sub = 1;
            EXPECT_EQ(harness.Call(29, 1, created.core, &close), 0);
            EXPECT_EQ(harness.Delete(created.core), 0);
        }
        if (display != nullptr) {
            if (top != 0) XDestroyWindow(display, top);
            XSync(display, False);
            if (quietDisplay == display) XSetErrorHandler(chainedHandler);
            quietDisplay = nullptr;
            XCloseDisplay(display);
        }
    }
    void pump() {
        // Each idle call runs only a few milliseconds of work: call until one finds nothing to run.
        for (int i = 0; i < 1000; ++i) {
            HostTest::EditorBlock idle{};
            idle.sub = 7;
            (void)harness.Call(29, 1, created.core, &idle);
            if (idle.messageResult == 0) break;
        }
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void pumpFor(int rounds) {
        for (int i = 0; i < rounds; ++i) pump();
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    }
    /// Ctrl+Shift+Alt+D; the editor reads the live modifier keys, so they stay down until the D was handled.
    bool designKeys(const std::function<bool()>& done) {
        for (KeySym sym : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_d}) key(sym, true);
        XSync(display, False);
        const bool reached = Windowing::Testing::WaitUntil(done, [&] { pump(); });
        for (KeySym sym : {XK_d, XK_Alt_L, XK_Shift_L, XK_Control_L}) key(sym, false);
        XSync(display, False);
        pumpFor(4);
        return reached;
    }
    /// The in-place entry that has the keyboard focus: an override-redirect window of ours; 0 without one.
    ::Window entry() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        XWindowAttributes attributes{};
        if (focus <= PointerRoot || focus == top || XGetWindowAttributes(display, focus, &attributes) == 0) return 0;
        return attributes.override_redirect && attributes.map_state == IsViewable ? focus : 0;
    }
    void doubleClick(const UI::Rect& r) {
        XTestFakeMotionEvent(display, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2, CurrentTime);
        for (int click = 0; click < 2; ++click) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        XSync(display, False);
    }
    void type(std::string_view text) {
        for (const char c : text) {
            key(static_cast<KeySym>(c), true);
            key(static_cast<KeySym>(c), false);
        }
        XSync(display, False);
    }
    /// Pumps until `done`, with the one generous bound: the real server and the editor's real clock.
    bool pumpUntil(const std::function<bool()>& done) {
        return Windowing::Testing::WaitUntil(done, [&] { pump(); });
    }
    /// Whether the server shows the host window's native window.
    bool mapped(const UI::Native::HostWindow* host) {
        if (host == nullptr || host->GetNativeWindow() == nullptr) return false;
        XWindowAttributes attributes{};
        const auto id = static_cast<::Window>(UI::Native::ToWindowId(host->GetNativeWindow()));
        return XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
    }
    /// The host window's client rect on the screen, from the server.
    UI::Rect onScreen(const UI::Native::HostWindow& host) {
        const auto id = static_cast<::Window>(UI::Native::ToWindowId(host.GetNativeWindow()));
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (XGetWindowAttributes(display, id, &attributes) == 0 ||
            !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return {0, -1, 0, -1};
        return UI::Rect::FromXYWH(x, y, attributes.width, attributes.height);
    }
    /// Ctrl+Shift+Alt+D typed into the editor with the pointer over it; whether live design came on.
    bool typeDesignKeys() {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        at(250, 200, false, false);
        return designKeys([&] { return window->GetDSPFrame().GetDesign().IsActive(); });
    }
    void chord(std::initializer_list<KeySym> keys) {
        for (KeySym sym : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
        XSync(display, False);
        pumpFor(4);
        for (auto sym = std::rbegin(keys); sym != std::rend(keys); ++sym)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *sym), False, CurrentTime);
        XSync(display, False);
        pumpFor(4);
    }
    void at(int x, int y, bool down, bool up) {
        XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
        if (down) XTestFakeButtonEvent(display, 1, True, CurrentTime);
        if (up) XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        pumpFor(8);
    }

    static inline Display* quietDisplay = nullptr;
    static inline XErrorHandler chainedHandler = nullptr;
    Platform::Registry::ScratchHives hives;
    std::expected<Windowing::Testing::XvfbServer, std::string> server = Windowing::Testing::XvfbServer::Start();
    Display* display = nullptr;
    ::Window top = 0;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    HostTest::Harness::Created created{};
    Instance::Plugin* plugin = nullptr;
    UI::MainWindow* window = nullptr;
};

TEST_F(EditorOnX11, XTestInputSetsTheParametersAndBypassGivesTheInputDelayedByTheLatency) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // A drag of the pad's node outwards raises Separation (while not bypassed: bypass disables the node).
    ASSERT_FALSE(window->GetCirclePad().GetNodes().empty());
    const UI::Rect node = window->GetCirclePad().GetNodes().front()->GetFrameRect();
    const int x = (node.left + node.right) / 2, y = (node.top + node.bottom) / 2;
    const float before = harness.GetValue(created.core, true, 1, kSeparationIndex);
    at(x, y, true, false);
    at(x + (x - 249) / 2, y + (y - 224) / 2, false, false);
    at(x + (x - 249) / 2, y + (y - 224) / 2, false, true);
    EXPECT_GT(harness.GetValue(created.core, true, 1, kSeparationIndex), before);

    // Then Bypass, which also disables the node.
    at(416, 25, true, true);
    EXPECT_TRUE(Windowing::Testing::WaitUntil(
        [&] { return harness.GetValue(created.core, true, 1, kBypassIndex) == 1.0f; }, [&] { pump(); }));

    // Bypassed, the blocks are the input delayed by the latency.
    ASSERT_EQ(harness.Call(5, 1, created.core, nullptr), 0);
    const uint32_t latency = harness.Latency(created.core);
    const std::vector<float> voice = InstanceTest::MakeVoice(44100.0f, 16384);
    std::vector<std::vector<float>> audio(2, voice);
    for (uint32_t offset = 0; offset < voice.size(); offset += 512)
        ASSERT_EQ(harness.Process(created.core, audio, offset, 512), 0);
    float worst = 0;
    for (std::size_t i = latency + 4096; i < voice.size(); ++i)
        for (const auto& channel : audio) worst = std::max(worst, std::fabs(channel[i] - voice[i - latency]));
    EXPECT_LE(worst, 1e-6f);

}

// With "RuntimeDesignEnable" set, Ctrl+Shift+Alt+D typed into the editor turns live design on at a canvas
// tick, and a drag then moves the control under the pointer; the overlay the server shows is kept. The keys
// are typed with the keyboard focus on the top-level window and the pointer outside it, where a window
// manager leaves them; typed again, they turn live design off, which closes its tools' windows.
TEST_F(EditorOnX11, TheDesignKeysTurnLiveDesignOnAndADragMovesAControl) {
    Util::ConfigFile settings(String(UI::DesignSettings::kKey));
    (void)settings.SetBool(String(UI::DesignSettings::kRuntimeDesignEnable), true);
    // The design aid's own window would open over the editor where the drag happens.
    (void)settings.SetBool(String(UI::DesignSettings::kDesignAidVisible), false);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* design = dynamic_cast<UI::LiveDesign*>(&window->GetDSPFrame().GetDesign());
    ASSERT_NE(design, nullptr);
    XSetInputFocus(display, top, RevertToParent, CurrentTime);
    at(700, 600, false, false);
    ASSERT_TRUE(designKeys([&] { return design->IsActive(); }));  // no call of ours: the canvas tick applied it

    const UI::Point from{249, 224};
    Tamsel::DesignInterface* hit = design->HitTest(from);
    ASSERT_NE(hit, nullptr);
    const UI::Rect before = hit->GetFrameRect();
    at(from.x, from.y, true, false);
    // By (30, 10): the square stays inside the 400-high frame, which would stop it.
    for (int step = 1; step <= 5; ++step) at(from.x + 6 * step, from.y + 2 * step, false, false);
    at(from.x + 30, from.y + 10, false, true);
    EXPECT_EQ(design->GetSelection(), (std::vector<Tamsel::DesignInterface*>{hit}));
    EXPECT_EQ(hit->GetFrameRect(), (UI::Rect{before.left + 30, before.right + 30, before.top + 10, before.bottom + 10}))
        << hit->GetName().Utf8();

    pumpFor(20);
    const std::vector<uint32_t> shown = Pixels(display, top, 0, 0, 500, 400);
    ASSERT_EQ(shown.size(), 500u * 400u);
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "editor_live_design_x11.png",
                                                shown, 500, 400));

    at(700, 600, false, false);
    EXPECT_TRUE(designKeys([&] { return !design->IsActive(); }));
    pumpFor(20);
}

// A host that destroys the window it opened the editor in: the editor lets go of its window, its GL
// children and the render thread's surface without a protocol error ending the process, and the close that
// follows touches none of them.
TEST_F(EditorOnX11, AParentDestroyedByTheHostIsAClose) {
    ASSERT_NO_FATAL_FAILURE(Open());
    pumpFor(20);  // the GL children draw
    XDestroyWindow(display, top);
    top = 0;
    XSync(display, False);
    EXPECT_TRUE(Windowing::Testing::WaitUntil(
        [&] { return window->GetDSPFrame().GetNativeWindow() == nullptr; }, [&] { pump(); }));
    pumpFor(10);
}

// Typed values, each entry in the editor's own run loop: double clicks on Separation and Variation open
// their entries one after the other, the host's idle calls return while one is open (the editor goes on
// ticking), and closing the editor with an entry open closes the entry too.
TEST_F(EditorOnX11, EveryTypedEntryOpensAndTheEditorGoesOnWhileOneIsOpen) {
    constexpr uint32_t kVariationIndex = 2;
    ASSERT_NO_FATAL_FAILURE(Open());
    XSetInputFocus(display, top, RevertToParent, CurrentTime);
    const struct {
        Plexa::ScrubText& readout;
        uint32_t index;
        const char* typed;
        float value;
    } entries[] = {{window->GetWidthReadout(), kSeparationIndex, "80", 80.0f},
                   {window->GetHumanizeReadout(), kVariationIndex, "30", 30.0f},
                   {window->GetWidthReadout(), kSeparationIndex, "45", 45.0f}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.typed);
        doubleClick(e.readout.GetBackingWindow().GetFrameRect());
        ASSERT_TRUE(Windowing::Testing::WaitUntil([&] { return entry() != 0; }, [&] { pump(); }));
        // The idle calls come back while the entry is open: a task posted now runs.
        bool ran = false;
        Windowing::RunLoop::ForCurrentThread()->Post([&] { ran = true; });
        pumpFor(3);
        EXPECT_TRUE(ran);
        type(e.typed);
        key(XK_Return, true);
        key(XK_Return, false);
        XSync(display, False);
        EXPECT_TRUE(Windowing::Testing::WaitUntil(
            [&] { return harness.GetValue(created.core, true, 1, e.index) == e.value; }, [&] { pump(); }));
        EXPECT_TRUE(Windowing::Testing::WaitUntil([&] { return entry() == 0; }, [&] { pump(); }));
    }

    doubleClick(window->GetWidthReadout().GetBackingWindow().GetFrameRect());
    ASSERT_TRUE(Windowing::Testing::WaitUntil([&] { return entry() != 0; }, [&] { pump(); }));
    const ::Window open = entry();
    HostTest::EditorBlock close{};
    close.sub = 1;
    EXPECT_EQ(harness.Call(29, 1, created.core, &close), 0);
    XSync(display, False);
    XWindowAttributes attributes{};
    EXPECT_EQ(XGetWindowAttributes(display, open, &attributes), 0) << "the entry's window is gone";
    XSync(display, False);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, kSeparationIndex), 45.0f);
}

// The console as a host and as a person reach it: the host's console line sets Amount to 25; then a
// Ctrl+Shift+Alt double click at (5, 5) of the editor opens the one-line prompt, which a second client types
// the line into while the editor goes on, and Return runs it, so the host parameter Amount reads 50 through
// the entry point.
TEST_F(EditorOnX11, TheHostLineAndTheLineTypedIntoTheCornerPromptBothSetTheHostParameter) {
    ASSERT_NO_FATAL_FAILURE(Open());
    char line[] = "set dsp.Tessaly.AMOUNT 25";
    HostTest::MessageBlock message{Host::kConsoleText, sizeof line - 1, line};
    EXPECT_EQ(harness.Call(41, 1, created.core, &message), 0);
    EXPECT_EQ(harness.GetValue(created.core, true, 1, 0), 25.0f);

    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    constexpr KeySym kChord[] = {XK_Control_L, XK_Shift_L, XK_Alt_L};
    for (KeySym sym : kChord) XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
    // Not through at(): the prompt opens on the second press, and the editor goes on while it is open.
    XTestFakeMotionEvent(display, 0, 5, 5, CurrentTime);
    for (int click = 0; click < 2; ++click) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);

    // The prompt: centred on (100, 10), 150 wide and 18 high, so columns 25 to 174 and rows 1 to 18.
    constexpr int kLeft = 25, kTop = 1, kWidth = 150, kHeight = 18;
    std::vector<uint32_t> shown;  // the editor with the prompt over it
    std::atomic<bool> opened{false}, typed{false}, captured{false}, returned{false};
    std::thread person([&] {
        Display* keyboard = XOpenDisplay(server->DisplayName().c_str());
        if (keyboard == nullptr) {
            typed = returned = true;
            return;
        }
        // The edit takes the focus when it opens; nothing else here does.
        for (int i = 0; i < 1000 && !opened; ++i) {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(keyboard, &focus, &revert);
            XWindowAttributes attributes{};
            opened = focus > PointerRoot && focus != top && XGetWindowAttributes(keyboard, focus, &attributes) != 0 &&
                     attributes.map_state == IsViewable && attributes.width == kWidth;
            if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto press = [&](KeySym sym, bool down) {
            XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, sym), down ? True : False, CurrentTime);
        };
        for (KeySym sym : kChord) press(sym, false);
        for (const char c : std::string_view("set dsp.Tessaly.AMOUNT 50")) {
            const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
            // Latin-1 keysyms are the characters' codes; capitals are Shift with the small letter's key.
            const auto sym = static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c)));
            if (upper) press(XK_Shift_L, true);
            press(sym, true);
            press(sym, false);
            if (upper) press(XK_Shift_L, false);
        }
        XSync(keyboard, False);
        typed = true;
        while (!captured) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        press(XK_Return, true);
        press(XK_Return, false);
        XSync(keyboard, False);
        XCloseDisplay(keyboard);
        returned = true;
    });
    // The editor is pumped while the person types. The picture is read between pumps, so that it counts as
    // still only when the editor had its turns to take the keys and redraw, however loaded the machine is.
    // Only the prompt must be still: the meters around it move on every frame.
    while (!typed) pump();
    const auto pixel = [&](int x, int y) {
        return shown[static_cast<std::size_t>((kTop + y) * 500 + kLeft + x)] & 0xFFFFFFu;
    };
    const auto samePrompt = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        for (int y = kTop; y < kTop + kHeight; ++y) {
            const auto row = a.begin() + y * 500 + kLeft;
            if (!std::equal(row, row + kWidth, b.begin() + y * 500 + kLeft)) return false;
        }
        return true;
    };
    int still = 0;
    const bool settled = Windowing::Testing::WaitUntil(
        [&] { return opened && still >= 3 && pixel(0, 0) == 0x7A7A7Au; },
        [&] {
            pump();
            std::vector<uint32_t> now = Pixels(display, DefaultRootWindow(display), 0, 0, 500, 400);
            still = now.size() == 500u * 400u && shown.size() == now.size() && samePrompt(now, shown)
                        ? still + 1
                        : 0;
            shown = std::move(now);
        });
    EXPECT_TRUE(settled) << "the prompt never stood still with its frame drawn";
    captured = true;
    // The line runs once Return reached it.
    while (!returned) pump();
    const bool set = Windowing::Testing::WaitUntil([&] { return harness.GetValue(created.core, true, 1, 0) == 50.0f; },
                                                   [&] { pump(); });
    person.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(set);

    ASSERT_EQ(shown.size(), 500u * 400u);
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "editor_console_prompt_x11.png",
                                                shown, 500, 400));
    // A grey frame around a white field with the typed line, dark, in it.
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {70, 0}})
        EXPECT_EQ(pixel(x, y), 0x7A7A7Au) << x << "," << y;
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
    int dark = 0, white = 0;
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x) {
            const uint32_t p = pixel(x, y);
            dark += (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
            white += p == 0xFFFFFFu;
        }
    // The glyphs of "dsp.Tessaly.AMOUNT 50" cover some 390 pixels, the caret alone 14; the editor's own dark
    // background would count too, so the field around them must be white.
    EXPECT_GT(dark, 200);
    EXPECT_GT(white, (kWidth - 2) * (kHeight - 2) / 2);
}

// The standard widgets reach the product: with live design on (Ctrl+Shift+Alt+D), the design aid's "Hotdraw"
// combo box opens its popup on a click, and the window tree (T), made too low for the editor's windows, shows
// its scroll bar.
TEST_F(EditorOnX11, ADesignToolsComboBoxOpensItsPopupAndTheWindowTreeScrolls) {
    Util::ConfigFile settings(String(UI::DesignSettings::kKey));
    (void)settings.SetBool(String(UI::DesignSettings::kRuntimeDesignEnable), true);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(typeDesignKeys());
    auto* aid = dynamic_cast<UI::DesignAidHost*>(window->GetCanvas().GetDesignAid().get());
    ASSERT_NE(aid, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return aid->IsShown() && mapped(aid->HostWindow()); }));

    auto* hotdraw = dynamic_cast<UI::ComboBox*>(aid->Aid()->FindChild(String("Hotdraw ComboBox")));
    ASSERT_NE(hotdraw, nullptr);
    const UI::Rect client = onScreen(*aid->HostWindow());
    const UI::Rect box = hotdraw->GetFrameRect();
    at(client.left + (box.left + box.right) / 2, client.top + (box.top + box.bottom) / 2, true, true);
    ASSERT_NE(hotdraw->GetPopup(), nullptr) << "made through the canvas's factories";
    EXPECT_TRUE(pumpUntil([&] { return mapped(hotdraw->GetPopupHost()); }));
    const std::vector<uint32_t> shown = Pixels(display, DefaultRootWindow(display), 0, 0, 1280, 1024);
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "design_aid_popup_x11.png",
                                                shown, 1280, 1024));
    at(client.left + 5, client.bottom - 5, true, true);  // a click beside the popup closes it
    EXPECT_TRUE(pumpUntil([&] { return !mapped(hotdraw->GetPopupHost()); }));

    at(250, 200, false, false);
    chord({XK_t});
    ASSERT_TRUE(pumpUntil([&] { return mapped(aid->Aid()->GetWindowTreeHost()); }));
    auto* tree = dynamic_cast<UI::WindowTree*>(aid->Aid()->GetWindowTree());
    ASSERT_NE(tree, nullptr);
    // Made lower by the person (as a window manager would), the tree's rows no longer fit.
    const auto treeId = static_cast<::Window>(UI::Native::ToWindowId(aid->Aid()->GetWindowTreeHost()->GetNativeWindow()));
    XResizeWindow(display, treeId, 420, 180);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil([&] { return tree->Height() == 180; }));
    UI::ScrollBar* bar = tree->GetTreeList().GetScrollView()->GetVerticalBar();
    ASSERT_NE(bar, nullptr) << "made through the canvas's factories";
    EXPECT_TRUE(pumpUntil([&] { return bar->IsVisibleOnScreen(); }));
    pumpFor(10);
    const UI::Rect treeClient = onScreen(*aid->Aid()->GetWindowTreeHost());
    const std::vector<uint32_t> treePixels =
        Pixels(display, DefaultRootWindow(display), treeClient.left, treeClient.top, UI::Width(treeClient), UI::Height(treeClient));
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "window_tree_x11.png",
                                                treePixels, UI::Width(treeClient), UI::Height(treeClient)));
}

// A window with a "ToolTip" shows it when the pointer rests on it for the delay (750 ms of the editor's real
// clock): the tip's own window is mapped 20 pixels below the pointer with the text; leaving hides it.
TEST_F(EditorOnX11, RestingOnAWindowWithAToolTipShowsItBelowThePointerAndLeavingHidesIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    UI::Canvas& canvas = window->GetCanvas();
    ASSERT_NE(canvas.toolTip.window, nullptr) << "made with the canvas";
    ASSERT_NE(canvas.toolTip.host, nullptr);
    EXPECT_FALSE(mapped(canvas.toolTip.host.get()));
    window->GetBypassButton().GetBackingWindow().SetToolTip(String("Bypass: the voice alone"));

    at(410, 22, false, false);
    at(416, 25, false, false);
    ASSERT_TRUE(pumpUntil([&] { return mapped(canvas.toolTip.host.get()); }));
    EXPECT_EQ(canvas.toolTip.window->GetText(), String("Bypass: the voice alone"));
    const UI::Rect tip = onScreen(*canvas.toolTip.host);
    EXPECT_EQ(tip.left, 416);
    EXPECT_EQ(tip.top, 45);
    EXPECT_EQ(UI::Width(tip), canvas.toolTip.window->Width());
    EXPECT_GT(UI::Width(tip), 60);  // the whole text, measured
    pumpFor(10);
    const std::vector<uint32_t> shown = Pixels(display, DefaultRootWindow(display), 0, 0, 700, 420);
    ASSERT_EQ(shown.size(), 700u * 420u);
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "editor_tool_tip_x11.png",
                                                shown, 700, 420));
    const auto pixel = [&](int x, int y) { return shown[static_cast<std::size_t>(y * 700 + x)] & 0xFFFFFFu; };
    EXPECT_EQ(pixel(tip.left, tip.top), 0x000000u);          // the outline
    EXPECT_EQ(pixel(tip.left + 2, tip.top + 1), 0xFFFFE0u);  // the pale fill

    at(250, 300, false, false);  // away over the editor
    EXPECT_TRUE(pumpUntil([&] { return !mapped(canvas.toolTip.host.get()); }));
}

}  // namespace
