/*
 * Turns mouse and keyboard input into presses, toggles and click signals according to the button's
 * mode. A press that must wait for its release takes the frame's mouse capture, and the move and
 * release handlers act only while this button holds it. The capture is thus the shared record of a
 * press in progress, while the pressed flag is only the visible state. Mouse and keyboard clicks
 * both end in clickedSignal, to which the constructor ties the command.
 */
#include "ui/widgets/buttons/button.h"

#include <any>
#include <optional>
#include <utility>

#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"

namespace UI {

namespace {

const char* const kCommandId = "CommandID";
const char* const kExecuteOnEnter = "Execute on Enter/Return Keypress";
const char* const kUnpressOnMoveOff = "Unpress automatically when mouse moves off button";

}  // namespace

Button::Button(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
    // Connected through a lambda, so the virtual call made at click time reaches a subclass's
    // override. Whatever emits clickedSignal also runs the command.
    clickedSignal.Connect(*this, [this] { ExecuteCommandID(); });
    (void)AddProperty<String>(kCommandId, "CommandID", String());
    (void)AddProperty<bool>(kExecuteOnEnter, "Bool", false);
    (void)AddProperty<bool>(kUnpressOnMoveOff, "Bool", true);
    GetPropertyChangedSignal(kExecuteOnEnter).Connect(*this, [this] {
        // A wrong-typed value leaves the member as it was.
        if (const std::optional<bool> value = GetProperty<bool>(kExecuteOnEnter)) executeOnEnter = *value;
    });
}

bool Button::Click() {
    const Point centre{Width() / 2, Height() / 2};
    (void)MouseDown(centre, 0);
    // In the modes that click on press no capture is taken, so this returns false although
    // clickedSignal was emitted.
    return MouseUp(centre, 0);
}

bool Button::HitTest(const Point& p) const {
    // Edges are inclusive, so a rectangle with right equal to left is one pixel wide and not
    // empty; the default {0, -1, 0, -1} is empty.
    const bool empty = hitRect.right < hitRect.left || hitRect.bottom < hitRect.top;
    const Rect r = empty ? Rect::FromXYWH(0, 0, Width(), Height()) : hitRect;
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

void Button::ExecuteCommandID() {
    const std::optional<String> id = GetProperty<String>(kCommandId);
    if (id && !id->IsNull() && !id->IsEmpty()) (void)ExecuteCommand(*id, this);
}

void Button::SetPressed(bool value) {
    if (value == pressed) return;
    pressed = value;
    // Called after the flag is stored, so an override that asks IsPressed gets the new state.
    PressedChanged(value);
    Invalidate();
}

void Button::SetKeyHighlight(bool value) {
    if (value == keyHighlight) return;
    keyHighlight = value;
    Invalidate();
}

void Button::Unpress() {
    if (!pressed) return;
    pressed = false;
    PressedChanged(false);
    Invalidate();
}

bool Button::HoldsCapture() const { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

void Button::Capture() {
    if (GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
}

void Button::ReleaseCapture() {
    // The check keeps this button from ending a capture that another window holds.
    if (HoldsCapture()) GetFrame()->ReleaseMouse();
}

void Button::TakeFocus() {
    if (IsVisible() && IsEnabled() && GetFrame() != nullptr) GetFrame()->SetFocus(this);
}

bool Button::MouseDown(const Point& p, unsigned) {
    // A press already in progress swallows further presses, so a second mouse button cannot start
    // another one.
    if (HoldsCapture()) return true;
    if (!HitTest(p)) return false;
    TakeFocus();
    // An Alt click ends here: with no capture taken, the release that follows emits no click.
    if (Native::Platform().IsAltKeyDown()) {
        altClickedSignal.Emit();
        return true;
    }
    switch (mode) {
    case MODE_DEFAULT:
        Capture();
        SetPressed(true);
        break;
    case MODE_STICKY:
        // A latched button consumes the press without capturing, so it gives no further click
        // until something clears the flag.
        if (pressed) return true;
        Capture();
        SetPressed(true);
        break;
    case MODE_EMITONMOUSEPRESS:
        clickedSignal.Emit();
        return true;
    case MODE_TOGGLEONMOUSEPRESS:
        // Toggled before the signal, so click handlers see the new state.
        SetPressed(!pressed);
        Invalidate();
        clickedSignal.Emit();
        return true;
    case MODE_TOGGLEONMOUSERELEASE:
        Capture();
        break;
    default:
        return false;
    }
    if (pressReleaseSignals) pressedSignal.Emit();
    Invalidate();
    return true;
}

bool Button::MouseDoubleClick(const Point& p, unsigned modifiers) {
    if (!separateDoubleClick) return MouseDown(p, modifiers);
    if (HoldsCapture()) return true;
    if (!HitTest(p)) return false;
    TakeFocus();
    Capture();
    SetPressed(true);
    // The capture is already held, so in the default mode a release inside still emits
    // clickedSignal after this signal.
    doubleClickedSignal.Emit();
    Invalidate();
    return true;
}

bool Button::MouseUp(const Point& p, unsigned) {
    if (!HoldsCapture()) return false;
    // Capture and pressed state are settled before the click goes out, so its handlers find the
    // press finished.
    ReleaseCapture();
    if (pressReleaseSignals) releasedSignal.Emit();
    switch (mode) {
    case MODE_DEFAULT:
        Unpress();
        break;
    case MODE_TOGGLEONMOUSERELEASE:
        SetPressed(!pressed);
        break;
    case MODE_STICKY:
    case MODE_EMITONMOUSEPRESS:
        break;
    default:
        return false;
    }
    Invalidate();
    if (HitTest(p)) clickedSignal.Emit();
    return true;
}

bool Button::RightMouseDown(const Point& p, unsigned) {
    if (HoldsCapture()) return true;
    if (!rightClicksEnabled || !HitTest(p)) return false;
    Capture();
    TakeFocus();
    Invalidate();
    return true;
}

bool Button::RightMouseUp(const Point& p, unsigned) {
    if (!rightClicksEnabled || !HoldsCapture()) return false;
    ReleaseCapture();
    Invalidate();
    Unpress();
    if (HitTest(p)) rightClickedSignal.Emit();
    return true;
}

bool Button::MouseMove(const Point& p, unsigned) {
    if (!HoldsCapture()) return false;
    if (mode != MODE_DEFAULT && mode != MODE_STICKY && mode != MODE_TOGGLEONMOUSERELEASE) return false;
    // In the default mode, dragging off the button shows it released and dragging back shows it
    // pressed. A missing or wrong-typed property counts as true.
    if (GetProperty<bool>(kUnpressOnMoveOff).value_or(true)) SetPressed(HitTest(p));
    return true;
}

bool Button::KeyDown(unsigned key, unsigned modifiers, bool) {
    // Keypad Enter works on its own; the main Enter key also needs executeOnEnter.
    if (key != kKeypadEnter && !(key == kEnter && executeOnEnter)) return false;
    const bool shift = (modifiers & kShiftModifier) != 0;
    switch (mode) {
    case MODE_DEFAULT:
    case MODE_EMITONMOUSEPRESS:
        SetKeyHighlight(true);
        (shift ? rightClickedSignal : clickedSignal).Emit();
        break;
    case MODE_STICKY:
        if (!pressed) {
            SetPressed(true);
            SetKeyHighlight(true);
            clickedSignal.Emit();
        }
        break;
    case MODE_TOGGLEONMOUSEPRESS:
    case MODE_TOGGLEONMOUSERELEASE: {
        // Kept in a local so that the highlight follows the new toggle state.
        const bool value = !pressed;
        SetPressed(value);
        SetKeyHighlight(value);
        clickedSignal.Emit();
        break;
    }
    default:
        return false;
    }
    Invalidate();
    return true;
}

bool Button::KeyUp(unsigned, unsigned) {
    SetKeyHighlight(false);
    Invalidate();
    return true;
}

void Button::EnabledChanged(bool enabled) {
    // Done before the early return below, so the highlight goes even when the alpha stays the
    // same.
    if (!enabled) SetKeyHighlight(false);
    const uint8_t alpha = enabled ? 255 : GetDisabledAlpha();
    if (alpha == GetOwnAlpha()) return;
    SetOwnAlpha(alpha);
    PropagateInheritedAlpha(GetParent() != nullptr ? GetParent()->GetInheritedAlpha() : 255);
    Invalidate();
}

void Button::FocusGained() { focusGainedSignal.Emit(); }

void Button::FocusLost() {
    focusLostSignal.Emit();
    // The key's release may go to another window once the focus has moved, so the highlight cannot
    // wait for KeyUp.
    SetKeyHighlight(false);
}

}  // namespace UI
