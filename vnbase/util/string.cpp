/*
 * Stores text as UTF-8 bytes beside a flag that tells an absent text from an empty one, and builds
 * slicing, editing, searching, splitting and UTF-16 conversion on that pair. A result made from a
 * std::string is not null, while one grown from a default String stays null until something
 * non-empty is appended, which is how Replace and Join can return null. Comparison, case mapping
 * and Find go through CStr and stop at the first NUL byte; slicing, FindChar and Split work on the
 * full stored length.
 */
#include "vnbase/util/string.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "vnbase/util/utf16.h"

namespace {

// Touches A-Z alone and ignores the locale, so bytes from 0x80 up pass unchanged and UTF-8
// sequences stay whole.
char LowerAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}
char UpperAscii(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Copy of the C form with every byte mapped; the flag is kept.
template <class Map>
String MapCForm(const String& text, Map map) {
    // Without this test a null text would come back as empty but not null, since the constructor
    // from std::string clears the flag.
    if (text.IsNull()) return {};
    // Copying from the C pointer ends at the first NUL, so the result can be shorter than
    // text.Length().
    std::string bytes(text.CStr());
    std::ranges::transform(bytes, bytes.begin(), map);
    return String(std::move(bytes));
}

std::strong_ordering CompareCForms(const char* left, const char* right) noexcept {
    // strcmp compares as unsigned bytes, and a prefix sorts first.
    return std::strcmp(left, right) <=> 0;
}

}  // namespace

String::String(const char* text) {
    // A null pointer leaves the member defaults, null and empty; assigning it to a std::string
    // would be undefined.
    if (text != nullptr) {
        isNull = false;
        utf8 = text;
    }
}

String String::FromChars(const char* text, uint32_t maxCount) {
    if (text == nullptr) return {};
    // strnlen reads at most maxCount bytes, so text needs no terminator within that range:
    // "abcdef" with 4 gives "abcd". The cut is by bytes and may split a UTF-8 sequence.
    return String(std::string(text, strnlen(text, maxCount)));
}

String::String(String&& other) noexcept : isNull(other.isNull), utf8(std::move(other.utf8)) {
    // The standard leaves a moved-from std::string with unspecified content, so it is cleared
    // explicitly. The source keeps its flag: one that was not null becomes empty, not null.
    other.utf8.clear();
}

String& String::operator=(String&& other) noexcept {
    // On self-assignment the clear below would wipe the text being kept.
    if (this != &other) {
        isNull = other.isNull;
        utf8 = std::move(other.utf8);
        other.utf8.clear();
    }
    return *this;
}

String& String::operator=(std::string&& text) noexcept {
    isNull = false;
    utf8 = std::move(text);
    return *this;
}

// ---- concatenation ----------------------------------------------------------------------------------------

String String::operator+(const String& right) const {
    String result(*this);
    result += right;
    return result;
}

String String::operator+(char right) const {
    String result(*this);
    result += right;
    return result;
}

String& String::operator+=(const String& right) {
    // An empty right side must leave the flag alone, so that null plus empty stays null; Join and
    // Replace rely on this.
    if (!right.IsEmpty()) {
        utf8 += right.utf8;
        isNull = false;
    }
    return *this;
}

String& String::operator+=(char right) {
    utf8 += right;
    isNull = false;
    return *this;
}

String operator+(const char* left, const String& right) {
    return String(left) + right;
}

std::ostream& operator<<(std::ostream& out, const String& text) {
    // Writes the stored bytes in full, embedded NULs included, unlike the fmt formatter, which
    // stops at the first one.
    return out << text.Utf8();
}

// ---- comparison -------------------------------------------------------------------------------------------

bool String::operator==(const String& other) const noexcept {
    // A null String equals an empty one here, and bytes behind a NUL are ignored;
    // std::hash<String> covers the same C form and must stay in step with this.
    return std::strcmp(CStr(), other.CStr()) == 0;
}

bool String::operator==(const char* other) const noexcept {
    return std::strcmp(CStr(), other != nullptr ? other : "") == 0;
}

std::strong_ordering String::operator<=>(const String& other) const noexcept {
    return CompareCForms(CStr(), other.CStr());
}

std::strong_ordering String::operator<=>(const char* other) const noexcept {
    return CompareCForms(CStr(), other != nullptr ? other : "");
}

