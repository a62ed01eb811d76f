// A demo window tree in a host window on a private X server: XTest input reaches the right windows, what the
// server shows is the frame's buffer pixel for pixel, the accelerated animation layer shows in a GLX child of
// the host window, and screenshots stay for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/host_window_test_support.h"
#include "ui/native/host/host_window_tool_tip_test_support.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/glx_child_window.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/native/text/font.h"
#include "controller/memory_params.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/kernel/wait_test_support.h"
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI::Native {
namespace {

// A panel with a 2-pixel light border around a vertical gradient.
class BorderedPanel final : public UI::Window {
public:
    using UI::Window::Window;
    // Paints a one-pixel-high strip per row, then the border over it, so the order matters. Rects
    // here are inclusive and ordered left, right, top, bottom, which is why the loop runs to
    // r.bottom itself and a strip is {left, right, y, y}.
    void Draw(UI::DrawContext& dc) override {
        const UI::Rect r = GetLocalRect();
        for (int32_t y = r.top; y <= r.bottom; ++y) {
            // The shade runs from 0x30 in the top row to 0x90 in the bottom one, so it fits the
            // byte it is shifted into. The max keeps a panel one pixel high from dividing by zero.
            const auto shade =
                static_cast<uint32_t>(0x30 + (y - r.top) * 0x60 / std::max(1, r.bottom - r.top));
            dc.FillRect({r.left, r.right, y, y}, 1, shade << 16 | shade << 8 | 0x90, 255);
        }
        // Passing 0 as the second argument draws just the outline: the gradient stays visible
        // inside. Two nested outlines make the 2-pixel border, which the test samples at x = 16
        // and x = 17.
        dc.FillRect(r, 0, 0xE0E0E0, 255);
        dc.FillRect({r.left + 1, r.right - 1, r.top + 1, r.bottom - 1}, 0, 0xE0E0E0, 255);
        UI::Window::Draw(dc);
    }
};

// Six level meters, bars rising from the bottom.
class Meters final : public UI::Window {
public:
    using UI::Window::Window;
    // Bar i starts at x = 4 + 16i, is 11 pixels wide and ends 4 rows above the bottom; its top
    // climbs 14 rows per bar. At 104 × 120, bar 0 covers rows 109 to 115 and bar 5 rows 39 to 115,
    // with its right edge at x = 94.
    void Draw(UI::DrawContext& dc) override {
        const UI::Rect r = GetLocalRect();
        dc.FillRect(r, 1, 0x181818, 255);
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t left = 4 + i * 16;
            const int32_t top = r.bottom - 10 - i * 14;
            dc.FillRect({left, left + 10, top, r.bottom - 4}, 1, i < 4 ? 0x40D060 : 0xE0C030, 255);
        }
        UI::Window::Draw(dc);
    }
};

// Fixture that ties one X server session to one canvas and at most one main host window. Tests
// fill in host themselves and drive the loop through WaitFor; nothing is dispatched between those
// waits unless a test does so by hand.
class HostWindowX11Test : public testing::Test {
protected:
    void SetUp() override {
        Flarion::Testing::KeepMesaDriverLoaded();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // the null factory and display when the session did not start.
        ASSERT_EQ(session.Error(), "");
        factory = &session.Factory();
        display = factory->X11().NativeDisplay();
    }

    /// Dispatches until the predicate holds; false after the wait's bound.
    bool WaitFor(const std::function<bool()>& done) { return session.WaitFor(done); }

    /// Presses and releases the left button at a client point of the host window.
    void Click(UI::Point client) {
        // XTest moves the pointer in screen coordinates, so the client point is translated through
        // the window's present position.
        const Windowing::Point screen = factory->X11().ClientToScreen(host->WindowId(), {client.x, client.y});
        XTestFakeMotionEvent(display, 0, screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // Xlib queues requests on the client side; without the flush the server might not see the
        // click until some later call. The handlers have not run when Click returns, so callers
        // wait for the effect with WaitFor.
        XFlush(display);
    }

    // Reads the host window's whole client area from the server, row by row. The size is asked for
    // anew on each call, so a window of another size gives a vector of another length and compares
    // unequal to a reference.
    std::vector<uint32_t> Shown() {
        const Windowing::Rect client = factory->X11().GetGeometry(host->WindowId());
        return factory->X11().ReadPixels(host->WindowId(), {0, 0, client.width, client.height});
    }

    /// Waits until the server shows the headless picture and keeps both as "<name>_x11.png" and
    /// "<name>_headless.png"; false when they still differ.
    bool ShowsTheHeadlessPicture(const std::vector<uint32_t>& reference, int32_t width, int32_t height,
                                 const std::string& name, std::vector<uint32_t>& shown) {
        // Repainting happens while the wait dispatches, so the picture is polled instead of read
        // once. The last capture stays in shown, and both images are written even when the wait
        // fails, so a mismatch can be looked at side by side.
        const bool same = WaitFor([&] {
            shown = Shown();
            return shown == reference;
        });
        const std::filesystem::path dir(VN_SCREENSHOT_DIR);
        EXPECT_TRUE(Windowing::Testing::WriteRgbPng(dir / (name + "_x11.png"), shown, width, height));
        EXPECT_TRUE(Windowing::Testing::WriteRgbPng(dir / (name + "_headless.png"), reference, width, height));
        return same;
    }

    // Members are initialised in declaration order, so this call runs before the session below is
    // built.
    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    Testing::X11HostSession session;
    PlatformSupportFactoryX11* factory = nullptr;
    Display* display = nullptr;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("Demo");
    // Created with a raw pointer to the canvas and by the session's factory. Being declared after
    // both, it is destroyed before them; keep that order.
    std::unique_ptr<LayerHostWindow> host;
    std::vector<std::string> log;
};

// Follows one window tree from opening to closing: exact pixels first, then two clicks, the
// repaint they cause, a typed key and a close request. Later steps build on earlier ones, such as
// the button being green in the saved screenshot.
TEST_F(HostWindowX11Test, DemoTreeTakesXTestInputAndShowsItsBufferExactly) {
    // The factory returns an owning pointer to a base type; release hands the object to host as a
    // LayerHostWindow. The cast is unchecked and relies on this factory making that type.
    host.reset(static_cast<LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Demo Host Window", nullptr, nullptr).release()));
    UI::Frame& frame = *host->GetFrame();
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF202830;
    // A 320 × 200 editor: a header band, a bordered panel holding a button, meters on the right.
    auto* header = new UI::Testing::ProbeWindow(&frame, nullptr, "header", &log);
    header->SetGeometry(0, 0, 320, 36);
    header->color = 0x2060B0;
    auto* panel = new BorderedPanel(&frame, nullptr, "panel");
    panel->SetGeometry(16, 52, 150, 130);
    auto* button = new UI::Testing::FocusableProbe(&frame, panel, "button", &log);
    // Relative to the panel, so in client coordinates the button covers x from 36 to 115 and y
    // from 92 to 121.
    button->SetGeometry(20, 40, 80, 30);
    button->color = 0xC04040;
    button->takes = {"MouseDown", "KeyDown"};
    // Runs while the probe handles the press. The colour alone would not reach the screen:
    // Invalidate asks for the repaint that the test waits for after the clicks.
    button->during["MouseDown"] = [button] {
        button->color = 0x40C040;  // pressed: the button turns green
        button->Invalidate();
    };
    auto* meters = new Meters(&frame, nullptr, "meters");
    meters->SetGeometry(190, 60, 104, 120);

    // A top-level window whose client area is 320 × 200 (the frame model: 3-pixel borders, a 23-pixel
    // caption), clamped to the work area.
    const HostWindowOptions options{};
    // The inclusive rectangle describes the client area, 40 to 359 by 40 to 239, which is 320 ×
    // 200. Open takes the outer rectangle, so the borders and caption are added first.
    const UI::Rect window = factory->ClientToWindowRect({40, 359, 40, 239}, false, options, "");
    host->Open(nullptr, nullptr, "Demo", window, true, options, true);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    ASSERT_EQ(frame.GetFrameRect(), (UI::Rect{0, 319, 0, 199}));
    auto* dc = dynamic_cast<UI::BaseMemoryDrawContext*>(host->GetDrawContext());
    ASSERT_NE(dc, nullptr);
    // The server's pixels are the frame's buffer, exactly (opaque).
    const auto buffer = [&] {
        // The bitmap is fetched on each call, so a replaced buffer is not read through an old
        // pointer. Rows are Stride() pixels apart, which need not equal the width, and the top
        // byte is forced to 0xFF because the server's pixels are read as opaque.
        const auto bitmap = dc->GetBitmap();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < bitmap->GetSize().height; ++y)
            for (int32_t x = 0; x < bitmap->GetSize().width; ++x)
                pixels.push_back(bitmap->Bits()[y * bitmap->Stride() + x] | 0xFF000000u);
        return pixels;
    };
    // The bitmap can still be null before the first paint; testing it first keeps buffer() from
    // dereferencing it.
    ASSERT_TRUE(WaitFor([&] { return dc->GetBitmap() && Shown() == buffer(); }));
    std::vector<uint32_t> shown = Shown();
    // Captures shown by reference, so after shown is read again the same lambda looks at the new
    // picture. The 320 is the client width and must change with it.
    const auto at = [&](int32_t x, int32_t y) { return shown[static_cast<std::size_t>(y) * 320 + x]; };
    EXPECT_EQ(at(5, 5), 0xFF2060B0u);                      // header
    EXPECT_EQ(at(5, 100), 0xFF202830u);                    // background
    EXPECT_EQ(at(16 + 20 + 5, 52 + 40 + 5), 0xFFC04040u);  // the button, not pressed yet
    EXPECT_EQ(at(16, 60), 0xFFE0E0E0u);                    // the panel's border
    EXPECT_EQ(at(17, 60), 0xFFE0E0E0u);
    EXPECT_EQ(at(16 + 130, 52 + 65), 0xFF606090u);  // its gradient: 0x30 + 65 · 0x60 / 129 = 0x60
    // Bar 0 begins at x = 4 and ends at row 119 - 4 = 115 of the meters window, so this is its
    // bottom left pixel.
    EXPECT_EQ(at(190 + 4, 60 + 115), 0xFF40D060u);  // the first meter's foot

    // XTest clicks go to the window under the pointer, at its local point; the header takes none.
    Click({16 + 20 + 10, 52 + 40 + 7});
    // The header sits at the client origin, so its local point equals the client point. The
    // button's click at (46, 99) becomes (46 - 36, 99 - 92) = (10, 7).
    Click({100, 10});
    ASSERT_TRUE(WaitFor([&] {
        // Counting to two keeps the wait going until both clicks have been handled; stopping at
        // the first MouseDown would leave the header's entry unproven.
        return std::ranges::count_if(
                   log, [](const std::string& e) { return e.find("MouseDown") != std::string::npos; }) == 2;
    }));
    EXPECT_TRUE(std::ranges::find(log, "button:MouseDown@10,7") != log.end());
    EXPECT_TRUE(std::ranges::find(log, "header:MouseDown@100,10") != log.end());
    // The pressed button repaints green through the update message.
    ASSERT_TRUE(WaitFor([&] {
        shown = Shown();
        return at(16 + 20 + 5, 52 + 40 + 5) == 0xFF40C040u;
    }));
    EXPECT_EQ(shown, buffer());

    // A key typed on the keyboard reaches the focused window of the tree with its virtual-key code.
    ASSERT_TRUE(WaitFor([&] { return factory->X11().FocusedWindow() == host->WindowId(); }));
    // Two levels of focus are needed: the X server sends keys to the host window, and the frame
    // passes them to its own focused window. The wait above settles the first, this call the
    // second.
    frame.SetFocus(button);
    // Emptied so that the search below can only be satisfied by the key typed next.
    log.clear();
    // XTest takes keycodes, which depend on the server's keyboard map, so the keysym is translated
    // first. No shift is held, yet the tree sees 65, the code of the letter key and not of a
    // lower-case character.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_a), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_a), False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return std::ranges::find(log, "button:KeyDown(65)") != log.end(); }));

    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(
        std::filesystem::path(VN_SCREENSHOT_DIR) / "host_window_demo_tree.png", shown, 320, 200));
    // The close is carried out by the loop, so the native window is gone only after some
    // dispatching.
    host->RequestClose();
    ASSERT_TRUE(WaitFor([&] { return host->GetNativeWindow() == nullptr; }));
}

// Compares the picture at successive stages: the frame's memory bitmap, the layer's own capture
// and what the X server reports for the host window. In between it checks that the OpenGL window's
// X child keeps up with its place in the tree.
TEST_F(HostWindowX11Test, TheAcceleratedLayerAndAnOpenGLWindowShowInGLXChildrenOfTheHostWindow) {
    host.reset(static_cast<LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Layer Host Window", nullptr, nullptr).release()));
    host->SetAnimationMode(AnimationMode::Accelerated);
    UI::Frame& frame = *host->GetFrame();
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF102030;
    // Covers the whole 160 × 120 client, so the frame's background colour does not show. The
    // sample at (150, 110) falls on the root alone, the one at (110, 80) inside the panel, which
    // spans 90 to 139 by 60 to 99.
    auto* root = new UI::Testing::ProbeWindow(&frame, nullptr, "root", &log);
    root->SetGeometry(0, 0, 160, 120);
    root->color = 0x204060;
    auto* panel = new UI::Testing::ProbeWindow(&frame, root, "panel", &log);
    panel->SetGeometry(90, 60, 50, 40);
    panel->color = 0xC04040;
    std::vector<std::string> glLog;
    auto* gl = new GLProbe(&frame, &glLog);
    gl->SetParent(root);
    gl->SetGeometry(10, 10, 40, 30);

    constexpr HostWindowOptions kPopup{.popup = true};
    // The popup's rectangle is passed without ClientToWindowRect: 60 to 219 by 50 to 169 is
    // already 160 × 120, the size the GLX child is checked for below.
    host->Open(nullptr, nullptr, "Layer", {60, 219, 50, 169}, true, kPopup, false);  // a 160 × 120 client
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    auto* child = dynamic_cast<Flarion::GlxChildWindow*>(host->GetAnimationChild());
    ASSERT_NE(child, nullptr) << "GLX under Xvfb";
    EXPECT_TRUE(host->GetAnimationLayer()->IsAccelerated());
    EXPECT_EQ(child->GetSize(), (UI::Size{160, 120}));

    // The frame's picture reaches the layer, which shows it within one level.
    auto* dc = dynamic_cast<UI::BaseMemoryDrawContext*>(host->GetDrawContext());
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dc->GetBitmap() != nullptr && gl->IsCreated(); }));
    const auto bitmap = dc->GetBitmap();
    std::vector<uint32_t> painted;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x) painted.push_back(bitmap->Bits()[y * bitmap->Stride() + x]);
    EXPECT_EQ(painted[110 * 160 + 150] & 0xFFFFFFu, 0x204060u);
    EXPECT_EQ(painted[80 * 160 + 110] & 0xFFFFFFu, 0xC04040u);
    // A tolerance of one step per channel, unlike the plain drawing tests, which demand equal
    // pixels.
    const auto near = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        return MaxChannelDifference(a, b) <= 1;
    };
    std::vector<uint32_t> shown;
    // Takes a new capture on each try, so one made before the frame's picture reached the layer
    // merely fails the comparison and the wait goes on.
    ASSERT_TRUE(WaitFor([&] {
        shown = child->CaptureFrame(0, 500);
        return near(shown, painted);
    }));

    // The OpenGL window's child follows its ancestor: hidden with it, moved with it (ResizeGL).
    auto* glChild = dynamic_cast<Flarion::GlxChildWindow*>(gl->GetChildWindow());
    ASSERT_NE(glChild, nullptr);
    // Sync comes first so that map and unmap requests already sent have taken effect. X tells a
    // window that is itself unmapped (IsUnmapped) from a mapped one under an unmapped ancestor
    // (IsUnviewable); expecting the former shows that hiding root unmaps the child itself.
    const auto mapState = [&] {
        factory->X11().Sync();
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, static_cast<::Window>(glChild->NativeWindow()), &attributes);
        return attributes.map_state;
    };
    EXPECT_EQ(mapState(), IsViewable);
    root->Hide();
    EXPECT_EQ(mapState(), IsUnmapped);
    root->Show();
    EXPECT_EQ(mapState(), IsViewable);
    // Cleared so that the log holds just what the move causes: one resize call, although the size
    // stays 40 × 30.
    glLog.clear();
    root->SetPosition(7, 3);
    EXPECT_EQ(glLog, (std::vector<std::string>{"resize"}));
    {
        factory->X11().Sync();
        ::Window rootWindow = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(display, static_cast<::Window>(glChild->NativeWindow()), &rootWindow, &x, &y, &w, &h, &border,
                     &depth);
        // XGetGeometry reports the position relative to the X parent. The root at (7, 3) plus the
        // window's own (10, 10) gives (17, 13), so tree offsets are added up for the X child.
        EXPECT_EQ((std::vector<int>{x, y, int(w), int(h)}), (std::vector<int>{17, 13, 40, 30}));
    }
    // Back to the origin, so that the root covers the whole client again for the screen comparison
    // below.
    root->SetPosition(0, 0);

    {
        // The layer's own background and overlays as the X server shows the host window, child included.
        gl->Hide();
        for (int i = 0; i < 20; ++i) {  // the frame repaints what the OpenGL window covered, then rests
            factory->X11().Sync();
            session.Loop().DispatchOnce(5);
        }
        Flarion::Testing::LayerScene scene(*host->GetAnimationLayer(), {160, 120});
        scene.ExpectShown(child->CaptureFrame(1, ::Testing::kGenerousWaitMs), "host_window_layer_glx");
        std::vector<uint32_t> screen;
        // Read from the child's side, while Shown asks the server for the host window. Agreement
        // means the child's picture really is on screen, and in the right place.
        const std::vector<uint32_t> layerShown = child->CaptureFrame(0, ::Testing::kGenerousWaitMs);
        ASSERT_TRUE(WaitFor([&] {
            screen = Shown();
            return near(screen, layerShown);
        }));
        EXPECT_TRUE(Windowing::Testing::WriteRgbPng(
            std::filesystem::path(VN_SCREENSHOT_DIR) / "host_window_layer_glx_screen.png", screen, 160, 120));
    }

    // Destroyed while the render thread draws: the frame ends, then the thread, then the contexts.
    glLog.clear();
    // Teardown must call the probe's shutdown once and leave no layer. The raw pointers dc, child,
    // glChild and gl are not used after this point.
    host->Destroy();
    EXPECT_EQ(glLog, (std::vector<std::string>{"shutdown"}));
    EXPECT_EQ(host->GetAnimationLayer(), nullptr);
}

