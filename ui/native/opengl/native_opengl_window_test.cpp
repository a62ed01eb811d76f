/*
 * Paints a frame that holds an OpenGL window into memory, then checks the pixels, a log of the GL
 * calls and the state of the headless child window. The fixture installs a surface factory that
 * counts its calls, refuses with a chosen result or makes a real EGL surface, and keeps a raw
 * pointer to the latest one. Setup happens while the frame paints, so a test typically invalidates
 * the frame, paints it and then looks. The surface belongs to the GL window, and the factory is
 * shared by the process, so the fixture releases both when a test ends.
 */
#include "ui/native/opengl/native_opengl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/layer_scene_test_support.h"

namespace UI {
namespace {

using Flarion::GLCheck;
using Flarion::GLCheckResult;

// Logs its GL calls and whether its context was current in each.
class GLProbe final : public NativeOpenGLWindow {
public:
    GLProbe(Frame* frame, std::vector<std::string>* logIn) : NativeOpenGLWindow(frame, String("gl")), log(logIn) {}

    // Must be back at 0 after each call from outside; more than 0 means a context was made current
    // and not released.
    int brackets = 0;  // WillMakeCurrent minus DidReleaseCurrent

protected:
    // Logs before the swap, so the entry tells whether the context was current when RenderGL was
    // entered.
    void RenderGL() override { Call("render"); SwapBuffers(); }
    void ResizeGL() override { Call("resize"); }
    void InitializeGL() override { Call("init"); }
    void ShutdownGL() override { Call("shutdown"); }
    void WillMakeCurrent() override { ++brackets; }
    void DidReleaseCurrent() override { --brackets; }

private:
    // A current context leaves the name bare, so comparing the log with {"init", "render"} checks
    // both the order and the context: a call without one reads "render (no context)" and fails the
    // comparison.
    void Call(const char* name) {
        const bool current = GetChildWindow() != nullptr && GetChildWindow()->IsCurrent();
        log->push_back(std::string(name) + (current ? "" : " (no context)"));
    }
    // Borrowed from the fixture and shared by the probes of a test, so it has to outlive their
    // last GL call.
    std::vector<std::string>* log;
};

// A 400 x 200 frame painting into real pixels: a coloured root with the GL window over its middle.
class GLWindowFixture : public ::testing::Test, public Testing::FrameFixture {
protected:
    // Rect lists left, right, top, bottom with both ends included: 0 to 399 is 400 columns, 0 to
    // 199 is 200 rows.
    GLWindowFixture() : FrameFixture({0, 399, 0, 199}) {
        // Detached first, then attached again with screen, so that painting ends up in the pixels
        // that Pixel reads.
        frame->AttachToHost(nullptr, nullptr);
        frame->AttachToHost(native, &screen);
        root = Make(nullptr, "root", {0, 399, 0, 199});
        root->color = 0x204060;
        gl = new GLProbe(frame.get(), &glLog);
        gl->SetParent(root);
        gl->SetGeometry(20, 10, 360, 180);
        // Has to be in place before the first paint, which is when the window asks for its
        // surface.
        NativeOpenGLWindow::SetSurfaceFactory([this](Native::NativeWindow parent, const Rect& rect, bool multisample)
                                                  -> std::expected<std::unique_ptr<Flarion::GLChildWindow>, GLCheckResult> {
            // Counted before the refusal, so refused attempts count as well.
            ++surfacesMade;
            if (refusal)
                return std::unexpected(*refusal);
            // False accepts software renderers, so the tests also run where Mesa has no hardware
            // to draw with.
            auto made = NativeOpenGLWindow::HeadlessSurfaceFactory(false)(parent, rect, multisample);
            if (made)
                child = static_cast<Flarion::EglHeadlessWindow*>(made->get());
            return made;
        });
    }
    ~GLWindowFixture() override {
        // The context goes here, in the destructor's body, because ShutdownGL still writes to
        // glLog, a member that is destroyed once the body has ended.
        if (gl->IsCreated())
            gl->DestroyGLContext(true);
        // The factory captures this fixture and would outlive it in the process-wide setting.
        NativeOpenGLWindow::SetSurfaceFactory({});
    }
    // The stride counts pixels, not bytes: with a stride of 400, (20, 10) is element 4020. The
    // mask drops the top byte, so results compare as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) const {
        const auto shot = screen.Snapshot();
        return shot->pixels[y * shot->stride + x] & 0xFFFFFFu;
    }

