#pragma once

// User-interface languages and the table that translates the texts shown to the user. UI thread.

#include <cstdint>
#include <map>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

enum class Language : uint32_t {
    English = 0,
    Japanese = 1,
    German = 2,
    French = 3,
    Italian = 4,
    Spanish = 5,
    Korean = 6,
    Unrecognised = 7,
};

/// The language of a two-letter code, in any letter case ("JA" is Japanese). Anything else, an empty code
/// or one with a region ("en-US") included, is Unrecognised.
[[nodiscard]] Language LanguageFromCode(const String& code);

/// The two-letter code of a language; English, Unrecognised and values outside the enumeration give "en".
[[nodiscard]] String LanguageCode(Language language);

// A text is its own translation key. Keys in the table have line breaks as the two characters "\n", a
// context appended after "|" ("Open|Menu") and at most one number written "%1" ("Band %1").
class Translations {
public:
    explicit Translations(Language language = Language::English) : language(language) {}

    void SetLanguage(Language value) noexcept { language = value; }
    [[nodiscard]] Language GetLanguage() const noexcept { return language; }

    /// Adds or replaces the translations of one table key, indexed by language value.
    void SetEntry(String tableKey, std::vector<String> byLanguage);

    /// The text for the current language. The first run of digits in the key stands for "%1" when the key
    /// itself is not in the table. The key comes back unchanged when nothing matches or the entry has no text
    /// for the current language.
    [[nodiscard]] String Translate(const String& key, const String& context = String()) const;

private:
    Language language;
    std::map<String, std::vector<String>> table;
};

}  // namespace Util
