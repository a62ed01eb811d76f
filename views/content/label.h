#pragma once

// Plexa::Primitive::Label: one line of UTF-8 text in one typeface and colour, aligned left, centred or
// right, optionally shortened with an ellipsis to fit its width. It reports its natural size (the whole
// text, never truncated) and its baseline to the layout. Buttons, edit texts and readouts own labels and set
// the alignment, truncation and baseline mode. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/raster2d/paint.h"
#include "properties/text_forms/color.h"
#include "properties/text_forms/typeface.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/draw/draw_context.h"
#include "ui/native/a11y/accessible_widget.h"
#include "views/view_enums.h"

namespace Plexa::Primitive {

class Label : public View, public HasParameterizedIntrinsicSize<Label>, public HasBaseline<Label>, public UI::Native::AccessibleWidget {
public:
    /// U+2026 as drawn at the cut.
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

    /// Black centred text in the default typeface, no truncation, baseline mode 0.
    explicit Label(const RectF& initialFrame = {});
    ~Label() override;

    /// In a tree the layout measures the label again; without a parent its frame takes the measured size.
    void SetFont(Typeface typeface);
    void SetText(std::string utf8);
    void SetTextColor(Color color);
    // Set by the views that own labels.
    void SetAlignment(TextAlignment alignment);
    /// None draws the whole text, cut by the window.
    void SetTruncation(std::optional<TextTruncationMode> mode);
    /// 0 centres the face's bounding box, 1 its ascent; any other mode puts the baseline at the middle.
    void SetBaselineMode(int32_t mode);

    // ---- accessibility: a static text ---------------------------------------------------------------
    [[nodiscard]] UI::Native::AccessibleKind GetAccessibleKind() const override { return UI::Native::AccessibleKind::Text; }
    [[nodiscard]] String GetAccessibleText() const override { return String(GetText()); }

    [[nodiscard]] const Typeface& GetFont() const noexcept;
    [[nodiscard]] const std::string& GetText() const noexcept;
    [[nodiscard]] const Color& GetTextColor() const noexcept;
    [[nodiscard]] TextAlignment GetAlignment() const noexcept;
    [[nodiscard]] std::optional<TextTruncationMode> GetTruncation() const noexcept;

    /// Draws in the label's own bounds, whatever bounds it is given; leaves the context's opacity alone.
    void Draw(const RectF& bounds, DrawContext& dc) override;

    /// The whole text's advance and the face's bounding-box height at the size, each rounded up, whatever
    /// is offered.
    [[nodiscard]] Geometry::SizeType<float> MeasureContent(float width, YGMeasureMode widthMode, float height,
                                                           YGMeasureMode heightMode);
    /// From the top of a box of that size: (h - e) / 2 + |d|, e and d by the baseline mode.
    [[nodiscard]] float ContentBaseline(float width, float height);

    /// Anti-aliased, at the typeface's size, with its resolved face.
    [[nodiscard]] Raster2D::Paint TextPaint() const;

    /// The text when it fits in width; the empty text when the ellipsis alone does not; otherwise the
    /// ellipsis with the longest head (End), tail (Beginning) or both grown alternately, head first
    /// (Center), that fit. Whole UTF-8 characters only.
    [[nodiscard]] static std::string TruncateText(std::string_view text, float width, const Raster2D::Paint& paint,
                                                  TextTruncationMode mode, std::string_view ellipsis = kEllipsis);

private:
    struct Record;
    std::unique_ptr<Record> d;
    /// The display text when the glyph fallback composes it.
    std::string displayBuffer;
};

}  // namespace Plexa::Primitive
