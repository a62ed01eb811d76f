#pragma once

// A one-line text field: shows its text in a Text display, opens the platform's in-place editor on a click,
// F2 or the keypad Enter, and can hold a number (see edit_number.h) that it validates, clamps and formats.
// Long texts can be elided to the width with the full text as the tooltip. SimpleEdit adds the classic look:
// a white field with a thin black frame, the display clipped inside the frame. UI::Edit draws only its
// children. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/edit_number.h"
#include "ui/widgets/basic/text.h"

namespace UI {

class Edit : public Window, public Native::AccessibleWidget {
public:
    /// Opens an in-place editor at a frame point over `text`; true when the user committed. The default
    /// runs the platform's (Native::Platform().EditTextInPlace).
    using InPlaceEditor = std::function<bool(Frame& frame, const Point& centre, String& text, int32_t width,
                                             const String& excluded, int32_t alignment)>;
    /// The platform's in-place editor, what every in-place entry starts with.
    [[nodiscard]] static InPlaceEditor PlatformInPlaceEditor();

    Edit(Frame* frame, Window* parent, String name, String text,
         checked_value<uint32_t> displayColor = checked_value<uint32_t>::Invalid(0));
    ~Edit() override;
    /// Live design selects the edit as a whole, never its text.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    /// Validates a copy; a changed result is stored and shown, and TextChangedSignal is emitted.
    void SetText(const String& text);
    [[nodiscard]] const String& GetText() const noexcept { return text; }
    [[nodiscard]] std::optional<float> GetNumber() const noexcept { return number; }
    /// Runs the in-place editor unless not editable or already editing.
    void BeginEdit();
    void UpdateDisplayText();
    [[nodiscard]] bool IsEditing() const noexcept { return editing; }
    [[nodiscard]] bool IsElided() const noexcept { return elided; }
    [[nodiscard]] Text& GetDisplay() noexcept { return *display; }

    [[nodiscard]] String GetClassName() const override { return String("Edit"); }
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::Edit; }
    [[nodiscard]] String GetAccessibleText() const override { return text; }
    /// As a commit from the in-place editor: validated, stripped, then TextEditedSignal.
    void SetTextByUser(const String& typed) override;
    void Draw(DrawContext& dc) override { Window::Draw(dc); }
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void ColorChanged() override;
    void AlphaChanged() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;

    virtual void BorderColorChanged() {}
    virtual void BackgroundColorChanged() {}
    virtual void BorderTypeChanged() {}

    Signal<> editBeganSignal;
    Signal<> textEditedSignal;
    Signal<> altClickSignal;
    Signal<> textChangedSignal;

    // Owners set these directly.
    EditNumberFormat numberFormat;
    std::optional<float> defaultNumber;
    int32_t textAlignment = 0;  ///< 0 left, 1 centred, 2 right
    int32_t textMargin = 3;
    bool dimsWhenDisabled = true;
    bool altClickOnlySignals = false;
    bool editable = true;
    bool elideToFit = false;
    std::vector<char> excludedCharacters;
    InPlaceEditor inPlaceEditor;

protected:
    std::optional<Colour> backgroundColor;
    std::optional<Colour> textColor;
    std::optional<Colour> borderColor;
    bool drawBorder = true;
    bool drawFill = false;

private:
    /// Validates, strips the excluded characters, stores and shows the text, then TextEditedSignal.
    void Commit(String edited);

    String text;
    std::optional<float> number;
    std::unique_ptr<Text> display;
    bool editing = false;
    bool elided = false;
    std::optional<String> savedToolTip;
};

class SimpleEdit : public Edit {
public:
    SimpleEdit(Frame* frame, Window* parent, String name, String text);

    void Draw(DrawContext& dc) override;
    void BorderColorChanged() override;
    void BackgroundColorChanged() override;
    void BorderTypeChanged() override;

    [[nodiscard]] int32_t GetBorderInset() const noexcept { return borderInset; }
    [[nodiscard]] Borders& GetBorders() noexcept { return borders; }

private:
    void UpdateInset();

    Borders borders;
    int32_t borderInset = 0;
};

}  // namespace UI
