#pragma once

// The registry of property value types. By type name it finds a type's registration record and uses it to
// write values as text and read text as values, to connect a property to a controller when its text is a
// "$react(" expression, and to read and write a holder's properties for layout files and the design tools.
// The first registration of a name wins. A new serializer knows one type, "Class".
//
// One serializer per editor canvas. UI thread only, no locks. Nothing here throws for bad input or reports
// it: unknown types and texts that do not parse give empty results, a failed assignment a failure notice.

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "properties/checked_value.h"
#include "properties/fnv1a_hash.h"
#include "properties/property_holder.h"
#include "properties/value_reporter_binding.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Controller {
class KeyValueCoding;
}

namespace Util {

/// The scratch value of a property connected by "$react(": the key path as written and the binding that
/// keeps the property following the controller. Copies share the binding; the last one destroys it.
struct ScratchSpaceForConnectedValueReporter {
    std::string keyPath;
    std::shared_ptr<Object> binding;
};

/// The result of assigning a property by deserialization. Destroying a successful notice emits the
/// property's change signal once, so a caller assigning several properties can fire them all afterwards,
/// sorted by order. Movable, not copyable (a copy would emit twice).
class PropertyChangeNotice {
public:
    /// A failure: no signal, order -1.
    PropertyChangeNotice() = default;
    PropertyChangeNotice(Signal<>* signal, int32_t order) noexcept : signal(signal), order(order) {}
    PropertyChangeNotice(PropertyChangeNotice&& other) noexcept
        : signal(std::exchange(other.signal, nullptr)), order(other.order) {}
    /// Emits this notice's signal (as its destruction would) before taking the other's.
    PropertyChangeNotice& operator=(PropertyChangeNotice&& other) noexcept;
    PropertyChangeNotice(const PropertyChangeNotice&) = delete;
    PropertyChangeNotice& operator=(const PropertyChangeNotice&) = delete;
    ~PropertyChangeNotice() { Emit(); }

    /// The property's order, or -1 for a failure.
    [[nodiscard]] int32_t GetOrder() const noexcept { return order; }
    [[nodiscard]] bool Succeeded() const noexcept { return order != -1; }

private:
    void Emit() noexcept;

    Signal<>* signal = nullptr;
    int32_t order = -1;
};

class PropertySerializer {
public:
    // ---- registration records -----------------------------------------------------------------------------

    /// Writes a value (given the scratch kept from its last parse) as text; none when the value is not of the
    /// registered type.
    using SerializeFunction =
        std::function<std::optional<std::string>(const std::any& value, const std::any& scratch)>;
    /// Parses a text, given the context value the record names; none when the text does not parse.
    using DeserializeFunction = std::function<std::optional<PropertyDeserializationResult>(
        const std::string& text, const std::any& context)>;
    /// Makes the object that keeps the named property following a value source; null when it cannot.
    using BindingFactory = std::function<std::unique_ptr<Object>(
        const std::any& source, PropertyHolder& holder, const std::string& propertyName)>;
    /// Whether a key-value value can drive a property of the type.
    using BindingTest = std::function<bool(const std::any& source)>;

    struct NoDesignAidInfo {};
    /// The enumerator names, in declaration order, offered as choices.
    struct DesignAidEnumInfo {
        std::vector<std::string> names;
    };
    /// Which key-value values a key path may name, offered as a key-path entry.
    struct DesignAidKVCPathInfo {
        BindingTest accepts;
    };
    using DesignAidInfo = std::variant<NoDesignAidInfo, DesignAidEnumInfo, DesignAidKVCPathInfo>;

    /// Everything done with a type's values beyond holding them. A default record has no context type, four
    /// empty functions and no design aid. The chained setters return the record.
    struct AdvancedTypeRegistrationInfo {
        std::optional<std::type_index> contextType;
        SerializeFunction serializer;
        DeserializeFunction deserializer;
        BindingFactory bindingFactory;
        BindingTest bindingTest;
        DesignAidInfo designAidInfo;

        AdvancedTypeRegistrationInfo& SetSerializer(SerializeFunction function) {
            serializer = std::move(function);
            return *this;
        }
        AdvancedTypeRegistrationInfo& SetDeserializer(DeserializeFunction function) {
            deserializer = std::move(function);
            return *this;
        }
        AdvancedTypeRegistrationInfo& SetDesignAidEnumInfo(std::vector<std::string> names) {
            designAidInfo = DesignAidEnumInfo{std::move(names)};
            return *this;
        }
        /// The binding test and factory of a property following a Controller::ValueReporter<T>.
        template <class T>
        AdvancedTypeRegistrationInfo& SetValueReporterBinding() {
            bindingTest = &CanBindValueReporter<T>;
            bindingFactory = &MakeValueReporterBinding<T>;
            return *this;
        }
        template <class Context>
        AdvancedTypeRegistrationInfo& SetContextType() {
            contextType = std::type_index(typeid(Context));
            return *this;
        }
    };

    /// One saved property: name, type name, value text.
    struct SerializedProperty {
        String name;
        String typeName;
        String valueText;
        friend bool operator==(const SerializedProperty&, const SerializedProperty&) = default;
    };
    /// What SerializeProperty writes, and whether the property is overridden (only those are saved).
    struct SerializedPropertyResult {
        SerializedProperty property;
        bool overridden = false;
    };

    // ---- the static registry (type_registry.cpp) ----------------------------------------------------------

    /// Assembles a fresh record each time it is called.
    using TypeBuilder = std::function<AdvancedTypeRegistrationInfo()>;
    using TypeRegistry = std::unordered_map<std::string, TypeBuilder>;
    using TypeRegistryId = std::array<uint8_t, 16>;

