#pragma once

// The base of every clickable classic widget (push and radio buttons, check boxes, the resize handle): the
// press, release, capture, keyboard and click logic and the command a click runs. It draws nothing itself;
// subclasses add the look. UI thread only.

#include <cstdint>

#include "ui/core/window/can_focus.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI {

class Button : public Window, public Tamsel::CanFocus, public Native::AccessibleWidget {
public:
    enum Mode : int32_t {
        MODE_DEFAULT = 0,               ///< pressed while held; click on release inside
        MODE_STICKY = 1,                ///< the first press latches it; click on release inside
        MODE_EMITONMOUSEPRESS = 2,      ///< click at once on press, no capture
        MODE_TOGGLEONMOUSEPRESS = 3,    ///< toggles on press, click at once
        MODE_TOGGLEONMOUSERELEASE = 4,  ///< toggles on release
    };
    static constexpr unsigned kKeypadEnter = 4096;
    static constexpr unsigned kEnter = 13;
    static constexpr unsigned kShiftModifier = 0x10;
    static constexpr uint8_t kDisabledAlpha = 135;

    Button(Frame* frame, Window* parent, String name);

    /// A press and a release at the centre of the local rectangle; what the release returned.
    virtual bool Click();
    virtual void SetCaptionText(const String&) {}
    [[nodiscard]] virtual uint8_t GetDisabledAlpha() const { return kDisabledAlpha; }
    virtual void PressedChanged(bool /*pressed*/) {}
    /// Local point inside the hit rectangle (or the local rectangle while that is empty), edges included.
    [[nodiscard]] virtual bool HitTest(const Point& p) const;
    /// Runs the "CommandID" command; a missing or empty id runs nothing.
    virtual void ExecuteCommandID();

    void SetPressed(bool pressed);
    void SetKeyHighlight(bool highlight);
    [[nodiscard]] bool IsPressed() const override { return pressed; }
    [[nodiscard]] bool HasKeyHighlight() const noexcept { return keyHighlight; }

    void Draw(DrawContext& dc) override = 0;
    [[nodiscard]] String GetClassName() const override { return String("Button"); }
    void EnabledChanged(bool enabled) override;
    void FocusGained() override;
    void FocusLost() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseDoubleClick(const Point& p, unsigned modifiers) override;
    bool RightMouseDown(const Point& p, unsigned modifiers) override;
    bool RightMouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    bool KeyUp(unsigned key, unsigned modifiers) override;

    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::OtherButton; }
    [[nodiscard]] int32_t GetButtonMode() const override { return mode; }
    [[nodiscard]] Rect GetHitRect() const override { return hitRect; }
    void PerformClick() override { (void)Click(); }

    Signal<> clickedSignal;
    Signal<> doubleClickedSignal;
    Signal<> rightClickedSignal;
    Signal<> altClickedSignal;
    Signal<> pressedSignal;
    Signal<> releasedSignal;
    Signal<> focusGainedSignal;
    Signal<> focusLostSignal;

    // Subclasses and owners set these directly.
    int32_t mode = MODE_DEFAULT;
    Rect hitRect{0, -1, 0, -1};  ///< empty: the whole local rectangle
    bool rightClicksEnabled = false;
    bool pressReleaseSignals = false;
    bool executeOnEnter = false;
    bool separateDoubleClick = false;

protected:
    [[nodiscard]] bool HoldsCapture() const;
    void Capture();
    void ReleaseCapture();
    void TakeFocus();
    /// Clears the pressed flag without SetPressed's unchanged check (the release paths).
    void Unpress();

private:
    bool pressed = false;
    bool keyHighlight = false;
};

}  // namespace UI
