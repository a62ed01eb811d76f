/*
 * Keeps a label's text, font and look in one record, measures the text for the layout and draws
 * it. Setters that can affect the layout mark the size dirty, the others only repaint. Measuring
 * takes the whole text whatever room is offered; cutting happens in Draw, against the label's
 * current width. Both get their typeface and size from TextPaint, so the widths they compare
 * agree.
 */
#include "views/content/label.h"

#include <cmath>
#include <utility>

#include "platform/raster2d/font.h"
#include "views/draw/typeface_resolution.h"

namespace Plexa::Primitive {

namespace {

float TextWidth(const Raster2D::Paint& paint, std::string_view text) {
    return Raster2D::Font(paint.typeface, paint.textSize).Measure(text).advance;
}

// True for the bytes after the first in a UTF-8 character: 0xA9, the second byte of é, gives 0x80,
// while its first, 0xC3, gives 0xC0.
bool IsContinuation(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

struct Label::Record {
    explicit Record(Label& owner) : owner(&owner) {}
    Label* owner;
    Typeface typeface;
    std::string text;
    TextAlignment alignment = TextAlignment::Center;
    Color textColor{0, 0, 0, 1};
    std::optional<TextTruncationMode> truncation;
    // 0 centres the font's box, 1 its ascent; other values put the baseline at half the height.
    int32_t baselineMode = 0;
};

Label::Label(const RectF& initialFrame) : View(initialFrame), d(std::make_unique<Record>(*this)) {}

// Has to stand where Record is complete, since the unique pointer deletes it here.
Label::~Label() = default;

void Label::SetFont(Typeface typeface) {
    d->typeface = std::move(typeface);
    if (!GetParent().expired()) {
        MarkIntrinsicSizeDirty();
    } else {
        // No layout sizes a label without a parent, so it does that itself. The new typeface must
        // already be stored; the zeros are ignored.
        const Geometry::SizeType<float> size = MeasureContent(0, YGMeasureModeUndefined, 0, YGMeasureModeUndefined);
        UpdateFrame([&size](RectF& f) { f.size = size; });
    }
    Invalidate();
}

void Label::SetText(std::string utf8) {
    d->text = std::move(utf8);
    MarkIntrinsicSizeDirty();
    SetLayoutDirty();
    Invalidate();
}

void Label::SetTextColor(Color color) {
    d->textColor = color;
    Invalidate();
}

void Label::SetAlignment(TextAlignment alignment) {
    d->alignment = alignment;
    Invalidate();
}

void Label::SetTruncation(std::optional<TextTruncationMode> mode) {
    d->truncation = mode;
    Invalidate();
}

void Label::SetBaselineMode(int32_t mode) {
    d->baselineMode = mode;
    MarkIntrinsicSizeDirty();  // a baseline-aligned parent places the label again
}

const Typeface& Label::GetFont() const noexcept { return d->typeface; }
const std::string& Label::GetText() const noexcept { return d->text; }
const Color& Label::GetTextColor() const noexcept { return d->textColor; }
TextAlignment Label::GetAlignment() const noexcept { return d->alignment; }
std::optional<TextTruncationMode> Label::GetTruncation() const noexcept { return d->truncation; }

Raster2D::Paint Label::TextPaint() const {
    Raster2D::Paint paint;
    paint.antiAlias = true;
    paint.textSize = d->typeface.size;
    paint.typeface = ResolveTypeface(d->typeface);
    return paint;
}

Geometry::SizeType<float> Label::MeasureContent(float, YGMeasureMode, float, YGMeasureMode) {
    Raster2D::Paint paint = TextPaint();
    const std::string_view shown = DisplayText(d->text, d->typeface.style == FontStyle::Italic, paint, displayBuffer);
    // The height comes from the font's box, not the letters, so it does not change with the text.
    // Rounding up keeps a label of natural size from cutting its own text: 12.002 becomes 13.
    const Raster2D::Rect box = Raster2D::Font(paint.typeface, paint.textSize).Bounds();
    return {std::ceil(TextWidth(paint, shown)), std::ceil(box.Height())};
}

float Label::ContentBaseline(float, float height) {
    const Raster2D::Font font(ResolveTypeface(d->typeface), d->typeface.size);
    float e = 0, depth = 0;
    if (d->baselineMode == 0) {
        const Raster2D::Rect box = font.Bounds();
        e = box.bottom - box.top;
        depth = font.Metrics().top;
    } else if (d->baselineMode == 1) {
        e = std::abs(font.Metrics().ascent);
        depth = font.Metrics().ascent;
    }
    // With height 30 and an ascent of -10, mode 1 gives (30 - 10) / 2 + 10 = 20.
    return (height - e) * 0.5f + std::abs(depth);
}

void Label::Draw(const RectF&, DrawContext& dc) {
    dc.antiAlias = true;
    const RectF& own = GetBounds();
    const float y = ContentBaseline(own.size.width, own.size.height);
    const float x = std::round(d->alignment == TextAlignment::Left     ? 0.0f
                               : d->alignment == TextAlignment::Center ? own.size.width * 0.5f
                                                                       : own.size.width);
    dc.strokeColor = d->textColor;
    if (!d->truncation) {
        dc.DrawText(d->typeface, d->text, {x, y}, d->alignment);
        return;
    }
    Raster2D::Paint paint = TextPaint();
    const std::string_view shown = DisplayText(d->text, d->typeface.style == FontStyle::Italic, paint, displayBuffer);
    dc.DrawText(d->typeface, TruncateText(shown, own.size.width, paint, *d->truncation), {x, y}, d->alignment);
}

std::string Label::TruncateText(std::string_view text, float width, const Raster2D::Paint& paint,
                                TextTruncationMode mode, std::string_view ellipsis) {
    if (TextWidth(paint, text) <= width) return std::string(text);
    if (TextWidth(paint, ellipsis) > width) return {};
    // text[0, front) is the head kept, text[back, end) the tail.
    size_t front = 0, back = text.size();
    std::string candidate;
    // Measures the joined string, as that is what gets drawn, rather than adding up the widths of
    // its parts.
    const auto fits = [&](size_t head, size_t tail) {
        candidate.assign(text.substr(0, head));
        candidate.append(ellipsis);
        candidate.append(text.substr(tail));
        return TextWidth(paint, candidate) <= width;
    };
    const bool growsHead = mode != TextTruncationMode::EllipsizeBeginning;
    const bool growsTail = mode != TextTruncationMode::EllipsizeEnd;
    // The first step that does not fit ends both sides, even if a narrower character would still
    // fit at the other end. The head goes first, so in centre mode it may end up one character
    // longer.
    while (front < back) {
        if (growsHead) {
            size_t next = front + 1;
            while (next < back && IsContinuation(text[next])) ++next;
            if (!fits(next, back)) break;
            front = next;
            // Without this the tail would step back into bytes the head already holds and repeat
            // them.
            if (front >= back) break;
        }
        if (growsTail) {
            size_t previous = back - 1;
            while (previous > front && IsContinuation(text[previous])) --previous;
            if (!fits(front, previous)) break;
            back = previous;
        }
    }
    // Built anew, because candidate may still hold the try that did not fit.
    std::string result(text.substr(0, front));
    result.append(ellipsis);
    result.append(text.substr(back));
    return result;
}

}  // namespace Plexa::Primitive