// ---- substrings -------------------------------------------------------------------------------------------

String String::Left(uint32_t count) const {
    // Cuts by bytes, so a multi-byte character can be split; SetLength is the method that blanks
    // such a remainder.
    return String(utf8.substr(0, std::min(count, Length())));
}

String String::Right(uint32_t count) const {
    const uint32_t n = std::min(count, Length());
    return String(utf8.substr(Length() - n));
}

String String::Mid(uint32_t pos, std::optional<uint32_t> count) const {
    // substr throws when pos lies beyond the size, so this test must come first. An oversized
    // count needs no test, as substr clips it.
    if (pos >= Length()) return {};
    return String(count ? utf8.substr(pos, *count) : utf8.substr(pos));
}

// ---- editing ----------------------------------------------------------------------------------------------

String& String::Remove(uint32_t pos, std::optional<uint32_t> count) {
    if (pos >= Length()) return *this;
    if (!count) {
        utf8.erase(pos);
    } else if (*count != 0) {
        utf8.erase(pos, *count);
        isNull = false;
    }
    return *this;
}

String& String::Insert(uint32_t pos, const String& text) {
    // Clamping turns a position past the end into an append; std::string::insert would throw
    // there.
    utf8.insert(std::min(pos, Length()), text.utf8);
    isNull = false;
    return *this;
}

String& String::Truncate(uint32_t count) {
    if (count < Length()) SetLength(count);
    return *this;
}

String& String::SetLength(uint32_t count) {
    utf8.resize(count, '\0');
    isNull = false;
    // A last byte below 0x80 is ASCII or padding, so no sequence can be cut at the end.
    if (count == 0 || static_cast<uint8_t>(utf8.back()) < 0x80) return *this;
    // Find the lead byte of the last sequence; when that sequence needs more bytes than are left, blank it.
    for (uint32_t lead = count; lead-- > 0;) {
        const auto byte = static_cast<uint8_t>(utf8[lead]);
        if (byte < 0xC0) continue;
        const auto sequenceLength = static_cast<uint32_t>(std::countl_one(byte));  // at most 7
        // For "a" plus E2 82 AC cut to 3 bytes, the lead is at 1 and needs 3 bytes; 1 + 3 > 3, so
        // bytes 1 and 2 become NUL. At 4 bytes the sequence fits and stays.
        if (lead + sequenceLength > count) std::fill(utf8.begin() + lead, utf8.end(), '\0');
        break;
    }
    return *this;
}

// ---- search and replacement -------------------------------------------------------------------------------

bool String::StartsWith(const String& prefix, bool caseSensitive) const {
    if (prefix.Length() > Length()) return false;
    const String head = Left(prefix.Length());
    return caseSensitive ? head == prefix : head.ToLower() == prefix.ToLower();
}

bool String::EndsWith(const String& suffix, bool caseSensitive) const {
    if (suffix.Length() > Length()) return false;
    const String tail = Right(suffix.Length());
    return caseSensitive ? tail == suffix : tail.ToLower() == suffix.ToLower();
}

std::optional<uint32_t> String::FindChar(char byte, uint32_t from, bool caseSensitive) const {
    const char wanted = caseSensitive ? byte : LowerAscii(byte);
    for (uint32_t i = from; i < Length(); ++i) {
        // Scans by Length(), so it also finds bytes behind an embedded NUL, which Find does not
        // reach.
        if ((caseSensitive ? utf8[i] : LowerAscii(utf8[i])) == wanted) return i;
    }
    return std::nullopt;
}

std::optional<uint32_t> String::Find(const char* text, bool caseSensitive) const {
    if (IsEmpty()) return std::nullopt;
    const String needle(text != nullptr ? text : "");
    // Lowering maps byte for byte, so a position found in the copy is valid in the original.
    const String haystack = caseSensitive ? *this : ToLower();
    const char* hay = haystack.CStr();
    // The lowered needle is a temporary that lives until the end of this statement; the result
    // points into haystack, not into it.
    const char* found = std::strstr(hay, caseSensitive ? needle.CStr() : needle.ToLower().CStr());
    if (found == nullptr) return std::nullopt;
    const auto pos = static_cast<uint32_t>(found - hay);
    if (pos >= Length()) return std::nullopt;
    return pos;
}

