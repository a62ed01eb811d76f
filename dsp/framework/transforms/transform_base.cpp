/*
 * Reads and writes host parameters by index through the bound handles: both getters end in one
 * bounds-checked read, and the setter visits the handle to turn the host's float into the type it
 * holds.
 */
#include "dsp/framework/transforms/transform_base.h"

#include <type_traits>
#include <variant>

namespace DSP {

ParamValue TransformBase::GetHostParamValue(uint32_t index) const noexcept {
    return GetHostParamValue(kAudioSide, index);
}

ParamValue TransformBase::GetHostParamValue(Side side, uint32_t index) const noexcept {
    // Before the handles are bound the list is empty, so any index reads as float 0.
    return index < hostParamHandles.size() ? ValueOf(hostParamHandles[index], side) : 0.0f;
}

bool TransformBase::SetHostParamValue(Side side, uint32_t index, float value) {
    if (index >= hostParamHandles.size()) return false;
    const ChangeTag tag = MakeChangeTag(side, true);
    return std::visit(
        [&](const auto& param) {
            using T = typename std::decay_t<decltype(param)>::Value;
            if (!param) return false;
            // In the enumeration case the range is tested before the cast, since converting a NaN,
            // negative or too large float to unsigned is undefined: 2.7 gives 2, while 0.9, NaN
            // and 5e9 give 0.
            if constexpr (std::is_same_v<T, float>)
                param->SetValue(side, value, tag);
            else if constexpr (std::is_same_v<T, bool>)
                param->SetValue(side, value != 0.0f, tag);
            else  // a negative or non-finite index goes to the first item
                param->SetValue(side, value >= 1.0f && value < 4.0e9f ? static_cast<unsigned>(value) : 0u,
                                tag);
            return true;
        },
        hostParamHandles[index]);
}

}  // namespace DSP
