#pragma once

// The rows of the property editor, apart from its widgets: which properties all edited windows share (same
// type name), the text each column shows for them, and how an edited text, a variable choice or a clear
// reaches every edited window's property holder. The editor window fills its widgets from these rows.
//
// Two columns: the serialized one shows and writes the stored value (what stylesheets and layout files set;
// a write marks the property overridden), the live one the current value (a write marks nothing).
//
// UI thread only. Nothing here throws; a text a type cannot read changes nothing on that window.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {
class PropertyHolder;
class PropertySerializer;
class StyleSheet;
}  // namespace Util

namespace UI::PropertyRows {

/// Shown when the edited windows hold different values or variables; never applied.
inline constexpr const char* kMixedText = "[\xE2\x80\xA6]";
/// Shown when no value text could be read.
inline constexpr const char* kNoValueText = "--";
/// The first item of every variable combo box: no variable.
inline constexpr const char* kNoVariableText = "[NONE]";
/// At most this many rows are shown; the editor makes their widgets up front.
inline constexpr uint32_t kMaxRows = 96;

enum class Column : int { Serialized = 0, Live = 1 };

/// One property name in one column, merged over the edited windows.
struct PropertySummary {
    String typeName;         ///< the type the text was read under; the serializer's key ("Class" for classes)
    String displayTypeName;  ///< the property's own type name when it has one, else typeName
    String valueText = kNoValueText;
    String variableReference;  ///< serialized: "var(NAME)", empty when unbound; live: always empty
    bool overridden = false;   ///< serialized: the flag on the last window read; live: false
    uint32_t windowCount = 0;  ///< how many edited windows have the property under typeName
};

/// Keyed by the name's UTF-8 bytes, so the rows come in byte order.
using SummaryMap = std::map<std::string, PropertySummary>;

/// A null holder (a window without one) is skipped. A property the first window lacks gets no record; one
/// another window holds under a different type name leaves the record as the first windows made it.
[[nodiscard]] SummaryMap CollectProperties(std::span<Util::PropertyHolder* const> holders, Column column,
                                           const Util::PropertySerializer& serializer,
                                           const Util::StyleSheet* styleSheet);

struct Row {
    String name;
    PropertySummary summary;
};

/// The records every one of `windowCount` windows shares, in name order, at most kMaxRows.
[[nodiscard]] std::vector<Row> SharedRows(const SummaryMap& summaries, uint32_t windowCount);

/// "NAME (TYPE)".
[[nodiscard]] String RowLabel(const Row& row);

/// What one shown row's widgets show. An enumeration type shows a combo box of its names instead of the
/// edit; a row bound to a stylesheet variable can be changed only through its variable combo box.
struct RowView {
    String label;
    bool useComboBox = false;
    std::vector<String> comboItems;
    std::optional<uint32_t> comboSelection;  ///< none: no item selected
    String comboPlaceholder;                 ///< the no-selection text: kMixedText for differing values
    String editText;                         ///< also the edit's tooltip

    // Serialized column only.
    std::optional<uint32_t> variableSelection;  ///< in VariableChoices; none: no item selected
    String variablePlaceholder;
    bool bound = false;  ///< disables the value editors and the clear button, hides the tools
    std::optional<uint32_t> swatchColour;  ///< a "Color" row's colour; none: the swatch keeps what it had
    bool showSwatch = false, showKeyPath = false, showValueReporter = false, showBrowse = false;
    bool needsToolColumn = false;
    bool showClear = false;
};

/// The row's view in its column; `variableChoices` as VariableChoices gives them.
[[nodiscard]] RowView DescribeRow(const Row& row, Column column, const Util::PropertySerializer& serializer,
                                  std::span<const String> variableChoices);

/// The variable combo box's items: kNoVariableText, then the stylesheet's variable names in byte order.
[[nodiscard]] std::vector<String> VariableChoices(const Util::StyleSheet* styleSheet);

/// Writes `text` to the property on every holder: serialized, through deserialization (overridden, and a
/// "$react(" text connects); live, as the current value (a binding the text describes is not kept). The
/// "Class" property re-applies the stylesheet. kMixedText writes nothing. The number of holders whose
/// property took the text.
uint32_t ApplyValue(std::span<Util::PropertyHolder* const> holders, const String& name,
                    const String& typeName, const String& text, Column column,
                    Util::PropertySerializer& serializer);

/// Binds the property to a stylesheet variable (the resolved text is written as a serialized value; when
/// the type cannot read it the binding is dropped), or with kNoVariableText unbinds it and re-reads the
/// stylesheet. kMixedText does nothing. The number of holders now bound (or unbound) as chosen.
uint32_t SetVariable(std::span<Util::PropertyHolder* const> holders, const String& name,
                     const String& typeName, const String& choice, Util::PropertySerializer& serializer,
                     const Util::StyleSheet* styleSheet);

/// Drops the overridden flag so the stylesheet value applies; where the stylesheet defines no value the
/// flag stays set. The number of holders that took a stylesheet value.
uint32_t ClearOverride(std::span<Util::PropertyHolder* const> holders, const String& name);

}  // namespace UI::PropertyRows
