#pragma once

// Enumerations declared once that know their names. One declaration
//
//     VN_SMART_ENUM(FlexDirection, int32_t, Column = YGFlexDirectionColumn, Row = YGFlexDirectionRow);
//
// gives a class FlexDirection that wraps one value of the underlying enumeration FlexDirection::Value (of
// the stated integer width), and from that single list of entries, with no second table to keep in step:
// the values, the raw entry texts, the definition text (every entry followed by ","), the names, and the
// conversions between them. An entry without "=" numbers on from the previous one, starting at 0.
//
// The names are cut out of a writable copy of the definition text, once: at load by the initialiser every
// declaration carries, or by the first conversion that needs them. Building is guarded by a flag and a lock,
// so concurrent first uses are safe and every later call is a lock-free read. The declaration must stand at
// namespace scope or in a class.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace SmartEnum {

/// True for the bytes that end a name inside an entry: "=", blank, TAB, newline and the terminating zero.
[[nodiscard]] constexpr bool IsNameEnd(char c) noexcept {
    return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\0';
}

/// The length of the name at the start of `entry`: up to the first "=", blank, TAB, newline or its end.
[[nodiscard]] constexpr std::size_t NameLength(std::string_view entry) noexcept {
    std::size_t length = 0;
    while (length < entry.size() && !IsNameEnd(entry[length]))
        ++length;
    return length;
}

