#include "ui/native/host/host_window_layer.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "ui/core/geometry/rect_conversions.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/dnd/drop_target.h"
#include "ui/native/host/device_draw_context.h"
#include "ui/native/host/flarion_fallback_impl.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/host/simple_timer.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/native_opengl_window.h"

namespace UI::Native {

namespace {

// The animation layers' timers: loop timers on the UI thread, owned by the canvas's UI code.
Flarion::FlarionImpl::TimerFactory MakeTimerFactory(std::shared_ptr<UI::CanvasUICodeToken> token) {
    return [token = std::move(token)](std::function<void()> callback, float seconds) -> std::shared_ptr<void> {
        const auto periodMs = static_cast<uint32_t>(std::max(0.0f, seconds * 1000.0f));
        return std::make_shared<UI::SimpleTimer>(std::move(callback), periodMs, false, token,
                                                 UI::SimpleTimer::kLoopMode);
    };
}

// OpenGL windows of the tree own child windows of the native window: their contexts go before it does.
void DestroyGLWindows(UI::Window& window) {
    const UI::WindowWalk walk(window);
    for (std::size_t i = 0; i < walk.Size(); ++i)
        if (UI::Window* child = walk.At(i)) DestroyGLWindows(*child);
    if (auto* gl = dynamic_cast<UI::NativeOpenGLWindow*>(&window)) gl->DestroyGLContext(true);
}

}  // namespace

// The software layer together with what it draws through: the drawing context's bitmap and the frame. Once
// its native window is gone it draws and invalidates nothing.
class LayerHostWindow::FallbackLayer final : public FlarionFallbackHost {
public:
    FallbackLayer(LayerHostWindow& owner, const FlarionFallbackImpl::TimerFactory& timers)
        : owner(owner), layer(30.0f, *this, timers) {}

    std::optional<Bitmap> GetBitmap() override {
        if (detached) return std::nullopt;
        auto* memory = dynamic_cast<UI::BaseMemoryDrawContext*>(owner.GetDrawContext());
        const auto bitmap = memory != nullptr ? memory->GetBitmap() : nullptr;
        if (!bitmap || bitmap->Bits() == nullptr) return std::nullopt;
        return Bitmap{bitmap->Bits(), bitmap->GetSize().width, bitmap->GetSize().height, bitmap->Stride()};
    }
    bool HasFrame() override { return !detached && owner.GetFrame() != nullptr; }
    float GetDisplayScale() override { return detached ? 1.0f : owner.GetDisplayScale(); }
    void Invalidate(const UI::Rect& frameArea) override {
        if (HasFrame()) owner.GetFrame()->Invalidate(nullptr, frameArea, true);
    }
    void Detach() { detached = true; }

private:
    LayerHostWindow& owner;
    bool detached = false;

public:
    FlarionFallbackImpl layer;
};

// What the host window core sees of the UI::Frame the window carries at the moment.
class LayerHostWindow::FrameBridge final : public HostFrame {
public:
    explicit FrameBridge(LayerHostWindow& owner) : owner(owner) {}