    OffscreenMemoryDrawContext screen{"screen"};
    Testing::ProbeWindow* root = nullptr;
    GLProbe* gl = nullptr;
    std::vector<std::string> glLog;
    // While set, each request for a surface fails with this result.
    std::optional<GLCheckResult> refusal;
    // Valid only until the window that owns the surface drops it; a refusal leaves the old value
    // in place.
    Flarion::EglHeadlessWindow* child = nullptr;
    int surfacesMade = 0;
};

TEST_F(GLWindowFixture, WithoutOpenGLTwoShowsTheCentredMessageOnABlackBox) {
    struct Case {
        const char* name;
        GLCheckResult refusal;
    };
    // Both refusals lead to the same message; only the version text put into it differs.
    const Case cases[] = {
        {"a 1.x driver", {GLCheck::BelowVersionTwo, "1.4 Fake"}},
        {"a software renderer with the setting on", {GLCheck::SoftwareRefused, "<unknown>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refusal = c.refusal;
        // Each case gets a window of its own, deleted at its end, so a message left from the case
        // before cannot satisfy the checks.
        auto* window = new GLProbe(frame.get(), &glLog);
        window->SetParent(root);
        window->SetGeometry(20, 10, 360, 180);
        // Paint redraws only what is dirty, so the whole frame is marked first.
        frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
        frame->Paint(true);
        ASSERT_TRUE(window->IsFallback());
        const auto* text = window->GetUnsupportedText();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetName(), String("Unsupported text"));
        EXPECT_EQ(window->GetUnsupportedMessage().ToStdString(),
                  "Your OpenGL graphics drivers are only version " + std::string(c.refusal.versionText) +
                      ".\nVersion 2.0 or later is required.");
        // In the GL window's coordinates: half of 360 is 180 wide, which leaves (360 - 180) / 2 =
        // 90 on the left. The text's height isn't fixed here, so the top is checked as the middle
        // row, 90, less half of that height.
        const Rect r = text->GetRect();
        EXPECT_EQ(r.right - r.left + 1, 180) << "half the window's width";
        EXPECT_EQ(r.left, 90);
        EXPECT_EQ(r.top, 90 - (r.bottom - r.top + 1) / 2);
        // In frame pixels: the window starts at (20, 10).
        const int32_t left = 20 + r.left - 4;
        // With r.left at 90 the outline stands in column 20 + 90 - 4 = 106, so 105 still shows the
        // root and 107 the box. The checks read row top + 2, below the top edge of the outline, so
        // that they cross only its sides.
        const int32_t top = 10 + r.top - 4;
        EXPECT_EQ(Pixel(left - 1, top + 2), 0x204060u) << "outside the box";
        EXPECT_EQ(Pixel(left, top + 2), 0xFFFFFFu) << "the outline, 4 px out from the text";
        EXPECT_EQ(Pixel(left + 1, top + 2), 0x000000u) << "the black box";
        EXPECT_EQ(Pixel(20 + r.right + 4, top + 2), 0xFFFFFFu);
        if (const char* folder = std::getenv("VN_PNG_DIR")) {
            const auto shot = screen.Snapshot();
            std::vector<uint32_t> pixels(400 * 200);
            // Copied row by row because a row of the snapshot may be longer than the 400 pixels
            // shown.
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 400; ++x)
                    pixels[y * 400 + x] = shot->pixels[y * shot->stride + x];
            Flarion::Testing::WritePng(pixels, 400, 200, folder,
                                       c.refusal.check == GLCheck::BelowVersionTwo ? "opengl_window_old_driver"
                                                                                    : "opengl_window_software");
        }
        // The log is shared, so this covers the fixture's own window too.
        EXPECT_EQ(std::count(glLog.begin(), glLog.end(), "render"), 0) << "no GL drawing in fallback";
        delete window;
    }
}

TEST_F(GLWindowFixture, SetsUpOnceAndBracketsEveryGLCallWithItsContext) {
    frame->Paint(true);
    ASSERT_TRUE(gl->IsCreated());
    ASSERT_FALSE(gl->IsFallback());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSize(), (Size{360, 180}));
    frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
    frame->Paint(true);
    EXPECT_EQ(surfacesMade, 1);
    // One init for the first paint and one render for each of the two paints. A resize entry would
    // mean that setup or an unchanged repaint had called ResizeGL.
    EXPECT_EQ(glLog, (std::vector<std::string>{"init", "render", "render"}));
    EXPECT_EQ(gl->brackets, 0);
    EXPECT_FALSE(child->IsCurrent());

