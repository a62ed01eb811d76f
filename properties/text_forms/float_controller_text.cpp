/*
 * Turns a text into a reference to a float parameter, either by building a new one from a range or
 * by looking one up in the context. The range form is tried first and needs no context; whatever
 * it does not accept goes on to the key-path lookup. Both paths keep the source text in the
 * result.
 */
#include "properties/text_forms/float_controller_text.h"

#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "controller/param_storage.h"
#include "properties/text_forms/number_text.h"

namespace Plexa {
namespace {

struct RangeBounds {
    float minimum;
    float maximum;
};

// Each scan continues at the position the previous one left, so the steps must stay in text order.
// Nothing is checked after the closing parenthesis: "range(0,1)xyz" gives 0 and 1.
std::optional<RangeBounds> ReadRange(std::string_view text) {
    std::size_t position = 0;
    if (!ScanLiteral(text, position, "range(")) return std::nullopt;
    const std::optional<float> minimum = ScanGrammarFloat(text, position);
    if (!minimum || !ScanLiteral(text, position, ",")) return std::nullopt;
    const std::optional<float> maximum = ScanGrammarFloat(text, position);
    if (!maximum || !ScanLiteral(text, position, ")")) return std::nullopt;
    return RangeBounds{*minimum, *maximum};
}

}  // namespace

std::optional<FloatControllerReference> FloatControllerFromText(const String& text,
                                                                Controller::KeyValueCoding* context) {
    // A NaN or infinite bound would put a non-finite value into a parameter that nothing else may write.
    if (const std::optional<RangeBounds> range = ReadRange(text.Utf8());
        range && std::isfinite(range->minimum) && std::isfinite(range->maximum)) {
        return MakeRangeFloatParam(text, range->minimum, range->maximum);
    }
    if (context == nullptr) return std::nullopt;
    Controller::FloatParam* found =
        Controller::KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(*context, text);
    if (found == nullptr) return std::nullopt;
    // The owner stays empty because the parameter belongs to someone else, who must keep it alive
    // while the reference is used.
    return FloatControllerReference{FloatControllerPropertyType::scratch_type{text.ToStdString(), nullptr},
                                    found};
}

FloatControllerReference MakeRangeFloatParam(const String& text, float minimum, float maximum) {
    auto parameter = std::make_shared<Controller::FloatParam>(
        std::make_unique<Controller::ParamMemoryStorage<float>>(minimum));
    parameter->SetRange({minimum, maximum});
    parameter->SetDefault(minimum);
    // Taken before the move below, which leaves the shared pointer empty.
    Controller::FloatParam* const raw = parameter.get();
    return FloatControllerReference{
        FloatControllerPropertyType::scratch_type{text.ToStdString(), std::move(parameter)}, raw};
}

}  // namespace Plexa