    /// The process's one registry, created empty on first use; filled while the module loads.
    [[nodiscard]] static TypeRegistry& GetTypeRegistry();
    /// Stores `build` under TypeName<T>(); returns the stored builder, or null when the name was registered
    /// already (the first builder stays).
    template <class T>
    static const TypeBuilder* RegisterStaticType(AdvancedTypeRegistrationInfo (*build)()) {
        TypeRegistry& registry = GetTypeRegistry();
        const std::string name = TypeName<T>();
        if (registry.contains(name)) return nullptr;
        registry.emplace(name, TypeBuilder(build));
        return &registry.find(name)->second;
    }
    /// The type name of T, built anew on every call (see property_type_name.h).
    template <class T>
    [[nodiscard]] static std::string TypeName();

    /// Merges the static registry into this serializer, at most once: each builder runs and its record goes
    /// in unless the name is held already.
    void AddRegisteredTypes();

    // ---- construction and registration --------------------------------------------------------------------

    /// Knows exactly "Class".
    PropertySerializer();
    PropertySerializer(const PropertySerializer&) = delete;
    PropertySerializer& operator=(const PropertySerializer&) = delete;

    /// Registers a plain text form: no context, no design aid, the binding of a ValueReporter<T>. False when
    /// the name is registered already (nothing changes).
    template <class T>
    bool RegisterType(const String& typeName, std::function<String(const T&)> toText,
                      std::function<checked_value<T>(const String&)> fromText);

    /// The serializer's insertion: false, keeping the present record, when the name is taken.
    bool InsertType(const std::string& typeName, AdvancedTypeRegistrationInfo info);
    /// The record of a type name, or null.
    [[nodiscard]] const AdvancedTypeRegistrationInfo* FindType(const std::string& typeName) const;
    [[nodiscard]] std::size_t GetTypeCount() const noexcept { return types.size(); }

    /// Stores the context value deserializers of records naming `identity` receive, replacing an older one.
    void SetContext(std::type_index identity, std::any value);
    template <class Context>
    void SetContext(Context value) {
        SetContext(std::type_index(typeid(Context)), std::any(std::move(value)));
    }

    // ---- values and text ----------------------------------------------------------------------------------

    [[nodiscard]] std::optional<PropertyDeserializationResult> DeserializeValue(const String& typeName,
                                                                                const String& text) const;
    /// "$react(" KEYPATH ")" for a connected scratch, else the record's serializer.
    [[nodiscard]] std::optional<String> SerializeValue(const String& typeName, const std::any& value,
                                                       const std::any& scratch) const;
    /// The key path between "$react(" and a final ")", possibly empty; none for any other text.
    [[nodiscard]] static std::optional<std::string> ParseReactExpression(const String& text);

    // ---- properties ---------------------------------------------------------------------------------------

    /// Assigns the property's style value from a text (or connects it, for "$react(") and marks it
    /// overridden; the change signal fires when the notice is destroyed.
    [[nodiscard]] PropertyChangeNotice DeserializeProperty(PropertyHolder& holder, const String& propertyName,
                                                           const String& typeName, const String& text);
    /// The variable reference as written, else the style value's text (not the value code may have set).
    [[nodiscard]] std::optional<SerializedPropertyResult> SerializeProperty(
        const String& propertyName, const PropertyHolder::PropertyEntry& entry) const;
    /// The overridden properties that have a text, sorted by name bytes.
    [[nodiscard]] std::vector<SerializedProperty> SerializeProperties(const PropertyHolder& holder) const;

    // ---- bindings and design aids -------------------------------------------------------------------------

    /// A ScratchSpaceForConnectedValueReporter keeping the property following the value at the key path of
    /// the key-value root context, or empty when there is no such value or it cannot drive the type.
    [[nodiscard]] std::any CreateConnectedValueReporter(PropertyHolder& holder, const String& propertyName,
                                                        const String& typeName, const std::string& keyPath);
    [[nodiscard]] bool CanBind(const String& typeName, const std::any& value) const;
    [[nodiscard]] DesignAidInfo GetDesignAidInfo(const String& typeName) const;

private:
    [[nodiscard]] std::any ContextFor(const AdvancedTypeRegistrationInfo& info) const;

    std::unordered_map<std::string, AdvancedTypeRegistrationInfo, Fnv1aNameHash> types;
    std::unordered_map<std::type_index, std::any> contexts;
    std::set<TypeRegistryId> mergedRegistryIds;
};

template <class T>
bool PropertySerializer::RegisterType(const String& typeName, std::function<String(const T&)> toText,
                                      std::function<checked_value<T>(const String&)> fromText) {
    const std::string name = typeName.ToStdString();
    if (types.contains(name)) return false;
    AdvancedTypeRegistrationInfo info;
    info.SetSerializer([toText = std::move(toText)](const std::any& value,
                                                    const std::any&) -> std::optional<std::string> {
            const T* held = std::any_cast<T>(&value);
            if (held == nullptr) return std::nullopt;
            return toText(*held).ToStdString();
        })
        .SetDeserializer(
            [fromText = std::move(fromText)](
                const std::string& text, const std::any&) -> std::optional<PropertyDeserializationResult> {
                checked_value<T> read = fromText(String(text));
                if (!read.IsValid()) return std::nullopt;
                return PropertyDeserializationResult{std::any(), std::any(std::move(read.Value()))};
            })
        .template SetValueReporterBinding<T>();
    return InsertType(name, std::move(info));
}

}  // namespace Util

#include "properties/property_type_name.h"