[[nodiscard]] constexpr char AsciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// True when `text` is, as a whole, the name of `entry`, ASCII letters compared without regard to case and
/// every other byte exactly.
[[nodiscard]] constexpr bool NameEquals(std::string_view entry, std::string_view text) noexcept {
    const std::string_view name = entry.substr(0, NameLength(entry));
    return name.size() == text.size() &&
           std::ranges::equal(name, text, [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

/// Cuts every entry of `nameStorage` (the raw entries joined, each followed by ",") to its name by writing a
/// NUL after it, and points names[i] at entry i. Running it again writes the same bytes and changes nothing.
/// Stops at the first entry that would not fit the storage or the name table (a mismatched table is a
/// programming error; it must not write past either buffer).
inline void TrimNames(std::span<const char* const> rawEntries, std::span<const char*> names,
                      std::span<char> nameStorage) noexcept {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < rawEntries.size() && i < names.size(); ++i) {
        const std::string_view entry = rawEntries[i];
        if (offset + entry.size() >= nameStorage.size()) return;
        names[i] = nameStorage.data() + offset;
        nameStorage[offset + NameLength(entry)] = '\0';
        offset += entry.size() + 1;  // the entry and its comma
    }
}

namespace Detail {

// Turns "Name = Initialiser" into the enumerator's value: the cast binds tighter than the assignment, so the
// enumerator is captured and the assignment of the initialiser is swallowed.
template <class E>
struct IgnoreAssign {
    constexpr explicit IgnoreAssign(E v) noexcept : value(v) {}
    template <class Any>
    constexpr const IgnoreAssign& operator=(const Any&) const noexcept {
        return *this;
    }
    constexpr operator E() const noexcept { return value; }
    E value;
};

template <std::size_t Count>
[[nodiscard]] consteval std::size_t DefinitionLength(const std::array<const char*, Count>& rawEntries) {
    std::size_t length = 0;
    for (const char* entry : rawEntries)
        length += std::string_view(entry).size() + 1;
    return length;
}

/// The definition text with its terminating NUL.
template <std::size_t Size, std::size_t Count>
[[nodiscard]] consteval std::array<char, Size> JoinEntries(const std::array<const char*, Count>& rawEntries) {
    std::array<char, Size> text{};
    std::size_t offset = 0;
    for (const char* entry : rawEntries) {
        for (const char c : std::string_view(entry))
            text[offset++] = c;
        text[offset++] = ',';
    }
    return text;
}

template <std::size_t Count>
[[nodiscard]] consteval bool EveryEntryHasAName(const std::array<const char*, Count>& rawEntries) {
    return std::ranges::all_of(rawEntries, [](const char* entry) { return NameLength(entry) > 0; });
}

// One lock for all enumerations: it is taken only while a table is first built.
inline std::mutex buildMutex;

}  // namespace Detail

/// Runs TrimNames once for the tables behind `initialised` and sets the flag. Safe when several threads make
/// the first call at once; once the flag is set, a call only reads it.
inline void EnsureNames(std::atomic<bool>& initialised, std::span<const char* const> rawEntries,
                        std::span<const char*> names, std::span<char> nameStorage) noexcept {
    if (initialised.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(Detail::buildMutex);
    if (initialised.load(std::memory_order_relaxed)) return;
    TrimNames(rawEntries, names, nameStorage);
    initialised.store(true, std::memory_order_release);  // publishes the names with the flag
}

/// The enumeration parse of any smart enumeration E: its first enumerator whose name is the whole text.
template <class E>
[[nodiscard]] constexpr std::optional<E> FromName(std::string_view text) noexcept {
    return E::FromName(text);
}

}  // namespace SmartEnum

// Applies macro to every argument, separated by commas (up to 256 arguments).
#define VN_DETAIL_PARENS ()
#define VN_DETAIL_EXPAND(...) \
    VN_DETAIL_EXPAND4(VN_DETAIL_EXPAND4(VN_DETAIL_EXPAND4(VN_DETAIL_EXPAND4(__VA_ARGS__))))
#define VN_DETAIL_EXPAND4(...) \
    VN_DETAIL_EXPAND3(VN_DETAIL_EXPAND3(VN_DETAIL_EXPAND3(VN_DETAIL_EXPAND3(__VA_ARGS__))))
#define VN_DETAIL_EXPAND3(...) \
    VN_DETAIL_EXPAND2(VN_DETAIL_EXPAND2(VN_DETAIL_EXPAND2(VN_DETAIL_EXPAND2(__VA_ARGS__))))
#define VN_DETAIL_EXPAND2(...) \
    VN_DETAIL_EXPAND1(VN_DETAIL_EXPAND1(VN_DETAIL_EXPAND1(VN_DETAIL_EXPAND1(__VA_ARGS__))))
#define VN_DETAIL_EXPAND1(...) __VA_ARGS__
#define VN_DETAIL_FOR_EACH(macro, ...) \
    __VA_OPT__(VN_DETAIL_EXPAND(VN_DETAIL_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define VN_DETAIL_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(, VN_DETAIL_FOR_EACH_AGAIN VN_DETAIL_PARENS(macro, __VA_ARGS__))
#define VN_DETAIL_FOR_EACH_AGAIN() VN_DETAIL_FOR_EACH_STEP

#define VN_DETAIL_SMART_ENUM_TEXT(entry) #entry
#define VN_DETAIL_SMART_ENUM_VALUE(entry) (::SmartEnum::Detail::IgnoreAssign<Value>)entry

/// Declares the smart enumeration `Name` over the integer type `Underlying` with the given entries (see the
/// file comment). Every entry needs a name; the definition text gets its trailing comma by itself.
#define VN_SMART_ENUM(Name, Underlying, ...)                                                                \
    class Name {                                                                                            \
    public:                                                                                                 \
        enum Value : Underlying { __VA_ARGS__ };                                                            \
        using UnderlyingType = Underlying;                                                                  \
                                                                                                            \
        static constexpr const char* kTypeName = #Name;                                                     \
        static constexpr std::array kRawEntries = {                                                         \
            VN_DETAIL_FOR_EACH(VN_DETAIL_SMART_ENUM_TEXT, __VA_ARGS__)};                                    \
        static constexpr std::size_t kCount = kRawEntries.size();                                           \
        static constexpr std::array<Value, kCount> kValues = {                                              \
            VN_DETAIL_FOR_EACH(VN_DETAIL_SMART_ENUM_VALUE, __VA_ARGS__)};                                   \
        static constexpr std::size_t kDefinitionSize =                                                      \
            ::SmartEnum::Detail::DefinitionLength(kRawEntries) + 1;                                         \
        static constexpr std::array<char, kDefinitionSize> kDefinitionText =                                \
            ::SmartEnum::Detail::JoinEntries<kDefinitionSize>(kRawEntries);                                 \
        static_assert(::SmartEnum::Detail::EveryEntryHasAName(kRawEntries),                                 \
                      "an entry of " #Name " has no name");                                                 \
                                                                                                            \
        constexpr Name() noexcept = default;                                                                \
        constexpr Name(Value v) noexcept : value(v) {}                                                      \
        constexpr operator Value() const noexcept { return value; }                                         \
                                                                                                            \
        /** The entries as written ("Column = YGFlexDirectionColumn"), in declaration order. */             \
        [[nodiscard]] static constexpr std::span<const char* const, kCount> RawEntries() noexcept {         \
            return kRawEntries;                                                                             \
        }                                                                                                   \
        /** The definition text as declared: every raw entry followed by ",". */                            \
        [[nodiscard]] static constexpr std::string_view DefinitionText() noexcept {                         \
            return {kDefinitionText.data(), kDefinitionSize - 1};                                           \
        }                                                                                                   \
        [[nodiscard]] static constexpr std::span<const Value, kCount> Values() noexcept { return kValues; } \
        [[nodiscard]] static constexpr std::size_t Count() noexcept { return kCount; }                      \
                                                                                                            \
        /** Builds the names once; every later call only reads the flag. Any thread. */                     \
        static void EnsureNames() noexcept {                                                                \
            ::SmartEnum::EnsureNames(initialised, kRawEntries, names, nameStorage);                         \
        }                                                                                                   \
        /** The name of the first enumerator, in declaration order, with this value; nullptr when none. */  \
        [[nodiscard]] static const char* NameOf(Underlying v) noexcept {                                    \
            EnsureNames();                                                                                  \
            for (std::size_t i = 0; i < kCount; ++i) {                                                      \
                if (kValues[i] == v) return names[i];                                                       \
            }                                                                                               \
            return nullptr;                                                                                 \
        }                                                                                                   \
        /** The first enumerator whose name is the whole text, ASCII case ignored; empty when none. */      \
        [[nodiscard]] static constexpr std::optional<Name> FromName(std::string_view text) noexcept {       \
            for (std::size_t i = 0; i < kCount; ++i) {                                                      \
                if (::SmartEnum::NameEquals(kRawEntries[i], text)) return Name(kValues[i]);                \
            }                                                                                               \
            return std::nullopt;                                                                            \
        }                                                                                                   \
        /** As above for a C text; a null pointer names nothing. */                                         \
        [[nodiscard]] static constexpr std::optional<Name> FromName(const char* text) noexcept {            \
            if (text == nullptr) return std::nullopt;                                                       \
            return FromName(std::string_view(text));                                                        \
        }                                                                                                   \
        /** All names in declaration order (the choices the design tools offer). Allocates. */              \
        [[nodiscard]] static std::vector<std::string> Names() {                                             \
            EnsureNames();                                                                                  \
            return {names.begin(), names.end()};                                                            \
        }                                                                                                   \
                                                                                                            \
    private:                                                                                                \
        static inline std::array<char, kDefinitionSize> nameStorage = kDefinitionText;                      \
        static inline std::array<const char*, kCount> names{};                                              \
        static inline std::atomic<bool> initialised{false};                                                 \
        /* Builds the names while the program loads, before any thread of it runs. */                       \
        static inline const bool namesBuiltAtLoad = (EnsureNames(), true);                                  \
                                                                                                            \
        Value value{};                                                                                      \
    }
