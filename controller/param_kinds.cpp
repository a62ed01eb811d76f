/*
 * Gives bool parameters their full range at construction, and supplies the plain texts that
 * derived kinds can override.
 */
#include "controller/param_kinds.h"

namespace Controller {

BoolParam::BoolParam(std::unique_ptr<ParamStorage<bool>> storage) : DefaultParam<bool>(std::move(storage)) {
    SetRange({false, true});
}

String FloatParam::GetUnitText() const {
    return String("");
}

String EnumParam::GetValueName(uint32_t value) const {
    return String::FromUInt(value);
}

}  // namespace Controller
