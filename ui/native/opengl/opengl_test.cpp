/*
 * Tests the OpenGL layer from the reading of a driver's version text up to frames rendered through
 * EGL. Table tests feed the driver check made-up renderer and version texts. The rendering tests
 * mostly wrap a headless window in a tracing one and hand it to the layer, whose render thread
 * then draws on its own; they look at captured frames, at the pacing or at the moment the context
 * goes. The layer owns the window, so a test keeps only a raw pointer and calls Destroy through it
 * before letting go of the layer.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/wait_test_support.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "ui/native/opengl/platform_flarion.h"

namespace Flarion {
namespace {

using namespace std::chrono_literals;

// ---- the OpenGL 2.0 check ----

TEST(GLLoader, ReadsTheVersionAtTheStartOfTheVersionText) {
    struct Case {
        const char* text;
        int major, minor;  // -1: no version
    };
    // A version needs digits, a dot and more digits right at the start; what follows is ignored.
    // So "4.5 (Compatibility Profile)" gives 4 and 5, while "3." lacks the minor number and
    // "OpenGL ES 3.2" starts with other text.
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", 2, 1},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
        {"1.4", 1, 4},
        {"", -1, -1},
        {"OpenGL ES 3.2", -1, -1},
        {"3.", -1, -1},
        {nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        const auto version = ParseGLVersion(c.text);
        // A negative major marks the rows that must give no version.
        ASSERT_EQ(version.has_value(), c.major >= 0);
        if (version) {
            EXPECT_EQ(version->major, c.major);
            EXPECT_EQ(version->minor, c.minor);
        }
    }
}

// CheckContext takes a plain function pointer, which can carry no state, so the fake driver's
// answers pass through these globals and must be set before each call.
const char* gRenderer = "";
const char* gVersion = "";
const GLubyte* FakeGetString(GLenum name) {
    return reinterpret_cast<const GLubyte*>(name == GL_RENDERER ? gRenderer : gVersion);
}

TEST(GLLoader, RefusesOldDriversMissingEntryPointsAndSoftwareOnlyWhenAsked) {
    struct Case {
        const char* name;
        const char* renderer;
        const char* version;
        // Whether the GL entry points were all found, and whether software renderers are to be
        // refused.
        bool complete, refuse;
        GLCheck check;
        const char* shown;
    };
    // Software is recognised by the renderer's name, so the setting leaves hardware alone. A
    // software refusal hides the real version, "4.5 Mesa" becoming "<unknown>", while an old
    // driver or missing entry points keep the text the driver gave.
    const Case cases[] = {
        {"llvmpipe accepted", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 Mesa", true, false, GLCheck::Usable, "4.5 Mesa"},
        {"llvmpipe refused", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 Mesa", true, true, GLCheck::SoftwareRefused,
         "<unknown>"},
        {"softpipe refused", "softpipe", "3.3", true, true, GLCheck::SoftwareRefused, "<unknown>"},
        {"hardware with the setting on", "AMD Radeon", "4.6", true, true, GLCheck::Usable, "4.6"},
        {"a 1.x driver shows its version", "Old", "1.4 Vendor", true, false, GLCheck::BelowVersionTwo,
         "1.4 Vendor"},
        {"no version text", "Old", nullptr, true, false, GLCheck::BelowVersionTwo, "<unknown>"},
        {"entry points missing", "X", "2.0", false, false, GLCheck::MissingEntryPoints, "2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRenderer = c.renderer;
        gVersion = c.version;
        const GLCheckResult result = CheckContext(&FakeGetString, c.complete, c.refuse);
        EXPECT_EQ(result.check, c.check);
        EXPECT_EQ(result.versionText, c.shown);
    }
    EXPECT_EQ(CheckContext(nullptr, true, false).check, GLCheck::MissingEntryPoints) << "no context at all";
}

// ---- real rendering on Mesa through EGL ----

// Forwards to the headless window and records when the context goes, against what the frame was doing.
class TracingWindow final : public GLChildWindow {
public:
    explicit TracingWindow(std::unique_ptr<EglHeadlessWindow> innerIn) : inner(std::move(innerIn)) {}
    bool MakeCurrent() override {
        // Runs before the context is made current, so the pacing test can take this moment as the
        // start of a frame.
        if (beforeMakeCurrent) beforeMakeCurrent();
        return inner->MakeCurrent();
    }
    void SwapAndRelease() override {
        inner->SwapAndRelease();
        // Runs after the inner swap has returned, so time added here counts as time the swap took.
        if (afterSwap) afterSwap();
    }
    UI::Size GetSize() override { return inner->GetSize(); }
    void RequestSize(UI::Size size) override { inner->RequestSize(size); }
    float GetRefreshRate() const override { return inner->GetRefreshRate(); }
    const GLTable& GetGL() const override { return inner->GetGL(); }
    bool Release() override { return inner->Release(); }
    bool IsCurrent() override { return inner->IsCurrent(); }
    void Present() override { inner->Present(); }
    void Place(int32_t x, int32_t y, UI::Size size) override { inner->Place(x, y, size); }
    void SetVisible(bool visible) override { inner->SetVisible(visible); }
    void DestroyContext() override {
        // Read before the context goes, so the flag tells whether a frame was still running at
        // that moment. A window that was given no flag to watch records false.
        frameRunningAtDestroy = frameRunning ? frameRunning->load() : false;
        ++contextDestroyed;
        if (destroyCounter != nullptr)
            ++*destroyCounter;
        inner->DestroyContext();
    }
    // Announces the window's end to the layer, which stops rendering and destroys the context
    // before this returns, unless a frame outlasts stopTimeout.
    void Destroy() { NotifyDestroyed(); }

    std::unique_ptr<EglHeadlessWindow> inner;
    // Borrowed from the fixture; atomic because the render thread writes it from inside a frame.
    std::atomic<bool>* frameRunning = nullptr;
    std::atomic<bool> frameRunningAtDestroy{false};
    std::atomic<int> contextDestroyed{0};
    std::atomic<int>* destroyCounter = nullptr;  // outlives the window
    std::function<void()> beforeMakeCurrent;     // render thread; set before the layer starts
    // Like beforeMakeCurrent, it is read by the render thread without a lock, so it must be set
    // before the layer starts.
    std::function<void()> afterSwap;
};

// Hands back an empty timer and drops the callback, so nothing that waits for a timer runs in
// these tests.
FlarionImpl::TimerFactory NoTimer() {
    return [](std::function<void()>, float) { return std::shared_ptr<void>(); };
}

class EglLayer : public ::testing::Test {
protected:
    static constexpr UI::Size kSize{128, 96};

    void SetUp() override {
        auto created = EglHeadlessWindow::Create(kSize, false);
        ASSERT_TRUE(created.has_value()) << "no EGL context on Mesa's surfaceless platform";
        auto tracing = std::make_unique<TracingWindow>(std::move(*created));
        // Set before the layer is created, since the render thread may use the window from then
        // on.
        tracing->frameRunning = &frameRunning;
        window = tracing.get();
        layer = CreatePlatformFlarion(std::move(tracing), NoTimer(), options);
        ASSERT_TRUE(layer);
    }
    void TearDown() override {
        // Null when the test destroyed the window itself or when SetUp failed early. Destroy comes
        // before the reset because the layer owns the window, and the pointer may dangle
        // afterwards.
        if (window != nullptr)
            window->Destroy();
        layer.reset();
    }

    // Shutdown waits for a frame in progress, however slowly a loaded machine runs it.
    PlatformFlarionOptions options = [] {
        PlatformFlarionOptions generous;
        generous.stopTimeout = ::Testing::kGenerousWait;
        return generous;
    }();
    std::atomic<bool> frameRunning{false};
    TracingWindow* window = nullptr;
    std::shared_ptr<FlarionInterface> layer;
};

TEST_F(EglLayer, ShowsTheBackgroundWithOverlaysBlendedOverIt) {
    Testing::LayerScene scene(*layer, kSize);
    const std::vector<uint32_t> shown = window->inner->CaptureFrame(1, ::Testing::kGenerousWaitMs);
    scene.ExpectShown(shown, "animation_layer_egl");
}

TEST_F(EglLayer, ScrollsAnImageWithWrapAround) {
    // Column c of the image has red 2c; shifted by 30, the layer's left edge shows column 30 and the pixel
    // 70 to its right column 0 again.
    const auto column = [](int32_t c, int32_t) { return 0xFF000080u | static_cast<uint32_t>(c * 2) << 16; };
    layer->UpdateBackground(Testing::MakeBuffer(kSize.width, kSize.height, [](int32_t, int32_t) { return 0xFF000000u; }));
    auto overlay = layer->CreateOverlay();
    overlay->Update({Testing::MakeBuffer(100, 4, column), FlarionInterface::Position{10, 20}, {}, {}, UI::Point{30, 0}});
    const std::vector<uint32_t> shown = window->inner->CaptureFrame(1, ::Testing::kGenerousWaitMs);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kSize.width * kSize.height));
    for (int32_t x = 0; x < 100; ++x) {
        // Row 21 is the second of the overlay's rows 20 to 23. At x = 0 it shows image column 30
        // with red 60, at x = 69 column 99 with red 198, and at x = 70 column 0 again.
        const uint32_t red = (shown[21 * kSize.width + 10 + x] >> 16) & 0xFF;
        ASSERT_EQ(red, static_cast<uint32_t>((x + 30) % 100 * 2)) << "window column " << 10 + x;
    }
}

TEST_F(EglLayer, GivesTheWindowTheBackgroundsSize) {
    layer->UpdateBackground(Testing::MakeBuffer(40, 30, [](int32_t, int32_t) { return 0xFF204060u; }));
    const std::vector<uint32_t> shown = window->inner->CaptureFrame(2, ::Testing::kGenerousWaitMs);
    // 1200 pixels instead of the 128 x 96 = 12288 the window started with, so the drawn frame
    // itself has the new size, not just the window's report of it.
    EXPECT_EQ(shown.size(), 40u * 30u);
    EXPECT_EQ(window->GetSize(), (UI::Size{40, 30}));
}

// The offscreen swap returns at once, so the render thread paces itself: it sleeps until one refresh period
// (60 Hz: 16666666 ns) after the frame began. A swap that took half a period or more waited for the display
// and needs no sleep. The pacing runs on a clock the test drives: a sleep moves it to the time slept to.
TEST(EglLayerPacing, SleepsToThePeriodsEndOnlyAfterASwapThatDidNotWait) {
    using std::chrono::nanoseconds;
    struct Case {
        const char* name;
        nanoseconds swapTakes;
        bool sleeps;
    };
    // Half of 16666666 is 8333333, and the limit belongs to the side that doesn't sleep: one
    // nanosecond less still does.
    const Case cases[] = {
        {"swap returns at once", 0ns, true},
        {"swap just under half a period", 8'333'332ns, true},
        {"swap waited for the display", 8'333'333ns, false},
    };
    constexpr nanoseconds kPeriod{16'666'666};
    constexpr std::size_t kFrames = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto created = EglHeadlessWindow::Create({16, 16}, false);
        ASSERT_TRUE(created.has_value());
        auto tracing = std::make_unique<TracingWindow>(std::move(*created));
        TracingWindow* window = tracing.get();

        std::mutex mutex;
        // The test's clock. The render thread moves it through the hooks below, so it is used only
        // under the mutex.
        nanoseconds now{1'000'000'000};
        std::vector<nanoseconds> starts, sleptTo;
        std::size_t swaps = 0;
        tracing->beforeMakeCurrent = [&] {
            const std::lock_guard lock(mutex);
            // Only the first four frames are kept, here and in sleptTo, so that entry i of both
            // lists belongs to the same frame.
            if (starts.size() < kFrames) starts.push_back(now);
        };
        tracing->afterSwap = [&] {
            const std::lock_guard lock(mutex);
            // The swap takes time on the test's clock only; how long the real one took doesn't
            // matter.
            now += c.swapTakes;
            ++swaps;
        };
        PlatformFlarionOptions options;
        options.stopTimeout = ::Testing::kGenerousWait;  // the frame's state lives on this stack
        options.paceClock = [&] {
            const std::lock_guard lock(mutex);
            return now;
        };
        options.paceSleepUntil = [&](nanoseconds until) {
            const std::lock_guard lock(mutex);
            if (sleptTo.size() < kFrames) sleptTo.push_back(until);
            // The sleep ends at once by moving the clock forward; max keeps it from running
            // backwards when the time has already passed.
            now = std::max(now, until);
        };
        auto layer = CreatePlatformFlarion(std::move(tracing), NoTimer(), options);
        ASSERT_TRUE(layer);
        ASSERT_TRUE(::Testing::WaitUntil([&] {
            const std::lock_guard lock(mutex);
            // Waits for a fifth swap, because a frame sleeps after its swap: at the fourth, that
            // frame's sleep might not be recorded yet.
            return swaps > kFrames;
        }));
        // The render thread has stopped when this returns, so the lists can be read below without
        // the lock.
        window->Destroy();
        layer.reset();

        ASSERT_EQ(starts.size(), kFrames);
        if (!c.sleeps) {
            EXPECT_TRUE(sleptTo.empty());
            continue;
        }
        ASSERT_EQ(sleptTo.size(), kFrames);
        for (std::size_t i = 0; i < kFrames; ++i)
            EXPECT_EQ((sleptTo[i] - starts[i]).count(), kPeriod.count()) << "frame " << i;
    }
}

TEST_F(EglLayer, TeardownDuringAFrameLetsItFinishBeforeTheContextGoes) {
    std::atomic<bool> entered{false};
    auto overlay = layer->CreateOverlay();
    overlay->Update({FlarionInterface::CustomOpenGLFrame{[&] {
                         // Set before entered, so once the test sees entered the frame counts as
                         // running. The 50 ms give Destroy time to arrive in the middle of it.
                         frameRunning = true;
                         entered = true;
                         std::this_thread::sleep_for(50ms);
                         frameRunning = false;
                     }, 4, 4},
                     {}, {}, {}, {}});
    ASSERT_TRUE(::Testing::WaitUntil([&] { return entered.load(); }));
    // Waits for the frame to end, so the checks that follow need no waiting of their own.
    window->Destroy();
    EXPECT_EQ(window->contextDestroyed, 1);
    EXPECT_FALSE(window->frameRunningAtDestroy);
    // Keeps TearDown from destroying the window a second time.
    window = nullptr;
}

TEST(EglLayerStop, AFrameThatOutlastsTheStopKeepsTheContextUntilItEnds) {
    auto created = EglHeadlessWindow::Create({16, 16}, false);
    ASSERT_TRUE(created.has_value());
    auto tracing = std::make_unique<TracingWindow>(std::move(*created));
    TracingWindow* window = tracing.get();
    // Kept outside the window, which may be gone by the time the count is read.
    std::atomic<int> destroyed{0};
    window->destroyCounter = &destroyed;
    PlatformFlarionOptions options;
    // Shorter than the frame below, which lasts until release is set, so the stop is certain to
    // time out.
    options.stopTimeout = 50ms;
    auto layer = CreatePlatformFlarion(std::move(tracing), NoTimer(), options);
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    auto overlay = layer->CreateOverlay();
    overlay->Update({FlarionInterface::CustomOpenGLFrame{[&] {
                         entered = true;
                         while (!release)
                             std::this_thread::sleep_for(1ms);
                     }, 4, 4},
                     {}, {}, {}, {}});
    while (!entered)
        std::this_thread::sleep_for(1ms);
    // Returns once the 50 ms are over, with the frame still running; destroying the context now
    // would take it away from the GL work in progress.
    window->Destroy();
    EXPECT_EQ(destroyed, 0) << "the frame still runs";
    overlay.reset();
    layer.reset();  // the render thread holds the platform object now
    EXPECT_EQ(destroyed, 0);
    // Lets the callback return; the render thread then destroys the context on its own, at no
    // fixed time, so the test polls for it.
    release = true;
    EXPECT_TRUE(::Testing::WaitUntil([&] { return destroyed.load() == 1; }))
        << "the context goes once the frame has ended";
}

TEST(EglHeadlessWindow, RefusesLlvmpipeWhenTheSettingAsks) {
    // Relies on EGL choosing a software renderer here; on hardware the setting refuses nothing and
    // the window would be created.
    auto created = EglHeadlessWindow::Create({8, 8}, true);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().check, GLCheck::SoftwareRefused);
    EXPECT_EQ(created.error().versionText, "<unknown>");
}

}  // namespace
}  // namespace Flarion