    gl->DestroyGLContext(true);
    // The bare name also shows that the context was still current while the subclass released its
    // resources.
    EXPECT_EQ(glLog.back(), "shutdown");
    EXPECT_FALSE(gl->IsCreated());
    frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
    frame->Paint(true);
    EXPECT_EQ(surfacesMade, 2) << "the next draw sets the window up again";
    EXPECT_EQ(gl->brackets, 0);
}

// A new picture drawn at once is the window's own: the frame repaints nothing under the child window for it.
// Before the window is set up, and while it is hidden, there is nothing to draw with and the caller
// invalidates instead.
TEST_F(GLWindowFixture, ANewPictureAtOnceRepaintsNothingOfTheFrame) {
    EXPECT_FALSE(gl->RenderNow()) << "not set up yet";
    frame->Paint(true);
    ASSERT_TRUE(gl->IsCreated());
    ASSERT_FALSE(gl->IsFallback());
    // Drops the init and render of the first paint, leaving only what RenderNow causes.
    glLog.clear();
    int rootDraws = 0;
    root->during["Draw"] = [&] { ++rootDraws; };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(gl->RenderNow());
    EXPECT_EQ(glLog, (std::vector<std::string>{"render", "render", "render"}));
    EXPECT_EQ(gl->brackets, 0);
    // Nothing was marked dirty, so the paint that follows has no reason to reach the root's Draw.
    EXPECT_TRUE(frame->GetDirtyRects().empty());
    frame->Paint(true);
    EXPECT_EQ(rootDraws, 0) << "nothing under the child window was repainted";
    gl->Hide();
    EXPECT_FALSE(gl->RenderNow());
}

// The host window's native window going takes the context and child with it, before it goes; after it
// went without us (a host destroyed its parent), the child went with it: the context is only deleted,
// never made current on the dead window again.
TEST_F(GLWindowFixture, TheContextGoesWhenTheHostWindowSaysItsNativeWindowGoes) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "gone without us" : "torn down by us");
        // The pass before ended without a context, so this paint sets the window up anew for the
        // next one.
        frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
        frame->Paint(true);
        ASSERT_TRUE(gl->IsCreated());
        glLog.clear();
        // Read while the signal is handled, to tell a native window that is about to go from one
        // already gone; it is put back afterwards so that the next paint meets a live host.
        host.lost = lost;
        host.willDestroySignal.Emit(&host);
        host.lost = false;
        EXPECT_FALSE(gl->IsCreated());
        EXPECT_EQ(glLog, lost ? std::vector<std::string>{} : std::vector<std::string>{"shutdown"});
        EXPECT_EQ(gl->brackets, 0);
    }
}

