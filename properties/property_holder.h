#pragma once

// The named, typed, observable properties of a user-interface object. Each property takes its value from, in
// rising priority: the default given when it is added, the stylesheet classes of its holder, values assigned
// by deserialization (layout files, design tools; these mark it overridden) and values set by code (these
// stop it from following the stylesheet). Values travel as std::any; the holder compares held types and
// never interprets values: text belongs to the PropertySerializer.
//
// UI thread only, no locks. Change signals are emitted synchronously inside the operation that replaces a
// value. Nothing here throws for a missing property or a type mismatch: lookups give empty results, writes
// give false.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "properties/checked_value.h"
#include "properties/fnv1a_hash.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Util {

class StyleSheet;

/// What a deserializer makes of a text: the scratch (what the property keeps beside its value: the text as
/// read, or what owns a binding) first, then the value.
struct PropertyDeserializationResult {
    std::any scratch;
    std::any value;
};

/// The outcome of PropertyEntry::ReplaceValue.
enum class ReplaceResult : int {
    TypeMismatch = 0,    ///< the value's type differs from the style value's: nothing changed
    StyleValueOnly = 1,  ///< the style value changed; the property does not follow the stylesheet
    Replaced = 2,  ///< the style value changed and the property follows it (the value too, when types match)
};

class PropertyHolder {
public:
    /// The value of the "Class" property: one text of blank-separated names, or a list of names.
    using ClassList = std::variant<String, std::vector<String>>;

    struct PropertyEntry {
        checked_value<String> typeName;  ///< the registered type name; set when the property is added
        std::any scratch;                ///< owns what the last assignment needs kept (a binding, the text)
        std::any value;                  ///< the current value, what the getters read
        std::any styleValue;  ///< the value last assigned by stylesheet, layout, design tools or default
        bool followsStyleSheet = true;  ///< cleared by every direct write of the value, never set again
        bool overridden = false;        ///< assigned by deserialization: ignores classes, is saved
        Signal<> changedSignal;         ///< emitted whenever the value is replaced
        std::function<bool(const std::any&)> valueFilter;  ///< which key-value values a "KeyPath" may name
        int32_t order = 0;                        ///< the property count right after this one was added
        checked_value<String> variableReference;  ///< "var(NAME)" the value comes from; unset when none

        /// Replaces the value when `newValue` holds the same type as the current one (an empty value holds
        /// void) and emits the change signal, also for an equal value. False and nothing stored otherwise.
        bool SetValue(std::any newValue);

        /// The typed form: false when the current value is empty or holds anything but exactly T.
        template <class T>
        bool SetValue(T newValue) {
            if (!value.has_value() || value.type() != typeid(T)) return false;
            value = std::move(newValue);
            changedSignal.Emit();
            return true;
        }

        /// Assigns the style value (and with it the scratch, ending a binding the old scratch kept, and
        /// clearing the variable reference); the value follows only while the property follows the
        /// stylesheet.
        ReplaceResult ReplaceValue(std::any newValue, std::any newScratch);

        /// ReplaceValue, emitting the change signal when it gives Replaced; true exactly then.
        bool AssignStyleSheetValue(std::any newValue, std::any newScratch);
    };

    /// Names and entries by the FNV-1a hash of the name. Entries never move while the holder lives; their
    /// nodes and buckets come from the holder's own blocks and are given back only with the holder.
    using PropertyTable = std::pmr::unordered_map<String, PropertyEntry, Fnv1aNameHash>;
    using NamedEntry = PropertyTable::value_type;

    /// What AddProperty gives: both null when the name was taken.
    struct PropertyHandle {
        PropertyHolder* holder = nullptr;
        PropertyEntry* entry = nullptr;
        [[nodiscard]] explicit operator bool() const noexcept { return entry != nullptr; }
    };

    /// What GetProperty<T> returns: the unsigned form carries a valid flag (invalid 0 when absent), the
    /// others are optional.
    template <class T>
    using GetResult =
        std::conditional_t<std::is_same_v<T, uint32_t>, checked_value<uint32_t>, std::optional<T>>;

    /// Has exactly the property "Class" (type name "Class", an empty list of names, order 1).
    PropertyHolder();
    // Bindings and signal receivers refer to the holder and its entries by address.
    PropertyHolder(const PropertyHolder&) = delete;
    PropertyHolder& operator=(const PropertyHolder&) = delete;

    // ---- lookup and observation ---------------------------------------------------------------------------

    /// The entry with its name, or nullptr.
    [[nodiscard]] NamedEntry* FindProperty(const String& name);
    [[nodiscard]] const NamedEntry* FindProperty(const String& name) const;
    /// The property's change signal; for a name without a property, the same fallback signal every time.
    [[nodiscard]] Signal<>& GetPropertyChangedSignal(const String& name);
    /// Every property, in the table's order (which carries no meaning).
    [[nodiscard]] PropertyTable& GetProperties() noexcept { return properties; }
    [[nodiscard]] const PropertyTable& GetProperties() const noexcept { return properties; }

    // ---- adding -------------------------------------------------------------------------------------------

