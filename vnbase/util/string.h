// String: the one text type of the system. UTF-8 bytes plus a null flag, so that an absent text (null) and a
// present but empty one can be told apart. Positions and lengths are byte counts in 32 bits, never
// characters. A value type without shared state: concurrent reads are safe, writes need the owner's
// synchronisation.
//
// Several operations rebuild their result from the C form (CStr) and so see the text only up to its first NUL
// byte; their comments say so. Equality and ordering compare C forms as well.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

class String {
public:
    // ---- construction -------------------------------------------------------------------------------------

    /// Null and empty.
    String() = default;
    /// Null for a null pointer; otherwise the bytes up to the NUL, not null (also for "").
    String(const char* text);  // NOLINT: implicit on purpose, C texts are passed everywhere
    String(const std::string& text) : isNull(false), utf8(text) {}
    String(std::string&& text) noexcept : isNull(false), utf8(std::move(text)) {}
    String(std::string_view text) : isNull(false), utf8(text) {}
    /// Null for a null pointer; otherwise the bytes up to the first NUL or maxCount, whichever comes first.
    [[nodiscard]] static String FromChars(const char* text, uint32_t maxCount);

    String(const String&) = default;
    String& operator=(const String&) = default;
    /// Flag and bytes move together; the moved-from String is left empty.
    String(String&& other) noexcept;
    String& operator=(String&& other) noexcept;
    /// Clears the flag and takes over the bytes.
    String& operator=(std::string&& text) noexcept;
    String& operator=(const char* text) { return *this = String(text); }

    // ---- queries ----------------------------------------------------------------------------------------

    [[nodiscard]] bool IsNull() const noexcept { return isNull; }
    [[nodiscard]] bool IsEmpty() const noexcept { return utf8.empty(); }
    [[nodiscard]] uint32_t Length() const noexcept { return static_cast<uint32_t>(utf8.size()); }
    /// The text followed by a NUL; never a null pointer, an empty C text for a null or empty String.
    [[nodiscard]] const char* CStr() const noexcept { return utf8.c_str(); }
    [[nodiscard]] const std::string& Utf8() const noexcept { return utf8; }
    /// A copy of the bytes; the flag is dropped.
    [[nodiscard]] std::string ToStdString() const { return utf8; }
    /// The byte at index, or NUL at or past the end.
    [[nodiscard]] char operator[](uint32_t index) const noexcept {
        return index < Length() ? utf8[index] : '\0';
    }

    // ---- concatenation ----------------------------------------------------------------------------------
    // A copy of the left side, flag included; a non-empty right side is appended and clears the flag. So null
    // plus empty is null, and empty plus null is empty and not null.

    [[nodiscard]] String operator+(const String& right) const;
    [[nodiscard]] String operator+(const char* right) const { return *this + String(right); }
    [[nodiscard]] String operator+(char right) const;
    String& operator+=(const String& right);
    String& operator+=(const char* right) { return *this += String(right); }
    /// Appends the byte and clears the flag.
    String& operator+=(char right);

    // ---- comparison (C forms, byte-wise as unsigned bytes; the flag takes no part) ----------------------

    [[nodiscard]] bool operator==(const String& other) const noexcept;
    [[nodiscard]] bool operator==(const char* other) const noexcept;
    [[nodiscard]] std::strong_ordering operator<=>(const String& other) const noexcept;
    [[nodiscard]] std::strong_ordering operator<=>(const char* other) const noexcept;

    // ---- substrings -------------------------------------------------------------------------------------

    /// The first min(count, Length()) bytes; never null.
    [[nodiscard]] String Left(uint32_t count) const;
    /// The last min(count, Length()) bytes; never null.
    [[nodiscard]] String Right(uint32_t count) const;
    /// Null when pos >= Length(); otherwise the bytes from pos on (at most count of them), not null.
    [[nodiscard]] String Mid(uint32_t pos, std::optional<uint32_t> count = {}) const;

    // ---- editing in place -------------------------------------------------------------------------------

    /// Without count: everything from pos on. With count: bytes pos ... pos + count - 1, clipped at the end;
    /// clears the flag. Out-of-range positions and a zero count change nothing.
    String& Remove(uint32_t pos, std::optional<uint32_t> count = {});
    /// text goes in before the byte at pos (at the end when pos >= Length()); never null afterwards.
    String& Insert(uint32_t pos, const String& text);
    /// SetLength(count) when count < Length(); otherwise unchanged.
    String& Truncate(uint32_t count);
    /// Cuts or pads with NUL bytes to count bytes and clears the flag. A UTF-8 sequence cut at the end is
    /// overwritten with NULs (the length stays count), so the C form never ends in half a character.
    String& SetLength(uint32_t count);

    // ---- search and replacement -------------------------------------------------------------------------

