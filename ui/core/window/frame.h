#pragma once

// The host of one window tree inside one native host window. The frame owns the top-level windows (index 0
// at the bottom; the focus indicator always last), keeps the keyboard focus, the remembered focus, the focus
// indicator and the tab order, the mouse capture, the windows under the pointer and the drop types of its
// windows, and the dirty region. The host window hands it every native mouse, key and focus event; the frame
// offers each one to its own interception hook, the design tools, then the windows.
//
// UI thread only, under the lock of whatever owns the GUI. Hooks may change the focus, the capture or the
// tree while the frame routes an event: the walks iterate over copies and re-check after every hook.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "controller/controller_set.h"
#include "controller/key_value_coding.h"
#include "ui/core/geometry/geometry.h"
#include "ui/core/helpers/command_manager.h"
#include "ui/core/native/host_window.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/input_vocabulary.h"
#include "ui/core/window/window.h"
#include "ui/core/window/window_animator.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"

namespace Tamsel {
class CanFocus;
}

namespace Flarion {
class FlarionInterface;
}

namespace UI {

class Canvas;
class DrawContext;
struct DIBits;
class FocusIndicatorBase;

// The raw numbers of HandleMouse, HandleKey and the window hooks, for callers that speak the boundary's
// language (the host's forwarded events, tests injecting input); the code behind it uses the words.
namespace MouseEvent {
inline constexpr int kLeftDown = ToRaw(MouseEventKind::LeftDown), kLeftUp = ToRaw(MouseEventKind::LeftUp),
                     kLeftDoubleClick = ToRaw(MouseEventKind::LeftDoubleClick),
                     kRightDown = ToRaw(MouseEventKind::RightDown), kRightUp = ToRaw(MouseEventKind::RightUp),
                     kRightDoubleClick = ToRaw(MouseEventKind::RightDoubleClick),
                     kMove = ToRaw(MouseEventKind::Move), kWheel = ToRaw(MouseEventKind::Wheel),
                     kCursorUpdate = ToRaw(MouseEventKind::CursorUpdate);
}
namespace KeyEvent {
inline constexpr int kDown = ToRaw(KeyEventKind::Down), kUp = ToRaw(KeyEventKind::Up),
                     kCharacter = ToRaw(KeyEventKind::Character);
}
namespace Modifier {
inline constexpr unsigned kLeftButton = Modifiers(ModifierFlag::LeftButton).Bits(),
                          kMiddleButton = Modifiers(ModifierFlag::MiddleButton).Bits(),
                          kRightButton = Modifiers(ModifierFlag::RightButton).Bits(),
                          kCtrl = Modifiers(ModifierFlag::Ctrl).Bits(),
                          kShift = Modifiers(ModifierFlag::Shift).Bits(),
                          kAlt = Modifiers(ModifierFlag::Alt).Bits();
}
namespace Key {
inline constexpr unsigned kTab = 9, kSpace = 0x20, kF4 = 0x73, kF = 0x46, kKeypadEnter = 4096;
}

class OverlayWindow;

class Frame : public Object, public Controller::KeyValueCoding {
public:
    struct WindowLayer;
    class SmoothAnimationRenderer;

    /// The walks' visitor: before a window's children, then after them; Stop ends the walk.
    class WindowVisitor {
    public:
        // Not Window::TraversalControl, whose Stop only ends one sibling list, nor the views' answer, which
        // is also the walk's result: Stop here ends the whole walk and says a window took the event.
        enum class WindowVisitorResult : int32_t { Continue = 0, Stop = 1 };
        virtual ~WindowVisitor() = default;
        virtual WindowVisitorResult VisitBeforeChildren(Window*) { return WindowVisitorResult::Continue; }
        virtual WindowVisitorResult VisitAfterChildren(Window*) = 0;
    };
    using VisitResult = WindowVisitor::WindowVisitorResult;

    /// The after-children function is required (an empty one throws std::bad_function_call when called);
    /// without a before-children function the walk continues.
    class FunctionWindowVisitor : public WindowVisitor {
    public:
        using Fn = std::function<VisitResult(Window*)>;
        explicit FunctionWindowVisitor(Fn after, Fn before = {}) : after(std::move(after)), before(std::move(before)) {}
        VisitResult VisitBeforeChildren(Window* w) override { return before ? before(w) : VisitResult::Continue; }
        VisitResult VisitAfterChildren(Window* w) override { return after(w); }

