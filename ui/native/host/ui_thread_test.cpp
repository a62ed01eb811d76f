// The window core's thread rule over the headless back end: the frame's entry points and the canvas's tick
// report a call from any thread but the one that owns the back end's run loop, unless that thread holds the
// UI section (debug builds).

#include "ui/core/window/ui_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/windowing/run_loop.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Native {
namespace {

constexpr const char* kReport = "the window core runs on the UI thread only";

class UIThreadRuleTest : public testing::Test {
protected:
    UIThreadRuleTest() { previous = PlatformSupportFactoryImpl::SetInstance(&factory); }
    ~UIThreadRuleTest() override { PlatformSupportFactoryImpl::SetInstance(previous); }

    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    // Made on the test's thread, so its loop and the UI thread are this one.
    PlatformSupportFactoryHeadless factory;
    PlatformSupportFactoryImpl* previous = nullptr;
    UI::Canvas canvas{"UI thread"};
    UI::Frame frame{&canvas, {0, 0}, {0, 99, 0, 99}};
};

struct EntryCase {
    const char* name;
    std::function<void(UI::Frame&)> call;
};

const EntryCase kEntries[] = {
    {"mouse", [](UI::Frame& f) { (void)f.HandleMouse(UI::MouseEvent::kMove, {5, 5}, 0); }},
    {"pointer leave", [](UI::Frame& f) { f.PointerLeft({0, 0}); }},
    {"key", [](UI::Frame& f) { (void)f.HandleKey(UI::KeyEvent::kDown, 'A', 'A', 0, false); }},
    {"focus", [](UI::Frame& f) { f.KillFocus(); }},
    {"invalidate", [](UI::Frame& f) { f.Invalidate(nullptr, {0, 9, 0, 9}, false); }},
    {"paint", [](UI::Frame& f) { f.Paint(false); }},
    {"client size", [](UI::Frame& f) { f.ApplyClientSize(50, 40); }},
    {"root window", [](UI::Frame& f) { f.SetRootWindow(nullptr); }},
    {"top-level window", [](UI::Frame& f) { f.AddTopLevelWindow(nullptr); }},
    {"attach", [](UI::Frame& f) { f.AttachToHost(nullptr, nullptr); }},
    {"a frame made and destroyed", [](UI::Frame& f) { UI::Frame other(f.GetCanvas(), {0, 0}, {0, 9, 0, 9}); }},
    {"the canvas's tick", [](UI::Frame& f) { f.GetCanvas()->OnTick(); }},
};

TEST_F(UIThreadRuleTest, EntryPointsReportCallsFromAnyOtherThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check compiles away in release builds";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const EntryCase& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        EXPECT_DEATH(std::thread([&] { entry.call(frame); }).join(), kReport);
        // A loop of the calling thread's own does not make it the UI thread.
        EXPECT_DEATH(std::thread([&] {
                         Windowing::RunLoop own;
                         entry.call(frame);
                     }).join(),
                     kReport);
        // Neither the UI thread nor one holding the UI section is reported.
        entry.call(frame);
        std::thread([&] {
            const UI::UISectionScope held;
            entry.call(frame);
        }).join();
    }
}

}  // namespace
}  // namespace UI::Native
