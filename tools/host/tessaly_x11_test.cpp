// tessaly edit on a private X server: the editor opened through the entry point in a real top-level
// window, clicked with XTest, closed by the window manager's message, its state written back; then the
// audio that state gives, and the headless screenshot against what the window showed.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "controller/config_file.h"
#include "design/live/design_settings.h"
#include "platform/kernel/wait_test_support.h"
#include "platform/registry/scratch_hives.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "tools/host/tessaly_test_support.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using namespace TessalyTest;
using Windowing::Testing::AskToClose;
using Windowing::Testing::FindTopLevel;

constexpr int kEditorWidth = 500, kEditorHeight = 400;
// The circle visualization's GL square: its pixels come from two different GL back ends.
constexpr int kSquareLeft = 89, kSquareTop = 64, kSquareSize = 321;

/// `tessaly edit` as a child process, ended by its process id should the test fail half-way. Its errors go
/// to a file beside its state and then to the test's own.
class EditProcess {
public:
    explicit EditProcess(const std::string& statePath) : errors(statePath + ".stderr") {
        std::vector<std::string> args{VN_TESSALY, "edit", "--state", statePath, "--module", VN_PRODUCT_MODULE};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid, VN_TESSALY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~EditProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)waitpid(pid, nullptr, 0);
        }
    }
    /// The exit code, or -1 when it ended otherwise or did not end within a generous bound. A crash of the
    /// leak tracer as it exited counts as 0 here and fails the program at its end (LeakTracerCrashes).
    int Wait() {
        int status = 0;
        const bool ended = ::Testing::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) return -1;
        pid = -1;
        const std::vector<char> bytes = Bytes(errors);
        const std::string text(bytes.begin(), bytes.end());
        std::fputs(text.c_str(), stderr);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 1 && LeakTracerCrashed(text)) {
            LeakTracerCrashes::Note();
            return 0;
        }
        return code;
    }
    [[nodiscard]] bool Started() const noexcept { return pid > 0; }

private:
    std::string errors;
    pid_t pid = -1;
};

/// What the window shows, 0x00RRGGBB rows.
std::vector<uint32_t> Grab(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 0, 0, kEditorWidth, kEditorHeight, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < kEditorHeight; ++y)
        for (int x = 0; x < kEditorWidth; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

void Click(Display* display, Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, 0, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

/// The private server's display, also for the child processes.
Display* OpenDisplay(const Windowing::Testing::XvfbServer& server) {
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    Display* display = XOpenDisplay(server.DisplayName().c_str());
    // A grab before the window is mapped fails with BadMatch: that only means "not yet".
    if (display != nullptr) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Keys held until the editor has handled them must not repeat on a loaded machine: a repeated D would
    // switch live design back.
    if (display != nullptr) XAutoRepeatOff(display);
    return display;
}

unsigned CountTopLevels(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    return count;
}

/// Polls until `done` holds. The child process starts a module, a GL context and an X connection of its own,
/// which a loaded machine under the sanitizers can take many seconds for.
bool WaitFor(const std::function<bool()>& done) {
    return ::Testing::WaitUntil(done);
}

/// The in-place entry that has the keyboard focus: an override-redirect window; 0 without one.
Window OpenEntry(Display* display, Window top) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    XWindowAttributes attributes{};
    if (focus <= PointerRoot || focus == top || XGetWindowAttributes(display, focus, &attributes) == 0) return 0;
    return attributes.override_redirect && attributes.map_state == IsViewable ? focus : 0;
}

void Key(Display* display, KeySym sym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
}

/// Double-clicks (x, y) of the window and waits for the entry that opens.
bool OpenEntryAt(Display* display, Window top, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, top, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, 0, rootX, rootY, CurrentTime);
    for (int click = 0; click < 2; ++click) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
    return WaitFor([&] { return OpenEntry(display, top) != 0; });
}

/// Types digits and Return into the open entry and waits for it to close.
bool TypeIntoEntry(Display* display, Window top, const std::string& digits) {
    for (const char c : digits) {
        Key(display, static_cast<KeySym>(c), true);
        Key(display, static_cast<KeySym>(c), false);
    }
    Key(display, XK_Return, true);
    Key(display, XK_Return, false);
    XSync(display, False);
    return WaitFor([&] { return OpenEntry(display, top) == 0; });
}