    private:
        Fn after, before;
    };

    Frame(Canvas* canvas, const Point& origin, const Rect& frameRect);
    ~Frame() override;

    // ---- commands and key paths -------------------------------------------------------------------------
    virtual bool ExecuteCommand(const String& commandId, Window* source);
    virtual bool HandleCommand(const Command::CommandInvocation& invocation);
    /// True consumes a mouse event before any window sees it.
    virtual bool InterceptMouse(int /*type*/, const Point& /*framePoint*/, unsigned /*modifiers*/, float /*dx*/,
                                float /*dy*/) {
        return false;
    }
    std::any ValueForKey(const String& key) override;

    // ---- attachment -------------------------------------------------------------------------------------
    void AttachToHost(Native::NativeWindow window, DrawContext* drawContext);
    void SetRootWindow(Window* window);
    /// The host window's client area changed to w x h logical pixels.
    void ApplyClientSize(int32_t w, int32_t h);

    // ---- window membership (called by UI::Window) ---------------------------------------------------------
    void AddTopLevelWindow(Window* window);
    void BringTopLevelWindowToFront(Window* window, Window* above);
    void SendTopLevelWindowToBack(Window* window, Window* below);
    void UpdateDropTypes(Window* window);
    void WindowRemoved(Window* window);
    /// Takes a window and its subtree out of the tab order.
    void RemoveFromTabOrder(Window* window);

    // ---- layout files (defined with them, in ui/core/layout) ------------------------------------------------
    /// Writes the top-level windows into the file of the frame's layout key in the override folder; false
    /// without a key or an override folder, or when any file could not be written.
    bool SaveLayout();
    /// Reads the layout of the frame's key onto its top-level windows.
    bool LoadLayout();

    // ---- the canvas's tick (canvas_tick.cpp) ----------------------------------------------------------------
    /// Hides the focus indicator once it has shown for focusIndicatorTimeout ms, when it times out.
    void ExpireFocusIndicator(uint32_t now);

    // ---- mouse ------------------------------------------------------------------------------------------
    bool HandleMouse(int type, const Point& clientPoint, unsigned modifiers, float dx = 0, float dy = 0);
    bool DispatchMouse(int type, Window* window, const Point& localPoint, unsigned modifiers, float dx = 0,
                       float dy = 0);
    void UpdateHover(const Point& framePoint, unsigned modifiers, bool pointerLeft);
    /// The host window's notice that the pointer left the native window.
    void PointerLeft(const Point& framePoint);
    void CaptureMouse(Window* window);
    void ReleaseMouse();
    bool VisitWindowsAt(const Point& framePoint, WindowVisitor& visitor);
    [[nodiscard]] Window* FindDropTarget(Window* window, const std::set<String>& offeredTypes, const Point& p);

    // ---- focus and keys ---------------------------------------------------------------------------------
    void SetFocus(Window* window);
    void KillFocus();
    /// The native window got the keyboard focus back.
    void NativeFocusGained() { SetFocus(rememberedFocus); }
    void FocusNativeWindow();
    void SetTabOrder(const std::vector<Window*>& windows);
    void MoveFocus(bool forward);
    void FocusTraversalTarget(bool backward, Tamsel::CanFocus* target);
    void ShowFocusIndicator();
    void UpdateFocusIndicator(bool immediate);
    /// Hides the indicator once its time-out has passed (the canvas's tick calls it).
    void CheckFocusIndicatorTimeout();
    [[nodiscard]] Window* GetFocusIndicatorWindow() const;
    bool HandleKey(int type, unsigned key, uint8_t keyByte, unsigned modifiers, bool repeat);
    bool RouteKey(int type, unsigned key, uint8_t keyByte, unsigned modifiers, bool repeat,
                  bool& keepIndicatorHidden);
    bool DispatchKey(int type, Window* window, unsigned key, uint8_t keyByte, unsigned modifiers, bool repeat);

