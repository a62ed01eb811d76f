/*
 * Draws frames and soft shadow edges from one-pixel lines inside a rectangle of the owner window.
 * Construction first resolves the palette name to a colour, then makes sure the canvas's
 * serializer can turn styles into text and back. Draw reads the rectangle, colour, style and the
 * owner's effective alpha afresh on each call, whereas a changed palette entry shows only after
 * UpdatePaletteColor has run again.
 */
#include "ui/widgets/basic/borders.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ui/core/window/canvas.h"
#include "ui/core/window/window.h"
#include "ui/native/draw/draw_context.h"

namespace UI {

namespace {

// The order must follow BorderStyle's values: StyleName indexes the table by value and ParseStyle
// casts the index back.
constexpr std::array<const char*, 6> kStyleNames = {
    "None", "Outline", "Shadow From Top", "Shadow From Top Left", "Rounded Rect", "Rounded Rect Shadow Bottom Right",
};

// Clamping comes before the cast, because a value above 255 would otherwise wrap to a small alpha.
uint8_t RoundedAlpha(float value) { return static_cast<uint8_t>(std::clamp(RoundHalfAway(value), 0, 255)); }

}  // namespace

std::optional<Colour> FindPaletteColor(const Window& window, const String& name) {
    Canvas* canvas = window.GetCanvas();
    if (canvas == nullptr) return std::nullopt;
    const auto& colours = canvas->GetPalette().colours;
    const auto found = colours.find(name);
    if (found == colours.end()) return std::nullopt;
    return found->second;
}

Borders::Borders(Window* owner, BorderStyle style, std::optional<Colour> colour, std::optional<Rect> rect,
                 std::optional<String> paletteColorName)
    : colour(colour), style(style), owner(owner), paletteColorName(std::move(paletteColorName)) {
    if (rect) this->rect = *rect;
    // Runs after the colour is initialised, so a palette entry that is found wins over the colour
    // passed in. Called from the constructor, it runs this class's version even for a derived
    // object.
    UpdatePaletteColor();
    if (Canvas* canvas = owner->GetCanvas()) {
        Util::PropertySerializer& serializer = canvas->GetSerializer();
        // Borders on the same canvas share its serializer, so the type is registered only when it
        // is not there yet.
        if (serializer.FindType(kTypeName) == nullptr) {
            (void)serializer.RegisterType<BorderStyle>(
                kTypeName, [](const BorderStyle& s) { return StyleName(s); },
                [](const String& text) {
                    const std::optional<BorderStyle> parsed = ParseStyle(text);
                    // An unknown name gives an invalid value that carries None.
                    return parsed ? checked_value<BorderStyle>(*parsed)
                                  : checked_value<BorderStyle>::Invalid(BorderStyle::None);
                });
        }
    }
}

String Borders::StyleName(BorderStyle style) {
    // The unsigned cast turns a negative value into a huge index, so one comparison rejects both
    // ends.
    const auto index = static_cast<uint32_t>(style);
    return index < kStyleNames.size() ? String(kStyleNames[index]) : String();
}

std::optional<Borders::BorderStyle> Borders::ParseStyle(const String& text) {
    for (std::size_t i = 0; i < kStyleNames.size(); ++i)
        if (text.Utf8() == kStyleNames[i]) return static_cast<BorderStyle>(i);
    return std::nullopt;
}

void Borders::UpdatePaletteColor() {
    if (!paletteColorName) return;
    // A missing entry leaves the colour as it was, which makes the constructor's colour the
    // fallback.
    if (const std::optional<Colour> found = FindPaletteColor(*owner, *paletteColorName)) colour = found;
}

void Borders::Draw(DrawContext& dc) {
    if (!colour || style == BorderStyle::None) return;
    const Colour c = *colour;
    const float ownerAlpha = owner->GetEffectiveAlpha();
    const float colourAlpha = static_cast<float>(c >> 24);
    // A line's alpha: the colour's alpha scaled by the factor, rounded, then faded by the owner's alpha.
    const auto alphaFor = [&](float factor) {
        // With a colour alpha of 128 and a factor of 220 this is 110; an owner alpha of 128 then
        // fades it to 55.
        const float k = static_cast<float>(RoundHalfAway(colourAlpha * factor / 255.0f));
        return RoundedAlpha(k * ownerAlpha / 255.0f);
    };
    const uint8_t full = RoundedAlpha(colourAlpha * ownerAlpha / 255.0f);
    // Axis-aligned one-pixel lines as filled rows and columns: the same pixels as the line operation at
    // scale 1, and whole device pixels above it, where the line operation would soften the ends.
    const auto line = [&dc](Rect r, Colour colour, uint8_t a) { dc.FillRect(r, 1, colour, a); };
    // Rect ends are inclusive, so equal top and bottom give a row one pixel high.
    const auto hLine = [&](int y, int x1, int x2, uint8_t a) { line({x1, x2, y, y}, c, a); };
    const auto vLine = [&](int x, int y1, int y2, uint8_t a) { line({x, x, y1, y2}, c, a); };
    const int l = rect.left, r = rect.right, t = rect.top, b = rect.bottom;
    switch (style) {
        case BorderStyle::None: return;
        case BorderStyle::Outline: dc.FillRect(rect, 0, c, full); return;
        case BorderStyle::ShadowFromTop:
            // The second row is the strongest, with weaker rows on both sides. Rows and columns
            // cross at the corners, so those pixels are painted more than once.
            hLine(t, l, r, alphaFor(220));
            hLine(t + 1, l, r, full);
            hLine(t + 2, l, r, alphaFor(117));
            hLine(t + 3, l, r, alphaFor(29));
            hLine(b, l, r, alphaFor(91));
            hLine(b - 1, l, r, alphaFor(26));
            vLine(l, t, b, alphaFor(170));
            vLine(l + 1, t, b, alphaFor(56));
            vLine(r, t, b, alphaFor(170));
            vLine(r - 1, t, b, alphaFor(56));
            return;
        case BorderStyle::ShadowFromTopLeft:
            // Each row starts one pixel further right and each left column one pixel lower, so the
            // three steps meet along the diagonal of the top left corner without painting it
            // twice.
            hLine(t, l + 1, r, alphaFor(128));
            hLine(t + 1, l + 2, r, alphaFor(64));
            hLine(t + 2, l + 3, r, alphaFor(21));
            hLine(b, l, r - 1, alphaFor(21));
            vLine(l, t, b, alphaFor(128));
            vLine(l + 1, t + 1, b, alphaFor(64));
            vLine(l + 2, t + 2, b, alphaFor(21));
            vLine(r, t, b, alphaFor(21));
            return;
        case BorderStyle::RoundedRect: dc.DrawRoundedFrame(rect, 2, 1, c, full); return;
        case BorderStyle::RoundedRectShadowBottomRight: {
            // The frame gives up two pixels at the right and bottom for the shadow: with the
            // default rectangle it ends at 97 and the shadow takes 98 and 99.
            dc.DrawRoundedFrame({l, r - 2, t, b - 2}, 2, 1, c, full);
            // 12 and 39 equal the alpha bytes of kFaint and kDark below. The shadow is black
            // whatever the border's colour, and fades only with the owner.
            const uint8_t faint = RoundedAlpha(12.0f * ownerAlpha / 255.0f);
            const uint8_t dark = RoundedAlpha(39.0f * ownerAlpha / 255.0f);
            constexpr Colour kFaint = 0x0C000000u;
            constexpr Colour kDark = 0x27000000u;
            line({l + 4, r - 4, b, b}, kFaint, faint);
            line({l + 3, r - 3, b - 1, b - 1}, kDark, dark);
            line({r, r, t + 4, b - 3}, kFaint, faint);
            line({r - 1, r - 1, t + 3, b - 3}, kDark, dark);
            // A single pixel at the frame's bottom right corner links the two dark lines, which
            // both stop at 96 in the default rectangle.
            line({r - 2, r - 2, b - 2, b - 2}, kDark, dark);
            return;
        }
    }
}

}  // namespace UI
