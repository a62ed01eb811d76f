/*
 * Copies what the host is told about one parameter out of its handle into a record that does not
 * point back at the parameter. The description fields come first and are the same for every kind;
 * the variant's index then decides how default, range and value names are filled in.
 */
#include "dsp/framework/params/param_info.h"

namespace DSP {

ParamInfo MakeParamInfo(const std::string& name, const ElementParamVariant& handle) {
    ParamInfo info;
    info.name = name;
    const ParamDescription& description =
        std::visit([](const auto& h) -> const ParamDescription& { return h.GetDisplayInfo(); }, handle);
    info.storage = description.storage;
    info.unitText = description.unitText.ToStdString();  // a null text is empty
    info.hostFlag = description.hostFlag;
    info.hostRole = description.hostRole;
    // The cast relies on ElementParamVariant listing its alternatives in the order of the
    // ParamKind numbers.
    switch (static_cast<ParamKind>(handle.index())) {
        case ParamKind::kFloat: {
            const auto& param = std::get<ElementParam<float>>(handle);
            info.values =
                param ? ParamInfo::Float{param->GetDefault(), param->GetRange()} : ParamInfo::Float{};
            break;
        }
        case ParamKind::kBool: {
            const auto& param = std::get<ElementParam<bool>>(handle);
            info.values = ParamInfo::Bool{param && param->GetDefault()};
            break;
        }
        case ParamKind::kEnum: {
            const auto& param = std::get<ElementParamEnum>(handle);
            ParamInfo::Enum values;
            if (param) {
                values.defaultValue = param->GetDefault();
                values.range = param->GetRange();
            }
            if (!values.range.IsEmpty()) {
                // The end is tested after the body because v <= max could never fail for the
                // largest unsigned. A range of 3 to 5 names 3, 4 and 5, then breaks. The emptiness
                // check above is needed, since the body runs at least once.
                for (unsigned v = values.range.min;; ++v) {
                    values.valueNames[v] =
                        param.GetEnum() != nullptr ? param.GetEnum()->GetValueName(v) : String();
                    if (v == values.range.max) break;
                }
            }
            info.values = std::move(values);
            break;
        }
    }
    return info;
}

}  // namespace DSP