    bool HandleKey(const KeyMessage& key) override {
        return Frame().HandleKey(ToRaw(key.kind), key.keyCode, key.wparamLow, key.modifiers.Bits(),
                                 key.repeat);
    }
    bool HandleMouse(const MouseMessage& mouse) override {
        // The first move after the pointer came in marks it inside, so hover works again after a leave.
        if (mouse.type == UI::MouseEventKind::Move && !Frame().pointerInside) {
            Frame().pointerInside = true;
            UI::Canvas* canvas = Frame().GetCanvas();
            if (canvas != nullptr && !Frame().GetDesign().suppressed) canvas->NotifyPointerEnteredFrame(Frame());
        }
        return Frame().HandleMouse(ToRaw(mouse.type), {mouse.position.x, mouse.position.y},
                                   mouse.modifiers.Bits(), mouse.horizontalDelta, mouse.verticalDelta);
    }
    void SetFocus() override {
        if (Frame().GetNativeWindow() != nullptr) Frame().NativeFocusGained();
    }
    void KillFocus() override { Frame().KillFocus(); }
    void PointerLeft() override { Frame().PointerLeft(Platform().GetCursorPosInFrame(Frame())); }
    void Paint() override { Frame().Paint(true); }
    void PresentRect(const Windowing::Rect& logical) override {
        // Shows what the frame last drew; drawing happens only on the update message.
        UI::DrawContext* dc = owner.GetDrawContext();
        if (dc == nullptr) return;
        const UI::Rect frameRect = Frame().GetFrameRect();
        dc->SetSize({UI::Width(frameRect), UI::Height(frameRect)}, owner.GetDisplayScale());
        dc->PresentRect(FromWindowingRect(logical), owner.GetNativeWindow(), nullptr);
    }
    void InvalidateAll() override {
        const UI::Rect r = Frame().GetFrameRect();
        Frame().Invalidate(nullptr, Rect::FromXYWH(0, 0, UI::Width(r), UI::Height(r)), true);
    }
    [[nodiscard]] InclusiveRect GetRect() const override { return owner.GetFrame()->GetFrameRect(); }
    void Resize(const InclusiveRect& r) override {
        owner.clientRect = owner.GetClientRect();
        Frame().ApplyClientSize(r.right - r.left + 1, r.bottom - r.top + 1);
    }
    [[nodiscard]] bool IsBeingDestroyed() const override { return owner.GetFrame()->IsClosing(); }

private:
    [[nodiscard]] UI::Frame& Frame() const { return *owner.GetFrame(); }

