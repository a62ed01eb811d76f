#include "properties/text_forms/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plexa {
namespace {

// Significant digits the grammar library's float accumulator takes before it overflows (FLT_MAX has 39).
constexpr int kAccumulatedDigits = 39;
// The grammar library scales by powers of ten within the float's decimal exponent range, at most twice below.
constexpr int kMaxDecimalExponent = std::numeric_limits<float>::max_exponent10;
constexpr int kMinDecimalExponent = 2 * std::numeric_limits<float>::min_exponent10;

[[nodiscard]] bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] char AsciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `word` stands at `position`, letters compared without regard to case; moves past it.
bool ScanWordIgnoringCase(std::string_view text, std::size_t& position, std::string_view word) {
    if (text.size() - position < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiLower(text[position + i]) != word[i]) return false;
    }
    position += word.size();
    return true;
}

// "nan", "nan(...)", "inf" or "infinity" at `position`.
std::optional<float> ScanSpecialWord(std::string_view text, std::size_t& position) {
    std::size_t at = position;
    if (ScanWordIgnoringCase(text, at, "nan")) {
        if (at < text.size() && text[at] == '(') {
            const std::size_t close = text.find(')', at + 1);
            if (close == std::string_view::npos) return std::nullopt;  // an unclosed "nan(" reads as nothing
            at = close + 1;
        }
        position = at;
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (ScanWordIgnoringCase(text, at, "inf")) {
        (void)ScanWordIgnoringCase(text, at, "inity");
        position = at;
        return std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

// Decimal digits from `position`. `significant` counts the digits from the first non-zero one on, across the
// whole and fraction parts; the accumulator takes digits until that count passes what a float holds.
struct DigitRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    int accumulated = 0;  // digits that entered the accumulator, leading zeros included
};

DigitRun ScanDigits(std::string_view text, std::size_t& position, int& significant) {
    DigitRun run{position, position, 0};
    while (position < text.size() && IsDigit(text[position])) {
        if (significant > 0 || text[position] != '0') ++significant;
        if (significant <= kAccumulatedDigits) ++run.accumulated;
        ++position;
    }
    run.end = position;
    return run;
}

float ConvertInCLocale(const std::string& normalised) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) return 0.0f;
    return strtof_l(normalised.c_str(), nullptr, cLocale);
}

}  // namespace

String FormatFloatTrimmed(float value) {
    std::string text = String::Format("{:.{}f}", value, 5).ToStdString();
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (const std::size_t point = text.find('.'); point != std::string::npos && point + 1 == text.size()) {
        text.pop_back();
    }
    return String(std::move(text));
}

String FormatFloatShortest(float value) {
    std::string text = String::Format("{}", value).ToStdString();
    // Only digits (and a sign): the formatting library dropped the ".0" that our texts carry.
    if (std::ranges::all_of(text, [](char c) { return IsDigit(c) || c == '-'; })) text += ".0";
    return String(std::move(text));
}

std::vector<String> SplitValueText(const String& text) {
    std::vector<String> fields;
    text.ReplaceChar('#', ' ').Trim().Split(' ', fields);
    return fields;
}

std::vector<String> SplitValueTextAtCommas(const std::string& text) {
    std::vector<String> fields;
    String(text).ReplaceChar('#', ' ').Split(',', fields);
    return fields;
}

std::optional<float> ScanGrammarFloat(std::string_view text, std::size_t& position) {
    if (position >= text.size()) return std::nullopt;
    std::size_t at = position;
    const bool negative = text[at] == '-';
    if (text[at] == '+' || text[at] == '-') ++at;

    int significant = 0;
    const DigitRun whole = ScanDigits(text, at, significant);
    const bool gotWhole = whole.end > whole.begin;
    if (!gotWhole) {
        if (std::optional<float> special = ScanSpecialWord(text, at)) {
            position = at;
            return negative ? -*special : *special;
        }
    }
    // Integer digits the accumulator could not take scale the value up; a fraction after them is skipped.
    const int excessDigits = static_cast<int>(whole.end - whole.begin) - whole.accumulated;
    DigitRun fraction{at, at, 0};
    if (at < text.size() && text[at] == '.') {
        std::size_t afterPoint = at + 1;
        fraction = ScanDigits(text, afterPoint, significant);
        if (fraction.end == fraction.begin && !gotWhole) return std::nullopt;  // "." or "-." alone
        at = afterPoint;
    } else if (!gotWhole) {
        return std::nullopt;
    }
    const int fractionDigits = excessDigits > 0 ? 0 : fraction.accumulated;

    // An exponent prefix without digits (or with more than an int holds) is left unread.
    int exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t afterE = at + 1;
        bool exponentNegative = false;
        if (afterE < text.size() && (text[afterE] == '+' || text[afterE] == '-')) {
            exponentNegative = text[afterE] == '-';
            ++afterE;
        }
        const int64_t limit = int64_t{std::numeric_limits<int>::max()} + (exponentNegative ? 1 : 0);
        int64_t magnitude = 0;
        bool fits = true;
        const std::size_t digitsBegin = afterE;
        for (; afterE < text.size() && IsDigit(text[afterE]); ++afterE) {
            if (!fits) continue;
            magnitude = magnitude * 10 + (text[afterE] - '0');
            fits = magnitude <= limit;
        }
        if (afterE > digitsBegin && fits) {
            exponent = static_cast<int>(exponentNegative ? -magnitude : magnitude);
            at = afterE;
        }
    }
    const int64_t scale = static_cast<int64_t>(exponent) + excessDigits - fractionDigits;
    if (scale > kMaxDecimalExponent || scale < kMinDecimalExponent) return std::nullopt;

    // The digits as read, in a form strtof reads in the C locale: "<whole>.<fraction>e<exponent>".
    std::string normalised = negative ? "-" : "";
    normalised.append(text.substr(whole.begin, whole.end - whole.begin));
    if (!gotWhole) normalised += '0';
    normalised += '.';
    normalised.append(text.substr(fraction.begin, fraction.end - fraction.begin));
    normalised += "0e";
    normalised += std::to_string(exponent);
    position = at;
    return ConvertInCLocale(normalised);
}

}  // namespace Plexa
