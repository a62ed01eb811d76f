#pragma once

// The classic push button: a caption centred in a filled, outlined rectangle and an optional label, a
// multi-line text window placed just above the button as its sibling. After each release that ends a press
// it posts its undo text. SimplePushButton is the default look: a grey rounded face in a thin black frame
// that has a soft shadow while the button is up and loses it while it is down. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/native/draw/dib_bits.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/buttons/button.h"

namespace UI {

class PushButton : public Button {
public:
    static constexpr uint8_t kDisabledLabelAlpha = 150;

    PushButton(Frame* frame, Window* parent, String name, std::optional<String> caption = std::nullopt,
               std::optional<String> label = std::nullopt, std::optional<Colour> borderColour = std::nullopt,
               std::optional<Colour> fillColour = std::nullopt);
    ~PushButton() override;
    /// Live design selects the button as a whole, never its caption or label.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    [[nodiscard]] String GetCaptionText() const;
    [[nodiscard]] String GetLabelText() const;
    [[nodiscard]] Point GetCaptionOffset() const;
    [[nodiscard]] Point GetLabelOffset() const;
    /// The caption's width in the canvas's default font at the frame's display scale; 0 without a font.
    [[nodiscard]] int32_t GetCaptionTextWidth() const;
    [[nodiscard]] bool IsPreRenderedCaptionEnabled() const;
    [[nodiscard]] bool HasPreRenderedCaption() const noexcept { return preRendered != nullptr; }
    /// Null until a label text is given.
    [[nodiscard]] MultiText* GetLabel() const noexcept { return label.get(); }

    [[nodiscard]] Colour GetCaptionColor() const noexcept { return captionColour; }
    [[nodiscard]] Colour GetFillColor() const noexcept { return fillColour; }
    [[nodiscard]] Colour GetBorderColor() const noexcept { return borderColour; }
    [[nodiscard]] Colour GetLabelColor() const noexcept { return labelColour; }
    /// The value part of the undo text; null for a plain push button.
    [[nodiscard]] virtual String GetUndoValueText() const { return String(); }

    void Draw(DrawContext& dc) override;
    virtual void DrawCaption(DrawContext& dc);
    [[nodiscard]] String GetClassName() const override { return String("PushButton"); }
    void SetCaptionText(const String& text) override;
    void OnShow() override;
    void OnHide() override;
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void PaletteChanged() override;
    void ScaleChanged() override;

    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::PushButton; }
    [[nodiscard]] String GetAccessibleText() const override { return GetCaptionText(); }

protected:
    [[nodiscard]] Font* CaptionFont() const;
    [[nodiscard]] float DisplayScale() const;

private:
    void TextPropertyChanged(const char* property);
    void MakeLabel(const String& text);
    void PostUndoText();
    /// White text on black, its red channel turned into the alpha of the caption colour.
    void BuildPreRenderedCaption();
    void DropPreRenderedCaption() { preRendered.reset(); }

    Colour captionColour = 0xFFFFFFFFu;
    Colour labelColour = 0xFFFFFFFFu;
    Colour borderColour;
    Colour fillColour;
    std::unique_ptr<MultiText> label;
    std::shared_ptr<DIBits> preRendered;
};

class SimplePushButton : public PushButton {
public:
    SimplePushButton(Frame* frame, Window* parent, String name, std::optional<String> caption = std::nullopt,
                     std::optional<String> label = std::nullopt);

    /// Down while pressed, or while it holds the capture outside the toggle-on-press mode.
    [[nodiscard]] bool LooksDown() const;
    void Draw(DrawContext& dc) override;

private:
    Borders border;
};

}  // namespace UI