    /// An empty handle when the name is taken (the existing entry is left as it was).
    PropertyHandle AddProperty(String name, String typeName, std::any value, std::any scratch);

    /// Takes the stylesheet's value for the name under the holder's classes when there is one (its held type
    /// is not compared with T), else `defaultValue` with an empty scratch.
    template <class T>
    PropertyHandle AddProperty(String name, String typeName, T defaultValue) {
        if (std::optional<PropertyDeserializationResult> styled = GetStyleSheetProperty(name))
            return AddProperty(std::move(name), std::move(typeName), std::move(styled->value),
                               std::move(styled->scratch));
        return AddProperty(std::move(name), std::move(typeName), std::any(std::move(defaultValue)),
                           std::any());
    }

    /// The stylesheet's value for the name under the effective classes, the last class first; empty without
    /// a stylesheet or when no class has one.
    [[nodiscard]] std::optional<PropertyDeserializationResult> GetStyleSheetProperty(
        const String& name) const;

    // ---- reading and writing the value --------------------------------------------------------------------

    /// A copy of the value when the property exists and holds exactly T.
    template <class T>
    [[nodiscard]] GetResult<T> GetProperty(const String& name) const {
        const NamedEntry* found = FindProperty(name);
        const T* held = found != nullptr ? std::any_cast<T>(&found->second.value) : nullptr;
        if constexpr (std::is_same_v<T, uint32_t>) {
            return held != nullptr ? checked_value<uint32_t>(*held) : checked_value<uint32_t>::Invalid(0);
        } else {
            return held != nullptr ? std::optional<T>(*held) : std::nullopt;
        }
    }

    /// False without such a property. Otherwise the property stops following the stylesheet, even when the
    /// write is then refused because the value holds another type than exactly T; a stored value always
    /// emits the change signal. The ClassList instance is SetClassList.
    template <class T>
    bool SetProperty(const String& name, T value) {
        if constexpr (std::is_same_v<T, ClassList>) {
            return SetClassList(name, std::move(value));
        } else {
            NamedEntry* found = FindProperty(name);
            if (found == nullptr) return false;
            found->second.followsStyleSheet = false;
            return found->second.template SetValue<T>(std::move(value));
        }
    }

    /// The untyped write: false without such a property; otherwise stops following the stylesheet and
    /// returns PropertyEntry::SetValue.
    bool SetPropertyValue(const String& name, std::any value);

    // ---- flags and variable references (false without such a property) -----------------------------------

    bool SetPropertyOverridden(const String& name, bool overridden);
    /// Stored as given; resolved at the next update from the stylesheet.
    bool SetPropertyStyleSheetVariable(const String& name, const String& referenceText);
    bool ClearPropertyStyleSheetVariable(const String& name);

    // ---- classes and the stylesheet -----------------------------------------------------------------------

    /// The stylesheet this holder reads; may be null (then every stylesheet operation does nothing).
    void SetStyleSheet(std::shared_ptr<StyleSheet> sheet) { styleSheet = std::move(sheet); }
    [[nodiscard]] const std::shared_ptr<StyleSheet>& GetStyleSheet() const noexcept { return styleSheet; }

    /// The classes added by code, then those of the "Class" property. Later names outrank earlier ones.
    [[nodiscard]] std::vector<String> GetClassList() const;
    /// Ignored for a name holding a blank or one added before; otherwise applies the class, re-applies the
    /// "Class" property's classes so that they keep priority, and appends the name.
    void AddClass(const String& className);
    /// Writes the list into the property and applies each of its classes in order; classes only the old list
    /// named are not taken back.
    bool SetClassList(const String& name, ClassList list);
    /// Assigns the class's stylesheet values to every property that is not overridden and holds their type.
    void ApplyStyleSheetClass(const String& className);
    void UpdatePropertiesFromStyleSheet();
    /// False without a stylesheet or such a property.
    bool UpdatePropertyFromStyleSheet(const String& name);
    /// Resolves the variable reference (even of an overridden property), then, unless overridden, takes the
    /// value of the highest-ranking class that has the property.
    bool UpdatePropertyEntryFromStyleSheet(const String& name, PropertyEntry& entry);

    /// The class names of a "Class" value: a text is split at every blank (so double blanks give empty
    /// names), a list is taken as it is.
    [[nodiscard]] static std::vector<String> ClassNames(const ClassList& list);

private:
    [[nodiscard]] std::vector<String> ClassPropertyNames() const;
    // The entries as they are now. Change signals emitted while visiting them may add properties, which can
    // rehash the table: entries stay where they are, iterators would not.
    [[nodiscard]] std::vector<NamedEntry*> EntriesNow();

    // The table's nodes and buckets (see the constructor).
    std::pmr::monotonic_buffer_resource tableBlocks;
    PropertyTable properties;
    Signal<> fallbackSignal;
    std::shared_ptr<StyleSheet> styleSheet;
    std::vector<String> classList;
};

/// The name of the property that holds a holder's class names, and of its type.
inline constexpr const char* kClassPropertyName = "Class";

}  // namespace Util