/// Ctrl+Shift+Alt+D, held until `done`; the editor reads the live modifier keys.
bool DesignKeys(Display* display, const std::function<bool()>& done) {
    for (KeySym sym : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_d}) Key(display, sym, true);
    XSync(display, False);
    const bool reached = WaitFor([&] {
        XSync(display, False);
        return done();
    });
    for (KeySym sym : {XK_d, XK_Alt_L, XK_Shift_L, XK_Control_L}) Key(display, sym, false);
    XSync(display, False);
    return reached;
}

/// Live design's keys turn it on, and the design aid's own window stays hidden (it would open over the
/// editor), in the settings the child process reads too.
void AllowLiveDesign() {
    Util::ConfigFile settings(String(UI::DesignSettings::kKey));
    ASSERT_TRUE(settings.SetBool(String(UI::DesignSettings::kRuntimeDesignEnable), true));
    ASSERT_TRUE(settings.SetBool(String(UI::DesignSettings::kDesignAidVisible), false));
}

bool InSquare(int x, int y) {
    return x >= kSquareLeft && x < kSquareLeft + kSquareSize && y >= kSquareTop && y < kSquareTop + kSquareSize;
}

/// The window's picture once it has held still outside the animated square for a second. One pixel that
/// changed says a repaint has begun, not that all of it has reached the server: a loaded machine can show a
/// face half old, half new.
std::vector<uint32_t> SettledPicture(Display* display, Window top) {
    const auto sameOutsideSquare = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size()) return false;
        for (int y = 0; y < kEditorHeight; ++y)
            for (int x = 0; x < kEditorWidth; ++x) {
                const auto i = static_cast<std::size_t>(y * kEditorWidth + x);
                if (!InSquare(x, y) && a[i] != b[i]) return false;
            }
        return true;
    };
    std::vector<uint32_t> last = Grab(display, top);
    auto stillSince = std::chrono::steady_clock::now();
    (void)WaitFor([&] {
        std::vector<uint32_t> now = Grab(display, top);
        if (!sameOutsideSquare(now, last)) {
            last = std::move(now);
            stillSince = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - stillSince >= std::chrono::seconds(1);
    });
    return last;
}

/// The editor's top-level window once it shows the header's colour; 0 when it did not in time.
Window WaitForPaintedEditor(Display* display) {
    Window top = 0;
    if (!WaitFor([&] {
            XSync(display, False);
            return (top = FindTopLevel(display, "Tessaly")) != 0;
        }))
        return 0;
    const bool painted = WaitFor([&] {
        const auto pixels = Grab(display, top);
        return !pixels.empty() && pixels[10 * kEditorWidth + 250] == 0x1E2228u;
    });
    return painted ? top : 0;
}

TEST_F(HostRun, EditIsClickedClosedAndItsStateBypassesTheAudioAndMatchesTheScreenshot) {
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Display* display = OpenDisplay(*server);
    ASSERT_NE(display, nullptr);
    const std::string state = P("edited.state");

    std::vector<uint32_t> shown;
    {
        EditProcess edit(state);
        ASSERT_TRUE(edit.Started());
        const Window top = WaitForPaintedEditor(display);
        ASSERT_NE(top, 0u);
        Click(display, top, 416, 25);  // Bypass
        const auto bypassFace = [&] { return Grab(display, top)[25 * kEditorWidth + 383]; };
        EXPECT_TRUE(WaitFor([&] { return bypassFace() == 0x3A2A10u; })) << std::hex << bypassFace();
        shown = SettledPicture(display, top);
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            (void)Windowing::Testing::WriteRgbPng(fs::path(folder) / "tessaly_edit_x11.png", shown, kEditorWidth,
                                                  kEditorHeight);
        AskToClose(display, top);
        EXPECT_EQ(edit.Wait(), 0);
    }
    ASSERT_TRUE(fs::exists(state));
    EXPECT_FALSE(fs::exists(state + ".partial"));

    // The clicked Bypass is in the state: the product gives its input back.
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_FLOAT, 0.3);
    const Result run = RunTessaly("process " + P("in.wav") + " " + P("out.wav") + " --state " + state,
                                  VN_PRODUCT_MODULE);
    ASSERT_EQ(run.code, 0) << run.out;
    const Audio in = ReadAudio(P("in.wav"));
    const Audio out = ReadAudio(P("out.wav"));
    ASSERT_EQ(out.samples.size(), in.samples.size());
    float worst = 0;
    for (std::size_t i = 0; i < in.samples.size(); ++i) worst = std::max(worst, std::fabs(out.samples[i] - in.samples[i]));
    EXPECT_LE(worst, 1e-6f);

    // The headless picture of the same state is what the window showed, the GL square apart.
    const Result shot = RunTessaly("screenshot " + P("shot.png") + " --state " + state, VN_PRODUCT_MODULE);
    ASSERT_EQ(shot.code, 0) << shot.out;
    const Picture picture = ReadPng(P("shot.png"));
    ASSERT_EQ(picture.width, static_cast<uint32_t>(kEditorWidth));
    ASSERT_EQ(shown.size(), picture.rgb.size());
    int differing = 0;
    for (int y = 0; y < kEditorHeight; ++y)
        for (int x = 0; x < kEditorWidth; ++x)
            if (!InSquare(x, y) && shown[static_cast<std::size_t>(y * kEditorWidth + x)] !=
                                       picture.rgb[static_cast<std::size_t>(y * kEditorWidth + x)])
                ++differing;
    EXPECT_EQ(differing, 0);
    XCloseDisplay(display);
}

