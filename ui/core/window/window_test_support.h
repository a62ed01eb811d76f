#pragma once

// A frame on the scripted window system, for the window core's tests: a host window that counts update
// requests, a drawing context that only records what reaches it, and windows that log every hook they get
// and answer as told.

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>
#if defined(VN_GTEST)
#include <gtest/gtest.h>
#endif

#include "ui/core/flarion/flarion_interface.h"
#include "ui/core/native/scripted_platform_test_support.h"
#include "ui/core/window/can_focus.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/focus_indicator_base.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/tool_tip.h"
#include "ui/native/draw/draw_context.h"

namespace UI::Testing {

/// An animation layer that records what reaches it.
class RecordingAnimationLayer : public Flarion::FlarionInterface {
public:
    struct Overlay : OverlayInterface {
        explicit Overlay(RecordingAnimationLayer* layer) : layer(layer) { ++layer->liveOverlays; }
        ~Overlay() override { --layer->liveOverlays; }
        void Update(OverlayUpdate update) override {
            if (update.visible) visible = *update.visible;
            if (update.zOrder) zOrder = *update.zOrder;
            if (update.position) position = *update.position;
            if (update.content) {
                auto& buffer = std::get<Flarion::PixelBuffer>(*update.content);
                fullUploads.push_back({buffer.width, buffer.height});
                firstPixel = buffer.pixels != nullptr ? buffer.pixels[0] : 0;
            }
            log.push_back(update.content ? "content" : update.visible ? (*update.visible ? "show" : "hide") : "place");
        }
        void PartialUpdate(Flarion::PartialUpdate update) override {
            for (auto& region : update.regions)
                partials.push_back({region.position.x, region.position.y, region.buffer.width, region.buffer.height});
            log.push_back("partial");
        }
        RecordingAnimationLayer* layer;
        std::optional<bool> visible;
        float zOrder = 0;
        Position position;
        std::vector<Size> fullUploads;
        std::vector<std::array<int32_t, 4>> partials;
        uint32_t firstPixel = 0;
        std::vector<std::string> log;
    };

    void UpdateBackground(Flarion::PixelBuffer background) override { backgrounds.push_back({background.width, background.height}); }
    void UpdatePartialBackground(Flarion::RegionUpdate region) override {
        partialBackgrounds.push_back({region.position.x, region.position.y, region.buffer.width, region.buffer.height});
    }
    bool IsAccelerated() const override { return true; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override {
        auto overlay = std::make_unique<Overlay>(this);
        overlays.push_back(overlay.get());
        return overlay;
    }
    std::unique_ptr<AnimationInterface> CreateAnimation() override { return nullptr; }
    void SetAnimationRenderer(AnimationRenderer* r) override { renderer = r; }
    float GetFrameRate() const override { return frameRate; }
    void SetFrameRate(float rate) override { frameRate = rate; }
    float GetCurrentFrameRate() const override { return frameRate; }

    std::vector<Size> backgrounds;
    std::vector<std::array<int32_t, 4>> partialBackgrounds;
    std::vector<Overlay*> overlays;  ///< in creation order; only the live ones may be read
    int liveOverlays = 0;
    AnimationRenderer* renderer = nullptr;
    float frameRate = 60;
};

class RecordingHostWindow : public Native::HostWindow {
public:
    float GetDisplayScale() const override { return scale; }
    Flarion::FlarionInterface* GetAnimationLayer() override { return animationLayer; }
    Flarion::FlarionInterface* animationLayer = nullptr;
    void RequestUpdate() override { ++updateRequests; }
    void ClearUpdateRequested() override {}
    bool IsMouseOver() override { return mouseOver; }
    void SetDropTypes(const std::set<String>& types) override { dropTypes = types; }
    bool IsShown() const override { return shown; }
    void Hide() override { shown = false; }
    bool IsNativeWindowLost() const override { return lost; }
    void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) override {
        geometry = Rect::FromXYWH(x, y, width, height);
    }
    void BringToFront(bool show, bool activate) override {
        raises.push_back({show, activate});
        shown = shown || show;
    }

    float scale = 1.0f;
    bool shown = false;
    bool lost = false;
    std::optional<Rect> geometry;  ///< the last SetGeometry, inclusive
    struct Raise { bool show, activate; };
    std::vector<Raise> raises;
    int updateRequests = 0;
    bool mouseOver = false;
    std::set<String> dropTypes;
};

/// Keeps clip and origin as a context does and records fills and presents; draws nothing.
class RecordingDrawContext : public DrawContext {
public:
    RecordingDrawContext() : DrawContext("Recording") {}
    struct Fill { Rect rect; Rect clip; uint32_t colour; uint8_t alpha; };