    /// An empty prefix always matches. Case-insensitive compares ASCII letters only.
    [[nodiscard]] bool StartsWith(const String& prefix, bool caseSensitive = true) const;
    [[nodiscard]] bool EndsWith(const String& suffix, bool caseSensitive = true) const;
    /// The first position >= from holding the byte; A-Z match a-z when not case-sensitive.
    [[nodiscard]] std::optional<uint32_t> FindChar(char byte, uint32_t from = 0,
                                                   bool caseSensitive = true) const;
    /// The first position of text in the C form; none for an empty String. An empty (or null) text is found
    /// at 0.
    [[nodiscard]] std::optional<uint32_t> Find(const char* text, bool caseSensitive = true) const;
    [[nodiscard]] std::optional<uint32_t> Find(const String& text, bool caseSensitive = true) const {
        return Find(text.CStr(), caseSensitive);
    }
    /// From the C form: every byte `from` replaced by `to`; never null.
    [[nodiscard]] String ReplaceChar(char from, char to) const;
    /// Non-overlapping matches, left to right; the replacement is never searched again. Null stays null; an
    /// empty find gives a copy; a text made only of matches replaced by an empty `with` gives null.
    [[nodiscard]] String Replace(const String& find, const String& with) const;

    // ---- case and white space (white space: blank and TAB, LF, VT, FF, CR; ASCII only) ------------------

    /// The white space of Trim, Simplify and the number parsers: blank, TAB, LF, VT, FF and CR.
    [[nodiscard]] static constexpr bool IsWhiteSpace(char byte) noexcept {
        return byte == ' ' || (byte >= '\t' && byte <= '\r');
    }
    /// From the C form, ASCII letters only; null stays null.
    [[nodiscard]] String ToLower() const;
    [[nodiscard]] String ToUpper() const;
    /// Without leading and trailing white space. An empty text is copied with its flag; otherwise never null.
    [[nodiscard]] String Trim() const;
    /// Trimmed, and every inner run of white space made one blank. An empty text is copied with its flag.
    [[nodiscard]] String Simplify() const;

    // ---- splitting and joining --------------------------------------------------------------------------

    /// Fields between separator bytes. Inner fields are never null, even when empty; the last field is null
    /// when the text ends with the separator. Without a separator: one copy of the whole String, flag
    /// included.
    void Split(char separator, std::vector<String>& out) const;
    /// As Split, except that an empty (or null) text gives no element.
    [[nodiscard]] static std::vector<String> SplitList(char separator, const String& text);
    /// Non-empty parts with the separator after every part but the last; null only when nothing was appended.
    [[nodiscard]] static String Join(const String& separator, const std::vector<String>& parts);

    // ---- UTF-16 at platform calls -----------------------------------------------------------------------

    /// The C form as UTF-16 followed by two NUL units (null converts as empty). Ill-formed UTF-8 becomes
    /// U+FFFD, one per maximal ill-formed subpart, as the platform converter does without flags.
    [[nodiscard]] std::shared_ptr<char16_t[]> ToWide() const;
    /// Null for a null pointer; otherwise the NUL-terminated UTF-16 text as UTF-8, not null. codePage 1 is
    /// UTF-8; any other value is the ANSI code page, which is UTF-8 on Linux. Lone surrogates become U+FFFD.
    [[nodiscard]] static String FromWide(const char16_t* text, int codePage = 1);

    // ---- numbered arguments: "%0" ... "%9", lowest digit first, leftmost first --------------------------
    // The template is not changed; the argument replaces the placeholder, or is appended when there is none.

    [[nodiscard]] String Arg(const String& argument) const;
    /// A null pointer inserts nothing (it still fills the placeholder).
    [[nodiscard]] String Arg(const char* argument) const { return Arg(String(argument)); }
    [[nodiscard]] String Arg(char argument) const { return Arg(String(std::string(1, argument))); }
    /// Radix 16 prints the 32 bits as unsigned; other radixes as FromInt.
    [[nodiscard]] String ArgInt(int value, int radix = 10, std::optional<uint32_t> width = {}) const;
    [[nodiscard]] String ArgUInt(unsigned value, int radix = 10, std::optional<uint32_t> width = {}) const;
    [[nodiscard]] String Arg(int value, int radix = 10, std::optional<uint32_t> width = {}) const {
        return ArgInt(value, radix, width);
    }
    [[nodiscard]] String Arg(unsigned value, int radix = 10, std::optional<uint32_t> width = {}) const {
        return ArgUInt(value, radix, width);
    }
    /// short and long long take a width, not a radix, as their second argument.
    [[nodiscard]] String Arg(short value, std::optional<uint32_t> width = {}) const;
    /// Takes a plain integer width: with std::optional alone, Arg(short{5}, 3) would be ambiguous.
    template <std::integral W>
    [[nodiscard]] String Arg(short value, W width) const {
        return Arg(value, std::optional<uint32_t>(static_cast<uint32_t>(width)));
    }
    [[nodiscard]] String Arg(unsigned short value, int radix = 10, std::optional<uint32_t> width = {}) const;
    /// Radix 16: a value in the 32-bit range prints its 32 bits as unsigned (-1 gives FFFFFFFF); wider values
    /// print all 64 bits. Other radixes: signed decimal.
    [[nodiscard]] String Arg(long value, int radix = 10, std::optional<uint32_t> width = {}) const;
    [[nodiscard]] String Arg(unsigned long value, int radix = 10, std::optional<uint32_t> width = {}) const;
    [[nodiscard]] String Arg(long long value, std::optional<uint32_t> width = {}) const;
    template <std::integral W>
    [[nodiscard]] String Arg(long long value, W width) const {
        return Arg(value, std::optional<uint32_t>(static_cast<uint32_t>(width)));
    }
    [[nodiscard]] String Arg(unsigned long long value, int radix = 10,
                             std::optional<uint32_t> width = {}) const;
    /// FromDouble of the widened value; precision -1 means none.
    [[nodiscard]] String ArgFloat(float value, int precision = -1, std::optional<char> letter = {}) const;
    [[nodiscard]] String Arg(double value, int precision = -1, std::optional<char> letter = {}) const;

