#pragma once

// How a control of the flex view toolkit declares its configurable aspects: compile-time lists of property
// definitions, one list per group, turned into named, typed properties of the control's own holder when
// the control is constructed, each with its default (or the stylesheet's value) and, for most, a change
// handler bound to the control. Everything else reaches the properties through the holder alone.
// UI thread only.

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "properties/property_holder.h"
#include "properties/view_type_names.h"
#include "views/core/flex.h"

namespace Plexa {

/// One definition: its name (the key in the holder), its value's registered type name, its default and its
/// change handler. Lives only while its group registers.
class PropertyDefinitionBase {
public:
    virtual ~PropertyDefinitionBase() = default;
    [[nodiscard]] virtual std::string Name() const = 0;
    /// Exactly the name the value type is registered under, so stylesheets and layout files match it.
    [[nodiscard]] virtual std::string TypeName() const = 0;
    /// No binding object (an empty scratch); the value of the exact value type.
    [[nodiscard]] virtual Util::PropertyDeserializationResult Default() const = 0;
    /// A copy of the handler, or none when the definition has no handler.
    [[nodiscard]] virtual std::optional<std::function<void()>> ChangeHandler() const = 0;
};

/// A property type tag: its value type and the type name that value is registered under.
template <class V>
struct PropertyType {
    using value_type = V;
    [[nodiscard]] static std::string TypeName() { return Util::PropertySerializer::TypeName<V>(); }
};

/// "Optional: " and the name of T's value type.
template <class T>
using OptionalProperty = PropertyType<std::optional<typename T::value_type>>;

// Images and button interactions use PropertyType<Image> and PropertyType<ButtonInteraction>: their
// "...PropertyType" names already tag the serializer's scratch texts.
using FloatPropertyType = PropertyType<float>;
using StringPropertyType = PropertyType<std::string>;
using ColorPropertyType = PropertyType<Color>;
using FontPropertyType = PropertyType<Typeface>;
using Float4DimPropertyType = PropertyType<Float4Dim>;
using FlexFloatPropertyType = PropertyType<FlexFloat>;
using FlexEdgeValuesPropertyType = PropertyType<FlexEdgeValues>;

/// The base of every definition: Property supplies `static constexpr const char* kName` and
/// `static value_type DefaultValue()`; the type tag supplies the type name.
template <class Property, class Type>
class PropertyDefinition : public PropertyDefinitionBase {
public:
    using value_type = typename Type::value_type;

    explicit PropertyDefinition(std::function<void()> handler = {}) : handler(std::move(handler)) {}

    [[nodiscard]] std::string Name() const override { return Property::kName; }
    [[nodiscard]] std::string TypeName() const override { return Type::TypeName(); }
    [[nodiscard]] Util::PropertyDeserializationResult Default() const override {
        return Util::PropertyDeserializationResult{std::any(), std::any(Property::DefaultValue())};
    }
    [[nodiscard]] std::optional<std::function<void()>> ChangeHandler() const override {
        if (!handler) return std::nullopt;
        return handler;
    }

private:
    std::function<void()> handler;
};

/// The property classes of one group, in declaration order.
template <class... Properties>
struct PropertyList {};

/// Registers one list on Control when constructed. Control derives from HasPropertiesBase and supplies, per
/// property P of the list, `std::function<void()> MakeChangeHandler(P)` (an empty one for none); the base
/// order of the control decides the order of its groups.
template <class Control, class List>
class HasProperties;

template <class Control, class... Properties>
class HasProperties<Control, PropertyList<Properties...>> {
public:
    /// Room for this many definitions is reserved before the first is made.
    static constexpr std::size_t kReservedDefinitions = 20;

    /// The list's definitions, the last declared first, each with its handler bound to `control`.
    [[nodiscard]] static std::vector<std::unique_ptr<PropertyDefinitionBase>> MakeDefinitions(Control& control) {
        std::vector<std::unique_ptr<PropertyDefinitionBase>> definitions;
        definitions.reserve(kReservedDefinitions);
        (definitions.push_back(std::make_unique<Properties>(control.MakeChangeHandler(Properties{}))), ...);
        std::reverse(definitions.begin(), definitions.end());
        return definitions;
    }

    /// Adds each definition's property (the stylesheet's value when there is one) and then connects its
    /// handler, tracked by the control's lifetime token. A name already present keeps its entry and gets no
    /// handler. No handler runs.
    static void RegisterProperties(Control& control) {
        Util::PropertyHolder& holder = static_cast<HasPropertiesBase&>(control).GetPropertyHolder();
        const Trackable& token = static_cast<HasPropertiesBase&>(control).GetLifetimeToken();
        for (const auto& definition : MakeDefinitions(control)) {
            Util::PropertyDeserializationResult value = definition->Default();
            const std::string typeName = definition->TypeName();
            const String name(definition->Name());
            if (std::optional<Util::PropertyDeserializationResult> styled = holder.GetStyleSheetProperty(name))
                value = std::move(*styled);
            const auto handle = holder.AddProperty(name, String(typeName), std::move(value.value),
                                                   std::move(value.scratch));
            if (!handle) continue;
            if (std::optional<std::function<void()>> handler = definition->ChangeHandler())
                (void)holder.GetPropertyChangedSignal(name).Connect(token, std::move(*handler));
        }
    }

protected:
    explicit HasProperties(Control& control) { RegisterProperties(control); }
};

}  // namespace Plexa
