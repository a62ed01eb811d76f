/*
 * Stores named std::any values and decides which source may change each one. A write by code goes
 * through SetValue and detaches the property from the stylesheet, while class values go through
 * ApplyStyleSheetClass or an update and end in ReplaceValue, which keeps the style value apart
 * from the visible one. Class names come from two places, the list kept by AddClass and the
 * "Class" property, and GetClassList joins them in rising rank. Signals are emitted after the new
 * value is stored, and receivers may add properties, so loops that emit walk a snapshot of the
 * entries.
 */
#include "properties/property_holder.h"

#include <algorithm>
#include <typeinfo>

#include "properties/property_serializer.h"
#include "properties/style_sheet.h"

namespace Util {
namespace {

// A window adds some sixteen properties and removes none: one block for their nodes and buckets instead of an
// allocation each (and as many frees, which glibc then consolidates), freed with the holder.
constexpr std::size_t kTableBlockBytes = 20 * (sizeof(PropertyHolder::NamedEntry) + sizeof(void*));

// An empty std::any reports typeid(void), which is the "holds nothing" type both sides compare as.
[[nodiscard]] bool HoldSameType(const std::any& a, const std::any& b) noexcept {
    return a.type() == b.type();
}

}  // namespace

// ---- PropertyEntry ----------------------------------------------------------------------------------------

bool PropertyHolder::PropertyEntry::SetValue(std::any newValue) {
    if (!HoldSameType(newValue, value)) return false;
    value = std::move(newValue);
    // Emitted after the store, so a receiver that reads the property sees the new value.
    changedSignal.Emit();
    return true;
}

ReplaceResult PropertyHolder::PropertyEntry::ReplaceValue(std::any newValue, std::any newScratch) {
    // The style value decides, not the current value, because the two may hold different types.
    // This check comes before any store, so a mismatch leaves the scratch and the variable
    // reference alone too.
    if (!HoldSameType(newValue, styleValue)) return ReplaceResult::TypeMismatch;
    // Copied, not moved, because the current value may still need newValue below.
    styleValue = newValue;
    // The old scratch goes now: it may own the binding that an earlier "$react(" kept alive.
    scratch = std::move(newScratch);
    variableReference = checked_value<String>();
    // The style value and scratch are already stored here, so a property set by code still
    // remembers what the stylesheet last gave it.
    if (!followsStyleSheet) return ReplaceResult::StyleValueOnly;
    // A current value of another type is left as it is, and the result is Replaced all the same.
    if (HoldSameType(value, newValue)) value = std::move(newValue);
    return ReplaceResult::Replaced;
}

bool PropertyHolder::PropertyEntry::AssignStyleSheetValue(std::any newValue, std::any newScratch) {
    // False covers two cases: a type mismatch, where nothing changed, and StyleValueOnly, where
    // the style value did change but no reader of the value can notice.
    if (ReplaceValue(std::move(newValue), std::move(newScratch)) != ReplaceResult::Replaced) return false;
    changedSignal.Emit();
    return true;
}

// ---- PropertyHolder ---------------------------------------------------------------------------------------

PropertyHolder::PropertyHolder()
    : tableBlocks(kTableBlockBytes),
      properties(kNameTableInitialBuckets, Fnv1aNameHash(), std::equal_to<String>(), &tableBlocks) {
    // The table uses tableBlocks, which is declared before it and so is built first and destroyed
    // last. No stylesheet is set yet, so the "Class" property added next gets its default, an
    // empty list.
    properties.max_load_factor(1.0F);
    (void)AddProperty<ClassList>(kClassPropertyName, kClassPropertyName, ClassList(std::vector<String>()));
}

PropertyHolder::NamedEntry* PropertyHolder::FindProperty(const String& name) {
    const auto found = properties.find(name);
    return found != properties.end() ? &*found : nullptr;
}

const PropertyHolder::NamedEntry* PropertyHolder::FindProperty(const String& name) const {
    const auto found = properties.find(name);
    return found != properties.end() ? &*found : nullptr;
}

Signal<>& PropertyHolder::GetPropertyChangedSignal(const String& name) {
    NamedEntry* found = FindProperty(name);
    // A receiver connected to the fallback stays there when a property of that name is added
    // later, so connect after adding the property.
    return found != nullptr ? found->second.changedSignal : fallbackSignal;
}

PropertyHolder::PropertyHandle PropertyHolder::AddProperty(String name, String typeName, std::any value,
                                                           std::any scratch) {
    // Taken by value and moved in: a name past the short-text room would otherwise be allocated twice.
    const auto [position, inserted] = properties.emplace(
        std::piecewise_construct, std::forward_as_tuple(std::move(name)), std::forward_as_tuple());
    // The emplace may already have consumed the name even when it was taken, so `name` must not be
    // read from here on.
    if (!inserted) return {};
    PropertyEntry& entry = position->second;
    entry.typeName = std::move(typeName);
    // Copied before the move below, so both values start with the same held type, which later
    // calls of ReplaceValue compare against.
    entry.styleValue = value;
    entry.value = std::move(value);
    entry.scratch = std::move(scratch);
    entry.order = static_cast<int32_t>(properties.size());
    return {this, &entry};
}

std::optional<PropertyDeserializationResult> PropertyHolder::GetStyleSheetProperty(const String& name) const {
    if (!styleSheet) return std::nullopt;
    const std::vector<String> classes = GetClassList();
    // Walked from the back because later names rank higher: for the classes x, y the value of y is
    // returned and x is asked only when y has none.
    for (auto className = classes.rbegin(); className != classes.rend(); ++className) {
        if (auto found = styleSheet->GetProperty(*className, name)) return found;
    }
    return std::nullopt;
}

bool PropertyHolder::SetPropertyValue(const String& name, std::any value) {
    NamedEntry* found = FindProperty(name);
    if (found == nullptr) return false;
    // Cleared before the write, so a receiver of the change signal already finds the property
    // detached from the stylesheet.
    found->second.followsStyleSheet = false;
    return found->second.SetValue(std::move(value));
}

bool PropertyHolder::SetPropertyOverridden(const String& name, bool overridden) {
    NamedEntry* found = FindProperty(name);
    if (found == nullptr) return false;
    // Only the flag changes. The value stays and no signal is emitted; later class assignments
    // skip the property while it is set.
    found->second.overridden = overridden;
    return true;
}

bool PropertyHolder::SetPropertyStyleSheetVariable(const String& name, const String& referenceText) {
    NamedEntry* found = FindProperty(name);
    if (found == nullptr) return false;
    found->second.variableReference = referenceText;
    return true;
}

bool PropertyHolder::ClearPropertyStyleSheetVariable(const String& name) {
    NamedEntry* found = FindProperty(name);
    if (found == nullptr) return false;
    found->second.variableReference = checked_value<String>::Invalid(String(""));
    return true;
}

std::vector<String> PropertyHolder::ClassNames(const ClassList& list) {
    if (const auto* names = std::get_if<std::vector<String>>(&list)) return *names;
    std::vector<String> names;
    std::get<String>(list).Split(' ', names);
    return names;
}

std::vector<String> PropertyHolder::ClassPropertyNames() const {
    const NamedEntry* found = FindProperty(kClassPropertyName);
    // The pointer form of any_cast gives null for another held type instead of throwing, so such a
    // "Class" value counts as no classes.
    const auto* list = found != nullptr ? std::any_cast<ClassList>(&found->second.value) : nullptr;
    return list != nullptr ? ClassNames(*list) : std::vector<String>();
}

std::vector<String> PropertyHolder::GetClassList() const {
    // Names are joined without removing duplicates, so one that is both added by code and listed
    // in the property appears twice.
    std::vector<String> names = classList;
    const std::vector<String> fromProperty = ClassPropertyNames();
    names.insert(names.end(), fromProperty.begin(), fromProperty.end());
    return names;
}

void PropertyHolder::AddClass(const String& className) {
    if (className.FindChar(' ')) return;
    if (std::ranges::find(classList, className) != classList.end()) return;
    ApplyStyleSheetClass(className);
    // The loop runs over a copy of the names, so receivers may change the "Class" property
    // meanwhile.
    for (const String& name : ClassPropertyNames())
        ApplyStyleSheetClass(name);
    classList.push_back(className);
}

bool PropertyHolder::SetClassList(const String& name, ClassList list) {
    // Taken before the list is moved into the property below.
    const std::vector<String> names = ClassNames(list);
    if (!SetPropertyValue(name, std::any(std::move(list)))) return false;
    for (const String& className : names)
        ApplyStyleSheetClass(className);
    return true;
}

std::vector<PropertyHolder::NamedEntry*> PropertyHolder::EntriesNow() {
    std::vector<NamedEntry*> entries;
    entries.reserve(properties.size());
    for (NamedEntry& named : properties)
        entries.push_back(&named);
    return entries;
}

void PropertyHolder::ApplyStyleSheetClass(const String& className) {
    if (!styleSheet) return;
    for (NamedEntry* named : EntriesNow()) {
        auto& [name, entry] = *named;
        if (entry.overridden) continue;
        std::optional<PropertyDeserializationResult> found = styleSheet->GetProperty(className, name);
        // Compared with the current value here and with the style value again in ReplaceValue; the
        // assignment needs both to match.
        if (!found || !HoldSameType(found->value, entry.value)) continue;
        (void)entry.AssignStyleSheetValue(std::move(found->value), std::move(found->scratch));
    }
}

void PropertyHolder::UpdatePropertiesFromStyleSheet() {
    if (!styleSheet) return;
    // Properties that receivers add during this loop are not visited; AddProperty with a default
    // has already looked up their class value.
    for (NamedEntry* named : EntriesNow())
        (void)UpdatePropertyEntryFromStyleSheet(named->first, named->second);
}

bool PropertyHolder::UpdatePropertyFromStyleSheet(const String& name) {
    if (!styleSheet) return false;
    NamedEntry* found = FindProperty(name);
    if (found == nullptr) return false;
    return UpdatePropertyEntryFromStyleSheet(found->first, found->second);
}

bool PropertyHolder::UpdatePropertyEntryFromStyleSheet(const String& name, PropertyEntry& entry) {
    if (!styleSheet) return false;
    bool result = false;
    if (entry.variableReference.IsValid()) {
        const checked_value<String> resolved = styleSheet->ResolveVariables(entry.variableReference.Value());
        if (resolved.IsValid()) {
            // Before the stylesheet's first load there is no serializer to parse with: a text that cannot be
            // parsed, so the entry stays as it is.
            PropertySerializer* serializer = styleSheet->GetSerializer();
            if (serializer == nullptr || !entry.typeName.IsValid()) return false;
            std::optional<PropertyDeserializationResult> parsed =
                serializer->DeserializeValue(entry.typeName.Value(), resolved.Value());
            if (!parsed) return false;
            // Stored field by field because ReplaceValue would clear the variable reference.
            // Keeping it lets the next update resolve it again, for example after the variable has
            // changed.
            entry.styleValue = parsed->value;
            entry.scratch = std::move(parsed->scratch);
            if (entry.followsStyleSheet) {
                entry.value = std::move(parsed->value);
                entry.changedSignal.Emit();
            }
            return true;
        }
        // The reference cannot be resolved, so it is dropped and the classes decide. The result is
        // true because the entry has changed even if no class has a value.
        entry.variableReference = checked_value<String>();
        result = true;
    }
    if (entry.overridden) return result;

    const std::vector<String> classes = GetClassList();
    for (auto className = classes.rbegin(); className != classes.rend(); ++className) {
        auto found = styleSheet->GetPropertyAndType(*className, name);
        if (!found) continue;
        // The highest class that has the property decides alone: when its type name differs, lower
        // classes are not asked.
        if (!entry.typeName.IsValid() || found->second != entry.typeName.Value()) return false;
        (void)entry.AssignStyleSheetValue(std::move(found->first.value), std::move(found->first.scratch));
        return true;
    }
    return result;
}

}  // namespace Util