/// The root window's pixels in an area, 0x00RRGGBB rows: what is on the screen, other windows over it too.
std::vector<uint32_t> GrabScreen(Display* display, int left, int top, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// What the window shows beyond the face itself. A double click on the Separation readout opens the entry over
// the readout, not against the window's edge, taller than the dialog font's 18 pixels for the readout's face.
// Then a window manager that ignores the size hints makes the window larger than the editor (Xvfb has no
// manager: the resize applies as asked): the editor keeps its place and size, the new area shows its body colour.
TEST_F(HostRun, EditOpensTheEntryOverItsReadoutAndPaintsAWidenedWindowInTheBodyColour) {
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Display* display = OpenDisplay(*server);
    ASSERT_NE(display, nullptr);
    {
        EditProcess edit(P("widened.state"));
        ASSERT_TRUE(edit.Started());
        const Window top = WaitForPaintedEditor(display);
        ASSERT_NE(top, 0u);

        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, top, DefaultRootWindow(display), 20, 333, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, 0, rootX, rootY, CurrentTime);
        for (int press = 0; press < 2; ++press) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
        XSync(display, False);
        // The entry's border (0x7A7A7A) in the readout's row; its text "50.00" is selected on opening.
        // The area from the editor's (0, 300), 120 × 66: the readout's row is its row 33.
        constexpr int kAreaHeight = 66, kAreaWidth = 120;
        std::vector<uint32_t> area;
        int left = -1, right = -1;
        const auto findBorder = [&] {
            area = GrabScreen(display, rootX - 20, rootY - 33, kAreaWidth, kAreaHeight);
            left = right = -1;
            for (int x = 0; x < kAreaWidth && !area.empty(); ++x)
                if (area[static_cast<std::size_t>(33 * kAreaWidth + x)] == 0x7A7A7Au) {
                    if (left < 0) left = x;
                    right = x;
                }
            return left >= 0 && right > left + 20;
        };
        ASSERT_TRUE(WaitFor(findBorder)) << "no entry opened";
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            (void)Windowing::Testing::WriteRgbPng(fs::path(folder) / "tessaly_edit_entry_x11.png", area, kAreaWidth,
                                                  kAreaHeight);
        EXPECT_GE(left, 1) << "not against the window's edge";
        EXPECT_LE(left, 12) << "from the readout's left";
        EXPECT_GE(right, 45) << "as wide as its text needs";
        int borderTop = -1, borderBottom = -1;
        for (int y = 0; y < kAreaHeight; ++y)
            if (area[static_cast<std::size_t>(y * kAreaWidth + left + 5)] == 0x7A7A7Au) {
                if (borderTop < 0) borderTop = y;
                borderBottom = y;
            }
        EXPECT_GT(borderBottom - borderTop + 1, 18) << "tall enough for the readout's face";
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
        XSync(display, False);
        EXPECT_TRUE(WaitFor([&] { return !findBorder(); })) << "the entry closes";

        constexpr int kWidth = 700, kHeight = 560;
        XResizeWindow(display, top, kWidth, kHeight);
        XSync(display, False);
        std::vector<uint32_t> shown;
        const auto grabAll = [&] {
            shown.clear();
            XImage* image = XGetImage(display, top, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
            if (image == nullptr) return;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) shown.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
            XDestroyImage(image);
        };
        const auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * kWidth + x)]; };
        EXPECT_TRUE(WaitFor([&] {
            grabAll();
            return shown.size() == static_cast<std::size_t>(kWidth * kHeight) && at(699, 559) == 0x15181Cu;
        }));
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(kWidth * kHeight));
        int black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((x >= kEditorWidth || y >= kEditorHeight) && at(x, y) != 0x15181Cu) ++black;
        EXPECT_EQ(black, 0) << "pixels of the new area in another colour";
        EXPECT_EQ(at(250, 10), 0x1E2228u) << "the editor stays where it was";
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            (void)Windowing::Testing::WriteRgbPng(fs::path(folder) / "tessaly_edit_widened_x11.png", shown, kWidth,
                                                  kHeight);
        AskToClose(display, top);
        EXPECT_EQ(edit.Wait(), 0);
    }
    XCloseDisplay(display);
}