TEST_F(GLWindowFixture, FollowsItsAncestorsVisibilityAndPosition) {
    frame->Paint(true);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsShown());
    // Hides the parent, not the GL window itself: the child is a native window and would stay on
    // screen if only its own window's flag counted.
    root->Hide();
    EXPECT_FALSE(child->IsShown());
    root->Show();
    EXPECT_TRUE(child->IsShown());

    glLog.clear();
    // The GL window sits at (20, 10) in the root, so the child moves to (20 + 7, 10 + 3) = (27,
    // 13). The move alone calls ResizeGL, although the size stays the same.
    root->SetPosition(7, 3);
    EXPECT_EQ(child->GetPosition(), (Point{27, 13}));
    EXPECT_EQ(glLog, (std::vector<std::string>{"resize"}));
    EXPECT_EQ(gl->brackets, 0);
}

// At display scale 2 the child window and its framebuffer have the window's size in device pixels, so the
// picture is drawn at twice the size instead of being stretched; a scale change places it again.
TEST_F(GLWindowFixture, TheChildWindowIsSizedAndPlacedInDevicePixels) {
    frame->Paint(true);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSize(), (Size{360, 180}));
    host.scale = 2;
    frame->HandleScaleChange();
    // The position follows the scale change at once: (20, 10) times 2.
    EXPECT_EQ(child->GetPosition(), (Point{40, 20}));
    frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
    frame->Paint(true);  // the framebuffer follows its requested size when next made current
    EXPECT_EQ(child->GetSize(), (Size{720, 360}));
    // Ends included, 40 to 759 is 720 columns and 20 to 379 is 360 rows, twice the 360 x 180
    // window.
    EXPECT_EQ(gl->GetDeviceRect(), (Rect{40, 759, 20, 379}));

    // A window set up at scale 2 starts so.
    gl->DestroyGLContext(true);
    // Cleared so that a non-null pointer below proves the factory ran again.
    child = nullptr;
    frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
    frame->Paint(true);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSize(), (Size{720, 360}));
    EXPECT_EQ(child->GetPosition(), (Point{40, 20}));
}

// A window that wants multisampling gets the samples Mesa offers its framebuffers, and says how many.
TEST_F(GLWindowFixture, AMultisampledWindowReportsItsSamples) {
    struct Wanting final : NativeOpenGLWindow {
        // Set before any child window exists, so the first setup already asks for samples and
        // nothing has to be made again.
        explicit Wanting(Frame* frame) : NativeOpenGLWindow(frame, String("ms")) { multisampleWanted = true; }
        void RenderGL() override { SwapBuffers(); }
        void ResizeGL() override {}
        void InitializeGL() override {}
        void ShutdownGL() override {}
    };
    auto* window = new Wanting(frame.get());
    window->SetParent(root);
    window->SetGeometry(0, 0, 16, 16);
    frame->Paint(true);
    ASSERT_TRUE(window->IsCreated());
    if (window->IsFallback()) GTEST_SKIP() << "no EGL context";
    // Any real multisampling passes, not just the 4 samples the window asks for.
    EXPECT_GE(window->GetSamples(), 2);
    EXPECT_EQ(gl->GetSamples(), 0) << "not asked for";
    // Must come before the delete: ShutdownGL is virtual, and once the base destructor runs the
    // subclass's version can no longer be reached.
    window->DestroyGLContext(true);
    delete window;
}

