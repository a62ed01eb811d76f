// The keyboard half of the frame: focus, the remembered focus, the focus indicator, Tab traversal and the
// order in which a key is offered around.

#include <algorithm>
#include <limits>

#include "platform/kernel/clock.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/can_focus.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_aid_link.h"
#include "ui/core/window/focus_indicator_base.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/overlay_window.h"
#include "ui/core/window/ui_thread.h"

namespace UI {

// False as long as no native window is attached, so a frame that isn't attached yet takes the
// remembered-focus path in SetFocus.
bool Frame::NativeWindowHasFocus() const {
    return nativeWindow != nullptr && Native::Platform().HasFocus(nativeWindow);
}

// Has two outcomes. With the native focus, or when the canvas doesn't take it, the window becomes
// the focus window. Without it, the window is only remembered, no focus signal goes out, and
// NativeFocusGained later passes it back in here. A focus delegate is followed one step, before
// the comparison with the current focus.
void Frame::SetFocus(Window* window) {
    AssertUIThread();
    if (window != nullptr)
        if (Window* delegate = window->GetFocusDelegate()) window = delegate;
    if (window == focusWindow) return;
    const bool takeNative = canvas == nullptr || canvas->takeNativeFocus;
    if (takeNative && !NativeWindowHasFocus()) {
        if (Window* old = focusWindow) {
            old->SetFocused(false);
            // The hook may have set another focus. That nested call has then finished its own
            // bookkeeping, which must not be overwritten here.
            if (focusWindow != old) return;
        }
        rememberedFocus = window;
        focusWindow = nullptr;
        if (focusIndicatorWindow != nullptr) focusIndicatorWindow->Hide();
        return;
    }
    rememberedFocus = nullptr;
    Window* old = focusWindow;
    // Stored before any hook runs, so a nested SetFocus sees the new state and the checks below
    // can tell that it took over.
    focusWindow = window;
    if (accessibilityRoot && window != nullptr) accessibilityRoot->WindowFocused(window);
    if (old != nullptr) {
        old->SetFocused(false);
        if (focusWindow != window) return;
    }
    if (window != nullptr) window->SetFocused(true);
    // Only the call whose window is still focused moves the indicator and emits the signal, so
    // listeners don't hear of a focus already replaced.
    if (focusWindow != window) return;
    UpdateFocusIndicator(false);
    focusChangedSignal.Emit(focusWindow);
}

// Clears the focus but keeps the window for NativeFocusGained. SetFocus(nullptr) leaves the
// remembered focus null when it changes anything, so the old window is taken down first and stored
// afterwards.
void Frame::KillFocus() {
    AssertUIThread();
    if (nativeWindow == nullptr) return;
    Window* w = focusWindow;
    SetFocus(nullptr);
    // Still set only when a hook or listener focused another window during the clearing; that
    // newer choice is the one remembered.
    if (focusWindow != nullptr) {
        rememberedFocus = focusWindow;
        focusWindow = nullptr;
    } else {
        rememberedFocus = w;
    }
}

void Frame::FocusNativeWindow() {
    if (nativeWindow == nullptr || NativeWindowHasFocus()) return;
    if (canvas == nullptr || canvas->takeNativeFocus) Native::Platform().SetFocus(nativeWindow);
}

Window* Frame::GetFocusIndicatorWindow() const { return focusIndicatorWindow; }

// Each call restarts the time-out, so continued key use keeps the indicator up, while the focus
// window is told only when the state changes from hidden to visible.
void Frame::ShowFocusIndicator() {
    const bool wasVisible = focusIndicatorVisible;
    focusIndicatorVisible = true;
    focusIndicatorShownAt = Now();
    if (!wasVisible && focusWindow != nullptr) focusWindow->FocusIndicatorChanged();
    UpdateFocusIndicator(false);
}

void Frame::UpdateFocusIndicator(bool immediate) {
    if (focusIndicator == nullptr) return;
    // Drawn in a layer of its own, the indicator stays above every overlay the animation layer composes.
    if (auto* overlay = dynamic_cast<OverlayWindow*>(focusIndicatorWindow)) {
        constexpr float kTopmost = std::numeric_limits<float>::max();
        UpdateWindowLayer(kTopmost, overlay);
        overlay->StoreZOrder(kTopmost);
    }
    if (focusIndicatorVisible && focusWindow != nullptr) {
        const Rect target = focusWindow->GetFocusRect();
        focusIndicator->SetFocusRect(target);
        const int32_t style = focusWindow->GetFocusIndicatorStyle();
        // An indicator already on screen travels to the new target. A hidden one has its animation
        // ended and is placed directly before it is shown, so it doesn't slide in from its old
        // place.
        if (focusIndicatorWindow->IsVisible()) {
            focusIndicator->MoveFocusIndicator(target, style, immediate);
        } else {
            focusIndicator->SetStyle(style);
            focusIndicator->EndAnimation();
            focusIndicatorWindow->SetGeometry(target.left, target.top, UI::Width(target), UI::Height(target));
            focusIndicatorWindow->Show();
        }
        return;
    }
    // Also reached with the visible flag still on but no focus window; the flag then stays on for
    // the next window that gets the focus.
    focusIndicatorWindow->Hide();
}

void Frame::CheckFocusIndicatorTimeout() {
    if (!focusIndicatorVisible || !focusIndicatorTimesOut) return;
    // With the default 3000, an indicator shown at tick 10000 stays at 12999 and goes at 13000.
    if (Kernel::TicksElapsed(focusIndicatorShownAt, Now()) < focusIndicatorTimeout) return;
    focusIndicatorShownAt = 0;
    focusIndicatorVisible = false;
    if (focusWindow != nullptr) focusWindow->FocusIndicatorChanged();
    UpdateFocusIndicator(false);
}

// Stores the focus delegates in place of their windows, because SetFocus focuses the delegate and
// MoveFocus looks up the focus window in this list.
void Frame::SetTabOrder(const std::vector<Window*>& windows) {
    tabOrder.clear();
    for (Window* w : windows) {
        if (w == nullptr) continue;
        Window* delegate = w->GetFocusDelegate();
        tabOrder.push_back(delegate != nullptr ? delegate : w);
    }
    if (focusWindow != nullptr && !focusWindow->IsVisibleOnScreen()) SetFocus(nullptr);
}

namespace {
// A hidden or disabled ancestor rules a window out as much as its own state does.
bool Qualifies(const Window* w) {
    for (; w != nullptr; w = w->GetParent())
        if (!w->IsVisible() || !w->IsEnabled()) return false;
    return true;
}
}  // namespace

void Frame::MoveFocus(bool forward) {
    const std::size_t n = tabOrder.size();
    if (n == 0) return;
    // With the indicator hidden, the first Tab only reveals where the focus is; the next one moves
    // it.
    if (!focusIndicatorVisible && focusWindow != nullptr) {
        focusIndicatorShownAt = Now();
        focusIndicatorVisible = true;
        focusWindow->FocusIndicatorChanged();
        UpdateFocusIndicator(false);
        return;
    }
    const auto found = std::find(tabOrder.begin(), tabOrder.end(), focusWindow);
    // A focus outside the list starts one step before the end it enters from. With three entries,
    // forward starts at 2 and tries 0 first; backward starts at 0 and tries 2 first.
    const std::size_t start = found != tabOrder.end() ? static_cast<std::size_t>(found - tabOrder.begin())
                              : forward ? n - 1 : 0;
    std::size_t i = start;
    do {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero.
        i = forward ? (i + 1) % n : (i + n - 1) % n;
    } while (i != start && !Qualifies(tabOrder[i]));
    // The loop also ends on coming back to the start, which may not qualify itself; the focus then
    // stays where it is.
    if (Qualifies(tabOrder[i])) SetFocus(tabOrder[i]);
    ShowFocusIndicator();
}

void Frame::FocusTraversalTarget(bool backward, Tamsel::CanFocus* target) {
    if (target == nullptr) {
        SetFocus(nullptr);
        return;
    }
    Tamsel::CanFocus* redirect =
        target->GetFocusRedirect(ToRaw(backward ? FocusDirection::Backward : FocusDirection::Forward));
    // A target that isn't a Window casts to null, which clears the focus.
    SetFocus(dynamic_cast<Window*>(redirect != nullptr ? redirect : target));
    ShowFocusIndicator();
}

bool Frame::HandleKey(int type, unsigned key, uint8_t keyByte, unsigned modifiers, bool repeat) {
    AssertUIThread();
    bool keepIndicatorHidden = false;
    if (RouteKey(type, key, keyByte, modifiers, repeat, keepIndicatorHidden)) {
        if (!keepIndicatorHidden && !closing) ShowFocusIndicator();
        return true;
    }
    // A key nobody here took gets a second chance in the canvas's key frame. The comparison with
    // this keeps that frame from calling itself forever.
    if (canvas != nullptr && canvas->keyFrame != nullptr && canvas->keyFrame != this)
        return canvas->keyFrame->HandleKey(type, key, keyByte, modifiers, repeat);
    return false;
}

// The order is the design toggle, the live design tools, the pixel zoom freeze, the root window,
// Tab, then the focus window and its parents. The first taker ends it. keepIndicatorHidden is set
// for the design keys, so they don't bring up the focus indicator.
bool Frame::RouteKey(int type, unsigned key, uint8_t keyByte, unsigned modifiers, bool repeat,
                     bool& keepIndicatorHidden) {
    if (nativeWindow == nullptr) return false;
    const KeyEventKind kind = ToKeyEventKind(type);
    const bool alt = IsAltKeyDown();
    if (kind == KeyEventKind::Down && IsControlKeyDown() && IsShiftKeyDown() && alt &&
        (keyByte == 'D' || keyByte == 'd')) {
        if (canvas != nullptr) canvas->design.toggled = !canvas->design.toggled;
        keepIndicatorHidden = true;
        return true;
    }
    // Alt+F4 and Alt+Space bypass the design tools, even active ones.
    const bool systemKey = alt && (key == Key::kF4 || key == Key::kSpace);
    if (design->IsActive() && !systemKey && design->HandleKeyCommand(type, key, repeat)) {
        if (design->HasSelection()) design->changeSignal.Emit();
        keepIndicatorHidden = true;
        return true;
    }
    // Alt+F freezes the pixel zoom from any frame while the design aid shows, its own frame included,
    // whose live design never runs.
    if (kind == KeyEventKind::Down && key == 'F' && alt && canvas != nullptr) {
        if (const std::shared_ptr<DesignAidLink> aid = canvas->GetDesignAid(); aid != nullptr && aid->IsShown()) {
            aid->TogglePixelZoomFreeze();
            keepIndicatorHidden = true;
            return true;
        }
    }
    // The root window comes before Tab handling, so it can claim Tab. The focus window doesn't see
    // a Tab press here, since the branch below always consumes it.
    if (rootWindow != nullptr && DispatchKey(type, rootWindow, key, keyByte, modifiers, repeat)) return true;
    if (kind == KeyEventKind::Down && key == Key::kTab) {
        const bool shift = Modifiers::FromBits(modifiers).Has(ModifierFlag::Shift);
        tabKeySignal.Emit(shift);
        if (useTabOrder) {
            MoveFocus(!shift);
            return true;
        }
        const FocusDirection direction = shift ? FocusDirection::Backward : FocusDirection::Forward;
        Tamsel::CanFocus* target = nullptr;
        // The focus window's own answer comes first, then a search from it. With no focus, a
        // focusable root is itself the target, otherwise the search starts at the root.
        if (auto* focusable = dynamic_cast<Tamsel::CanFocus*>(focusWindow)) {
            target = shift ? focusable->GetPreviousFocusTarget() : focusable->GetNextFocusTarget();
        } else if (focusWindow != nullptr) {
            target = FindNextFocusTarget(direction, focusWindow);
        } else if (auto* rootFocusable = dynamic_cast<Tamsel::CanFocus*>(rootWindow)) {
            target = rootFocusable;
        } else {
            target = FindNextFocusTarget(direction, rootWindow);
        }
        FocusTraversalTarget(shift, target);
        return true;
    }
    // A hook that deletes its own window ends the walk; the parent is read only after the hook.
    for (Window* w = focusWindow; w != nullptr && w != rootWindow;) {
        struct Watch : Trackable {} watch;
        bool alive = true;
        w->destroyedSignal.Connect(watch, [&alive] { alive = false; });
        if (DispatchKey(type, w, key, keyByte, modifiers, repeat)) return true;
        if (!alive) return false;
        w = w->GetParent();
    }
    return false;
}

// The window must not be null. The key byte is dropped here, and the repeat flag reaches only
// KeyDown.
bool Frame::DispatchKey(int type, Window* window, unsigned key, uint8_t, unsigned modifiers, bool repeat) {
    switch (ToKeyEventKind(type)) {
        case KeyEventKind::Down: return window->KeyDown(key, modifiers, repeat);
        case KeyEventKind::Up: return window->KeyUp(key, modifiers);
        case KeyEventKind::Character: return window->KeyChar(key, modifiers);
    }
    return false;  // a raw kind outside the list
}

}  // namespace UI