// With "RuntimeDesignEnable" set in its settings, Ctrl+Shift+Alt+D typed into `tessaly edit` turns live design
// on at the editor's own canvas tick (its design host window appears), and a drag moves the control under
// the pointer: the selection frame shows at the moved place, outside the GL square.
TEST_F(HostRun, EditTurnsLiveDesignOnFromItsKeysAndADragMovesAControl) {
    Platform::Registry::ScratchHives hives;  // the child process reads the same scratch settings
    ASSERT_NO_FATAL_FAILURE(AllowLiveDesign());
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Display* display = OpenDisplay(*server);
    ASSERT_NE(display, nullptr);
    {
        EditProcess edit(P("design.state"));
        ASSERT_TRUE(edit.Started());
        const Window top = WaitForPaintedEditor(display);
        ASSERT_NE(top, 0u);
        const unsigned before = CountTopLevels(display);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, top, DefaultRootWindow(display), 249, 224, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, 0, rootX, rootY, CurrentTime);
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        const auto key = [&](KeySym sym, bool down) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
        };
        // The editor reads the live modifier keys: they stay down until the D has been handled.
        for (KeySym sym : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_d}) key(sym, true);
        XSync(display, False);
        const bool on = WaitFor([&] {
            XSync(display, False);
            return CountTopLevels(display) > before;
        });
        for (KeySym sym : {XK_d, XK_Alt_L, XK_Shift_L, XK_Control_L}) key(sym, false);
        XSync(display, False);
        ASSERT_TRUE(on);

        // Press on the pad, move by (30, 10) in steps, release: its frame's right edge goes from 409 to 439.
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        for (int step = 1; step <= 5; ++step) {
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XTestFakeMotionEvent(display, 0, rootX + 6 * step, rootY + 2 * step, CurrentTime);
        }
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        // Below the GL square (y 385 and on), the frame's right edge is yellow in the columns around 439.
        std::vector<uint32_t> shown;
        const auto framedAt = [&](int left, int right) {
            for (int x = left; x <= right; ++x)
                if (shown[static_cast<std::size_t>(390 * kEditorWidth + x)] == 0xFFFF00u) return true;
            return false;
        };
        EXPECT_TRUE(WaitFor([&] {
            shown = Grab(display, top);
            return shown.size() == static_cast<std::size_t>(kEditorWidth * kEditorHeight) && framedAt(438, 441);
        }));
        EXPECT_FALSE(framedAt(405, 412));  // not where the pad was
        // Over the GL square too: the frame's left edge at 118 and its top edge at 73 show on the circle.
        EXPECT_EQ(shown[static_cast<std::size_t>(200 * kEditorWidth + 118)], 0xFFFF00u);
        EXPECT_EQ(shown[static_cast<std::size_t>(73 * kEditorWidth + 300)], 0xFFFF00u);
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            (void)Windowing::Testing::WriteRgbPng(fs::path(folder) / "tessaly_edit_live_design_x11.png", shown,
                                                  kEditorWidth, kEditorHeight);
        AskToClose(display, top);
        EXPECT_EQ(edit.Wait(), 0);
    }
    XCloseDisplay(display);
}

