/*
 * Holds the palette's lookups and moves its four maps to and from a settings store. Each entry is
 * saved as one value under the key path, its name led by a prefix that tells which map it belongs
 * to; loading reads the prefix back to choose the map and the reader. A separate flag says whether
 * a saved palette is in use: saving sets it, clearing resets it, and loading stops at once without
 * it.
 */
#include "ui/core/window/palette.h"

#include <array>
#include <functional>

#include "controller/config_file.h"
#include "properties/classic_value_types.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"

namespace UI {

std::optional<Colour> Palette::GetEntry(const String& name) const {
    const auto found = colours.find(name);
    return found == colours.end() ? std::nullopt : std::optional<Colour>(found->second);
}

void Palette::SetEntry(const String& name, std::optional<int32_t> value) {
    if (value) integers[name] = *value;
    else integers.erase(name);
}

void Canvas::SetPaletteInt(const String& name, std::optional<int32_t> value) { palette->SetEntry(name, value); }

namespace {

enum class SavedKind { Colour, Alpha, Bool, Int };

struct SavedPrefix {
    SavedKind kind;
    const char* text;
};

// Matched case-sensitively, in this order.
constexpr std::array<SavedPrefix, 4> kPrefixes{{
    {SavedKind::Colour, "Color."},
    {SavedKind::Alpha, "Alpha."},
    {SavedKind::Bool, "Bool."},
    {SavedKind::Int, "Int."},
}};

// Null means the value belongs to no palette map: loading skips it and clearing leaves it in the
// store.
const SavedPrefix* PrefixOf(const String& valueName) {
    for (const SavedPrefix& prefix : kPrefixes)
        if (valueName.StartsWith(String(prefix.text))) return &prefix;
    return nullptr;
}

// The store reads "/" in a value name as a sub-key; escaped, an entry named "a/b" stays one value.
String ValuePath(const String& keyPath, const String& valueName) {
    return keyPath + "/" + valueName.Replace(String("/"), String("\\/"));
}

// The prefix is joined on before the escaping, so colour "a/b" becomes the value name "Color.a\/b"
// below the key path.
String ValuePath(const String& keyPath, const char* prefix, const String& entryName) {
    return ValuePath(keyPath, String(prefix) + entryName);
}

// The store answers a missing value, or one of another type, with the default: two different defaults
// tell such a value from a stored one, so it is skipped rather than loaded as 0.
template <class T, class Read>
std::optional<T> ReadStored(Read read, T first, T second) {
    const T value = read(first);
    // A missing value read with defaults 0 and 1 gives 0, then 1, and is dropped; a stored 0 gives
    // 0 both times and is kept.
    if (value != read(second)) return std::nullopt;
    return value;
}

// The wait cursor while the registry is read or written; the arrow comes back at the end, also on a throw.
class WaitCursor {
public:
    WaitCursor() { Native::Platform().SetCursor(CursorSpec(Cursor::CursorShape::Hourglass).GetNativeCursor()); }

private:
    // As a member it is built before the constructor's body sets the hourglass, and destroyed when
    // the scope is left.
    ScopedCursor restore{CursorSpec()};
};

}  // namespace

// Merges the stored values into the current palette: entries the store does not name keep their
// values. Returns false when the flag is off or no value name has a palette prefix.
bool Canvas::LoadPalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath) {
    if (!settings.GetBool(enableName, false)) return false;
    const WaitCursor wait;
    std::vector<String> valueNames;
    settings.GetValueNames(valueNames, keyPath);
    bool found = false;
    for (const String& valueName : valueNames) {
        const SavedPrefix* prefix = PrefixOf(valueName);
        if (prefix == nullptr) continue;
        // Set before the value is read, so a palette whose values are all unreadable still counts
        // as found.
        found = true;
        // "Int.Gap" loses its 4 prefix characters and gives "Gap". The entry keeps its plain name;
        // only the path is escaped.
        const String entry = valueName.Mid(static_cast<uint32_t>(String(prefix->text).Length()));
        const String path = ValuePath(keyPath, valueName);
        switch (prefix->kind) {
            case SavedKind::Colour: {
                const auto colour = UI::ColorFromString(settings.GetString(path, String("")));
                // Text that does not parse as a colour leaves an existing entry as it was.
                if (colour.IsValid()) palette->colours[entry] = colour.Value();
                break;
            }
            case SavedKind::Alpha: {
                const auto read = [&](int32_t fallback) { return settings.GetInt(path, fallback); };
                // A stored 300 keeps its low 8 bits: 44.
                if (const auto alpha = ReadStored<int32_t>(read, 0, 1)) SetPaletteAlpha(entry, uint8_t(*alpha & 0xFF));
                break;
            }
            case SavedKind::Bool: {
                const auto read = [&](bool fallback) { return settings.GetBool(path, fallback); };
                if (const auto value = ReadStored<bool>(read, false, true)) SetPaletteBool(entry, *value);
                break;
            }
            case SavedKind::Int: {
                const auto read = [&](uint32_t fallback) { return settings.GetUInt(path, fallback); };
                // Undoes the unsigned cast made on saving: -1 is stored as 4294967295 and comes
                // back as -1.
                if (const auto bits = ReadStored<uint32_t>(read, 0, 1)) palette->SetEntry(entry, int32_t(*bits));
                break;
            }
        }
    }
    return found;
}

// Adds and overwrites but deletes nothing, so an entry since removed from the palette stays in the
// store and loads again unless ClearSavedPalette ran first. That call also turns the flag off, so
// it has to come before this one.
void Canvas::SavePalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath) const {
    const WaitCursor wait;
    settings.SetBool(enableName, true);
    for (const auto& [name, colour] : palette->colours)
        settings.SetString(ValuePath(keyPath, "Color.", name), UI::ColorToString(colour, true));
    for (const auto& [name, alpha] : palette->alphas) settings.SetInt(ValuePath(keyPath, "Alpha.", name), alpha);
    for (const auto& [name, value] : palette->bools) settings.SetBool(ValuePath(keyPath, "Bool.", name), value);
    for (const auto& [name, value] : palette->integers)
        settings.SetUInt(ValuePath(keyPath, "Int.", name), static_cast<uint32_t>(value));
}

// Touches just the store; the palette in memory keeps its entries. The names are collected before
// the first deletion, so deleting does not disturb the listing.
void Canvas::ClearSavedPalette(Util::ConfigFile& settings, const String& enableName, const String& keyPath) {
    settings.SetBool(enableName, false);
    std::vector<String> valueNames;
    settings.GetValueNames(valueNames, keyPath);
    for (const String& valueName : valueNames)
        if (PrefixOf(valueName) != nullptr) settings.DeleteValue(ValuePath(keyPath, valueName));
}

}  // namespace UI
