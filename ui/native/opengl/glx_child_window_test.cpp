// The window tree before Xlib, whose macros would rewrite its names.
#include "ui/native/opengl/native_opengl_window.h"

#include "ui/native/opengl/glx_child_window.h"

#include "ui/native/opengl/glew_init.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/kernel/wait_test_support.h"
#include "platform/windowing/run_loop.h"
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/opengl/layer_scene_test_support.h"

// Xlib's macros last.
#include <GL/glx.h>

namespace Flarion {
namespace {

using namespace std::chrono_literals;

FlarionImpl::TimerFactory NoTimer() {
    return [](std::function<void()>, float) { return std::shared_ptr<void>(); };
}

// A private X server with one shown top-level window of 128 x 96 for the GL child to cover.
class GlxTest : public ::testing::Test {
protected:
    static constexpr UI::Size kSize{128, 96};

    void SetUp() override {
        Testing::KeepMesaDriverLoaded();
        auto started = Windowing::Testing::XvfbServer::Start();
        ASSERT_TRUE(started) << started.error();
        server.emplace(std::move(*started));
        system = Windowing::X11WindowSystem::Connect(loop, server->DisplayName());
        ASSERT_NE(system, nullptr);
        host = system->CreateWindow({.rect = {40, 30, kSize.width, kSize.height}, .title = "layer"});
        system->Show(host, true);
        for (int i = 0; i < 400 && !system->IsVisible(host); ++i) {
            system->Sync();
            loop.DispatchOnce(5);
        }
        ASSERT_TRUE(system->IsVisible(host));
    }
    void TearDown() override {
        system.reset();
        server.reset();
    }

    Windowing::RunLoop loop;
    std::optional<Windowing::Testing::XvfbServer> server;
    std::unique_ptr<Windowing::X11WindowSystem> system;
    Windowing::WindowId host = 0;
};

TEST_F(GlxTest, ShowsTheLayerInAChildOfTheHostWindow) {
    auto created = GlxChildWindow::Create(server->DisplayName(), host, false);
    ASSERT_TRUE(created.has_value()) << "GLX under Xvfb: " << created.error().versionText;
    GlxChildWindow* window = created->get();
    EXPECT_EQ(window->GetSize(), kSize) << "it covers the host window";
    EXPECT_GT(window->GetRefreshRate(), 1.0f);
    // GLEW, loaded when a context first asks, finds OpenGL 2.0 or later in this one.
    ASSERT_TRUE(window->MakeCurrent());
    EXPECT_EQ(GlewReportsVersionTwo(), std::optional<bool>(true));
    glXMakeCurrent(glXGetCurrentDisplay(), None, nullptr);
    auto layer = CreatePlatformFlarion(std::move(*created), NoTimer());
    ASSERT_TRUE(layer);
    {
        Testing::LayerScene scene(*layer, kSize);
        const std::vector<uint32_t> shown = window->CaptureFrame(1, ::Testing::kGenerousWaitMs);
        scene.ExpectShown(shown, "animation_layer_glx");
        // What reached the screen: a pixel of the opaque overlay, read off the root window.
        EXPECT_TRUE(::Testing::WaitUntil([&] {
            return (system->ScreenPixel({40 + 45, 30 + 50}) & 0xFFFFFFu) == 0x00C000u;
        }));
        // The host window as the screen shows it, child included, for a person to compare with the read-back.
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            Testing::WritePng(system->ReadPixels(host, {0, 0, kSize.width, kSize.height}), kSize.width,
                              kSize.height, folder, "animation_layer_glx_screen");
    }
    window->Destroy();
    layer.reset();
}

TEST_F(GlxTest, RefusesLlvmpipeWhenTheSettingAsks) {
    auto created = GlxChildWindow::Create(server->DisplayName(), host, true);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().check, GLCheck::SoftwareRefused);
    EXPECT_EQ(created.error().versionText, "<unknown>");
}

// Xvfb's visuals offer 4 samples, but its driver is Mesa's software rasteriser: samples are for an
// accelerated driver, so the window takes the plain visual and leaves one child, not two.
TEST_F(GlxTest, AskingForSamplesOfASoftwareDriverGivesThePlainVisual) {
    Display* display = system->NativeDisplay();
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_SAMPLE_BUFFERS_ARB, 1, GLX_SAMPLES_ARB, 4, None};
    XVisualInfo* offered = glXChooseVisual(display, DefaultScreen(display), attributes);
    ASSERT_NE(offered, nullptr) << "the server offers no multisampled visual to refuse";
    XFree(offered);

    auto created = GlxChildWindow::Create(server->DisplayName(), host, false, true);
    ASSERT_TRUE(created.has_value());
    EXPECT_FALSE((*created)->IsMultisampled());
    system->Sync();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(display, static_cast<::Window>(host), &root, &parent, &children, &count), 0);
    if (children != nullptr) XFree(children);
    EXPECT_EQ(count, 1u);
    (*created)->DestroyContext();
}

TEST_F(GlxTest, TheOpenGLWindowsChildSitsOverItsRectangleAndHidesWithIt) {
    auto factory = UI::NativeOpenGLWindow::GlxSurfaceFactory(server->DisplayName(), false);
    auto made = factory(reinterpret_cast<UI::Native::NativeWindow>(host), UI::Rect{10, 59, 5, 44}, false);
    ASSERT_TRUE(made.has_value());
    const auto child = static_cast<::Window>(static_cast<GlxChildWindow*>(made->get())->NativeWindow());
    Display* display = system->NativeDisplay();
    const auto geometry = [&] {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(display, child, &root, &x, &y, &w, &h, &border, &depth);
        return std::vector<int>{x, y, int(w), int(h)};
    };
    system->Sync();
    EXPECT_EQ(geometry(), (std::vector<int>{10, 5, 50, 40}));
    const auto mapped = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, child, &attributes);
        return attributes.map_state;
    };
    EXPECT_EQ(mapped(), IsViewable);
    (*made)->SetVisible(false);
    system->Sync();
    EXPECT_EQ(mapped(), IsUnmapped);
    (*made)->SetVisible(true);
    system->Hide(host);  // an ancestor hidden: X keeps the child mapped but not viewable
    system->Sync();
    EXPECT_EQ(mapped(), IsUnviewable);
    (*made)->DestroyContext();
}

TEST(RefreshRate, TakesZeroAndOneAsTheDefault) {
    EXPECT_EQ(RefreshRateOrDefault(0), 60.0f);
    EXPECT_EQ(RefreshRateOrDefault(1), 60.0f);
    EXPECT_EQ(RefreshRateOrDefault(75), 75.0f);
}

}  // namespace
}  // namespace Flarion
