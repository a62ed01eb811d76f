// The canvas over the headless back end's real pieces: its tick from the platform's timer (a timer thread
// posting to the loop, driven by the manual clock), and its tool-tip host, a real host window placed and
// raised by the tick. In the threads executable because the tick's timer runs a thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/wait_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/host_window_test_support.h"
#include "ui/native/host/host_window_tool_tip_test_support.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Native {
namespace {

using namespace std::chrono_literals;

constexpr HostWindowOptions kPopup{.popup = true};

// Counts its timer's firings.
class TimerWindow final : public UI::Window {
public:
    explicit TimerWindow(UI::Frame* frame) : Window(frame, nullptr, "Timers") {}
    void TimerFired(uint32_t) override { ++fired; }
    int fired = 0;
};

class CanvasOverHeadlessTest : public testing::Test {
protected:
    ~CanvasOverHeadlessTest() override {
        canvas->tick.timer.reset();
        RemoveToolTipHost(*canvas);
        windows.clear();
        canvas.reset();
    }

    LayerHostWindow& Make(const char* name) {
        auto made = factory.CreateHostWindow(canvas.get(), name, nullptr, nullptr);
        windows.emplace_back(static_cast<LayerHostWindow*>(made.release()));
        return *windows.back();
    }
    void Dispatch() { session.Dispatch(); }
    /// One period of the manual clock and the loop's due timers (the tick timer's heartbeat among them).
    void Step(uint32_t ms) {
        system.Clock().Advance(ms);
        system.Loop().DispatchOnce();
    }
    /// Waits, in real time, for the timer thread to post a tick.
    bool WaitForPost() {
        return ::Testing::WaitUntil([&] { return system.Loop().PendingPostCount() != 0; });
    }
    std::vector<uint32_t> Shown(const LayerHostWindow& w) {
        const Windowing::Rect client = system.GetGeometry(w.WindowId());
        return system.ReadPixels(w.WindowId(), {0, 0, client.width, client.height});
    }

    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    Testing::HeadlessHostSession session;
    PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("Test");
    std::vector<std::unique_ptr<LayerHostWindow>> windows;
    std::vector<std::string> log;
};

TEST_F(CanvasOverHeadlessTest, TheTickTimerRunsTheHookAndTheWindowTimersUnderTheOwnersLockUntilTheCanvasGoes) {
    auto token = std::make_shared<CountingToken>();
    canvas->ownerToken = token;
    canvas->tick.period = 16;
    LayerHostWindow& host = Make("Main");
    auto* timers = new TimerWindow(host.GetFrame());
    canvas->AddTimer(timers, 0, false);
    int hooks = 0;
    int useCountInHook = -1;
    canvas->tick.hook = [&] {
        ++hooks;
        useCountInHook = token->GetUseCount();
    };

    canvas->StartTickTimer();  // not wanted: no timer
    EXPECT_FALSE(canvas->tick.timer);

    canvas->tick.wanted = true;
    canvas->StartTickTimer();
    ASSERT_TRUE(canvas->tick.timer);
    std::this_thread::sleep_for(50ms);  // the timer thread's periods pass, but the loop has not run yet
    EXPECT_EQ(system.Loop().PendingPostCount(), 0U);

    Step(16);  // the heartbeat: from now on the thread posts, one tick at a time
    ASSERT_TRUE(WaitForPost());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(system.Loop().PendingPostCount(), 1U);
    system.Loop().DispatchOnce();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(useCountInHook, 1);  // inside the owner's bracket
    EXPECT_EQ(timers->fired, 1);   // OnTick ran after the hook
    EXPECT_EQ(token->GetUseCount(), 0);

    // A second start replaces the timer: the old one's posts come to nothing and it posts no more.
    canvas->StartTickTimer();
    Step(16);
    const int before = hooks;
    ASSERT_TRUE(WaitForPost());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(system.Loop().PendingPostCount(), 1U);
    system.Loop().DispatchOnce();
    EXPECT_EQ(hooks, before + 1);
    EXPECT_EQ(timers->fired, before + 1);

    // The canvas goes with a tick posted: the tick never reaches it (ASan would see it if it did).
    Step(16);
    ASSERT_TRUE(WaitForPost());
    const int last = hooks;
    windows.clear();
    canvas.reset();
    Dispatch();
    EXPECT_EQ(hooks, last);
    canvas = std::make_shared<UI::Canvas>("Test");  // for the fixture's teardown
}

// A main window with a panel that has a tip, and the tip host with its tool-tip window, both real.
struct ToolTipHostCase {
    const char* name;
    UI::Rect mainRect;
    UI::Point pointerInMain;
    UI::Rect expectedTip;
};

TEST_F(CanvasOverHeadlessTest, TheTipHostGoesBelowThePointerOnTheWorkAreaAboveTheMainWindow) {
    // The headless work area is 1280 x 984.
    const ToolTipHostCase cases[] = {
        {"below the pointer", {100, 299, 100, 199}, {20, 20}, {120, 159, 140, 151}},
        {"bottom right corner: pushed left and up", {1180, 1279, 884, 983}, {90, 91}, {1240, 1279, 972, 983}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerHostWindow& main = Make("Main");
        UI::Frame& frame = *main.GetFrame();
        frame.paintEnabled = true;
        frame.backgroundColor = 0xFF202020;
        auto* panel = new UI::Testing::ProbeWindow(&frame, nullptr, "panel", &log);
        panel->SetGeometry(10, 10, 90, 90);
        panel->color = 0x3050A0;
        panel->SetToolTip("about the panel");
        main.Open(nullptr, nullptr, "main", c.mainRect, true, kPopup, false);

        LayerHostWindow& tipHost = InstallToolTipHost(factory, *canvas);
        Dispatch();

        const UI::Point pointer{c.mainRect.left + c.pointerInMain.x, c.mainRect.top + c.pointerInMain.y};
        system.SetPointer({pointer.x, pointer.y});
        canvas->toolTip.hoverStart = factory.GetTickCount();
        system.Clock().Advance(750);
        canvas->OnTick();
        Dispatch();

        EXPECT_EQ(canvas->toolTip.target, panel);
        EXPECT_EQ(tipHost.GetGeometry(), c.expectedTip);
        EXPECT_TRUE(tipHost.IsVisible());
        const UI::Point onTip{c.expectedTip.left + 1, c.expectedTip.top + 1};
        EXPECT_EQ(factory.WindowFromPoint(onTip), tipHost.GetNativeWindow());  // above the main window
        EXPECT_EQ(Shown(tipHost), std::vector<uint32_t>(kTipWidth * kTipHeight, 0xFF000000u | kTipColour));

        if (const char* folder = std::getenv("VN_PNG_DIR")) {
            // What a person sees: the main window, the tip over it, the pointer as a white pixel.
            const UI::Rect& m = c.mainRect;
            const std::vector<uint32_t> mainPixels = Shown(main);
            const std::vector<uint32_t> tipPixels = Shown(tipHost);
            Bmp::Bitmap bitmap(static_cast<uint32_t>(UI::Width(m)), static_cast<uint32_t>(UI::Height(m)));
            auto put = [&](int32_t x, int32_t y, uint32_t p) {
                if (x < 0 || y < 0 || x >= UI::Width(m) || y >= UI::Height(m)) return;
                bitmap.redRows[y][x] = static_cast<float>((p >> 16) & 0xFF);
                bitmap.greenRows[y][x] = static_cast<float>((p >> 8) & 0xFF);
                bitmap.blueRows[y][x] = static_cast<float>(p & 0xFF);
            };
            for (int32_t y = 0; y < UI::Height(m); ++y)
                for (int32_t x = 0; x < UI::Width(m); ++x)
                    put(x, y, mainPixels[static_cast<std::size_t>(y * UI::Width(m) + x)]);
            const UI::Rect& t = c.expectedTip;
            for (int32_t y = 0; y < UI::Height(t); ++y)
                for (int32_t x = 0; x < UI::Width(t); ++x)
                    put(t.left - m.left + x, t.top - m.top + y,
                        tipPixels[static_cast<std::size_t>(y * UI::Width(t) + x)]);
            put(c.pointerInMain.x, c.pointerInMain.y, 0xFFFFFF);
            const std::string file = std::string(folder) + "/tool_tip_" + std::to_string(&c - cases) + ".png";
            (void)EncodePNG(String(file), bitmap, false, PngEncodeOptions{});
        }

        // The pointer leaves the panel: the next look, a second later, hides the host.
        system.SetPointer({c.mainRect.left + 1, c.mainRect.top + 1});
        system.Clock().Advance(1000);
        canvas->OnTick();
        EXPECT_FALSE(tipHost.IsVisible());

        RemoveToolTipHost(*canvas);
        windows.clear();
        canvas->toolTip.hiddenAt.reset();
        canvas->toolTip.lastLeaveCheck.reset();
        canvas->toolTip.lastWindow = nullptr;
    }
}

}  // namespace
}  // namespace UI::Native