// A framed edit field on a dark frame; the same tree on either back end.
UI::Edit& AddEditTree(UI::Frame& frame) {
    // Building both back ends' trees here keeps the pixel comparison fair: a difference then comes
    // from the back end. The field spans 20 to 139 by 16 to 39, so the click at (60, 28) lands
    // inside it.
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF202830;
    auto* edit = new UI::SimpleEdit(&frame, nullptr, "value", "7");
    edit->SetGeometry(20, 16, 120, 24);
    (void)edit->SetProperty<uint32_t>("Background Color", 0xFFF0F0F0u);
    (void)edit->SetProperty<uint32_t>("Border Color", 0xFF3070C0u);
    return *edit;
}

// Makes the expected picture on the headless back end with prepared input, then has a second X
// connection type the same into the real entry and compares every pixel. Only the reference pixels
// outlive the headless block.
TEST_F(HostWindowX11Test, AClickOnAnEditTypesInItsOwnEntryAndShowsWhatTheHeadlessBackEndShows) {
    constexpr int32_t kWidth = 160, kHeight = 56;
    const HostWindowOptions options{};
    // The headless back end first: the same click, the typed text and Enter given to its entry.
    std::vector<uint32_t> reference;
    {
        Testing::HeadlessHostSession headless;
        auto made = headless.Factory().CreateHostWindow(canvas.get(), "Headless Edit", nullptr, nullptr);
        auto* window = static_cast<LayerHostWindow*>(made.get());
        UI::Edit& edit = AddEditTree(*window->GetFrame());
        window->Open(nullptr, nullptr, "Edit",
                     headless.Factory().ClientToWindowRect(Rect::FromXYWH(40, 40, kWidth, kHeight), false,
                                                           options, ""),
                     true, options, true);
        GivenInPlaceEvents given({{InPlaceEvent::Kind::Character, 0, String("42")},
                                  {InPlaceEvent::Kind::KeyDown, 13, {}}});
        // SetInstance returns the back end that was in place. It is put back right after the
        // click, since the X11 half needs the real entry and given ends with this block.
        InPlaceEditBackend* before = InPlaceEditBackend::SetInstance(&given);
        // The press alone opens the entry; no release is sent. The prepared events are "42" and
        // then Enter (13), so the text is already committed when Dispatch returns.
        headless.System().InjectMouse(window->WindowId(), Windowing::EventType::LButtonDown, {60, 28});
        headless.Dispatch();
        InPlaceEditBackend::SetInstance(before);
        EXPECT_EQ(edit.GetText(), String("42"));
        const Windowing::Rect client = headless.System().GetGeometry(window->WindowId());
        reference = headless.System().ReadPixels(window->WindowId(), {0, 0, client.width, client.height});
        made.reset();
    }
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kWidth * kHeight));

    host.reset(static_cast<LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Edit Host Window", nullptr, nullptr).release()));
    UI::Edit& edit = AddEditTree(*host->GetFrame());
    host->Open(nullptr, nullptr, "Edit",
               factory->ClientToWindowRect(Rect::FromXYWH(40, 40, kWidth, kHeight), false, options, ""), true,
               options, true);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    // The typist below takes any focus other than the host window as the entry's. Had the host not
    // received the focus yet, another window holding it could be mistaken for the entry and get
    // the keys.
    ASSERT_TRUE(WaitFor([&] { return factory->X11().FocusedWindow() == host->WindowId(); }));
    std::vector<uint32_t> before;
    ASSERT_TRUE(WaitFor([&] {
        before = Shown();
        // The size is compared first, so the index 28 · 160 + 60 = 4540 is within the vector.
        return before.size() == reference.size() && before[28 * kWidth + 60] == 0xFFF0F0F0u;  // the field's fill
    }));

    // The entry runs its own loop inside the click, so a second connection types once the entry's own
    // window holds the focus.
    const ::Window hostWindow = static_cast<::Window>(host->WindowId());
    // The thread gets copies of the display name and window id and opens its own connection, so it
    // shares neither the fixture's members nor the main thread's Display.
    std::thread typist([name = session.DisplayName(), hostWindow] {
        Display* keyboard = XOpenDisplay(name.c_str());
        if (keyboard == nullptr) return;
        (void)Windowing::Testing::WaitUntil(
            [&] {
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(keyboard, &focus, &revert);
                // None is 0 and PointerRoot is 1, neither of them a real window, so a greater
                // value is needed besides being different from the host.
                return focus != hostWindow && focus > PointerRoot;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        for (const KeySym key : {KeySym{XK_4}, KeySym{XK_2}, KeySym{XK_Return}}) {
            XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, key), True, CurrentTime);
            XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, key), False, CurrentTime);
        }
        // Waits until the server has processed the key events before the connection that sent them
        // is closed.
        XSync(keyboard, False);
        XCloseDisplay(keyboard);
    });
    Click({60, 28});
    const bool committed = WaitFor([&] { return edit.GetText() == String("42"); });
    // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    typist.join();
    ASSERT_TRUE(committed) << edit.GetText().CStr();
    std::vector<uint32_t> shown;
    EXPECT_TRUE(ShowsTheHeadlessPicture(reference, kWidth, kHeight, "host_window_edit", shown));
    EXPECT_NE(shown, before);  // "7" became "42"
}

