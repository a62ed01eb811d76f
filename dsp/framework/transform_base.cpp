/*
 * Reads a host parameter's value by index through its variant handle; an index past the end
 * answers a float zero.
 */
#include "dsp/framework/transform_base.h"

#include <variant>

namespace DSP {

ParamValue TransformBase::GetHostParamValue(uint32_t index) const noexcept {
    if (index >= hostParamHandles.size()) return 0.0f;
    return std::visit(
        [](const auto& handle) -> ParamValue {
            using Value = decltype(handle->GetValue(0));
            constexpr int kAudioSide = 0;
            // A null handle answers the default of its own value type, which need not be float.
            return handle ? handle->GetValue(kAudioSide) : Value{};
        },
        hostParamHandles[index]);
}

}  // namespace DSP
