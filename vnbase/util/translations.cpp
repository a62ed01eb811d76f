/*
 * Maps between language values and two-letter codes, and looks up user-interface texts in a table
 * whose keys are the source texts in a normalised form. Translate rewrites a copy of its key into
 * that form, tries it exactly, then retries with its first number cut out, and undoes both
 * rewrites on the text it finds. Every miss hands back the caller's own key.
 */
#include "vnbase/util/translations.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Util {
namespace {

constexpr std::array<std::pair<Language, std::string_view>, 7> kCodes = {{
    {Language::English, "en"},
    {Language::Japanese, "ja"},
    {Language::German, "de"},
    {Language::French, "fr"},
    {Language::Italian, "it"},
    {Language::Spanish, "es"},
    {Language::Korean, "ko"},
}};

// Resumes the search behind the inserted text, so a replacement is never itself searched. `find`
// must not be empty.
void ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size())) {
        text.replace(at, find.size(), with);
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts the first run of ASCII digits out of `key`, leaving "%1" in its place; the digits, or none.
std::optional<std::string> ExtractNumber(std::string& key) {
    std::size_t start = 0;
    while (start < key.size() && !IsDigit(key[start]))
        ++start;
    if (start == key.size()) return std::nullopt;
    std::size_t end = start;
    while (end < key.size() && IsDigit(key[end]))
        ++end;
    std::string digits = key.substr(start, end - start);
    key.replace(start, end - start, "%1");
    return digits;
}

}  // namespace

Language LanguageFromCode(const String& code) {
    const String lower = code.ToLower();
    for (const auto& [language, text] : kCodes) {
        if (lower.Utf8() == text) return language;
    }
    return Language::Unrecognised;
}

String LanguageCode(Language language) {
    for (const auto& [candidate, text] : kCodes) {
        if (candidate == language) return String(text);
    }
    return String("en");
}

void Translations::SetEntry(String tableKey, std::vector<String> byLanguage) {
    table.insert_or_assign(std::move(tableKey), std::move(byLanguage));
}

String Translations::Translate(const String& key, const String& context) const {
    if (table.empty()) return key;

    std::string lookup = key.Utf8();
    ReplaceAll(lookup, "\n", "\\n");
    if (!context.IsEmpty()) lookup += "|" + context.Utf8();

    std::optional<std::string> number;
    auto found = table.find(String(lookup));
    // The exact key goes first, so an entry that spells out its digits wins over a "%1" entry.
    if (found == table.end()) {
        // "Band 12" becomes "Band %1" here, with "12" kept for the text.
        number = ExtractNumber(lookup);
        if (number) found = table.find(String(lookup));
    }
    // The entry may stop short of the current language (and Unrecognised has no column at all).
    const auto index = static_cast<std::size_t>(language);
    // Returns `key`, not `lookup`, which has been rewritten by now.
    if (found == table.end() || found->second.size() <= index) return key;

    // A copy, so the stored entry keeps its "%1" for the next number.
    std::string text = found->second[index].Utf8();
    if (number) ReplaceAll(text, "%1", *number);
    ReplaceAll(text, "\\n", "\n");
    return String(std::move(text));
}

}  // namespace Util