// A push button that runs "Apply" above a check box bound to a memory parameter; the same tree on either
// back end.
struct ButtonsTree {
    UI::SimplePushButton* apply;
    UI::CheckBox* bypass;
};
// Both back ends build their tree here. The widgets get positions but no sizes, and the returned
// pointers are borrowed for checking state.
ButtonsTree AddButtonsTree(UI::Frame& frame, Controller::BoolParam& parameter) {
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFFD0D4D8;  // light: the label is black
    auto* apply = new UI::SimplePushButton(&frame, nullptr, "apply", String("Apply"));
    apply->SetPosition(16, 12);
    (void)apply->SetProperty<String>("CommandID", String("Apply"));
    auto* bypass = new UI::CheckBox(&frame, nullptr, "bypass", "Bypass", &parameter);
    bypass->SetPosition(16, 44);
    return {apply, bypass};
}

// Runs the same two clicks on both back ends and compares command count, parameter value and final
// pixels. Both halves use the fixture's canvas, so the font and the command handler set up first
// serve both.
TEST_F(HostWindowX11Test, ClicksOnAPushButtonAndACheckBoxRunTheCommandAndToggleAsOnTheHeadlessBackEnd) {
    constexpr int32_t kWidth = 140, kHeight = 64;
    constexpr UI::Point kApply{66, 22}, kBypass{20, 48};  // the button's centre; inside the square
    UI::FontDescription roboto(String("Roboto"), 12.0f);
    canvas->SetFont(0, std::make_shared<UI::Font>(*canvas, roboto));
    struct Receiver : Trackable {
    } receiver;
    int applied = 0;
    canvas->GetCommandManager().GetCommandSignal(String("Apply")).Connect(
        receiver, [&](const Command::CommandInvocation&, bool* handled) {
            ++applied;
            *handled = true;
        });
    const HostWindowOptions options{};
    const UI::Rect placed = UI::Rect::FromXYWH(40, 40, kWidth, kHeight);

    // The headless back end first: the same moves, presses and releases.
    std::vector<uint32_t> reference;
    {
        Testing::HeadlessHostSession headless;
        auto made = headless.Factory().CreateHostWindow(canvas.get(), "Headless Buttons", nullptr, nullptr);
        auto* window = static_cast<LayerHostWindow*>(made.get());
        Controller::BoolParamMemory parameter(false);
        const ButtonsTree tree = AddButtonsTree(*window->GetFrame(), parameter);
        window->Open(nullptr, nullptr, "Buttons",
                     headless.Factory().ClientToWindowRect(placed, false, options, ""), true, options, true);
        // Mirrors Click, which also moves, presses and releases. The three events are queued
        // before one Dispatch handles them, and the button is finished before the check box gets
        // its turn.
        for (const UI::Point at : {kApply, kBypass}) {
            for (const auto type : {Windowing::EventType::MouseMove, Windowing::EventType::LButtonDown,
                                    Windowing::EventType::LButtonUp})
                headless.System().InjectMouse(window->WindowId(), type, {at.x, at.y});
            headless.Dispatch();
        }
        EXPECT_EQ(applied, 1);
        EXPECT_TRUE(parameter.GetValue());
        EXPECT_TRUE(tree.bypass->IsChecked());
        EXPECT_FALSE(tree.apply->IsPressed());
        const Windowing::Rect client = headless.System().GetGeometry(window->WindowId());
        reference = headless.System().ReadPixels(window->WindowId(), {0, 0, client.width, client.height});
        made.reset();
    }
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kWidth * kHeight));
    // The handler is connected to the shared canvas and has already counted the headless click;
    // without this reset the X11 half would wait for 1 and find 2.
    applied = 0;

    host.reset(static_cast<LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Buttons Host Window", nullptr, nullptr).release()));
    // A fresh parameter starts at false as in the headless half, so one click leads to the same
    // checked state.
    Controller::BoolParamMemory parameter(false);
    const ButtonsTree tree = AddButtonsTree(*host->GetFrame(), parameter);
    host->Open(nullptr, nullptr, "Buttons", factory->ClientToWindowRect(placed, false, options, ""), true, options,
               true);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    ASSERT_TRUE(WaitFor([&] { return factory->X11().FocusedWindow() == host->WindowId(); }));
    std::vector<uint32_t> before;
    ASSERT_TRUE(WaitFor([&] {
        before = Shown();
        // Samples row 22 at x = 66 - 30 = 36, on the button's face left of its centre. Seeing its
        // fill means the tree has been painted before the clicks start.
        return before.size() == reference.size() && before[kApply.y * kWidth + kApply.x - 30] == 0xFF888888u;
    }));

    Click(kApply);
    // Waiting for the command alone could go on while the button is still down; the second
    // condition holds the next click back until it is up.
    ASSERT_TRUE(WaitFor([&] { return applied == 1 && !tree.apply->IsPressed(); }));
    EXPECT_FALSE(parameter.GetValue());
    Click(kBypass);
    ASSERT_TRUE(WaitFor([&] { return parameter.GetValue(); }));
    EXPECT_TRUE(tree.bypass->IsChecked());
    EXPECT_EQ(applied, 1);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(ShowsTheHeadlessPicture(reference, kWidth, kHeight, "host_window_buttons", shown));
    // Equal lengths make the comparison at the end valid: it covers rows 0 to 39, or 40 · 140 =
    // 5600 pixels, and stops above the check box at y = 44.
    ASSERT_EQ(shown.size(), before.size());
    const auto at = [&](const std::vector<uint32_t>& pixels, UI::Point p) { return pixels[p.y * kWidth + p.x]; };
    EXPECT_EQ(at(before, kBypass), 0xFFD0D4D8u);  // an empty square
    EXPECT_EQ(at(shown, kBypass), 0xFF000000u);   // its check
    // The push button is up again: its rows look as before the click.
    EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + 40 * kWidth, before.begin()));
}