    // ---- painting ---------------------------------------------------------------------------------------
    void Invalidate(Window* window, const Rect& area, bool requestUpdate);
    /// Repaints the dirty region; visualize false keeps the region and asks for another update.
    void Paint(bool visualize);
    void HandleScaleChange();
    void PaintRects(const std::vector<Rect>& rects, bool hotDraw);
    /// The redraw visualizer's fill: an opaque red between 50 and 254 from the generator the draw contexts'
    /// text marks share.
    [[nodiscard]] static uint32_t RandomHotDrawColor() noexcept;
    void DrawDesignOverlay();
    [[nodiscard]] DrawContext* GetDrawContext() const noexcept { return drawContext; }
    /// Gives an overlay window its layer; false when it has one already.
    bool CreateWindowLayer(OverlayWindow* window);
    void ResizeWindowLayer(OverlayWindow* window, WindowLayer& layer, float scale);
    /// The stacking order of the window's overlay in the animation layer.
    void UpdateWindowLayer(float zOrder, Window* window);
    void PaintLayer(const std::vector<Rect>& rects, OverlayWindow* window, WindowLayer& layer, bool hotDraw);
    [[nodiscard]] WindowLayer* FindWindowLayer(Window* window) const;
    [[nodiscard]] Flarion::FlarionInterface* GetAnimationLayer() const noexcept { return animationLayer; }
    [[nodiscard]] SmoothAnimationRenderer& GetAnimationRenderer() noexcept { return *animationRenderer; }
    [[nodiscard]] bool IsPainting() const noexcept { return painting; }

    // ---- queries ----------------------------------------------------------------------------------------
    [[nodiscard]] Canvas* GetCanvas() const noexcept { return canvas; }
    [[nodiscard]] Native::HostWindow* GetHostWindow() const noexcept { return hostWindow; }
    [[nodiscard]] Native::NativeWindow GetNativeWindow() const noexcept { return nativeWindow; }
    [[nodiscard]] WindowAnimator& GetAnimator() noexcept { return *animator; }
    [[nodiscard]] Design& GetDesign() noexcept { return *design; }
    /// The design tools install their live tools here (a frame starts with inactive ones).
    void SetDesign(std::unique_ptr<Design> tools) { design = tools ? std::move(tools) : std::make_unique<Design>(this); }
    [[nodiscard]] Window* GetRootWindow() const noexcept { return rootWindow; }
    [[nodiscard]] Window* GetFocusWindow() const noexcept { return focusWindow; }
    [[nodiscard]] Window* GetRememberedFocus() const noexcept { return rememberedFocus; }
    [[nodiscard]] Window* GetCaptureWindow() const noexcept { return captureWindow; }
    [[nodiscard]] const std::set<Window*>& GetHoveredWindows() const noexcept { return hoveredWindows; }
    [[nodiscard]] const std::vector<Window*>& GetTopLevelWindows() const noexcept { return topLevelWindows; }
    [[nodiscard]] const std::vector<Window*>& GetTabOrder() const noexcept { return tabOrder; }
    [[nodiscard]] const std::vector<Rect>& GetDirtyRects() const noexcept { return dirtyRects; }
    [[nodiscard]] const Rect& GetFrameRect() const noexcept { return frameRect; }
    [[nodiscard]] bool IsFocusIndicatorVisible() const noexcept { return focusIndicatorVisible; }
    [[nodiscard]] bool IsClosing() const noexcept { return closing; }
    [[nodiscard]] float GetDisplayScale() const;
    /// Made on first request when the canvas enables accessibility; null otherwise.
    [[nodiscard]] Native::AccessibilityServerRoot* GetAccessibilityRoot();
    /// The root as it stands, without making one.
    [[nodiscard]] Native::AccessibilityServerRoot* FindAccessibilityRoot() const noexcept { return accessibilityRoot.get(); }
    /// Whether this frame takes input at all: it has a native window and is not closing.
    [[nodiscard]] bool AcceptsInput() const noexcept { return nativeWindow != nullptr && !closing; }

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<bool> tabKeySignal;
    Signal<Window*> focusChangedSignal;
    Signal<> resizedSignal;
    Signal<> frameRateChangedSignal;