    // ---- number formatting (never null) -----------------------------------------------------------------
    // width is a minimum digit count, filled with leading zeros; a minus sign goes in front of the zeros.

    /// Upper-case digits; a radix outside 2-36 is taken as 10.
    [[nodiscard]] static String FromUInt(uint32_t value, int radix = 10, std::optional<uint32_t> width = {});
    [[nodiscard]] static String FromInt(int32_t value, int radix = 10, std::optional<uint32_t> width = {});
    /// Radix 16: upper-case hexadecimal; every other radix: decimal.
    [[nodiscard]] static String FromUInt64(uint64_t value, int radix = 10,
                                           std::optional<uint32_t> width = {});
    /// Radix 16: the 64 bits as upper-case hexadecimal; every other radix: signed decimal.
    [[nodiscard]] static String FromInt64(int64_t value, int radix = 10, std::optional<uint32_t> width = {});
    /// printf-style "%.<precision><letter>" (letter e, f, g, E, F or G, else f; precision capped at 99, a
    /// negative one counts as above 99), with UserDecimalSeparator as the decimal point. With f/F and a
    /// precision, values that would print as zero print without a minus sign.
    [[nodiscard]] static String FromDouble(double value, std::optional<int> precision = {},
                                           std::optional<char> letter = {});

    // ---- number parsing (locale-independent; failure is an empty optional) ------------------------------

    /// Trimmed, with ".", "," and UserDecimalSeparator as ".", U+2212 and U+FF0D as "-", U+3002 and U+FF0E as
    /// ".", full-width digits as ASCII digits. An empty text is returned unchanged; otherwise never null.
    [[nodiscard]] String NormalizeNumberText() const;
    /// The whole normalised text must be a C-library floating-point number; a text of blanks is 0.0. Never a
    /// non-finite value: "nan", "inf" and finite texts beyond the float range give none.
    [[nodiscard]] std::optional<float> ToFloat() const;
    /// Decimal with an optional sign and surrounding white space. A text that normalises to empty is 0.
    [[nodiscard]] std::optional<int32_t> ToInt() const;
    /// Digits of the radix (letters from "a"/"A" above 10) with an optional "+"; no "0x". Empty text: none.
    /// The radix is not checked: 0 (or below) accepts no text.
    [[nodiscard]] std::optional<uint32_t> ToUInt(int radix = 10) const;
    /// "1", "0", "true", "false" (any case); nothing else, not even with white space around it.
    [[nodiscard]] std::optional<bool> ToBool() const;

    // ---- brace formatting -------------------------------------------------------------------------------

    /// {fmt} "{}" formatting with each argument's default form; independent of any locale and of
    /// UserDecimalSeparator ({fmt} prints 12.0f as "12"). Never null.
    template <class... A>
    [[nodiscard]] static String Format(fmt::format_string<A...> format, A&&... args) {
        // Through the library's compiled formatter: formatting into a buffer of our own instantiated all of
        // {fmt}'s writers in every source that formats.
        return String(fmt::format(format, std::forward<A>(args)...));
    }

private:
    bool isNull = true;
    std::string utf8;
};

[[nodiscard]] String operator+(const char* left, const String& right);

/// The bytes as they are (for test failure messages and logs).
std::ostream& operator<<(std::ostream& out, const String& text);

template <>
struct std::hash<String> {
    // Equal Strings have equal C forms, so the hash covers the C form only.
    std::size_t operator()(const String& text) const noexcept {
        return std::hash<std::string_view>{}(std::string_view(text.CStr()));
    }
};

/// Formats the C form, with the options of a string view ("{:>8}").
template <>
struct fmt::formatter<String> : fmt::formatter<std::string_view> {
    // Defined in string.cpp, so that {fmt}'s writers are instantiated for String in one source only.
    fmt::format_context::iterator format(const String& text, fmt::format_context& context) const;
};
