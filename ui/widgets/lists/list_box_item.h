#pragma once

// One row of a list box: a child window of the list's scroll view with a text, an optional icon, colour
// swatch, number and editor (a scrub text or a check box), drawn in the six row colours the list hands it.
// The owner writes the public members directly and invalidates the row. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/core/window/window.h"

namespace Controller {
class BoolParam;
class FloatParam;
}  // namespace Controller

namespace UI {

class CheckBox;
class Image;
class ScrubText;

/// The colours a list gives each new row; an unset colour falls back to the row's built-in look.
struct ListRowColours {
    std::optional<Colour> text;
    std::optional<Colour> selectedText;
    std::optional<Colour> hoverBackground;
    std::optional<Colour> hoverText;
    std::optional<Colour> selectedBackground;
    std::optional<Colour> background;
};

class ListBoxItem : public Window {
public:
    static constexpr Colour kSelectedText = 0xFF262626u;
    static constexpr Colour kText = 0xFFBCBCBCu;
    static constexpr Colour kSelectedFill = 0xFFFFFFFFu;
    static constexpr Colour kHoverFill = 0xFFAFAFAFu;
    static constexpr uint8_t kDefaultFillAlpha = 148;
    /// Where the text starts when the row shows a swatch or an editor.
    static constexpr int32_t kTextAfterAccessory = 35;

    ListBoxItem(Frame* frame, Window* parent, String name, String text, uint32_t fontId, std::shared_ptr<Image> icon,
                int32_t cellHeight, const ListRowColours& colours, int32_t cellMargin,
                std::optional<unsigned> elideMode);
    ~ListBoxItem() override;

    /// A second scrub text (or a controller already kept) is refused silently.
    void AttachScrubText(std::shared_ptr<Controller::FloatParam> controller);
    /// A second check box is refused silently.
    void AttachCheckBox(std::shared_ptr<Controller::BoolParam> controller);

    /// The text as drawn before eliding: with ": number" and the swatch's ": 0xRRGGBB (alpha: 0xAA)".
    [[nodiscard]] String GetDisplayText() const;
    /// Where the text starts.
    [[nodiscard]] int32_t GetTextX() const;
    [[nodiscard]] int32_t GetIconWidth() const;
    [[nodiscard]] ScrubText* GetScrubText() const noexcept { return scrubText; }
    [[nodiscard]] CheckBox* GetCheckBox() const noexcept { return checkBox; }

    void Draw(DrawContext& dc) override;
    [[nodiscard]] String GetClassName() const override { return String("ListBox"); }
    /// A display-scale change redraws the whole row.
    void ScaleChanged() override { Invalidate(); }

    // Written by the list and the owner.
    ListRowColours colours;
    std::optional<Colour> dividerColour;
    String text;
    std::shared_ptr<Image> icon;
    bool iconOnLeft = false;
    bool highlightIcon = true;
    uint32_t fontId = 0;
    bool selected = false;
    bool highlighted = false;
    unsigned disabledAlpha = 125;
    int32_t leftMargin = 4;
    unsigned cornerRadius = 0;
    int32_t cellMargin = 0;
    std::optional<Colour> swatchColour;
    bool showColourText = true;
    std::optional<int32_t> number;
    std::optional<unsigned> elideMode;
    Window* accessory = nullptr;  ///< not owned

private:
    [[nodiscard]] Point EditorPosition() const;

    ScrubText* scrubText = nullptr;  // child windows
    CheckBox* checkBox = nullptr;
    std::shared_ptr<Controller::FloatParam> floatController;
    std::shared_ptr<Controller::BoolParam> boolController;
};

}  // namespace UI
