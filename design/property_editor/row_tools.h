#pragma once

// The property rows' tools, apart from their buttons and menus: the key-path menus (">" offers the key
// paths a row's property accepts, "$" those it can follow as "$react(PATH)"), the resource-relative path of
// a chosen file, and the colour-picking session that writes the picker's colour to the row it was opened
// on. UI thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vnbase/util/string.h"

namespace Controller {
class KeyValueCoding;
}
namespace Util {
class PropertyHolder;
class PropertySerializer;
}  // namespace Util

namespace UI::RowTools {

// ---- key-path menus ---------------------------------------------------------------------------------------

/// One menu entry: an item, or a submenu (which, chosen itself, applies its own path too).
struct MenuEntry {
    String title;  ///< the key
    String text;   ///< what choosing it applies
    std::vector<MenuEntry> submenu;
};

using ValueFilter = std::function<bool(const std::any& value)>;
using PathText = std::function<String(const String& path)>;

/// Nested objects deeper than this are left out, so a tree that holds itself still gives a finite menu.
inline constexpr int kMaxMenuDepth = 16;

/// One entry per key in the key map's order: a nested object becomes a submenu when something below it is
/// offered, any other value an item when `filter` accepts it. Null object: no entries.
[[nodiscard]] std::vector<MenuEntry> BuildKeyPathMenu(Controller::KeyValueCoding* object,
                                                      const String& prefix, const ValueFilter& filter,
                                                      const PathText& text);

/// "$react(PATH)".
[[nodiscard]] String ReactText(const String& path);

/// Whether the holder's property accepts the value as its key-path target: a "KeyPath" property through its
/// own filter, any other through its type's key-path design-aid predicate. False without the property, its
/// own type name or a predicate.
[[nodiscard]] bool AcceptsKeyPathValue(const Util::PropertyHolder* holder, const String& name,
                                       const Util::PropertySerializer& serializer, const std::any& value);
/// Whether every holder's property can follow the value (true for none).
[[nodiscard]] bool CanBindValueReporter(std::span<const Util::PropertyHolder* const> holders,
                                        const String& name, const Util::PropertySerializer& serializer,
                                        const std::any& value);

// ---- chosen files -----------------------------------------------------------------------------------------

struct ResourcePath {
    String path;
    bool belowRoot = false;
};

/// The chosen file's path below `root` (the absolute override folder with its trailing "/", compared ignoring
/// ASCII case), past the media folder; outside it the text after the media folder, else the absolute path.
[[nodiscard]] ResourcePath RelativeToOverride(const String& chosenPath, const String& root,
                                              const String& media);

// ---- colour picking ---------------------------------------------------------------------------------------

/// What the swatch's colour becomes in the row's serialized edit: "RRGGBB", ".AA" behind below full alpha.
[[nodiscard]] String ColorText(uint32_t colour);

/// The row a colour picker was opened on, named by property and type, so a colour picked after the rows
/// changed under it never lands on another property.
class ColorPickSession {
public:
    void Open(uint32_t row, const String& name, const String& typeName, uint32_t colourBefore);
    /// Picking ends without writing (the selection or the rows changed).
    void End() { picking = false; }
    [[nodiscard]] bool IsPicking() const noexcept { return picking; }
    [[nodiscard]] uint32_t ColourBefore() const noexcept { return before; }
    /// The row to write to while picking, when entry `row` of the rows still names the same property with the
    /// same type; none otherwise.
    [[nodiscard]] std::optional<uint32_t> Target(std::span<const String> rowNames,
                                                 std::span<const String> rowTypes) const;

private:
    bool picking = false;
    uint32_t row = 0;
    String name;
    String typeName;
    uint32_t before = 0;
};

}  // namespace UI::RowTools