// Closes windows in two ways that no call on them starts: their X parent is destroyed, then the
// server stops. The destroyed list records the order, so it also shows that losing the parent
// leaves the unrelated tool window open.
TEST_F(HostWindowX11Test, WindowsCloseCleanlyWhenTheForeignParentOrTheServerGoes) {
    struct Receiver : Trackable {
    } receiver;
    std::vector<std::string> destroyed;
    const auto make = [&](const char* name, Util::ConfigFile* settings) {
        std::unique_ptr<LayerHostWindow> w(static_cast<LayerHostWindow*>(
            factory->CreateHostWindow(canvas.get(), name, nullptr, settings).release()));
        // The lambda keeps the name as a bare pointer, which works because the callers pass string
        // literals.
        w->destroyedSignal.Connect(receiver,
                                   [&destroyed, name](HostWindowBase*) { destroyed.push_back(name); });
        return w;
    };

    // The host's window, on a connection of its own as a host would make it.
    Display* hostDisplay = XOpenDisplay(session.DisplayName().c_str());
    ASSERT_NE(hostDisplay, nullptr);
    const ::Window hostWindow =
        XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 100, 100, 400, 300, 0, 0, 0);
    XMapWindow(hostDisplay, hostWindow);
    // The window was made on another connection. Without waiting for the server here, the
    // factory's connection might use its id as a parent before it exists.
    XSync(hostDisplay, False);
    auto editor = make("Editor", nullptr);
    editor->Open(nullptr, ToNative(hostWindow), "editor", {0, 199, 0, 99}, true, {.popup = true}, true);
    ASSERT_NE(editor->GetNativeWindow(), nullptr);

    MemorySettings settings;
    auto tool = make("Tool", &settings);
    // The settings start empty, so the tool window opens at the rectangle given here. The text
    // checked at the end is the same rectangle: (500, 100) to (699, 249), inclusive, hence 200 ×
    // 150.
    tool->RestoreGeometry(nullptr, "tool", {500, 699, 100, 249}, DefaultHostWindowOptions(), false);
    tool->Show(false);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(tool->WindowId()); }));

    // X destroys a window's children along with it, so the editor's window goes without the editor
    // asking; it learns of it while the wait below dispatches.
    XDestroyWindow(hostDisplay, hostWindow);
    XSync(hostDisplay, False);
    ASSERT_TRUE(WaitFor([&] { return editor->GetNativeWindow() == nullptr; }));
    EXPECT_EQ(editor->GetFrame()->GetNativeWindow(), nullptr);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Editor"}));
    XCloseDisplay(hostDisplay);

    // The server goes: the tool window closes, keeps its placement, and the process carries on.
    session.Server().Stop();
    ASSERT_TRUE(Windowing::Testing::WaitUntil([&] { return tool->GetNativeWindow() == nullptr; },
                                              [&] { session.Loop().DispatchOnce(5); }));
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Editor", "Tool"}));
    EXPECT_EQ(settings.strings["HostWindowGeometry/Tool.Geometry"], "[(500,100)-(699,249) 200x150]");
    EXPECT_EQ(tool->GetFrame()->GetNativeWindow(), nullptr);
    auto after = make("After", nullptr);
    // Opening without a server leaves the native window null, so callers can tell from that and
    // not from an exception.
    after->Open(nullptr, nullptr, "after", {0, 99, 0, 99}, true, {}, false);  // no server: no window
    EXPECT_EQ(after->GetNativeWindow(), nullptr);
}

