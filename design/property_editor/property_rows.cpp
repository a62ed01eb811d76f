/*
 * Turns the property holders of the edited windows into rows of text and carries edits of that
 * text back to the holders. CollectProperties reads entries through ReadProperty and folds later
 * holders into the first one's records with Merge; SharedRows keeps the records whose count
 * matches the number of windows, and DescribeRow turns a row into widget state. ApplyValue,
 * SetVariable and ClearOverride write straight to the holders and touch no summary, so a caller
 * must collect again to see the result. Nothing is kept between calls. The mixed marker travels in
 * the same text fields as real values, which is why the writers test for it first.
 */
#include "design/property_editor/property_rows.h"

#include <algorithm>
#include <any>
#include <optional>
#include <utility>
#include <variant>

#include "properties/classic_value_types.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "properties/style_sheet.h"

namespace UI::PropertyRows {
namespace {

using Util::PropertyHolder;
using Util::PropertySerializer;
using Util::StyleSheet;

// A reference that cannot be resolved reads as empty text.
[[nodiscard]] String Resolve(const StyleSheet* styleSheet, const String& reference) {
    if (styleSheet == nullptr) return String("");
    const auto resolved = styleSheet->ResolveVariables(reference);
    return resolved.IsValid() ? resolved.Value() : String("");
}

// Serves both columns for the class list: the serialized one reads styleValue, the live one value.
// Both are written out under the fixed type name "Class", whatever type name the entry carries.
[[nodiscard]] PropertySummary ReadClass(const PropertyHolder::PropertyEntry& entry, Column column,
                                        const PropertySerializer& serializer) {
    PropertySummary summary;
    summary.typeName = Util::kClassPropertyName;
    // The stored list may be missing (a holder that never took one): that reads as no classes.
    const std::any& held = column == Column::Serialized ? entry.styleValue : entry.value;
    // The pointer form of any_cast gives null for an empty any or another type instead of
    // throwing, which the fallback on the next line relies on.
    const auto* list = std::any_cast<PropertyHolder::ClassList>(&held);
    const std::any value = list != nullptr ? held : std::any(PropertyHolder::ClassList(String("")));
    if (std::optional<String> text = serializer.SerializeValue(summary.typeName, value, std::any()))
        summary.valueText = std::move(*text);
    if (column == Column::Serialized) summary.overridden = entry.overridden;
    return summary;
}

[[nodiscard]] PropertySummary ReadProperty(const String& name, const PropertyHolder::PropertyEntry& entry,
                                           Column column, const PropertySerializer& serializer,
                                           const StyleSheet* styleSheet) {
    if (name == Util::kClassPropertyName) return ReadClass(entry, column, serializer);
    PropertySummary summary;
    switch (column) {
        case Column::Serialized:
            // When the serializer gives nothing, typeName stays empty and the text stays "--", yet
            // the record is still made and the overridden flag still read.
            if (auto written = serializer.SerializeProperty(name, entry)) {
                summary.typeName = written->property.typeName;
                summary.valueText = written->property.valueText;
            }
            summary.overridden = entry.overridden;
            // Must look at the raw text, since the lines below replace it with the resolved one. A
            // stored "var(wide)" with wide = 40 ends as variableReference "var(wide)" and
            // valueText "40". The entry's own reference wins over the text when it has one.
            if (StyleSheet::IsVariableReference(summary.valueText)) {
                summary.variableReference =
                    entry.variableReference.IsValid() ? entry.variableReference.Value() : summary.valueText;
                summary.valueText = Resolve(styleSheet, summary.variableReference);
            }
            break;
        case Column::Live:
            summary.typeName = entry.typeName.IsValid() ? entry.typeName.Value() : String("");
            if (auto text = serializer.SerializeValue(summary.typeName, entry.value, entry.scratch))
                summary.valueText = std::move(*text);
            break;
    }
    // The two type names can differ: Merge and the serializer go by typeName, while the row label
    // and the KeyPath and Image tools go by this one.
    summary.displayTypeName = entry.typeName.IsValid() ? entry.typeName.Value() : summary.typeName;
    return summary;
}

// Expects both sides to have the same typeName. Mixed text sticks: with values 5, 7, 5 the second
// read sets the marker, and the third differs from the marker and sets it again.
void Merge(PropertySummary& record, const PropertySummary& read) {
    if (record.valueText != read.valueText) record.valueText = kMixedText;
    if (record.variableReference != read.variableReference) record.variableReference = kMixedText;
    record.overridden = read.overridden;
    ++record.windowCount;
}

}  // namespace

SummaryMap CollectProperties(std::span<PropertyHolder* const> holders, Column column,
                             const PropertySerializer& serializer, const StyleSheet* styleSheet) {
    SummaryMap records;
    bool first = true;
    for (PropertyHolder* holder : holders) {
        // A null holder does not use up the first turn, so the first holder that exists decides
        // which names get records.
        if (holder == nullptr) continue;
        for (const auto& [name, entry] : holder->GetProperties()) {
            PropertySummary read = ReadProperty(name, entry, column, serializer, styleSheet);
            const auto found = records.find(name.Utf8());
            if (found == records.end()) {
                if (!first) continue;  // only the first window's properties can be common to all
                read.windowCount = 1;
                records.emplace(name.Utf8(), std::move(read));
            } else if (found->second.typeName == read.typeName) {
                // On a type mismatch nothing is merged and windowCount falls behind, which is how
                // SharedRows later drops the property.
                Merge(found->second, read);
            }
        }
        // Cleared only after the whole holder has been read; clearing it inside the inner loop
        // would keep just one property.
        first = false;
    }
    return records;
}

std::vector<Row> SharedRows(const SummaryMap& summaries, uint32_t windowCount) {
    std::vector<Row> rows;
    for (const auto& [name, summary] : summaries) {
        if (rows.size() == kMaxRows) break;
        // windowCount must leave out windows without a holder, as those never raise a record's
        // count; counting them would drop every row.
        if (summary.windowCount != windowCount) continue;
        rows.push_back({String(name), summary});
    }
    return rows;
}

String RowLabel(const Row& row) {
    return row.name + " (" + row.summary.displayTypeName + ")";
}

RowView DescribeRow(const Row& row, Column column, const PropertySerializer& serializer,
                    std::span<const String> variableChoices) {
    const PropertySummary& summary = row.summary;
    RowView view;
    view.label = RowLabel(row);
    const PropertySerializer::DesignAidInfo info = serializer.GetDesignAidInfo(summary.typeName);
    if (const auto* names = std::get_if<PropertySerializer::DesignAidEnumInfo>(&info)) {
        view.useComboBox = true;
        for (const std::string& name : names->names)
            view.comboItems.push_back(String(name));
        // A value that is neither mixed nor among the names leaves both selection and placeholder
        // unset.
        if (summary.valueText == kMixedText) {
            view.comboPlaceholder = kMixedText;
        } else if (const auto found = std::ranges::find(view.comboItems, summary.valueText);
                   found != view.comboItems.end()) {
            view.comboSelection = uint32_t(found - view.comboItems.begin());
        }
    } else {
        view.editText = summary.valueText;
    }
    if (column == Column::Live) return view;

    const String& reference = summary.variableReference;
    // Three states: unbound selects item 0, differing references select nothing and leave bound
    // false so the value stays editable, and one common reference sets bound. For "var(ink)" with
    // choices "[NONE]", "ink" the name is "ink" and the selection 1. A name not in the choices is
    // still bound, with no item selected.
    if (reference.IsEmpty()) {
        view.variableSelection = 0;
    } else if (reference == kMixedText) {
        view.variablePlaceholder = kMixedText;
    } else {
        view.bound = true;
        const String name = StyleSheet::GetVariableName(reference);
        if (const auto found = std::ranges::find(variableChoices, name); found != variableChoices.end())
            view.variableSelection = uint32_t(found - variableChoices.begin());
    }
    if (!view.bound) {
        if (summary.typeName == "Color") {
            // Set even when the text is no colour, so a mixed row keeps its tool column while the
            // swatch stays unset.
            view.needsToolColumn = true;
            if (const auto colour = UI::ColorFromString(summary.valueText); colour.IsValid()) {
                view.swatchColour = colour.Value();
                view.showSwatch = true;
            }
        }
        const bool keyPath = summary.displayTypeName == "KeyPath";
        view.needsToolColumn = view.needsToolColumn || keyPath;
        view.showKeyPath = keyPath || std::holds_alternative<PropertySerializer::DesignAidKVCPathInfo>(info);
        view.showValueReporter = true;
        view.showBrowse = summary.displayTypeName == "Image";
        view.needsToolColumn = view.needsToolColumn || view.showBrowse;
    }
    view.showClear = summary.overridden;
    return view;
}

std::vector<String> VariableChoices(const StyleSheet* styleSheet) {
    // The no-variable item must stay first: DescribeRow selects index 0 for an unbound row.
    std::vector<String> choices{String(kNoVariableText)};
    if (styleSheet != nullptr)
        for (String& name : styleSheet->GetVariableNames())
            choices.push_back(std::move(name));
    return choices;
}

uint32_t ApplyValue(std::span<PropertyHolder* const> holders, const String& name, const String& typeName,
                    const String& text, Column column, PropertySerializer& serializer) {
    // Without this a mixed row's marker, sent back unedited, would be written over the differing
    // values of text properties.
    if (text == kMixedText) return 0;
    uint32_t written = 0;
    for (PropertyHolder* holder : holders) {
        if (holder == nullptr) continue;
        bool took = false;
        switch (column) {
            case Column::Serialized:
                // The notice emits the change signal as it goes out of scope.
                took = serializer.DeserializeProperty(*holder, name, typeName, text).Succeeded();
                break;
            case Column::Live:
                // Only the parsed value is passed on; whatever else the parse result holds is
                // dropped.
                if (auto parsed = serializer.DeserializeValue(typeName, text))
                    took = holder->SetPropertyValue(name, std::move(parsed->value));
                break;
        }
        // Holders are independent: one that refuses the text neither stops the rest nor undoes
        // earlier writes, so the result can lie between 0 and the number of holders.
        if (!took) continue;
        ++written;
        // New classes can bring new values for other properties, so the whole holder is read
        // again: with class "x" setting Width to 10, a Width of 5 becomes 10.
        if (name == Util::kClassPropertyName) holder->UpdatePropertiesFromStyleSheet();
    }
    return written;
}

uint32_t SetVariable(std::span<PropertyHolder* const> holders, const String& name, const String& typeName,
                     const String& choice, PropertySerializer& serializer, const StyleSheet* styleSheet) {
    if (choice == kMixedText) return 0;
    uint32_t done = 0;
    for (PropertyHolder* holder : holders) {
        if (holder == nullptr || holder->FindProperty(name) == nullptr) continue;
        // Counts each holder that has the property, even one that was not bound or for which the
        // stylesheet has no value.
        if (choice == kNoVariableText) {
            (void)holder->ClearPropertyStyleSheetVariable(name);
            (void)holder->UpdatePropertyFromStyleSheet(name);
            ++done;
            continue;
        }
        if (styleSheet == nullptr) continue;
        const std::vector<String> names = styleSheet->GetVariableNames();
        if (std::ranges::find(names, choice) == names.end()) continue;  // a name the stylesheet lacks
        const String reference = String("var(") + choice + ")";
        // What is written is the resolved text, such as "40" for "var(wide)", and the reference is
        // recorded only once the type has accepted it. On refusal an earlier binding is removed
        // too, and the holder is not counted.
        const bool took =
            serializer.DeserializeProperty(*holder, name, typeName, Resolve(styleSheet, reference))
                .Succeeded();
        if (took) {
            (void)holder->SetPropertyStyleSheetVariable(name, reference);
            ++done;
        } else {
            (void)holder->ClearPropertyStyleSheetVariable(name);
        }
    }
    return done;
}

uint32_t ClearOverride(std::span<PropertyHolder* const> holders, const String& name) {
    uint32_t styled = 0;
    for (PropertyHolder* holder : holders) {
        if (holder == nullptr) continue;
        const PropertyHolder::NamedEntry* found = holder->FindProperty(name);
        if (found == nullptr) continue;
        // Copied before the flag is cleared, because found points at the holder's entry and would
        // then no longer tell whether the user had set it.
        const bool wasOverridden = found->second.overridden;
        (void)holder->SetPropertyOverridden(name, false);
        if (holder->UpdatePropertyFromStyleSheet(name)) {
            if (name == Util::kClassPropertyName) holder->UpdatePropertiesFromStyleSheet();
            ++styled;
        } else if (wasOverridden) {
            // The stylesheet has no value for it: keep the value the user set, and keep saving it.
            (void)holder->SetPropertyOverridden(name, true);
        }
    }
    return styled;
}

}  // namespace UI::PropertyRows