// Live design draws its overlay into the frame, which the child window covers: the window lays the part over
// itself on its own frame, in frame coordinates, while the design mode is on.
TEST_F(GLWindowFixture, LaysTheDesignOverlayOverItsPictureWhileTheDesignModeIsOn) {
    struct Overlay final : Design {
        using Design::Design;
        bool IsActive() const override { return on; }
        void DrawOverlay(DrawContext& dc) override {
            // 40 x 20 pixels; taking off the window's origin (20, 10) puts it at (80, 40) in the
            // window.
            dc.FillRect({100, 139, 50, 69}, 1, 0xFFFF00, 255);  // frame coordinates: inside the GL window
            dc.FillRect({0, 9, 0, 9}, 1, 0xFF0000, 255);       // outside it
        }
        bool on = false;
    };
    struct Clearing final : NativeOpenGLWindow {
        explicit Clearing(Frame* frame) : NativeOpenGLWindow(frame, String("clear")) {}
        void RenderGL() override {
            const Flarion::GLTable& table = GetChildWindow()->GetGL();
            // Opaque blue, so a pixel the overlay leaves alone reads 0x0000FF.
            table.ClearColor(0, 0, 1, 1);
            table.Clear(GL_COLOR_BUFFER_BIT);
            SwapBuffers();
        }
        void ResizeGL() override {}
        void InitializeGL() override {}
        void ShutdownGL() override {}
    };
    auto owned = std::make_unique<Overlay>(frame.get());
    // The frame takes ownership on the next line; this pointer stays good until SetDesign(nullptr)
    // at the end.
    Overlay* overlay = owned.get();
    frame->SetDesign(std::move(owned));
    auto* window = new Clearing(frame.get());
    window->SetParent(root);
    window->SetGeometry(20, 10, 360, 180);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        host.scale = scale;
        // Off comes first at each scale. At scale 2 it follows a pass with the mode on, so it also
        // shows that the overlay disappears again.
        for (const bool on : {false, true}) {
            SCOPED_TRACE(on);
            overlay->on = on;
            frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
            frame->Paint(true);
            auto* surface = dynamic_cast<Flarion::EglHeadlessWindow*>(window->GetChildWindow());
            if (surface == nullptr) GTEST_SKIP() << "no EGL context";
            // The capture waits for a frame, and frames are painted only by this thread, so it
            // runs on another one while the loop below keeps painting until it has its picture.
            auto captured = std::async(std::launch::async, [surface] { return surface->CaptureFrame(0, 5000); });
            while (captured.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
                frame->Invalidate(nullptr, {0, 399, 0, 199}, true);
                frame->Paint(true);
            }
            const std::vector<uint32_t> shown = captured.get();
            const Size size = surface->GetSize();
            // Guards the indexing in at, which checks no bounds.
            ASSERT_EQ(shown.size(), static_cast<size_t>(size.width * size.height));
            // Turns window units into device pixels: at scale 2, (85, 45) reads column 170 of row
            // 90.
            const auto at = [&](int32_t x, int32_t y) {  // window units
                const auto s = static_cast<int32_t>(scale);
                return shown[static_cast<size_t>(y * s * size.width + x * s)] & 0xFFFFFFu;
            };
            EXPECT_EQ(at(80 + 5, 40 + 5), on ? 0xFFFF00u : 0x0000FFu) << "the rect at frame (100, 50)";
            // 139 - 100 = 39 and 69 - 50 = 19, the far corner of the yellow rect.
            EXPECT_EQ(at(80 + 39, 40 + 19), on ? 0xFFFF00u : 0x0000FFu) << "its last pixel";
            EXPECT_EQ(at(80 + 40, 40 + 20), 0x0000FFu) << "past it";
            // This is (22, 12) in the frame, outside both rects. If the window's origin were not
            // taken off, the red rect at 0 to 9 would land here.
            EXPECT_EQ(at(2, 2), 0x0000FFu);
            if (on && scale == 2)
                if (const char* folder = std::getenv("VN_PNG_DIR"))
                    Flarion::Testing::WritePng(shown, size.width, size.height, folder, "opengl_window_design_overlay");
        }
    }
    window->DestroyGLContext(true);
    delete window;
    frame->SetDesign(nullptr);
}

TEST_F(GLWindowFixture, DrawsNothingBeforeTheFrameHasANativeWindow) {
    // Takes away the native window the fixture attached; Draw must then return without even asking
    // the factory for a surface.
    frame->AttachToHost(nullptr, nullptr);
    Testing::RecordingDrawContext recording;
    gl->Draw(recording);
    EXPECT_FALSE(gl->IsCreated());
    EXPECT_EQ(surfacesMade, 0);
}

}  // namespace
}  // namespace UI
