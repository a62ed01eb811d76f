#include "dsp/framework/transforms/transform_base.h"

namespace DSP {

ParamValue TransformBase::GetHostParamValue(uint32_t index) const noexcept {
    return index < hostParamHandles.size() ? ValueOf(hostParamHandles[index], kAudioSide) : 0.0f;
}

}  // namespace DSP