    // ---- fields the host window and the design tools set --------------------------------------------------
    Native::HostWindow* hostWindow = nullptr;
    bool paintEnabled = false;
    Point drawingOffset;
    uint32_t focusIndicatorTimeout = 3000;
    bool focusIndicatorTimesOut = true;
    String layoutKey;
    Colour backgroundColor = 0xFF000000;
    bool backgroundColorSet = true;
    std::vector<Colour> defaultColors{0xFF000000, 0xFFFFFFFF, 0, 0, 0, 0, 0xFFFFFFFF, 0};
    bool pointerInside = false;
    bool hoverDirty = false;
    Window* dropTargetWindow = nullptr;
    bool useTabOrder = true;
    /// Set by the host window after it changed the frame's size.
    bool resized = false;
    /// Keeps the frame out of the design aid's pixel zoom.
    bool excludedFromPixelZoom = false;
    /// A frame of a tool window (palette editor, design aid).
    bool toolFrame = false;

private:
    bool VisitWindow(Window* window, const Point& p, WindowVisitor& visitor);
    /// The canvas's tool-tip bookkeeping for one mouse event at frame point p.
    void FeedToolTip(MouseEventKind kind, const Point& p);
    void CollectHover(Window* window, const Point& p, std::vector<Window*>& into) const;
    void KeepFocusIndicatorLast();
    /// The union of the windows' drop types, each name once; nothing while closing.
    void HandDropTypesToHost();
    [[nodiscard]] bool NativeWindowHasFocus() const;
    [[nodiscard]] uint32_t Now() const;

    Canvas* canvas;
    Native::NativeWindow nativeWindow = nullptr;
    DrawContext* drawContext = nullptr;
    int32_t width;
    int32_t height;
    Point origin;
    Rect frameRect;
    bool painting = false;
    std::unique_ptr<WindowAnimator> animator;
    Window* rootWindow = nullptr;
    std::vector<Window*> topLevelWindows;
    bool closing = false;
    Window* focusWindow = nullptr;
    Window* rememberedFocus = nullptr;
    uint32_t focusIndicatorShownAt = 0;
    bool focusIndicatorVisible = false;
    std::vector<Window*> tabOrder;
    FocusIndicatorBase* focusIndicator = nullptr;
    Window* focusIndicatorWindow = nullptr;  // the same object; still valid while its window part dies
    Window* captureWindow = nullptr;
    std::vector<Rect> dirtyRects;
    std::unique_ptr<Design> design;
    std::set<Window*> hoveredWindows;
    /// Reused by the mouse walks as a stack (a walk started inside a hook pushes above the one it interrupts
    /// and pops back), so a pointer move makes no heap call once it has grown.
    std::vector<Window*> walkStack;
    std::multimap<Window*, String> windowDropTypes;
    bool contentDirty = true;
    bool fullBackgroundPending = true;
    struct HotDrawState {
        bool active = false;
        bool textOnly = false;
        uint32_t mode = 0;
        friend bool operator==(const HotDrawState&, const HotDrawState&) = default;
    } hotDrawState;
    bool scaleKnown = false;
    float displayScale = 1.0f;
    bool frameRateKnown = false;
    float lastFrameRate = 0;
    Flarion::FlarionInterface* animationLayer = nullptr;
    std::shared_ptr<Native::AccessibilityServerRoot> accessibilityRoot;
    std::unordered_map<Window*, std::unique_ptr<WindowLayer>> windowLayers;
    std::unique_ptr<SmoothAnimationRenderer> animationRenderer;
};

/// A frame that is also a controller set; the controller-set operations stay for the subclass.
class ControllerSetFrame : public Frame, public Controller::ControllerSet {
public:
    using Frame::Frame;
};

/// Lets the redraw visualizer read Caps Lock and the pointer through the platform support; frames install
/// it when they are built.
void InstallPlatformHotDrawInput();

/// The frame's picture under a logical rect at the frame's display scale, opaque; null without a memory
/// drawing context.
[[nodiscard]] std::shared_ptr<DIBits> CaptureFramePixels(const Frame& frame, const Rect& rect);

}  // namespace UI
