/*
 * Maps typed reads and writes onto registry values. A name is first split into a key path and a
 * value name, with escaped slashes protected by a placeholder. Reads go through Lookup, which
 * tries the user's hive and then the machine's and accepts a value only if its type, size and
 * content suit the getter; otherwise the getter gives the default. Setters encode to little-endian
 * bytes and pass them to WriteValue, which touches the user's hive alone. Name listings follow
 * their own fall-back, by whole key instead of by value.
 */
#include "controller/config_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/registry/registry_key.h"

namespace Util {
namespace {

using Platform::Registry::Hive;
using Platform::Registry::Key;
using Platform::Registry::ValueType;

// Stands in for an escaped "\/" while separators are rewritten, so a segment may hold a literal "/".
constexpr char kPlaceholder = '\x07';

// "\/" -> placeholder, then "\" -> "/": the form in which names and paths are split.
String ToSlashForm(const String& text) {
    // The escape must be replaced first: once "\" has become "/", an escaped slash could not be
    // told from a separator. For example, a\/b\c becomes a, placeholder, b/c, which splits into
    // two segments.
    return text.Replace("\\/", String(std::string(1, kPlaceholder))).ReplaceChar('\\', '/');
}

// Back to the registry's form: "/" -> "\", placeholder -> literal "/".
String ToKeyForm(const String& slashed) {
    // The order matters here too: restoring the placeholder first would turn the literal slashes
    // into separators.
    return slashed.ReplaceChar('/', '\\').ReplaceChar(kPlaceholder, '/');
}

// What a read accepts: one registry type and, for the fixed-size kinds, one byte count.
struct Acceptable {
    ValueType type;
    std::optional<size_t> size;
    // A plain function pointer keeps the type usable in constexpr constants, so a check cannot
    // capture anything.
    bool (*check)(const std::vector<uint8_t>&) = nullptr;  // further condition on the bytes
};

constexpr Acceptable kDword{ValueType::Dword, 4};
constexpr Acceptable kQword{ValueType::Qword, 8};
// With no size set, an empty text is accepted as found, which ends the search before the machine's
// hive.
constexpr Acceptable kText{ValueType::Sz, std::nullopt};
constexpr Acceptable kBytes{ValueType::Binary, std::nullopt};

template <class T>
std::array<uint8_t, sizeof(T)> LittleEndian(T value) {
    std::array<uint8_t, sizeof(T)> bytes{};
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Widening to 64 bits first keeps shifts of up to 56 defined for every width used here.
        // The 16-bit value 0x0041 gives the bytes 41 00 on any host.
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return bytes;
}

template <class T>
T FromLittleEndian(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    // Stops at the shorter of the type and the block, so absent high bytes count as zero.
    for (size_t i = 0; i < sizeof(T) && i < bytes.size(); ++i) {
        // Without the widening the byte would be promoted to int, too narrow for the upper shifts
        // of an eight-byte value.
        value |= uint64_t{bytes[i]} << (8 * i);
    }
    return static_cast<T>(value);
}

// First four bytes of a block, zero-filled when shorter, as the float they store.
float FloatOf(std::span<const uint8_t> bytes) {
    // The length is capped because first() requires a count within the span. An empty block
    // decodes as 0.0, which is finite, so it reads as a stored zero and not as missing.
    return std::bit_cast<float>(FromLittleEndian<uint32_t>(bytes.first(std::min<size_t>(bytes.size(), 4))));
}

// A NaN or infinity in the file is outside data that must never reach a setting.
constexpr Acceptable kFloat{ValueType::Binary, std::nullopt,
                            [](const std::vector<uint8_t>& bytes) { return std::isfinite(FloatOf(bytes)); }};

// Every failure (no key, no value, wrong type, wrong size, rejected content) gives the same empty
// result, so Lookup can simply go on to the next hive.
std::optional<std::vector<uint8_t>> ReadFrom(Hive hive, const String& keyPath, const String& valueName,
                                             const Acceptable& acceptable) {
    const auto key = Key::Open(hive, keyPath.Utf8());
    if (!key) return std::nullopt;
    auto value = key->Read(valueName.Utf8());
    if (!value || value->type != acceptable.type) return std::nullopt;
    if (acceptable.size && value->data.size() != *acceptable.size) return std::nullopt;
    if (acceptable.check && !acceptable.check(value->data)) return std::nullopt;
    // The data is a member of a local, so without the move it would be copied.
    return std::move(value->data);
}

// UTF-16LE with its terminating NUL, as a REG_SZ holds it.
std::optional<std::vector<uint8_t>> TextBytes(const String& text) {
    // A text that has no wide form yields no bytes, and SetString then leaves the stored value as
    // it was.
    const auto wide = text.ToWide();
    if (!wide) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0;; ++i) {
        const auto unit = LittleEndian(static_cast<uint16_t>(wide[i]));
        bytes.insert(bytes.end(), unit.begin(), unit.end());
        // Tested after the append, so the terminator is stored too: "A" gives 41 00 00 00, and an
        // empty text gives 00 00.
        if (wide[i] == 0) return bytes;
    }
}

// size / 2 UTF-16 units, ended there (an odd last byte is dropped, an embedded NUL ends the text).
String TextOf(const std::vector<uint8_t>& bytes) {
    // The extra zero unit ends the text even when the stored bytes carry no terminator. Five bytes
    // make two units plus that zero.
    std::vector<char16_t> units(bytes.size() / 2 + 1, 0);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units[i / 2] = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return String::FromWide(units.data(), 1);
}

// Appends a sub-path in slash form, with one "/" between unless path is empty or ends with one.
void AppendSubPath(String& path, const String& subPath) {
    // No separator after an empty base: a leading "\" addresses no key.
    if (!path.IsEmpty() && !path.EndsWith("/")) path += '/';
    path += subPath;
}

// The value from the user's hive, else the machine's, when its type and size are acceptable.
std::optional<std::vector<uint8_t>> Lookup(Hive root, const String& keyPath, const String& name,
                                           const Acceptable& acceptable) {
    const String path = ConfigFile::SplitKeyPath(keyPath, name);
    const String valueName = ConfigFile::ValueNameOf(name);
    // An unacceptable user value does not stop the search: if the user's hive holds text where a
    // DWORD is wanted, the machine's DWORD is returned.
    for (const Hive hive : {root, Hive::LocalMachine}) {
        if (auto bytes = ReadFrom(hive, path, valueName, acceptable)) return bytes;
    }
    return std::nullopt;
}

// Splits the name just as Lookup does, so a value is found again under the name it was written
// with.
bool WriteValue(Hive root, const String& keyPath, const String& name, ValueType type,
                std::span<const uint8_t> bytes) {
    const String path = ConfigFile::SplitKeyPath(keyPath, name);
    return Key::CreateAndWrite(root, path.Utf8(), ConfigFile::ValueNameOf(name).Utf8(), type, bytes)
        .has_value();
}

// Key::SubKeyNames or Key::ValueNames.
using Listing = Platform::Registry::Result<std::vector<std::string>> (Key::*)() const;

void ListNames(Hive root, const String& keyPath, const String& subPath, Listing listing,
               std::vector<String>& names) {
    // Cleared before anything can fail, so a missing key leaves an empty list and not the caller's
    // old names.
    names.clear();
    // The sub-path is resolved as a whole key path: "a/b" lists the key b below a.
    String path = ToSlashForm(keyPath);
    // Appending an empty sub-path would leave a trailing separator on the key path.
    if (!subPath.IsEmpty()) AppendSubPath(path, ToSlashForm(subPath));
    const std::string resolved = ToKeyForm(path).Utf8();
    for (const Hive hive : {root, Hive::LocalMachine}) {
        const auto key = Key::Open(hive, resolved);
        if (!key) continue;
        auto found = ((*key).*listing)();
        if (!found) continue;
        for (auto& name : *found) {
            names.emplace_back(std::move(name));
        }
        // The hives are not merged. If the user's key holds A and the machine's holds A and B,
        // only A is listed, although a read of B still finds the machine's value.
        if (!names.empty()) return;
    }
}

}  // namespace