    void SetSize(const Size& s, float sc) override {
        size = s;
        scale = sc;
        clip = Rect::FromXYWH(0, 0, s.width, s.height);
    }
    void Present(const std::vector<Rect>& rects, Native::WindowHandle, Native::DeviceContextHandle) override {
        presents.push_back(rects);
    }
    void PresentRect(const Rect& r, Native::WindowHandle, Native::DeviceContextHandle) override { presents.push_back({r}); }
    void Clear() override {}
    Point GetPresentOffset() const override { return {}; }
    void SetPresentOffset(const Point&) override {}
    Rect GetClipRect() const override { return clip; }
    void SetClipRect(const Rect& r) override { clip = r; }
    Rect GetPresentBounds() const override { return {}; }
    void SetPresentBounds(const Rect&) override {}
    Point GetOrigin() const override { return origin; }
    void SetOrigin(const Point& o) override { origin = o; }
    float GetScale() const override { return scale; }
    void FillRect(const Rect& r, int, uint32_t colour, uint8_t alpha) override {
        fills.push_back({{r.left + origin.x, r.right + origin.x, r.top + origin.y, r.bottom + origin.y}, clip, colour, alpha});
    }
    void DrawRect(const Rect&, unsigned, int, uint32_t, uint8_t) override {}
    void DrawRoundedFrame(const Rect&, int, int, uint32_t, uint8_t) override {}
    void DrawLine(const Point&, const Point&, uint32_t, bool, uint8_t, float) override {}
    void DrawPixel(const Point&, uint32_t, uint8_t) override {}
    void DrawTextInRect(TextDrawer&, const Rect&, const Point&, const String&, uint32_t, uint8_t, int, int) override {}
    void DrawText(TextDrawer&, const Point&, const String&, uint32_t, uint8_t) override {}
    void DrawImageInRect(const Image&, const Rect&, const Point&, uint8_t) override {}
    void DrawImage(const Image&, const Point&, uint8_t) override {}
    void DrawDrawContext(const DrawContext&, const Rect&, const Point&, bool, uint8_t) override {}
    void DrawDIBSection(const std::shared_ptr<Native::DIBSection>&, const Rect&, const Point&, bool, uint8_t) override {}
    void DrawBitmap(const DIBits&, const Rect&, const Point&, uint8_t) override {}
    void CompositeDrawContext(const DrawContext&, const Rect&, const Point&, bool, uint8_t) override {}
    void CompositeBitmap(const DIBits&, const Rect&, const Point&, uint8_t) override {}
    void DrawBitmapScaled(const DIBits&, const Rect&, const Rect&, uint8_t, int) override {}

    Size size;
    float scale = 1.0f;
    Rect clip;
    Point origin;
    std::vector<Fill> fills;
    std::vector<std::vector<Rect>> presents;
};

/// Logs "name:Hook" (with a local point for mouse hooks) and answers true to the hooks listed in `takes`.
class ProbeWindow : public Window {
public:
    ProbeWindow(Frame* frame, Window* parent, const char* name, std::vector<std::string>* log)
        : Window(frame, parent, name), log(log) {}

    std::set<std::string> takes;
    /// Runs inside the named hook, before it answers (may delete windows, move focus, take capture).
    std::map<std::string, std::function<void()>> during;

    bool MouseDown(const Point& p, unsigned) override { return Note("MouseDown", p); }
    bool MouseUp(const Point& p, unsigned) override { return Note("MouseUp", p); }
    bool RightMouseDown(const Point& p, unsigned) override { return Note("RightMouseDown", p); }
    bool MouseMove(const Point& p, unsigned) override { return Note("MouseMove", p); }
    bool MouseWheel(const Point& p, int delta, unsigned) override {
        return Note("MouseWheel(" + std::to_string(delta) + ")", p);
    }
    void OnMouseEnter(const Point& p, unsigned) override { Note("Enter", p); }
    void OnMouseLeave(const Point& p, unsigned) override { Note("Leave", p); }
    bool KeyDown(unsigned key, unsigned, bool) override { return Note("KeyDown(" + std::to_string(key) + ")"); }
    bool KeyUp(unsigned key, unsigned) override { return Note("KeyUp(" + std::to_string(key) + ")"); }
    bool KeyChar(unsigned c, unsigned) override { return Note("KeyChar(" + std::to_string(c) + ")"); }
    void FocusGained() override { Note("FocusGained"); }
    void FocusLost() override { Note("FocusLost"); }
    void Resized() override { Note("Resized"); }
    void ScaleChanged() override { Note("ScaleChanged"); }
    void Draw(DrawContext& dc) override {
        dc.FillRect(GetLocalRect(), 1, color, GetEffectiveAlpha());
        if (!Quietly("Draw")) Window::Draw(dc);
    }
    void PaletteChanged() override { (void)Quietly("PaletteChanged"); }

private:
    /// Runs the hook's `during` without logging it; true when the window died in it.
    bool Quietly(const std::string& hook) {
        const auto found = during.find(hook);
        if (found == during.end()) return false;
        const WindowDeathWatch self(this);
        auto fn = found->second;
        fn();
        return self.Died();
    }

