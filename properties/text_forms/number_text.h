#pragma once

// The number texts and field splitters every value text form of the view toolkit shares: the short number
// writer, the splitters of blank- and comma-separated fields, and the scanner of the grammar number syntax
// (the syntax of Boost.Spirit Qi's float_, which the typeface, float-controller and flex-length forms use).
// Free, reentrant functions; none depends on the C library's locale, none throws on bad text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnbase/util/string.h"

namespace Plexa {

/// Fixed notation with five decimals, then trailing zeros and a trailing point removed: 1.5 is "1.5", 100 is
/// "100", 0.000001 is "0", -0.0 is "-0"; infinities and NaN are "inf", "-inf" and "nan".
[[nodiscard]] String FormatFloatTrimmed(float value);

/// The shortest text that reads back to the same float, with ".0" after an integral value ("12.0", "10.5",
/// "1e+16", "inf"): the default float text of the formatting library our texts were first written with.
[[nodiscard]] String FormatFloatShortest(float value);

/// Blank-separated fields: every '#' counts as a blank, the text is trimmed, then split at every single
/// blank, so two blanks in a row give an empty field. An empty text gives one empty field.
[[nodiscard]] std::vector<String> SplitValueText(const String& text);

/// Comma-separated fields: every '#' counts as a blank, then the text is split at every ','; nothing is
/// trimmed. A text without a comma (the empty text included) gives one field, the whole text.
[[nodiscard]] std::vector<String> SplitValueTextAtCommas(const std::string& text);

/// Reads one grammar number at `position` and moves `position` past it; on no match, nothing moves.
/// Syntax: an optional '+' or '-', then digits with an optional fraction ("12", "12.5", ".5", "12."), an
/// optional exponent ('e' or 'E', optional sign, digits; an exponent prefix without digits is left unread),
/// or one of the words "nan" (optionally followed by a parenthesised text), "inf", "infinity" in any letter
/// case. A decimal exponent beyond the float's range (above 38, below -74) is no match, as in the grammar
/// library; values are rounded correctly to the nearest float.
[[nodiscard]] std::optional<float> ScanGrammarFloat(std::string_view text, std::size_t& position);

/// True for the white space of the C library's isspace in the classic locale: blank, TAB, LF, VT, FF, CR.
[[nodiscard]] constexpr bool IsAsciiSpace(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// True when `literal` stands at `position` (case-sensitive); moves past it.
[[nodiscard]] inline bool ScanLiteral(std::string_view text, std::size_t& position,
                                      std::string_view literal) {
    if (position > text.size() || !text.substr(position).starts_with(literal)) return false;
    position += literal.size();
    return true;
}

/// Moves `position` past any IsAsciiSpace bytes.
inline void SkipAsciiSpace(std::string_view text, std::size_t& position) {
    while (position < text.size() && IsAsciiSpace(text[position]))
        ++position;
}

/// True for an ASCII letter or digit (bytes above 127 are neither).
[[nodiscard]] constexpr bool IsAsciiAlnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace Plexa