String String::ReplaceChar(char from, char to) const {
    String result = MapCForm(*this, [from, to](char byte) { return byte == from ? to : byte; });
    // MapCForm passes null through, but this method promises a result that is not null.
    result.isNull = false;
    return result;
}

String String::Replace(const String& find, const String& with) const {
    if (isNull) return {};
    if (IsEmpty() || find.IsEmpty()) return String(utf8);
    String result;
    uint32_t p = 0;
    while (p < Length()) {
        // The length test keeps a clipped tail from being compared. Replacing "aa" by "b" in "aaa"
        // matches at 0, then only one byte is left and is copied: "ba".
        if (p + find.Length() <= Length() && Mid(p, find.Length()) == find) {
            result += with;
            p += find.Length();
        } else {
            result += utf8[p];
            ++p;
        }
    }
    return result;
}

// ---- case and white space ---------------------------------------------------------------------------------

String String::ToLower() const {
    return MapCForm(*this, LowerAscii);
}

String String::ToUpper() const {
    return MapCForm(*this, UpperAscii);
}

String String::Trim() const {
    if (IsEmpty()) return *this;
    const auto first = std::ranges::find_if_not(utf8, String::IsWhiteSpace);
    // White space alone gives an empty text that is not null; returning {} would make it null.
    if (first == utf8.end()) return String(std::string());
    // base() of the reverse iterator points just past the last non-blank byte. For " a b " the
    // range is 1 to 4, giving "a b".
    const auto last = std::find_if_not(utf8.rbegin(), utf8.rend(), String::IsWhiteSpace).base();
    return String(std::string(first, last));
}

String String::Simplify() const {
    if (IsEmpty()) return *this;
    std::string out;
    bool pendingBlank = false;
    for (const char byte : utf8) {
        if (String::IsWhiteSpace(byte)) {
            // Leading white space finds out empty and leaves nothing pending; trailing white space
            // stays pending and is never written. So "  a \t b " becomes "a b".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        out += byte;
    }
    return String(std::move(out));
}

// ---- splitting and joining --------------------------------------------------------------------------------

void String::Split(char separator, std::vector<String>& out) const {
    // Emptied first, so the String being split must not itself be an element of out.
    out.clear();
    std::size_t start = 0;
    std::size_t found = utf8.find(separator);
    if (found == std::string::npos) {
        out.push_back(*this);
        return;
    }
    while (found != std::string::npos) {
        // ",a," gives an empty field that is not null, then "a", and the final Mid(3) adds a null
        // one.
        out.emplace_back(utf8.substr(start, found - start));
        start = found + 1;
        found = utf8.find(separator, start);
    }
    // Null when the text ends with the separator.
    out.push_back(Mid(static_cast<uint32_t>(start)));
}

std::vector<String> String::SplitList(char separator, const String& text) {
    std::vector<String> fields;
    // Split would give one element for an empty text, its copy, so the empty case is caught here.
    if (!text.IsEmpty()) text.Split(separator, fields);
    return fields;
}

String String::Join(const String& separator, const std::vector<String>& parts) {
    String result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        result += parts[i];
        // Depends on the index, not on content, so empty parts keep their place: "a", "" and "b"
        // joined by "," give "a,,b".
        if (i + 1 < parts.size()) result += separator;
    }
    return result;
}

// ---- UTF-16 -----------------------------------------------------------------------------------------------

std::shared_ptr<char16_t[]> String::ToWide() const {
    const std::u16string units = Util::Utf8ToUtf16(CStr());
    // One unit beyond the converted NUL, as the platform callers expect; make_shared zero-fills both.
    auto wide = std::make_shared<char16_t[]>(units.size() + 2);
    // The buffer is independent of this String; a raw pointer taken from it lasts only as long as
    // a shared_ptr holds it.
    std::ranges::copy(units, wide.get());
    return wide;
}

String String::FromWide(const char16_t* text, int /*codePage: ANSI is UTF-8 on Linux*/) {
    if (text == nullptr) return {};
    return String(Util::Utf16ToUtf8(text));
}

fmt::format_context::iterator fmt::formatter<String>::format(const String& text,
                                                             fmt::format_context& context) const {
    // The base class has already parsed options such as width and alignment, and applies them here
    // to the C form.
    return fmt::formatter<std::string_view>::format(std::string_view(text.CStr()), context);
}