ConfigFile::ConfigFile(const String& path) : keyPath(path.ReplaceChar('/', '\\')) {}

ConfigFile::RootKey ConfigFile::GetRootKey() const {
    return rootKey;
}

uint32_t ConfigFile::GetAccessFlags() const {
    return accessFlags;
}

// Overriding this or GetRootKey changes where CopyValueFrom reads when this store is the source;
// the store's own reads and writes use the fields directly.
String ConfigFile::GetPath() const {
    return keyPath;
}

String ConfigFile::SplitKeyPath(const String& basePath, const String& name) {
    String path = ToSlashForm(basePath);
    const String slashedName = ToSlashForm(name);
    // With base A\B, the name "Palette/CustomPaletteEnable" has its last separator at 7, so
    // "Palette" is appended and the result is A\B\Palette. A name without a separator leaves the
    // base path as it is.
    if (const auto last = slashedName.Utf8().rfind('/'); last != std::string::npos) {
        AppendSubPath(path, slashedName.Left(static_cast<uint32_t>(last)));
    }
    return ToKeyForm(path);
}

String ConfigFile::ValueNameOf(const String& name) {
    const String slashed = ToSlashForm(name);
    const auto last = slashed.Utf8().rfind('/');
    // No separator means the whole name is the value name; an escaped slash comes back as a
    // literal one here.
    if (last == std::string::npos) return slashed.ReplaceChar(kPlaceholder, '/');
    // For "a/" the separator is the last character, so nothing is left to name a value.
    if (last + 1 == slashed.Length()) return String();
    return slashed.Mid(static_cast<uint32_t>(last + 1)).ReplaceChar(kPlaceholder, '/');
}

void ConfigFile::GetSubKeyNames(std::vector<String>& names, const String& subPath) const {
    ListNames(rootKey, keyPath, subPath, &Key::SubKeyNames, names);
}

void ConfigFile::GetValueNames(std::vector<String>& names, const String& subPath) const {
    ListNames(rootKey, keyPath, subPath, &Key::ValueNames, names);
}

