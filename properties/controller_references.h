#pragma once

// Text forms of the bool, enumeration and enumeration-or-float controller references: the key path of a
// parameter registered elsewhere, and for the enumeration-or-float form also "range(" MIN "," MAX ")", which
// makes a float parameter of its own. Each reading keeps the text as read (and what it made), so that the
// reference is written back as it was read. Key paths are used exactly as written, blanks included.
// UI thread; nothing throws, a text that does not read gives no value.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include <boost/variant.hpp>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"

namespace Plexa {

struct BoolControllerPropertyType {
    /// The key path as read; the owner is always empty (a key path names a parameter owned elsewhere).
    struct scratch_type {
        std::string text;
        std::shared_ptr<Controller::BoolParam> owner;
    };
};

struct EnumControllerPropertyType {
    struct scratch_type {
        std::string text;
        std::shared_ptr<Controller::EnumParam> owner;
    };
};

/// Alternative 0 a float parameter, alternative 1 an enumeration parameter.
using EnumOrFloatController = boost::variant<Controller::FloatParam*, Controller::EnumParam*>;

struct EnumOrFloatControllerPropertyType {
    /// The text as read; the owner holds the parameter a "range(" text made, or an empty pointer of the
    /// alternative a key path found.
    struct scratch_type {
        std::string text;
        boost::variant<std::shared_ptr<Controller::FloatParam>, std::shared_ptr<Controller::EnumParam>> owner;
    };
};

template <class Source, class Parameter>
struct ControllerReading {
    Source source;
    Parameter parameter;
};

/// The bool parameter at the whole text as key path; none without a root or when nothing is found.
[[nodiscard]] std::optional<
    ControllerReading<BoolControllerPropertyType::scratch_type, Controller::BoolParam*>>
BoolControllerFromText(const std::string& text, Controller::KeyValueCoding* root);

[[nodiscard]] std::optional<
    ControllerReading<EnumControllerPropertyType::scratch_type, Controller::EnumParam*>>
EnumControllerFromText(const std::string& text, Controller::KeyValueCoding* root);

/// "range(" first makes a float parameter (no root needed); otherwise a float parameter at the key path,
/// failing that an enumeration parameter.
[[nodiscard]] std::optional<
    ControllerReading<EnumOrFloatControllerPropertyType::scratch_type, EnumOrFloatController>>
EnumOrFloatControllerFromText(const std::string& text, Controller::KeyValueCoding* root);

/// Whether a key-value value names a parameter of class P: a KVCObject* that is one, or a non-null P*.
template <class P>
[[nodiscard]] bool NamesParameter(const std::any& value) {
    if (const auto* object = std::any_cast<Controller::KVCObject*>(&value))
        return dynamic_cast<P*>(*object) != nullptr;
    return Controller::HeldPointer<P>(value) != nullptr;
}

/// What an enumeration-or-float reference may name: what a float one may, otherwise what an enum one may.
[[nodiscard]] inline bool NamesEnumOrFloatParameter(const std::any& value) {
    return NamesParameter<Controller::FloatParam>(value) || NamesParameter<Controller::EnumParam>(value);
}

}  // namespace Plexa
