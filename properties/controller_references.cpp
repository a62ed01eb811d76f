/*
 * Resolves controller reference texts to parameter pointers, each paired with the text and an
 * owner slot. Bool and enumeration references share one key path lookup under the given root; the
 * enumeration-or-float reader first tries to make a parameter from the text, then looks for a
 * float and last for an enumeration parameter.
 */
#include "properties/controller_references.h"

#include "properties/text_forms/float_controller_text.h"
#include "vnbase/util/string.h"

namespace Plexa {
namespace {

// Scratch{text, {}} leaves the owner empty, since the found parameter belongs to the object tree
// and must outlive the returned pointer.
template <class Parameter, class Scratch>
[[nodiscard]] std::optional<ControllerReading<Scratch, Parameter*>> ParameterAt(
    const std::string& text, Controller::KeyValueCoding* root) {
    if (root == nullptr) return std::nullopt;
    Parameter* found = Controller::KeyValueCoding::GetObjectForKeyPath<Parameter>(*root, String(text));
    if (found == nullptr) return std::nullopt;
    return ControllerReading<Scratch, Parameter*>{Scratch{text, {}}, found};
}

}  // namespace

std::optional<ControllerReading<BoolControllerPropertyType::scratch_type, Controller::BoolParam*>>
BoolControllerFromText(const std::string& text, Controller::KeyValueCoding* root) {
    return ParameterAt<Controller::BoolParam, BoolControllerPropertyType::scratch_type>(text, root);
}

std::optional<ControllerReading<EnumControllerPropertyType::scratch_type, Controller::EnumParam*>>
EnumControllerFromText(const std::string& text, Controller::KeyValueCoding* root) {
    return ParameterAt<Controller::EnumParam, EnumControllerPropertyType::scratch_type>(text, root);
}

std::optional<ControllerReading<EnumOrFloatControllerPropertyType::scratch_type, EnumOrFloatController>>
EnumOrFloatControllerFromText(const std::string& text, Controller::KeyValueCoding* root) {
    using Scratch = EnumOrFloatControllerPropertyType::scratch_type;
    using Reading = ControllerReading<Scratch, EnumOrFloatController>;
    // The float reader tries "range(" before any key path; without a root only "range(" can succeed.
    if (const auto reference = FloatControllerFromText(String(text), nullptr)) {
        // The owner marks a parameter made from the text. Copying it into the scratch keeps that
        // parameter alive once the local reading is gone.
        if (reference->source && reference->source->owner)
            return Reading{Scratch{text, reference->source->owner}, reference->parameter};
    }
    if (root == nullptr) return std::nullopt;
    const String path(text);
    if (auto* found = Controller::KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(*root, path))
        return Reading{Scratch{text, std::shared_ptr<Controller::FloatParam>()}, found};
    // The empty owner is typed to match the value, so both variants hold the same alternative: 0
    // for float, 1 for enumeration.
    if (auto* found = Controller::KeyValueCoding::GetObjectForKeyPath<Controller::EnumParam>(*root, path))
        return Reading{Scratch{text, std::shared_ptr<Controller::EnumParam>()}, found};
    return std::nullopt;
}

}  // namespace Plexa
