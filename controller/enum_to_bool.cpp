#include "controller/enum_to_bool.h"

namespace Controller {

EnumToBool::EnumToBool(EnumParam* enumParam, uint32_t trueValue, std::optional<uint32_t> falseValue)
    : enumParam(enumParam), trueValue(trueValue), falseValue(falseValue) {
    SetDefault(trueValue == enumParam->GetDefault());
    // Every move of the enumeration is reported, also one that leaves this button's value as it was.
    enumParam->GetChangedSignal().Connect(*this,
                                          [this](const uint32_t&) { GetChangedSignal().Emit(LoadValue()); });
}

void EnumToBool::StoreValue(const bool& value) {
    if (value) {
        enumParam->SetValue(trueValue);
    } else if (falseValue) {
        enumParam->SetValue(*falseValue);
    }
}

}  // namespace Controller
