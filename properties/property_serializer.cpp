/*
 * Turns property values into text and back through records looked up by type name, and assigns
 * parsed text to a holder's properties. DeserializeProperty first tests for a "$react(" text: if
 * it matches, the property is connected to a value under the key-value root context; if not, the
 * type's deserializer parses it. SerializeProperty goes the other way, preferring a variable
 * reference, then a connected key path, then the type's serializer. Contexts must be set before
 * the texts that need them are read, because they are looked up at each call. Change signals are
 * not emitted during an assignment but travel out in the returned notice.
 */
#include "properties/property_serializer.h"

#include <algorithm>

#include "controller/key_value_coding.h"

namespace Util {
namespace {

// The writer and the parser share these two constants, so a connected property's text reads back
// as the same key path.
constexpr std::string_view kReactOpen = "$react(";
constexpr std::string_view kReactClose = ")";

[[nodiscard]] String ClassListToText(const PropertyHolder::ClassList& list) {
    // The text form is returned unchanged; only the vector form is joined, so the names "a" and
    // "b" give "a b".
    if (const auto* text = std::get_if<String>(&list)) return *text;
    const auto& names = std::get<std::vector<String>>(list);
    return names.empty() ? String("") : String::Join(" ", names);
}

// Any text is a class list: white space trimmed and every inner run made one blank.
[[nodiscard]] checked_value<PropertyHolder::ClassList> ClassListFromText(const String& text) {
    String simplified = text.Simplify();
    // A null result is swapped for an empty string, so the stored class list never holds a null
    // one.
    if (simplified.IsNull()) simplified = String("");
    return PropertyHolder::ClassList(std::move(simplified));
}

}  // namespace

// ---- PropertyChangeNotice ---------------------------------------------------------------------------------

PropertyChangeNotice& PropertyChangeNotice::operator=(PropertyChangeNotice&& other) noexcept {
    if (this != &other) {
        // The pending signal must go out before it is overwritten, or the earlier property's
        // change would be lost.
        Emit();
        signal = std::exchange(other.signal, nullptr);
        // The order is copied, not reset, so a moved-from notice still reports success although it
        // no longer emits.
        order = other.order;
    }
    return *this;
}

void PropertyChangeNotice::Emit() noexcept {
    if (signal == nullptr) return;
    // The pointer is cleared before the call, so a handler that reaches this notice again, or the
    // later destructor, finds nothing to emit.
    std::exchange(signal, nullptr)->Emit();
}

// ---- PropertySerializer -----------------------------------------------------------------------------------

PropertySerializer::PropertySerializer()
    : types(kNameTableInitialBuckets), contexts(kNameTableInitialBuckets) {
    types.max_load_factor(1.0F);
    contexts.max_load_factor(1.0F);
    (void)RegisterType<PropertyHolder::ClassList>(kClassPropertyName, &ClassListToText, &ClassListFromText);
}

bool PropertySerializer::InsertType(const std::string& typeName, AdvancedTypeRegistrationInfo info) {
    return types.emplace(typeName, std::move(info)).second;
}

const PropertySerializer::AdvancedTypeRegistrationInfo* PropertySerializer::FindType(
    const std::string& typeName) const {
    const auto found = types.find(typeName);
    // The pointer stays valid when more types are inserted, since an unordered_map does not move
    // its elements on rehash.
    return found != types.end() ? &found->second : nullptr;
}

void PropertySerializer::SetContext(std::type_index identity, std::any value) {
    contexts.insert_or_assign(identity, std::move(value));
}

std::any PropertySerializer::ContextFor(const AdvancedTypeRegistrationInfo& info) const {
    // A record that names no context and one whose context was never set look alike to the
    // deserializer: both pass an empty any.
    if (!info.contextType) return {};
    const auto found = contexts.find(*info.contextType);
    return found != contexts.end() ? found->second : std::any();
}

std::optional<PropertyDeserializationResult> PropertySerializer::DeserializeValue(const String& typeName,
                                                                                  const String& text) const {
    const AdvancedTypeRegistrationInfo* info = FindType(typeName.ToStdString());
    // The function is tested first because calling an empty std::function throws.
    if (info == nullptr || !info->deserializer) return std::nullopt;
    return info->deserializer(text.ToStdString(), ContextFor(*info));
}

std::optional<String> PropertySerializer::SerializeValue(const String& typeName, const std::any& value,
                                                         const std::any& scratch) const {
    const AdvancedTypeRegistrationInfo* info = FindType(typeName.ToStdString());
    if (info == nullptr) return std::nullopt;
    // This comes before the serializer test, so a connected property of a registered type without
    // a serializer can still be written. A key path "model.size" gives "$react(model.size)".
    if (const auto* connected = std::any_cast<ScratchSpaceForConnectedValueReporter>(&scratch))
        return String(std::string(kReactOpen) + connected->keyPath + std::string(kReactClose));
    if (!info->serializer) return std::nullopt;
    std::optional<std::string> text = info->serializer(value, scratch);
    if (!text) return std::nullopt;
    return String(std::move(*text));
}

std::optional<std::string> PropertySerializer::ParseReactExpression(const String& text) {
    const std::string_view bytes = text.Utf8();
    if (!bytes.starts_with(kReactOpen)) return std::nullopt;
    const std::string_view rest = bytes.substr(kReactOpen.size());
    // Only the last parenthesis is removed: "$react(f(x))" gives "f(x)", while "$react(a)b" is not
    // an expression.
    if (!rest.ends_with(kReactClose)) return std::nullopt;
    return std::string(rest.substr(0, rest.size() - kReactClose.size()));
}

std::any PropertySerializer::CreateConnectedValueReporter(PropertyHolder& holder, const String& propertyName,
                                                          const String& typeName,
                                                          const std::string& keyPath) {
    const AdvancedTypeRegistrationInfo* info = FindType(typeName.ToStdString());
    if (info == nullptr || !info->bindingFactory) return {};
    // The key is the exact pointer type, so a root stored as a pointer to a derived class is not
    // found here.
    const auto context = contexts.find(std::type_index(typeid(Controller::KeyValueCoding*)));
    if (context == contexts.end()) return {};
    Controller::KeyValueCoding* const* root = std::any_cast<Controller::KeyValueCoding*>(&context->second);
    if (root == nullptr || *root == nullptr) return {};
    const std::any source = (*root)->ValueForKeyPath(String(keyPath));
    if (!source.has_value()) return {};
    std::unique_ptr<Object> binding = info->bindingFactory(source, holder, propertyName.ToStdString());
    if (!binding) return {};
    // The binding becomes shared because std::any accepts only copyable types, which a unique_ptr
    // member would prevent.
    return ScratchSpaceForConnectedValueReporter{keyPath, std::shared_ptr<Object>(std::move(binding))};
}

PropertyChangeNotice PropertySerializer::DeserializeProperty(PropertyHolder& holder,
                                                             const String& propertyName,
                                                             const String& typeName, const String& text) {
    PropertyHolder::NamedEntry* found = holder.FindProperty(propertyName);
    if (found == nullptr) return {};
    PropertyHolder::PropertyEntry& entry = found->second;
    // The caller's type name must equal the entry's own; no conversion between types is tried.
    if (!entry.typeName.IsValid() || entry.typeName.Value() != typeName) return {};

    // A text of this form never reaches the type's deserializer from here, and a failed connection
    // does not fall back to it.
    if (const std::optional<std::string> keyPath = ParseReactExpression(text)) {
        std::any scratch = CreateConnectedValueReporter(holder, propertyName, typeName, *keyPath);
        if (!scratch.has_value()) return {};
        // The binding has just written the controller's value; that value becomes the style value too.
        std::any current = entry.value;
        if (entry.ReplaceValue(std::move(current), std::move(scratch)) == ReplaceResult::TypeMismatch)
            return {};
    } else {
        std::optional<PropertyDeserializationResult> parsed = DeserializeValue(typeName, text);
        if (!parsed) return {};
        // Only a type mismatch is a failure; any other result marks the property overridden and
        // returns a notice that will emit.
        if (entry.ReplaceValue(std::move(parsed->value), std::move(parsed->scratch)) ==
            ReplaceResult::TypeMismatch)
            return {};
    }
    entry.overridden = true;
    // The notice points at the signal inside the entry, so the entry must outlive it.
    return PropertyChangeNotice(&entry.changedSignal, entry.order);
}

std::optional<PropertySerializer::SerializedPropertyResult> PropertySerializer::SerializeProperty(
    const String& propertyName, const PropertyHolder::PropertyEntry& entry) const {
    const String typeName = entry.typeName.IsValid() ? entry.typeName.Value() : String("");
    // A variable reference needs no type record, so it is written even when the type is
    // unregistered.
    if (entry.variableReference.IsValid())
        return SerializedPropertyResult{{propertyName, typeName, entry.variableReference.Value()},
                                        entry.overridden};
    std::optional<String> text = SerializeValue(typeName, entry.styleValue, entry.scratch);
    if (!text) return std::nullopt;
    return SerializedPropertyResult{{propertyName, typeName, std::move(*text)}, entry.overridden};
}

std::vector<PropertySerializer::SerializedProperty> PropertySerializer::SerializeProperties(
    const PropertyHolder& holder) const {
    std::vector<SerializedProperty> list;
    for (const auto& [name, entry] : holder.GetProperties()) {
        if (!entry.overridden) continue;
        // An overridden property without a text is left out silently, so the list can be shorter
        // than the set of overridden properties.
        if (std::optional<SerializedPropertyResult> written = SerializeProperty(name, entry))
            list.push_back(std::move(written->property));
    }
    std::ranges::sort(list, [](const SerializedProperty& a, const SerializedProperty& b) {
        // Sorting makes the result independent of the holder's iteration order. Bytes are
        // compared, so "Zoom" comes before "align".
        return a.name.Utf8() < b.name.Utf8();
    });
    return list;
}

bool PropertySerializer::CanBind(const String& typeName, const std::any& value) const {
    const AdvancedTypeRegistrationInfo* info = FindType(typeName.ToStdString());
    // An unknown type or a record without a test counts as not bindable.
    return info != nullptr && info->bindingTest && info->bindingTest(value);
}

PropertySerializer::DesignAidInfo PropertySerializer::GetDesignAidInfo(const String& typeName) const {
    const AdvancedTypeRegistrationInfo* info = FindType(typeName.ToStdString());
    return info != nullptr ? info->designAidInfo : DesignAidInfo(NoDesignAidInfo{});
}

}  // namespace Util