// Shows the tip without really waiting out the delay, then checks target, place, stacking, focus
// and pixels, and finally pastes the tip into the client picture for the screenshot.
TEST_F(HostWindowX11Test, TheToolTipHostShowsBelowThePointerAboveTheWindowWithoutTakingTheFocus) {
    host.reset(static_cast<LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Main", nullptr, nullptr).release()));
    UI::Frame& frame = *host->GetFrame();
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF202830;
    auto* panel = new UI::Testing::ProbeWindow(&frame, nullptr, "panel", &log);
    panel->SetGeometry(10, 10, 140, 80);
    panel->color = 0x3050A0;
    panel->SetToolTip("about the panel");
    const HostWindowOptions options{};
    host->Open(nullptr, nullptr, "Main", factory->ClientToWindowRect({100, 259, 100, 199}, false, options, ""),
               true, options, false);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().FocusedWindow() == host->WindowId(); }));

    LayerHostWindow& shownTip = InstallToolTipHost(*factory, *canvas);

    // The pointer rests on the panel for the delay.
    const Windowing::Point pointer = factory->X11().ClientToScreen(host->WindowId(), {30, 40});
    XTestFakeMotionEvent(display, 0, pointer.x, pointer.y, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return factory->GetCursorScreenPos() == UI::Point{pointer.x, pointer.y}; }));
    // Moves the start of the hover back by the full delay, so the next tick finds it elapsed at
    // once. The pointer must have arrived first, hence the wait above.
    canvas->toolTip.hoverStart = factory->GetTickCount() - canvas->toolTip.delayMs;
    canvas->OnTick();
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(shownTip.WindowId()); }));
    EXPECT_EQ(canvas->toolTip.target, panel);
    const UI::Rect expected = UI::Rect::FromXYWH(pointer.x, pointer.y + 20, kTipWidth, kTipHeight);
    EXPECT_EQ(shownTip.GetGeometry(), expected);
    // This point is 5 pixels into the tip, and also over the main window at client (35, 65).
    // Getting the tip back shows that it is stacked on top.
    EXPECT_EQ(factory->WindowFromPoint({pointer.x + 5, pointer.y + 25}), shownTip.GetNativeWindow());
    EXPECT_EQ(factory->X11().FocusedWindow(), host->WindowId());
    const auto tipPixels = [&] { return factory->X11().ReadPixels(shownTip.WindowId(), {0, 0, kTipWidth, kTipHeight}); };
    ASSERT_TRUE(WaitFor([&] { return tipPixels() == std::vector<uint32_t>(kTipWidth * kTipHeight, 0xFF000000u | kTipColour); }));

    // What a person sees: the client area with the tip over it where the server put it.
    std::vector<uint32_t> picture = Shown();
    const Windowing::Point client = factory->X11().ClientToScreen(host->WindowId(), {0, 0});
    const auto tipShown = tipPixels();
    for (int32_t y = 0; y < kTipHeight; ++y)
        for (int32_t x = 0; x < kTipWidth; ++x) {
            // Turns a tip pixel into client coordinates through the screen. With the pointer at
            // client (30, 40) the tip starts at (30, 60); the bounds check drops whatever would
            // fall outside the 160 × 100 picture.
            const int32_t px = expected.left - client.x + x, py = expected.top - client.y + y;
            if (px >= 0 && px < 160 && py >= 0 && py < 100)
                picture[static_cast<std::size_t>(py) * 160 + px] = tipShown[static_cast<std::size_t>(y * kTipWidth + x)];
        }
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "host_window_tool_tip.png",
                                                picture, 160, 100));

    // Gives up the tip's host, so shownTip must not be used past this line.
    RemoveToolTipHost(*canvas);
}

}  // namespace
}  // namespace UI::Native
