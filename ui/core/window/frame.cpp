/*
 * Keeps a frame's window bookkeeping and routes its mouse input. Top-level windows stand in one
 * list from back to front, with the focus indicator last. Layers, drop types, hover, capture and
 * focus all hold plain pointers to windows, and WindowRemoved is where they are dropped. A mouse
 * event is turned into frame coordinates, offered to the tool tip, the interception step and the
 * design tools, and then goes to the capture window or down the tree, front window first. Window
 * hooks may delete windows, so the walks keep watches and check them afterwards.
 */
#include "ui/core/window/frame.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/focus_indicator_base.h"
#include "ui/core/window/frame_layers.h"
#include "ui/core/window/tool_tip.h"
#include "ui/core/window/ui_thread.h"

namespace UI {

namespace {
// Pops the hover's entries off the frame's walk stack however it ends.
struct StackMark {
    std::vector<Window*>& stack;
    std::size_t base;
    // A hook can start another hover update on the same stack; remembering the size at entry lets
    // each level remove just its own entries.
    explicit StackMark(std::vector<Window*>& stack) noexcept : stack(stack), base(stack.size()) {}
    ~StackMark() { stack.resize(base); }
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;
};
}  // namespace

Frame::Frame(Canvas* canvas, const Point& origin, const Rect& frameRect)
    : Object(String("Frame")),
      canvas(canvas),
      width(UI::Width(frameRect)),
      height(UI::Height(frameRect)),
      origin(origin),
      frameRect(frameRect) {
    AssertUIThread();
    if (canvas != nullptr) {
        canvas->AddFrame(this);
        canvas->EnsureDefaultFonts();
    }
    InstallPlatformHotDrawInput();
    animationRenderer = std::make_unique<SmoothAnimationRenderer>(this);
    animator = std::make_unique<WindowAnimator>(this);
    dirtyRects = {frameRect};
    // Last: the live design tools may make windows of their own in this frame.
    if (canvas != nullptr && canvas->design.factory) design = canvas->design.factory(this);
    // The rest of the code uses design without a null check, so there must be one even when no
    // factory supplies it.
    if (!design) design = std::make_unique<Design>(this);
}

Frame::~Frame() {
    AssertUIThread();
    DeathWatch<Frame>::Dying(this);
    if (!closing) {
        // Set before anything is torn down: from here on top-level windows can no longer be added
        // or reordered, and WindowRemoved blanks list entries instead of erasing them.
        closing = true;
        // Told first, so a tool sampling this frame lets go before any of it is torn down.
        if (canvas != nullptr) canvas->NotifyFrameDestroyed(*this);
        if (accessibilityRoot) accessibilityRoot->FrameClosing();
        if (captureWindow != nullptr) {
            captureWindow = nullptr;
            Native::Platform().ReleaseCapture();
        }
        // Every live top-level window leaves: owned ones are deleted, the others (held by a member somewhere)
        // are detached, so none keeps a pointer to this frame. While closing, leaving only blanks entries.
        for (std::size_t i = 0; i < topLevelWindows.size(); ++i) {
            Window* window = topLevelWindows[i];
            if (window == nullptr) continue;
            if (window->ownedByParent) delete window;
            else window->SetFrame(nullptr);
        }
        if (canvas != nullptr) {
            canvas->RemoveFrame(this);
            if (canvas->mainFrame == this) canvas->mainFrame = nullptr;
            if (canvas->keyFrame == this) canvas->keyFrame = nullptr;
        }
    }
    windowLayers.clear();
    accessibilityRoot.reset();
}

// ---- commands and key paths -------------------------------------------------------------------------------

bool Frame::ExecuteCommand(const String& commandId, Window* source) {
    return HandleCommand(Command::CommandInvocation(commandId, source));
}

bool Frame::HandleCommand(const Command::CommandInvocation& invocation) {
    return canvas != nullptr && canvas->GetCommandManager().Invoke(invocation);
}

std::any Frame::ValueForKey(const String& key) { return canvas != nullptr ? canvas->ValueForKey(key) : std::any(); }

// Made on first request and only while the canvas has accessibility enabled; otherwise null. Once
// made it is kept, even if the setting is turned off later.
Native::AccessibilityServerRoot* Frame::GetAccessibilityRoot() {
    if (!accessibilityRoot && canvas != nullptr && canvas->accessibilityEnabled)
        accessibilityRoot = Native::Platform().CreateAccessibilityRoot(*this);
    return accessibilityRoot.get();
}

float Frame::GetDisplayScale() const { return hostWindow != nullptr ? hostWindow->GetDisplayScale() : 1.0f; }

// The 32-bit millisecond count wraps after about 49.7 days, so an age has to come from unsigned
// subtraction, not from comparing two times.
uint32_t Frame::Now() const { return Native::Platform().GetTickCount(); }

// ---- attachment -------------------------------------------------------------------------------------------

void Frame::AttachToHost(Native::NativeWindow window, DrawContext* context) {
    AssertUIThread();
    if (window == nativeWindow && context == drawContext) return;
    nativeWindow = window;
    drawContext = context;
    if (nativeWindow != nullptr && hostWindow != nullptr) {
        animationLayer = hostWindow->GetAnimationLayer();
        if (animationLayer != nullptr) {
            animationLayer->SetAnimationRenderer(animationRenderer.get());
            animationRenderer->frameRate = animationLayer->GetFrameRate();
            displayScale = hostWindow->GetDisplayScale();
            scaleKnown = true;
        }
    }
    // Made on the first attachment and kept for later ones. WindowRemoved clears the pointer, so
    // an indicator that was deleted is made anew at the next attachment.
    if (focusIndicator == nullptr && canvas != nullptr && canvas->GetWidgetFactories().focusIndicator) {
        focusIndicator = canvas->GetWidgetFactories().focusIndicator(this, nullptr);
        if (focusIndicator != nullptr) {
            focusIndicatorWindow = &focusIndicator->GetIndicatorWindow();
            focusIndicatorWindow->Hide();
            KeepFocusIndicatorLast();
        }
    }
    // A new context holds none of the earlier painting, so the frame and each layer are marked for
    // a full repaint.
    dirtyRects = {Rect::FromXYWH(0, 0, width, height)};
    contentDirty = true;
    for (auto& [w, layer] : windowLayers) layer->dirty = true;
    if (hostWindow == nullptr) return;
    hostWindow->ClearUpdateRequested();
    pointerInside = nativeWindow != nullptr && hostWindow->IsMouseOver();
    if (nativeWindow != nullptr) hostWindow->RequestUpdate();
}

void Frame::SetRootWindow(Window* window) {
    AssertUIThread();
    // A different root is refused without notice: clear the old one with null first. The removal
    // of the root window does that too.
    if (rootWindow != nullptr && window != nullptr && window != rootWindow) return;
    rootWindow = window;
    if (window != nullptr) window->SetGeometry(0, 0, width, height);
}

void Frame::ApplyClientSize(int32_t w, int32_t h) {
    AssertUIThread();
    if (w == width && h == height) return;
    // Rect edges are inclusive, so {0, 0, 0, 0} is one pixel and not empty: a client size of 0 by
    // 50 gives a 1 by 1 frame.
    frameRect = w < 1 || h < 1 ? Rect{0, 0, 0, 0} : Rect::FromXYWH(0, 0, w, h);
    width = UI::Width(frameRect);
    height = UI::Height(frameRect);
    if (rootWindow != nullptr) rootWindow->SetGeometry(rootWindow->GetRect().left, rootWindow->GetRect().top, width, height);
    Invalidate(nullptr, Rect::FromXYWH(0, 0, width, height), true);
    fullBackgroundPending = true;
    resized = true;
    resizedSignal.Emit();
}

// ---- membership -------------------------------------------------------------------------------------------

void Frame::KeepFocusIndicatorLast() {
    // Other code counts on the last entry being the indicator: VisitWindowsAt leaves it out by
    // position. [a, indicator, b] becomes [a, b, indicator].
    if (focusIndicatorWindow == nullptr) return;
    const auto found = std::find(topLevelWindows.begin(), topLevelWindows.end(), focusIndicatorWindow);
    if (found == topLevelWindows.end() || found + 1 == topLevelWindows.end()) return;
    topLevelWindows.erase(found);
    topLevelWindows.push_back(focusIndicatorWindow);
}

void Frame::AddTopLevelWindow(Window* window) {
    AssertUIThread();
    if (closing || window == nullptr) return;
    UpdateDropTypes(window);
    topLevelWindows.push_back(window);
    KeepFocusIndicatorLast();
}

void Frame::BringTopLevelWindowToFront(Window* window, Window* above) {
    AssertUIThread();
    if (closing) return;
    const auto found = std::find(topLevelWindows.begin(), topLevelWindows.end(), window);
    if (found == topLevelWindows.end()) return;
    // Erased before above is looked up, because erasing would invalidate that iterator. From [a,
    // b, c], moving a above b gives [b, c] and then [b, a, c]. If above is null or not in the
    // list, the window goes to the front.
    topLevelWindows.erase(found);
    const auto at = above != nullptr ? std::find(topLevelWindows.begin(), topLevelWindows.end(), above)
                                     : topLevelWindows.end();
    topLevelWindows.insert(at == topLevelWindows.end() ? topLevelWindows.end() : at + 1, window);
    KeepFocusIndicatorLast();
}

void Frame::SendTopLevelWindowToBack(Window* window, Window* below) {
    AssertUIThread();
    if (closing) return;
    const auto found = std::find(topLevelWindows.begin(), topLevelWindows.end(), window);
    if (found == topLevelWindows.end()) return;
    topLevelWindows.erase(found);
    // Looked up after the erase for the same reason. Sending c below b turns [a, b, c] into [a, c,
    // b]; with no such entry the window goes to the very back.
    const auto at = below != nullptr ? std::find(topLevelWindows.begin(), topLevelWindows.end(), below)
                                     : topLevelWindows.end();
    topLevelWindows.insert(at == topLevelWindows.end() ? topLevelWindows.begin() : at, window);
}

void Frame::UpdateDropTypes(Window* window) {
    // The old count matters as much as the new list: a window that gave up its last type still has
    // to change what the host accepts.
    const auto removed = windowDropTypes.erase(window);
    for (const String& type : window->dropTypes) windowDropTypes.emplace(window, type);
    if (removed > 0 || !window->dropTypes.empty()) HandDropTypesToHost();
}

void Frame::HandDropTypesToHost() {
    if (closing || hostWindow == nullptr) return;
    // The host gets the whole union, not a change. A type that two windows accept therefore stays
    // until both have dropped it.
    std::set<String> all;
    for (const auto& [w, type] : windowDropTypes) all.insert(type);
    hostWindow->SetDropTypes(all);
}

void Frame::RemoveFromTabOrder(Window* window) {
    std::erase_if(tabOrder, [window](Window* w) { return w != nullptr && w->IsWithin(window); });
}

// Drops the references that the frame and the tool tip keep to a window that is leaving. For
// focus, capture, hover and drop target a window below the leaving one counts too. The pointers
// are blanked without calling focus or leave hooks, which could run into half-destroyed windows.
void Frame::WindowRemoved(Window* window) {
    if (accessibilityRoot) accessibilityRoot->WindowRemoved(window);
    if (canvas != nullptr) {
        if (canvas->toolTip.lastWindow == window) canvas->toolTip.lastWindow = nullptr;
        if (canvas->toolTip.target == window) canvas->HideToolTip();
        if (canvas->toolTip.lastHelpWindow == window) canvas->toolTip.lastHelpWindow = nullptr;
        // The window that shows the tip itself is going: hide the host, forget the timing, and
        // empty the host frame's root, since SetRootWindow would refuse a successor while the old
        // one is set.
        if (canvas->toolTip.window == window && canvas->toolTip.host) {
            canvas->toolTip.cancel = true;
            if (canvas->toolTip.host->IsShown()) canvas->toolTip.host->Hide();
            canvas->toolTip.window = nullptr;
            canvas->toolTip.lastWindow = canvas->toolTip.target = nullptr;
            canvas->toolTip.hoverStart.reset();
            canvas->toolTip.hiddenAt.reset();
            canvas->toolTip.lastLeaveCheck.reset();
            canvas->toolTip.lastPointerPosition.reset();
            if (Frame* hostFrame = canvas->toolTip.host->GetFrame()) hostFrame->SetRootWindow(nullptr);
        }
    }
    animator->CancelAnimationsOfWindow(window);
    std::erase(tabOrder, window);
    hoveredWindows.erase(window);
    if (focusWindow != nullptr && focusWindow->IsWithin(window)) focusWindow = nullptr;
    if (rememberedFocus != nullptr && rememberedFocus->IsWithin(window)) rememberedFocus = nullptr;
    if (captureWindow != nullptr && captureWindow->IsWithin(window)) captureWindow = nullptr;
    // A hover entry below the window would dangle once it dies.
    std::erase_if(hoveredWindows, [window](Window* w) { return w->IsWithin(window); });
    if (dropTargetWindow != nullptr && dropTargetWindow->IsWithin(window)) dropTargetWindow = nullptr;
    if (rootWindow == window) rootWindow = nullptr;
    if (focusIndicatorWindow == window) {
        focusIndicator = nullptr;
        focusIndicatorWindow = nullptr;
    }
    windowLayers.erase(window);
    design->windowRemovedSignal.Emit(window);
    if (!closing && windowDropTypes.erase(window) > 0) HandDropTypesToHost();
    if (window->GetParent() == nullptr) {
        const auto found = std::find(topLevelWindows.begin(), topLevelWindows.end(), window);
        if (found != topLevelWindows.end()) {
            // The destructor is walking this list by index; erasing here would shift the next
            // window into a slot already passed.
            if (closing) *found = nullptr;
            else topLevelWindows.erase(found);
        }
    }
}

// ---- mouse ------------------------------------------------------------------------------------------------

void Frame::CaptureMouse(Window* window) {
    if (window == nullptr || window == captureWindow) return;
    if (captureWindow != nullptr) {
        // The old holder gets a button release so that it can end its press or drag. Its hook may
        // call ReleaseMouse itself, hence the second check.
        captureWindow->MouseUp(Point{0, 0}, 0);
        if (captureWindow != nullptr) {
            captureWindow = nullptr;
            Native::Platform().ReleaseCapture();
        }
    }
    Native::Platform().SetCapture(nativeWindow);
    captureWindow = window;
}

void Frame::ReleaseMouse() {
    if (captureWindow == nullptr) return;
    captureWindow = nullptr;
    Native::Platform().ReleaseCapture();
}

bool Frame::VisitWindow(Window* window, const Point& p, WindowVisitor& visitor) {
    // A window sticking out of the frame gets no events beyond the edge: with a width of 100, x
    // may be 0 to 99.
    if (!Contains(window->GetFrameRect(), p) || p.x < 0 || p.x > width - 1 || p.y < 0 || p.y > height - 1)
        return false;
    if (visitor.VisitBeforeChildren(window) == VisitResult::Stop) return true;
    // A hook may delete this window (or a later sibling): a dead window ends the walk as if it took the
    // event, and only children still in the list are visited.
    WindowDeathWatch watch(window);
    const WindowWalk walk(*window);
    for (std::size_t i = walk.Size(); i-- > 0;) {
        Window* child = walk.At(i);
        if (child == nullptr || !child->IsVisible() || !child->IsEnabled()) continue;
        // True means that the walk is over, whether the event was taken or the window died;
        // callers must not touch the window then.
        if (VisitWindow(child, p, visitor) || watch.Died()) return true;
    }
    // Reached when no child stopped the walk, so an event rises from the deepest window to its
    // ancestors.
    return visitor.VisitAfterChildren(window) == VisitResult::Stop;
}

bool Frame::VisitWindowsAt(const Point& p, WindowVisitor& visitor) {
    const WindowWalk walk(*this);
    std::size_t end = walk.Size();
    // The indicator is the last entry and lies over the focused window; leaving it out lets clicks
    // through to what is beneath.
    if (focusIndicator != nullptr && end > 0) --end;
    for (std::size_t i = end; i-- > 0;) {
        Window* window = walk.At(i);
        if (window == nullptr || !window->IsVisible() || !window->IsEnabled()) continue;
        if (VisitWindow(window, p, visitor)) return true;
    }
    return false;
}

bool Frame::HandleMouse(int type, const Point& clientPoint, unsigned modifiers, float dx, float dy) {
    AssertUIThread();
    if (nativeWindow == nullptr) return false;
    const Point p = clientPoint - origin;
    const MouseEventKind kind = ToMouseEventKind(type);
    FeedToolTip(kind, p);
    if (kind == MouseEventKind::LeftDown || kind == MouseEventKind::RightDown) FocusNativeWindow();
    if (InterceptMouse(type, p, modifiers, dx, dy)) return true;
    if (design->IsActive() && design->HandleMouse(type, p)) {
        if (design->HasSelection()) design->changeSignal.Emit();
        return true;
    }
    // One event can reach DispatchMouse for several windows; this flag lets the first of them
    // update the hover and the rest skip it. With the pointer outside, as in a captured drag,
    // hover stays as it is.
    hoverDirty = pointerInside;
    bool handled = false;
    Window* target = nullptr;
    if (captureWindow != nullptr) {
        target = captureWindow;
        // Captured events go to this window wherever the pointer is, so local coordinates may be
        // negative or beyond its size.
        handled = DispatchMouse(type, captureWindow, p - captureWindow->GetFrameOrigin(), modifiers, dx, dy);
        // The capture window may have died in its hook.
        if (captureWindow != target) target = nullptr;
    } else if (kind != MouseEventKind::CursorUpdate) {
        // A plain visitor rather than std::function ones, whose captures would take the heap on every move.
        struct Router final : WindowVisitor {
            Frame& frame;
            int type;
            Point p;
            unsigned modifiers;
            float dx, dy;
            // Deaths during the walk null it, so the cursor window never dangles.
            WindowDeathWatch cursorWindow;
            Router(Frame& frame, int type, Point p, unsigned modifiers, float dx, float dy)
                : frame(frame), type(type), p(p), modifiers(modifiers), dx(dx), dy(dy) {}
            VisitResult VisitBeforeChildren(Window* w) override {
                Window* current = cursorWindow.Get();
                // Picks the innermost window with a cursor of its own. The walk goes front to
                // back, so a later window replaces the choice only if it lies within it; a sibling
                // behind, visited because the front one did not take the event, cannot.
                if (w->hasOwnCursor && (current == nullptr || w->IsWithin(current))) cursorWindow.Watch(w);
                return VisitResult::Continue;
            }
            VisitResult VisitAfterChildren(Window* w) override {
                return frame.DispatchMouse(type, w, p - w->GetFrameOrigin(), modifiers, dx, dy) ? VisitResult::Stop
                                                                                                : VisitResult::Continue;
            }
        } router(*this, type, p, modifiers, dx, dy);
        handled = VisitWindowsAt(p, router);
        target = router.cursorWindow.Get();
    }
    const bool pointerMoved = kind == MouseEventKind::Move || kind == MouseEventKind::CursorUpdate;
    if (pointerMoved) {
        Native::NativeCursor cursor = target != nullptr && target->cursor ? target->cursor->GetNativeCursor()
                                                                          : GetArrowCursor();
        Native::Platform().SetCursor(cursor);
    }
    return handled || (pointerMoved && target != nullptr);
}

void Frame::FeedToolTip(MouseEventKind kind, const Point& p) {
    if (canvas == nullptr || canvas->toolTip.window == nullptr || !canvas->toolTip.host ||
        canvas->toolTip.host->GetFrame() == this)
        return;
    if (canvas->toolTip.lastWindow != nullptr &&
        !Contains(canvas->toolTip.lastWindow->GetVisibleFrameRect(), p))
        canvas->toolTip.lastWindow = nullptr;
    // A shown tip survives only moves within its target; a click, a wheel turn or leaving the
    // target hides it.
    if (canvas->toolTip.target != nullptr &&
        !(kind == MouseEventKind::Move && Contains(canvas->toolTip.target->GetVisibleFrameRect(), p)))
        canvas->HideToolTip();
    if (canvas->toolTip.target == nullptr) {
        if (kind != MouseEventKind::Move) canvas->toolTip.hiddenAt.reset();  // a click ends the quick re-show
        // Resting starts the delay again unless the pointer stands exactly where it stood.
        if (!(kind == MouseEventKind::Move && canvas->toolTip.lastPointerPosition == p))
            canvas->toolTip.hoverStart = Now();
    }
    canvas->toolTip.lastPointerPosition = p;
}

bool Frame::DispatchMouse(int type, Window* window, const Point& local, unsigned modifiers, float dx, float dy) {
    switch (ToMouseEventKind(type)) {
        case MouseEventKind::LeftDown: return window->MouseDown(local, modifiers);
        case MouseEventKind::LeftUp: return window->MouseUp(local, modifiers);
        case MouseEventKind::LeftDoubleClick: return window->MouseDoubleClick(local, modifiers);
        case MouseEventKind::RightDown: return window->RightMouseDown(local, modifiers);
        case MouseEventKind::RightUp: return window->RightMouseUp(local, modifiers);
        case MouseEventKind::RightDoubleClick: return window->RightMouseDoubleClick(local, modifiers);
        case MouseEventKind::Move: {
            // Kept alive across UpdateHover: a leave hook may delete the window.
            const WindowDeathWatch watch(window);
            // Local coordinates are turned back to frame coordinates, as hover is worked out for
            // the whole frame. It runs first so that enter and leave hooks come before the move.
            UpdateHover(local + window->GetFrameOrigin(), modifiers, false);
            if (watch.Died()) return false;
            // Without a button or capture, a move reaches only windows that asked for it; the
            // others return false, and the walk goes on to their parents.
            if (Modifiers::FromBits(modifiers).HasAny(ModifierFlag::LeftButton | ModifierFlag::RightButton) ||
                window == captureWindow || window->wantsAllMouseMoves)
                return window->MouseMove(local, modifiers);
            return false;
        }
        case MouseEventKind::Wheel: return window->MouseWheelPrecise(local, dx, dy, modifiers);
        case MouseEventKind::CursorUpdate: return false;
    }
    return false;  // a raw kind outside the list
}

void Frame::CollectHover(Window* window, const Point& p, std::vector<Window*>& into) const {
    // A miss cuts off the whole subtree, so a child reaching outside its parent is not hovered
    // there. Unlike a click, hover is not stopped by what lies in front: overlapping siblings can
    // both be collected.
    if (!window->IsVisible() || !window->IsEnabled() || !Contains(window->GetFrameRect(), p)) return;
    if (window->wantsAllMouseMoves) into.push_back(window);
    for (Window* child : window->GetChildren()) CollectHover(child, p, into);
}

void Frame::UpdateHover(const Point& framePoint, unsigned modifiers, bool pointerLeft) {
    if (!hoverDirty) return;
    // Cleared before any hook runs, so a nested call does not start over.
    hoverDirty = false;
    // On the walk stack: the windows now under the pointer (sorted as the set is), then those that left, then
    // those that entered, each in set order. The set changes (and allocates) only when the hover does.
    const StackMark mark(walkStack);
    if (!pointerLeft)
        for (Window* window : topLevelWindows)
            if (window != nullptr) CollectHover(window, framePoint, walkStack);
    std::sort(walkStack.begin() + static_cast<std::ptrdiff_t>(mark.base), walkStack.end(), std::less<>());
    walkStack.erase(std::unique(walkStack.begin() + static_cast<std::ptrdiff_t>(mark.base), walkStack.end()),
                    walkStack.end());
    const std::size_t nowEnd = walkStack.size();
    // With A and B hovered before and B and C under the pointer now, the stack reads B, C, then A
    // as left, then C as entered: nowEnd is 2, leftEnd 3 and enteredEnd 4, counted from base.
    for (Window* w : hoveredWindows)
        if (!std::binary_search(walkStack.begin() + static_cast<std::ptrdiff_t>(mark.base),
                                walkStack.begin() + static_cast<std::ptrdiff_t>(nowEnd), w, std::less<>()))
            walkStack.push_back(w);
    const std::size_t leftEnd = walkStack.size();
    for (std::size_t i = mark.base; i < nowEnd; ++i) {
        Window* w = walkStack[i];
        if (!hoveredWindows.contains(w)) walkStack.push_back(w);
    }
    const std::size_t enteredEnd = walkStack.size();
    // The set is brought up to date before the hooks, so they already see the new state. Indexes
    // are used throughout because the vector may be reallocated.
    for (std::size_t i = nowEnd; i < leftEnd; ++i) hoveredWindows.erase(walkStack[i]);
    for (std::size_t i = leftEnd; i < enteredEnd; ++i) hoveredWindows.insert(hoveredWindows.end(), walkStack[i]);
    // Hooks may delete windows of either list; the watch nulls their entries, a deleted one leaves
    // hoveredWindows through WindowRemoved, and windows no longer in the frame are skipped.
    const WindowDeathWatch dead(walkStack, nowEnd, enteredEnd);
    for (std::size_t i = nowEnd; i < leftEnd; ++i)
        if (Window* w = walkStack[i]) w->MouseLeave(framePoint - w->GetFrameOrigin(), modifiers);
    for (std::size_t i = leftEnd; i < enteredEnd; ++i)
        if (Window* w = walkStack[i]) w->MouseEnter(framePoint - w->GetFrameOrigin(), modifiers);
}

void Frame::PointerLeft(const Point& framePoint) {
    AssertUIThread();
    // Forces the update even if an event has just used up the flag. pointerInside falls
    // afterwards, so captured moves outside do not bring hover back.
    hoverDirty = true;
    UpdateHover(framePoint, 0, true);
    pointerInside = false;
}

Window* Frame::FindDropTarget(Window* window, const std::set<String>& offeredTypes, const Point& p) {
    if (window == nullptr || !window->IsVisible() || !window->IsEnabled() || !Contains(window->GetFrameRect(), p))
        return nullptr;
    const auto& children = window->GetChildren();
    // Front child first, and the deepest match wins. A front window without a matching type does
    // not block: the search goes on to the siblings behind it and then to the parent.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Window* found = FindDropTarget(*it, offeredTypes, p)) return found;
    for (const String& type : window->dropTypes)
        if (offeredTypes.contains(type)) return window;
    return nullptr;
}

}  // namespace UI
