#pragma once

// The value types of the classic widget set and their text forms, as every canvas's serializer knows
// them: numbers, points, sizes, rectangles, texts, ranges, colours and their checked forms. Readers trim,
// accept "." and "," (and the program's decimal separator) as the decimal point, and never depend on the C
// library's locale. Readers report failure only through the valid flag; nothing throws.
//
// UI thread only (as the serializer is); the converters keep no state.

#include <cstdint>
#include <functional>

#include "controller/value_range.h"
#include "properties/checked_value.h"
#include "properties/property_serializer.h"
#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

// Point, Size, Rect and Colour come from the geometry library.

// ---- converters: writer and reader per type
// -----------------------------------------------------------------

[[nodiscard]] String IntToText(int value);
/// Decimal; an empty text (or blanks) is 0. Fallback 0.
[[nodiscard]] checked_value<int> IntFromText(const String& text);
[[nodiscard]] String UIntToText(unsigned value);
/// Decimal, no sign but "+"; an empty text fails. Fallback 0.
[[nodiscard]] checked_value<unsigned> UIntFromText(const String& text);

/// "x, y".
[[nodiscard]] String PointToText(const Point& value);
/// Two comma-separated Int fields. Fallback (0, 0).
[[nodiscard]] checked_value<Point> PointFromText(const String& text);
[[nodiscard]] String SizeToText(const Size& value);
/// Fallback (-1, -1).
[[nodiscard]] checked_value<Size> SizeFromText(const String& text);
/// "left, top, width, height".
[[nodiscard]] String RectToText(const Rect& value);
/// Four Int fields: left, top, width, height. Fallback the empty rectangle.
[[nodiscard]] checked_value<Rect> RectFromText(const String& text);

[[nodiscard]] String StringToText(const String& value);
/// The text itself, never null; never fails.
[[nodiscard]] checked_value<String> StringFromText(const String& text);

/// printf "%f" with the program's decimal separator.
[[nodiscard]] String FloatToText(float value);
/// The whole text must be a number; an empty text fails, blanks only read as 0. Fallback 0.
[[nodiscard]] checked_value<float> FloatFromText(const String& text);

[[nodiscard]] String BoolToText(bool value);
/// "true" or "false" in any ASCII case, nothing around them. Fallback false.
[[nodiscard]] checked_value<bool> BoolFromText(const String& text);

/// "minimum, maximum", each as "%f" with "." as the decimal point whatever the program's separator, so that
/// the two fields stay two under a "," separator and the text reads back on every machine.
[[nodiscard]] String FloatRangeToText(const Controller::value_range<float>& value);
/// Two Float fields in either order. Fallback minimum 1, maximum 0.
[[nodiscard]] checked_value<Controller::value_range<float>> FloatRangeFromText(const String& text);
[[nodiscard]] String UIntRangeToText(const Controller::value_range<unsigned>& value);
/// Two UInt fields in either order. Fallback minimum 1, maximum 0.
[[nodiscard]] checked_value<Controller::value_range<unsigned>> UIntRangeFromText(const String& text);

/// "RRGGBB", upper-case, with "#" in front when asked and ".AA" behind when alpha is below 0xFF.
[[nodiscard]] String ColorToString(Colour colour, bool withHash);
/// Trimmed, one "#" dropped, then "RRGGBB" (alpha 0xFF) or "RRGGBB?AA" (the separator is not examined),
/// each pair in radix 16. Anything else is an invalid 0.
[[nodiscard]] checked_value<Colour> ColorFromString(const String& text);
[[nodiscard]] String ColorToText(Colour colour);
[[nodiscard]] checked_value<Colour> ColorFromText(const String& text);

/// The text of an invalid checked value.
inline constexpr const char* kInvalidText = "invalid";

/// Writes an invalid value as "invalid", a valid one with the plain writer.
template <class T>
struct CheckedToText {
    std::function<String(const T&)> write;

    String operator()(const checked_value<T>& value) const {
        return value.IsValid() ? write(value.Value()) : String(kInvalidText);
    }
};

/// Reads "invalid" (exactly) as an invalid value holding the fallback, anything else with the plain reader;
/// either way the result is a valid checked value, so reading a checked type never fails.
template <class T>
struct CheckedFromText {
    std::function<checked_value<T>(const String&)> read;
    T fallback;

    checked_value<checked_value<T>> operator()(const String& text) const {
        if (text == kInvalidText) return checked_value<T>::Invalid(fallback);
        return read(text);
    }
};

[[nodiscard]] String CheckedColorToText(const checked_value<Colour>& value);
[[nodiscard]] checked_value<checked_value<Colour>> CheckedColorFromText(const String& text);

/// The canvas's default fonts: a font id is its position here.
enum class DefaultFont : uint32_t {
    Normal = 0, Bold, Small, SmallBold, Large, LargeBold, Title, Heading, Caption, Tooltip, Menu, Button,
    Label, Readout, Value, Symbol, Monospace,
};
/// The names of the "Font" type's texts, by font id. Only the first and the last name come to us from
/// outside; the fifteen between are this program's own, chosen to name DefaultFont's members in id order,
/// so a layout written here reads back here, and nothing else is known to write them.
inline constexpr const char* kDefaultFontNames[] = {
    "DEFAULTFONT_NORMAL", "DEFAULTFONT_BOLD", "DEFAULTFONT_SMALL", "DEFAULTFONT_SMALL_BOLD",
    "DEFAULTFONT_LARGE", "DEFAULTFONT_LARGE_BOLD", "DEFAULTFONT_TITLE", "DEFAULTFONT_HEADING",
    "DEFAULTFONT_CAPTION", "DEFAULTFONT_TOOLTIP", "DEFAULTFONT_MENU", "DEFAULTFONT_BUTTON",
    "DEFAULTFONT_LABEL", "DEFAULTFONT_READOUT", "DEFAULTFONT_VALUE", "DEFAULTFONT_SYMBOL",
    "DEFAULTFONT_MONOSPACE",
};

/// A canvas font id: its default-font name, or in decimal past the names.
[[nodiscard]] String FontIdToText(unsigned id);
/// A default-font name in any letter case, or a decimal id (so every written id reads back). Fallback 0.
[[nodiscard]] checked_value<unsigned> FontIdFromText(const String& text);

/// Registers the classic types in their order, "Font" (a canvas font id) last; names already registered
/// keep their records. Every widget's font-id property uses this one "Font", so a layout text means the same
/// whichever widgets were made before it is read.
void RegisterPropertyTypes(Util::PropertySerializer& serializer);

}  // namespace UI
