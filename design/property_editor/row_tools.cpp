/*
 * Backs the property rows with free functions and one small session type. Menu building walks a
 * key-value tree recursively and keeps what a caller-supplied filter accepts, while two separate
 * predicates judge whether a value suits a named property. Path trimming and colour text are plain
 * string work. The picking session has to be opened before it yields a row, and it rechecks that
 * row against the current names and types on each request.
 */
#include "design/property_editor/row_tools.h"

#include <algorithm>
#include <variant>

#include "controller/key_value_coding.h"
#include "properties/classic_value_types.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"

namespace UI::RowTools {
namespace {

void AddEntries(Controller::KeyValueCoding& object, const String& prefix, const ValueFilter& filter,
                const PathText& text, int depth, std::vector<MenuEntry>& entries) {
    for (const String& key : object.GetKeyMap()) {
        const std::any value = object.ValueForKey(key);
        const String path = prefix.IsEmpty() ? key : prefix + "." + key;
        if (auto* nested = Controller::HeldPointer<Controller::KeyValueCoding>(value)) {
            // Tested before descending, so items appear at depths 0 to 16 and a nested object met
            // at depth 16 is dropped. Without it a tree that contains itself would recurse without
            // end.
            if (depth >= kMaxMenuDepth) continue;
            MenuEntry submenu{key, path, {}};
            AddEntries(*nested, path, filter, text, depth + 1, submenu.submenu);
            // Pruning follows the recursion, so a branch with nothing accepted vanishes, and so
            // does its parent when nothing else fills it.
            if (!submenu.submenu.empty()) entries.push_back(std::move(submenu));
        } else if (filter && filter(value)) {
            // A null `text` falls back to the plain path, but a null `filter` offers no items and
            // so leaves the whole menu empty.
            entries.push_back({key, text ? text(path) : path, {}});
        }
    }
}

}  // namespace

std::vector<MenuEntry> BuildKeyPathMenu(Controller::KeyValueCoding* object, const String& prefix,
                                        const ValueFilter& filter, const PathText& text) {
    std::vector<MenuEntry> entries;
    if (object != nullptr) AddEntries(*object, prefix, filter, text, 0, entries);
    return entries;
}

String ReactText(const String& path) {
    return String("$react(") + path + ")";
}

bool AcceptsKeyPathValue(const Util::PropertyHolder* holder, const String& name,
                         const Util::PropertySerializer& serializer, const std::any& value) {
    if (holder == nullptr) return false;
    const Util::PropertyHolder::NamedEntry* found = holder->FindProperty(name);
    if (found == nullptr || !found->second.typeName.IsValid()) return false;
    const String& type = found->second.typeName.Value();
    // Decided here alone: without a filter the property refuses every value, and the serializer is
    // not consulted.
    if (type == "KeyPath") return found->second.valueFilter && found->second.valueFilter(value);
    const Util::PropertySerializer::DesignAidInfo info = serializer.GetDesignAidInfo(type);
    const auto* paths = std::get_if<Util::PropertySerializer::DesignAidKVCPathInfo>(&info);
    return paths != nullptr && paths->accepts && paths->accepts(value);
}

bool CanBindValueReporter(std::span<const Util::PropertyHolder* const> holders, const String& name,
                          const Util::PropertySerializer& serializer, const std::any& value) {
    // One holder that is null, lacks the property or cannot bind the value settles the answer for
    // the whole span.
    return std::ranges::all_of(holders, [&](const Util::PropertyHolder* holder) {
        if (holder == nullptr) return false;
        const Util::PropertyHolder::NamedEntry* found = holder->FindProperty(name);
        return found != nullptr && found->second.typeName.IsValid() &&
               serializer.CanBind(found->second.typeName.Value(), value);
    });
}

ResourcePath RelativeToOverride(const String& chosenPath, const String& root, const String& media) {
    ResourcePath result{chosenPath, false};
    String& path = result.path;
    while (path.Length() > 1 && path.EndsWith("/"))
        path.Truncate(path.Length() - 1);
    if (!root.IsEmpty() && path.StartsWith(root, false)) {
        path.Remove(0, root.Length());
        if (path.StartsWith(media, false)) path.Remove(0, media.Length());
        result.belowRoot = true;
    } else if (!media.IsEmpty()) {
        // The optional tests true even for a match at 0. In "/x/Media/knob.png" with "media" the
        // match is at 3, so 3 + 5 + 1 = 9 characters go, the last being the separator, which
        // leaves "knob.png".
        if (const std::optional<uint32_t> at = path.Find(media, false))
            path.Remove(0, *at + media.Length() + 1);
    }
    return result;
}

String ColorText(uint32_t colour) {
    return UI::ColorToString(colour, false);
}

void ColorPickSession::Open(uint32_t openedRow, const String& propertyName, const String& type,
                            uint32_t colourBefore) {
    // Every field is overwritten, so opening again replaces an unfinished session.
    picking = true;
    row = openedRow;
    name = propertyName;
    typeName = type;
    before = colourBefore;
}

std::optional<uint32_t> ColorPickSession::Target(std::span<const String> rowNames,
                                                 std::span<const String> rowTypes) const {
    // Bounds come first because the rows may have shrunk since opening, and the next check indexes
    // both spans.
    if (!picking || row >= rowNames.size() || row >= rowTypes.size()) return std::nullopt;
    // Only the remembered index is compared; a property that moved to another row is not searched
    // for.
    if (rowNames[row] != name || rowTypes[row] != typeName) return std::nullopt;
    return row;
}

}  // namespace UI::RowTools
