#pragma once

// A number shown as text and bound to a float controller: dragging up or right raises it, the wheel and the
// arrow, page, Home and End keys step it, a double click or F2 opens an in-place editor that takes typed
// numbers with the suffixes "k" and "hz", Shift toggles between the current and the previously held value,
// Alt+click resets it. Every finished edit is named in an undo text. Typed numbers are read locale-free
// and whole ("nan", "inf" and hexadecimal are refused). UI thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/core/window/window.h"
#include "ui/widgets/basic/param_view.h"
#include "ui/widgets/basic/text.h"

namespace UI {

class Font;

class ScrubText : public Window, public ParamView<float> {
public:
    static constexpr const char* kClipboardFormatName = "Velnora_Audio_ScrubTextValue";
    static constexpr uint8_t kDisabledTextAlpha = 136;

    /// Opens an in-place editor at a frame point over `text`; true when the user confirmed.
    using InPlaceEditor = std::function<bool(Frame& frame, const Point& centre, String& text, int32_t width,
                                             const String& refused, int32_t alignment)>;

    ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* controller = nullptr);
    ~ScrubText() override;

    // ---- operations -------------------------------------------------------------------------------------
    virtual void UpdateText();
    virtual void BeginInlineEdit();
    virtual void SetIdleCursor();
    virtual void SetDragCursor();
    [[nodiscard]] virtual float CombineDragDelta(float horizontal, float vertical) const { return horizontal + vertical; }
    /// Limited to the range; false when that leaves the value as it was.
    virtual bool ChangeValueBy(float delta);
    virtual void CommitEditText(const String& text);
    virtual void ResetToDefault();

    void SetValue(float value);
    void EmitUndoText();
    [[nodiscard]] int32_t GetDecimalPrecision() const;
    [[nodiscard]] String GetEditText() const;
    void RunMenuCommand(int command);
    /// "0.25" gives ".25", "-0.25" gives "-.25"; a lone "0" or "-0" shows "0".
    [[nodiscard]] String StripLeadingZero(const String& text) const;

    // ---- queries ------------------------------------------------------------------------------------------
    [[nodiscard]] const String& GetDisplayText() const noexcept { return displayText; }
    [[nodiscard]] float GetSensitivity() const noexcept { return sensitivity; }
    [[nodiscard]] std::optional<float> GetRememberedValue() const noexcept { return remembered; }
    [[nodiscard]] uint32_t GetClipboardFormat() const noexcept { return clipboardFormat; }

    // ---- window hooks -------------------------------------------------------------------------------------
    [[nodiscard]] String GetAccessibleName() const override { return GetName(); }
    void Draw(DrawContext& dc) override;
    [[nodiscard]] Rect GetFocusRect() override;
    void EnabledChanged(bool) override { Invalidate(); }
    void FocusGained() override { gainedFocus.Emit(); }
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseDoubleClick(const Point& p, unsigned modifiers) override;
    bool RightMouseDown(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    bool KeyUp(unsigned key, unsigned modifiers) override;

    Signal<> valueChangedByUser;
    Signal<> touched;
    Signal<> released;
    Signal<> dragBegan;
    Signal<> wheelChanged;
    Signal<> keyGestureEnded;
    Signal<> gainedFocus;

    bool underline = false;  ///< a dotted line under the text (list box rows set it)
    InPlaceEditor inPlaceEditor;

protected:
    void OnControllerChanged() override;
    void OnControllerValueChanged(float) override {
        UpdateText();
        Invalidate();
    }

private:
    [[nodiscard]] Font* GetTextFont() const;
    /// The text's left edge and width at the scale.
    [[nodiscard]] std::pair<int32_t, int32_t> TextSpan(float scale) const;
    /// Shift: the remembered value and the current one change places.
    bool SwapWithRemembered(bool withTouch);

    bool keyGestureRunning = false;
    std::optional<float> remembered;
    String displayText;
    float fallbackKeyFactor = 1.0f;
    HAlignment justification = HAlignment::Left;
    bool ratio = false;
    std::optional<Point> lastPointer;
    float sensitivity = 0.1f;
    uint32_t clipboardFormat = 0;
    std::optional<uint32_t> inlineEditPrecision;
};

}  // namespace UI