// A person's session with `tessaly edit`, end to end: two typed values, live design switched on and off by
// its keys while the keyboard focus is on the top-level window (where a window manager puts it), and the
// window closed while an entry is still open; then a second session whose window another client destroys.
// Each exits with 0 and leaves a state that renders as what was set.
TEST_F(HostRun, EditSurvivesTypedEntriesLiveDesignOnAndOffAndBothWaysOfClosing) {
    // Where the Separation and Variation readouts are in the 500 x 400 editor.
    constexpr int kSeparationX = 28, kSeparationY = 334, kVariationX = 28, kVariationY = 384;
    Platform::Registry::ScratchHives hives;  // the child process reads the same scratch settings
    ASSERT_NO_FATAL_FAILURE(AllowLiveDesign());
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Display* display = OpenDisplay(*server);
    ASSERT_NE(display, nullptr);
    WriteAudio(P("in.wav"), 2, 44100, SF_FORMAT_FLOAT, 0.3);
    // `tessaly process` renders the same audio from the state file as from the parameters set by name.
    const auto rendersAs = [&](const std::string& state, const std::string& sets) {
        const Result fromState =
            RunTessaly("process " + P("in.wav") + " " + P("state.wav") + " --float --state " + state, VN_PRODUCT_MODULE);
        ASSERT_EQ(fromState.code, 0) << fromState.out;
        const Result fromSets = RunTessaly("process " + P("in.wav") + " " + P("sets.wav") + " --float " + sets, VN_PRODUCT_MODULE);
        ASSERT_EQ(fromSets.code, 0) << fromSets.out;
        EXPECT_EQ(ReadAudio(P("state.wav")).samples, ReadAudio(P("sets.wav")).samples) << sets;
    };
    const auto painted = [&](Window top) {
        return WaitFor([&] {
            const auto pixels = Grab(display, top);
            return !pixels.empty() && pixels[10 * kEditorWidth + 250] == 0x1E2228u;
        });
    };
    const auto started = [&](EditProcess& edit, Window& top) {
        return edit.Started() && WaitFor([&] {
            XSync(display, False);
            return (top = FindTopLevel(display, "Tessaly")) != 0;
        }) && painted(top);
    };

    const std::string first = P("first.state");
    {
        EditProcess edit(first);
        Window top = 0;
        ASSERT_TRUE(started(edit, top));
        XSetInputFocus(display, top, RevertToParent, CurrentTime);
        ASSERT_TRUE(OpenEntryAt(display, top, kSeparationX, kSeparationY));
        ASSERT_TRUE(TypeIntoEntry(display, top, "80"));
        ASSERT_TRUE(OpenEntryAt(display, top, kVariationX, kVariationY)) << "a second entry opens";
        ASSERT_TRUE(TypeIntoEntry(display, top, "30"));

        XSetInputFocus(display, top, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(display, 0, 700, 600, CurrentTime);  // outside the editor
        const unsigned before = CountTopLevels(display);
        ASSERT_TRUE(DesignKeys(display, [&] { return CountTopLevels(display) > before; })) << "live design on";
        EXPECT_TRUE(DesignKeys(display, [&] { return CountTopLevels(display) == before; })) << "and off";

        ASSERT_TRUE(OpenEntryAt(display, top, kSeparationX, kSeparationY));
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            (void)Windowing::Testing::WriteRgbPng(fs::path(folder) / "tessaly_edit_entry_open_x11.png",
                                                  Grab(display, top), kEditorWidth, kEditorHeight);
        AskToClose(display, top);
        EXPECT_EQ(edit.Wait(), 0);
    }
    ASSERT_TRUE(fs::exists(first));
    rendersAs(first, "--set Separation=80 --set Variation=30");

    const std::string second = P("second.state");
    {
        EditProcess edit(second);
        Window top = 0;
        ASSERT_TRUE(started(edit, top));
        Click(display, top, 416, 25);  // Bypass
        EXPECT_TRUE(WaitFor([&] { return Grab(display, top)[25 * kEditorWidth + 383] == 0x3A2A10u; }));
        XDestroyWindow(display, top);
        XSync(display, False);
        EXPECT_EQ(edit.Wait(), 0);
    }
    ASSERT_TRUE(fs::exists(second));
    rendersAs(second, "--set Bypass=1");
    XCloseDisplay(display);
}

}  // namespace
