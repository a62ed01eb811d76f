#pragma once

// Text form of a font description, as stylesheets and layout files write it:
//
//     [italic] [bold] <size>pt <family> [<family> ...]
//
// families being "serif", "sans-serif", "monospace", a name of ASCII letters and digits, or any text between
// double quotes (a quoted text ending in ".ttf" names a font resource). Free, reentrant functions; a text
// that does not read gives no value, nothing throws.

#include <optional>
#include <string_view>

#include "properties/text_forms/typeface.h"
#include "vnbase/util/string.h"

namespace Plexa {

/// "italic " before "bold " (each only for the value 1), the size with ".0" when integral, "pt", a blank and
/// the families joined by single blanks: 'italic bold 12.0pt "UI/Roboto-Regular.ttf"'.
[[nodiscard]] String TypefaceToText(const Typeface& typeface);

/// Reads from the start of the text; what follows the last family that continues the list is ignored, and
/// literals need no word boundary ('bolditalic12pt serif'). Literals are case-sensitive.
[[nodiscard]] std::optional<Typeface> TypefaceFromText(const String& text);

/// "serif", "sans-serif", "monospace", "[Unknown FontType: <n>]" for any other kind; names and resource
/// paths through QuoteFontName.
[[nodiscard]] String FontFamilyToText(const FontFamily& family);

/// The text itself when every byte is an ASCII letter or digit (the empty text too), else the text between
/// double quotes, nothing escaped.
[[nodiscard]] String QuoteFontName(const String& name);

/// A resource when the name is longer than three bytes and ends in ".ttf" (case-sensitive), else a name.
[[nodiscard]] FontFamily MakeFontFamilyFromName(std::string_view name);

}  // namespace Plexa