String ConfigFile::GetString(const String& name, const String& defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kText);
    if (!bytes) return defaultValue;
    String text = TextOf(*bytes);
    // An empty text, stored or decoded, gives the default.
    return text.IsEmpty() ? defaultValue : text;
}

void ConfigFile::SetString(const String& name, const String& text) {
    if (const auto bytes = TextBytes(text)) (void)WriteValue(rootKey, keyPath, name, ValueType::Sz, *bytes);
}

float ConfigFile::GetFloat(const String& name, float defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kFloat);
    return bytes ? FloatOf(*bytes) : defaultValue;
}

// 1.0 is stored as 00 00 80 3F. A NaN or infinity is written as given, but GetFloat will then pass
// over it.
void ConfigFile::SetFloat(const String& name, float value) {
    (void)WriteValue(rootKey, keyPath, name, ValueType::Binary, LittleEndian(std::bit_cast<uint32_t>(value)));
}

bool ConfigFile::GetBool(const String& name, bool defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kDword);
    return bytes ? FromLittleEndian<uint32_t>(*bytes) != 0 : defaultValue;
}

bool ConfigFile::SetBool(const String& name, bool value) {
    return WriteValue(rootKey, keyPath, name, ValueType::Dword, LittleEndian(uint32_t{value ? 1u : 0u}));
}

int32_t ConfigFile::GetInt(const String& name, int32_t defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kDword);
    return bytes ? FromLittleEndian<int32_t>(*bytes) : defaultValue;
}

bool ConfigFile::SetInt(const String& name, int32_t value) {
    return WriteValue(rootKey, keyPath, name, ValueType::Dword, LittleEndian(static_cast<uint32_t>(value)));
}

// GetInt reads the same four bytes as signed: 4294967295 written by SetUInt comes back from GetInt
// as -1.
uint32_t ConfigFile::GetUInt(const String& name, uint32_t defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kDword);
    return bytes ? FromLittleEndian<uint32_t>(*bytes) : defaultValue;
}

bool ConfigFile::SetUInt(const String& name, uint32_t value) {
    return WriteValue(rootKey, keyPath, name, ValueType::Dword, LittleEndian(value));
}

// Needs a QWORD, so a number written by SetInt is not found here and gives the default.
int64_t ConfigFile::GetInt64(const String& name, int64_t defaultValue) const {
    const auto bytes = Lookup(rootKey, keyPath, name, kQword);
    return bytes ? FromLittleEndian<int64_t>(*bytes) : defaultValue;
}

void ConfigFile::SetInt64(const String& name, int64_t value) {
    (void)WriteValue(rootKey, keyPath, name, ValueType::Qword, LittleEndian(static_cast<uint64_t>(value)));
}

void ConfigFile::GetBinary(const String& name, std::vector<uint8_t>& bytes) const {
    auto found = Lookup(rootKey, keyPath, name, kBytes);
    // The caller's vector is replaced in both cases, so a missing value and a stored empty block
    // look the same.
    bytes = found ? std::move(*found) : std::vector<uint8_t>();
}

bool ConfigFile::SetBinary(const String& name, const std::vector<uint8_t>& bytes) {
    // A registry value counts its bytes in 32 bits; a cut block must not be stored as if whole.
    if (bytes.size() > UINT32_MAX) return false;
    // The cast cannot lose bits after the size check above.
    return SetBinaryData(name, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ConfigFile::SetBinaryData(const String& name, const uint8_t* data, uint32_t count) {
    // Null with a zero count is let through, since it forms a valid empty span and stores an empty
    // value.
    if (data == nullptr && count != 0) return false;
    return WriteValue(rootKey, keyPath, name, ValueType::Binary, std::span(data, count));
}

// Removes the user's value alone, so a machine-wide value of the same name shows through again on
// the next read.
void ConfigFile::DeleteValue(const String& name) {
    if (auto key = Key::Open(rootKey, SplitKeyPath(keyPath, name).Utf8(), Key::Mode::Write)) {
        (void)key->DeleteValue(ValueNameOf(name).Utf8());
    }
}

void ConfigFile::DeleteKey(const String& name) {
    // Opens the parent key, because the last segment, which ValueNameOf returns, names the sub-key
    // to delete.
    if (auto key = Key::Open(rootKey, SplitKeyPath(keyPath, name).Utf8(), Key::Mode::Write)) {
        (void)key->DeleteSubKey(ValueNameOf(name).Utf8());
    }
}

// Goes round Lookup and its type checks, so a value of any type can be copied. When the source
// lacks the value, this store keeps what it had.
void ConfigFile::CopyValueFrom(const String& name, const ConfigFile& source) {
    const auto from = Key::Open(source.GetRootKey(), SplitKeyPath(source.GetPath(), name).Utf8());
    if (!from) return;
    const auto value = from->Read(ValueNameOf(name).Utf8());
    if (!value) return;
    (void)WriteValue(rootKey, keyPath, name, value->type, value->data);
}

}  // namespace Util