    bool Note(const std::string& hook, std::optional<Point> p = std::nullopt) {
        const bool answer = takes.contains(hook.substr(0, hook.find('(')));
        if (log != nullptr) {
            std::string entry = GetName().Utf8() + ":" + hook;
            if (p) {  // appended piece by piece: "@" + std::string trips GCC 12's -O3 restrict warning
                entry += '@';
                entry += std::to_string(p->x);
                entry += ',';
                entry += std::to_string(p->y);
            }
            log->push_back(entry);
        }
        const std::string key = hook.substr(0, hook.find('('));
        if (const auto found = during.find(key); found != during.end()) {
            auto fn = found->second;  // the hook may delete this window
            fn();
        }
        return answer;
    }

    std::vector<std::string>* log;
};

/// A probe that takes keyboard focus.
class FocusableProbe : public ProbeWindow, public Tamsel::CanFocus {
public:
    using ProbeWindow::ProbeWindow;
};

/// A tool-tip that keeps the size it is given and fills it with one colour.
class ProbeToolTip : public ToolTip {
public:
    ProbeToolTip(Frame* frame, const char* name) : ToolTip(frame, nullptr, name) {}
    void UpdateSize() override {}
    void Draw(DrawContext& dc) override { dc.FillRect(GetLocalRect(), 1, color, GetEffectiveAlpha()); }
};

class TestFocusIndicator : public Window, public FocusIndicatorBase {
public:
    explicit TestFocusIndicator(Frame* frame) : Window(frame, nullptr, "Focus Indicator") {}
    Window& GetIndicatorWindow() noexcept override { return *this; }
};

/// Design tools that are active and take the keys and mouse events they are told to.
class ActiveDesign : public Design {
public:
    using Design::Design;
    bool IsActive() const override { return true; }
    bool HandleKeyCommand(int, unsigned key, bool) override {
        keysSeen.push_back(key);
        return takeKeys;
    }
    bool HandleMouse(int, const Point&) override { return takeMouse; }
    bool takeKeys = true;
    bool takeMouse = false;
    std::vector<unsigned> keysSeen;
};

/// A 100 x 100 frame attached to native window 1, which has the keyboard focus.
struct FrameFixture {
    /// Keeps the canvas's settings out of the user's registry: one folder per test process, emptied when each
    /// test first asks for it (once per process in a benchmark). A program runs its tests one after another,
    /// and a size one test saved must not reach the next; process ids also come back (a loaded CI machine
    /// runs 32768 processes in a few test runs), and a folder left by an earlier process of the same id gave
    /// a test its saved sizes.
    static bool UseScratchRegistry() {
        const auto folder =
            std::filesystem::temp_directory_path() / ("vn_ui_core_registry_" + std::to_string(getpid()));
#if defined(VN_GTEST)
        const void* const test = ::testing::UnitTest::GetInstance()->current_test_info();
#else
        const void* const test = nullptr;
#endif
        static bool emptied = false;
        static const void* emptiedFor = nullptr;
        if (!emptied || test != emptiedFor) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            emptied = true;
            emptiedFor = test;
        }
        std::filesystem::create_directories(folder);
        setenv("VN_REGISTRY_DIR", folder.c_str(), 0);
        return emptied;
    }
    bool scratchRegistry = UseScratchRegistry();
    Native::ScriptedPlatform platform;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("Test");
    RecordingHostWindow host;
    RecordingDrawContext dc;
    std::unique_ptr<Frame> frame;
    std::vector<std::string> log;
    Native::NativeWindow native = reinterpret_cast<Native::NativeWindow>(1);

    explicit FrameFixture(Rect frameRect = {0, 99, 0, 99}, bool withFocusIndicator = false) {
        if (withFocusIndicator)
            canvas->GetWidgetFactories().focusIndicator = [](Frame* frame, Window*) -> FocusIndicatorBase* {
                return new TestFocusIndicator(frame);
            };
        frame = std::make_unique<Frame>(canvas.get(), Point{0, 0}, frameRect);
        frame->hostWindow = &host;
        frame->AttachToHost(native, &dc);
        frame->paintEnabled = true;
        platform.focused = native;
    }

    ProbeWindow* Make(Window* parent, const char* name, Rect r) {
        auto* w = new ProbeWindow(frame.get(), parent, name, &log);
        w->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
        return w;
    }
    FocusableProbe* MakeFocusable(Window* parent, const char* name, Rect r) {
        auto* w = new FocusableProbe(frame.get(), parent, name, &log);
        w->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
        return w;
    }
    /// Paints (which empties the dirty region) and forgets the log.
    void Settle() {
        frame->Paint(true);
        log.clear();
        dc.fills.clear();
        dc.presents.clear();
        host.updateRequests = 0;
    }
};

}  // namespace UI::Testing