    LayerHostWindow& owner;
};

LayerHostWindow::LayerHostWindow(PlatformSupportFactoryLayer& platform, UI::Canvas* canvas,
                                 const String& name, UI::Frame* frame, Util::ConfigFile* settings)
    : HostWindowBase(canvas, name, frame, settings),
      platform(platform),
      system(platform.System()),
      bridge(std::make_unique<FrameBridge>(*this)),
      core(platform.Dispatcher(), ownerToken, bridge.get()) {
    HostWindowSignals& s = core.Signals();
    s.closeRequested = [this](bool& veto) {
        closeCancelled = false;
        closeRequestedSignal.Emit();
        veto = closeCancelled;
        // A vetoed close is over: a later RequestClose posts again.
        if (veto) closing = false;
    };
    s.closing = [this] {
        closing = true;
        closingSignal.Emit(this);
        // The native window goes right after: the placement is read while it is still there.
        SavePlacementOnce();
    };
    // A window that went without us is closed as if asked: the placement is saved, and what lived inside it
    // (the GL children, the render thread's surface) is let go of without touching it.
    s.lost = [this] { nativeWindowLost = true; };
    s.destroyed = [this] {
        SavePlacementOnce();
        destroyedSignal.Emit(this);
    };
    s.activated = [this] {
        this->platform.HostWindowActivated(*this, true);
        activatedSignal.Emit();
    };
    s.deactivated = [this] {
        this->platform.HostWindowActivated(*this, false);
        deactivatedSignal.Emit();
    };
    s.moveSizeEnded = [this] { moveSizeEndedSignal.Emit(); };
    sizeLimitsChangedSignal.Connect(*this, [this] { PushSizeHints(); });
    willDestroySignal.Connect(*this, [this](HostWindow*) {
        this->platform.HostWindowClosing(*this);
        StopAnimationLayer();
    });
}

LayerHostWindow::~LayerHostWindow() {
    if (core.NativeWindow() != 0) {
        SavePlacementOnce();
        core.Destroy();
    }
    platform.HostWindowClosing(*this);
    // The layers outlive this part of the object (the frame's handles point into them): nothing may reach
    // back into it.
    StopAnimationLayer();
}

Flarion::FlarionInterface* LayerHostWindow::GetAnimationLayer() {
    return currentLayer;
}

void LayerHostWindow::CreateAnimationLayer() {
    if (animationMode == AnimationMode::Off) return;
    const auto timers = MakeTimerFactory(ownerToken);
    std::shared_ptr<Flarion::FlarionInterface> layer;
    if (animationMode == AnimationMode::Accelerated) {
        AnimationChild child = MakeAnimationChild(Flarion::RefusesSoftwareOpenGL(settings));
        Flarion::GLChildWindow* window = child.window.get();
        layer = Flarion::CreatePlatformFlarion(std::move(child.window), timers);
        if (layer) {
            animationChild = window;
            destroyAnimationChild = std::move(child.destroy);
        }
    }
    if (!layer) {
        auto made = std::make_shared<FallbackLayer>(*this, timers);
        fallback = made.get();
        layer = std::shared_ptr<Flarion::FlarionInterface>(made, &made->layer);
    }
    currentLayer = layer.get();
    animationLayers.push_back(std::move(layer));
}

void LayerHostWindow::StopAnimationLayer() {
    if (nativeWindowLost && animationChild != nullptr) animationChild->WindowGone();
    if (UI::Frame* frame = GetFrame()) {
        const UI::WindowWalk walk(*frame);
        for (std::size_t i = 0; i < walk.Size(); ++i)
            if (UI::Window* window = walk.At(i)) DestroyGLWindows(*window);
    }
    // Lets a frame in progress finish, ends the render thread, then deletes the context.
    if (auto destroy = std::exchange(destroyAnimationChild, {})) destroy();
    animationChild = nullptr;
    if (fallback != nullptr) std::exchange(fallback, nullptr)->Detach();
    // The layer stays for the frame's handles, but its timer no longer asks the frame for frames.
    if (currentLayer != nullptr) std::exchange(currentLayer, nullptr)->SetAnimationRenderer(nullptr);
}

LayerHostWindow::AnimationChild HostWindowHeadless::MakeAnimationChild(bool refuseSoftware) {
    const UI::Rect client = GetClientRect();
    const UI::Size size{std::max(1, UI::Width(client)), std::max(1, UI::Height(client))};
    auto made = Flarion::EglHeadlessWindow::Create(size, refuseSoftware);
    if (!made) return {};
    Flarion::EglHeadlessWindow* window = made->get();
    return {std::move(*made), [window] { window->Destroy(); }};
}

void LayerHostWindow::SavePlacementOnce() {
    if (placementSaved) return;
    placementSaved = true;
    savingPlacement = true;
    SaveGeometry();
    savingPlacement = false;
}

bool LayerHostWindow::Create(NativeWindow owner, NativeWindow parent, const String& text) {
    if (GetFrame() == nullptr || core.NativeWindow() != 0) return false;
    nativeWindowLost = false;
    if (!core.Create(ToWindowId(owner), ToWindowId(parent), text.Utf8(), rect, StyleFor(options, false),
                     WindowClassName(canvas), options.alwaysOnTop)) {
        return false;
    }
    placementSaved = false;
    drawContext = std::make_unique<UI::DeviceDrawContext>(GetName() + " Memory DrawContext", system,
                                                          core.NativeWindow());
    CreateAnimationLayer();
    PushSizeHints();
    // A drop target made before this native window takes drops on it.
    if (dropTarget) RegisterDropTarget();
    platform.HostWindowOpened(*this);
    // A restored maximized state takes effect now that there is a window to maximize.
    if (maximized) core.SetMaximized(true);
    return true;
}

void LayerHostWindow::Destroy() {
    if (core.NativeWindow() == 0) return;
    SavePlacementOnce();
    core.Destroy();
    visible = false;
    destroyedSignal.Emit(this);
}

void LayerHostWindow::SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    core.SetGeometry(x, y, width, height);
    if (core.NativeWindow() != 0) rect = core.GetGeometry();
}

