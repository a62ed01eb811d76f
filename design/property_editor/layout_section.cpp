/*
 * Works out what the layout section shows and carries out its key, load and save actions, without
 * touching a widget. Describe turns the edited windows into a State, whose saveTooltip and
 * layoutKeySet fit the parameters of DescribeSaveButton, which adds the override folder's say. A
 * chosen file becomes a key in KeyFromChosenFile, and CommitKey stores a key on a window.
 * LoadLayout reloads the edited window itself, while SaveLayout first asks SaveTarget whose file
 * to write. Nothing is kept here between calls: the state lives in the windows.
 */
#include "design/property_editor/layout_section.h"

#include <algorithm>
#include <array>

#include "design/property_editor/row_tools.h"
#include "ui/core/window/design_interface.h"

namespace UI::LayoutSection {
namespace {

struct OriginTexts {
    const char* text;
    const char* tooltip;
};
// Indexed by the design role, so the order is fixed: role 2 must stay "Save children separately",
// the one CommitKey sets for a key.
constexpr std::array<OriginTexts, 5> kOrigins{{
    {"Save", "This window serializes the geometry of all its children to a layout file."},
    {"Save with root geometry",
     "This window serializes its own geometry and the geometry of all its children to a layout file."},
    {"Save children separately",
     "This window serializes its children's geometries to a different layout file than its own."},
    {"Save children only", "This window serializes its children's geometries, but not its own."},
    {"No save", "This window never serializes its geometry."},
}};

constexpr const char* kNoKeyTooltip = "Set Layout Key to save layout file";
constexpr const char* kSaveTooltip = "Save Layout File";
constexpr const char* kReparentRefused = "Select one or more dynamically created windows to reparent them";

[[nodiscard]] bool InRange(int32_t origin) {
    return origin >= 0 && origin < int32_t(kOrigins.size());
}

}  // namespace

String OriginText(int32_t origin) {
    return InRange(origin) ? String(kOrigins[origin].text) : String("");
}
String OriginTooltip(int32_t origin) {
    return InRange(origin) ? String(kOrigins[origin].tooltip) : String("");
}

State Describe(std::span<Tamsel::DesignInterface* const> edited) {
    State state;
    if (edited.empty() || edited.front() == nullptr) {
        state.saveTooltip = "No Window selected";
        return state;
    }
    const Tamsel::DesignInterface& first = *edited.front();
    const Tamsel::DesignInterface* parent = first.GetParent();
    // Compares with the first window's parent, where null counts as a parent too: two top-level
    // windows agree. A null entry fails the test, which gives the section its multiple-parents
    // form.
    const bool oneParent = std::ranges::all_of(
        edited, [&](const Tamsel::DesignInterface* w) { return w != nullptr && w->GetParent() == parent; });
    if (!oneParent) {
        state.parentCaption = "Multiple parents";
        state.saveTooltip = "Cannot Save layout with multiple windows selected";
    } else {
        state.parentCaption =
            String("Select Parent: ") + (parent != nullptr ? parent->GetName() : String("none"));
        state.parentEnabled = true;
        // With several siblings the key shown is the first window's alone.
        const std::optional<String> key = first.GetLayoutKey();
        state.keyText = key.value_or(String(""));
        state.keyEnabled = true;
        state.loadEnabled = state.layoutKeySet = key.has_value();
        state.saveTooltip = key ? kSaveTooltip : kNoKeyTooltip;
    }

    state.reparentShown = true;
    // Set before the origin check, so the early return below leaves the button shown but disabled,
    // with this reason.
    state.reparentTooltip = kReparentRefused;
    const int32_t origin = first.GetDesignRole();
    const bool oneOrigin = std::ranges::all_of(edited, [&](const Tamsel::DesignInterface* w) {
        return w != nullptr && w->GetDesignRole() == origin;
    });
    if (!oneOrigin) {
        state.originText = "Multiple dynamic layouts";
        return state;
    }
    const bool dynamic = first.IsCreatedDynamically();
    state.originText =
        String("Dynamic layout: ") + OriginText(origin) + (dynamic ? " : Created From Layout" : "");
    state.originTooltip = OriginTooltip(origin);
    state.reparentEnabled = dynamic;
    if (dynamic) state.reparentTooltip = "Reparent the chosen windows";
    return state;
}

SaveButton DescribeSaveButton(bool overrideFolderSet, bool layoutKeySet, const String& saveTooltip) {
    if (!overrideFolderSet)
        return {false, "Set Resource Override Folder to specify where to save layout files"};
    return {layoutKeySet, saveTooltip};
}

String KeyFromChosenFile(const String& chosenPath, const String& root, const String& media,
                         const String& layouts) {
    RowTools::ResourcePath chosen = RowTools::RelativeToOverride(chosenPath, root, media);
    String& key = chosen.path;
    if (chosen.belowRoot && !layouts.IsEmpty() && key.StartsWith(layouts))
        key.Remove(0, layouts.Length() + 1);
    // ".layout" has 7 characters: "UI/Layout/K.layout" first loses the 10 of "UI/Layout/" and then
    // these 7, leaving "K".
    if (key.EndsWith(".layout")) key.Truncate(key.Length() - 7);
    return key;
}

std::expected<void, String> CommitKey(Tamsel::DesignInterface& window, const String& key) {
    // The key goes first: when the window refuses it, the design role has not been touched yet.
    if (!window.SetLayoutKey(key))
        return std::unexpected(String("Layout key refused (it must name a file below the layout folder): ") +
                               key);
    window.SetDesignRole(key.IsEmpty() ? 0 : 2);
    return {};
}

Tamsel::DesignInterface* SaveTarget(Tamsel::DesignInterface& window) {
    // Starts at the parent, so a keyed ancestor wins over the window's own key; the walk ends at a
    // top-level window, whose parent is null.
    for (Tamsel::DesignInterface* up = window.GetParent(); up != nullptr; up = up->GetParent())
        if (up->GetLayoutKey()) return up;
    return window.GetLayoutKey() ? &window : nullptr;
}

std::expected<FileOutcome, String> LoadLayout(std::span<Tamsel::DesignInterface* const> edited) {
    // Nothing is a success value, so the caller gets an error only when a reload was tried and
    // failed.
    if (edited.size() != 1 || edited.front() == nullptr) return FileOutcome::Nothing;
    Tamsel::DesignInterface& window = *edited.front();
    if (window.ReloadLayout()) return FileOutcome::Done;
    return std::unexpected(String("The layout file \"") + window.GetLayoutKey().value_or(String("")) +
                           "\" did not load; the windows are unchanged");
}

std::expected<FileOutcome, String> SaveLayout(std::span<Tamsel::DesignInterface* const> edited) {
    if (edited.size() != 1 || edited.front() == nullptr) return FileOutcome::Nothing;
    Tamsel::DesignInterface* target = SaveTarget(*edited.front());
    if (target == nullptr) return FileOutcome::Nothing;
    if (target->SaveLayout(true)) return FileOutcome::Done;
    // Names the target's key, which may be an ancestor's and not the edited window's.
    return std::unexpected(String("The layout file \"") + target->GetLayoutKey().value_or(String("")) +
                           "\" could not be written (is the resource override folder set?)");
}

}  // namespace UI::LayoutSection