UI::Rect LayerHostWindow::GetGeometry() const {
    return core.GetGeometry();
}

UI::Rect LayerHostWindow::GetNormalGeometry() const {
    // Also after the native window went (a lost connection): the rect last placed while not maximized.
    return core.NativeWindow() == 0 && !savingPlacement ? UI::Rect{0, -1, 0, -1} : core.GetNormalGeometry();
}

void LayerHostWindow::SetMaximized(bool value) {
    core.SetMaximized(value);
    if (core.NativeWindow() != 0) maximized = core.IsMaximized();
}

void LayerHostWindow::Show(bool activate) {
    core.Show(activate);
    visible = core.IsVisible();
}

void LayerHostWindow::Hide() {
    core.Hide();
    visible = core.IsVisible();
}

void LayerHostWindow::RequestClose() {
    // The core keeps the one pending request; a swallowed or vetoed one lets the next post again.
    if (core.NativeWindow() == 0) return;
    closing = true;
    core.RequestClose();
}

void LayerHostWindow::SetTitle(const String& text, bool modified) {
    title = text;
    if (core.NativeWindow() != 0) system.SetTitle(core.NativeWindow(), text.Utf8() + (modified ? "*" : ""));
}

void LayerHostWindow::Minimize() {
    if (core.NativeWindow() != 0) system.Minimize(core.NativeWindow());
}

void LayerHostWindow::Activate() {
    if (core.NativeWindow() == 0) return;
    Show(true);
    system.Activate(core.NativeWindow());
}

bool LayerHostWindow::IsActive() const {
    return core.NativeWindow() != 0 && system.ActiveWindow() == core.NativeWindow();
}

void LayerHostWindow::BringToFront(bool show, bool activate) {
    if (core.NativeWindow() == 0) return;
    if (show) Show(activate);
    system.Raise(core.NativeWindow());
    if (activate) system.Activate(core.NativeWindow());
}

void LayerHostWindow::SendToBack(bool show, bool activate) {
    if (core.NativeWindow() == 0) return;
    if (show) Show(activate);
    system.Lower(core.NativeWindow());
}

UI::Point LayerHostWindow::GetClientScreenOrigin() const {
    if (core.NativeWindow() == 0) return {};
    const Windowing::Point origin = system.ClientToScreen(core.NativeWindow(), {0, 0});
    return {origin.x, origin.y};
}

String LayerHostWindow::GetTitle() const {
    if (core.NativeWindow() == 0) return String();
    const std::string text = system.GetTitle(core.NativeWindow());
    return text.empty() ? String() : String(text);
}

void LayerHostWindow::ApplyClientSize() {
    core.ApplyClientSize();
}

UI::Rect LayerHostWindow::GetClientRect() const {
    // The window system's answer: the window manager may have resized the window since the frame was.
    if (core.NativeWindow() == 0) return clientRect;
    const Windowing::Rect client = system.GetGeometry(core.NativeWindow());
    return Rect::FromXYWH(0, 0, client.width, client.height);
}

NativeWindow LayerHostWindow::GetNativeWindow() const {
    return ToNative(core.NativeWindow());
}

void LayerHostWindow::SetIgnoreClose(bool ignore) {
    HostWindowBase::SetIgnoreClose(ignore);
    core.SetCloseBlocked(ignore);
}

void LayerHostWindow::PushSizeHints() {
    const auto side = [](std::optional<uint32_t> v) -> std::optional<int32_t> {
        if (!v) return std::nullopt;
        return static_cast<int32_t>(std::min<uint32_t>(*v, INT32_MAX));
    };
    core.SetSizeLimits(
        {side(GetMinWidth()), side(GetMinHeight()), side(GetMaxWidth()), side(GetMaxHeight())});
}

}  // namespace UI::Native
