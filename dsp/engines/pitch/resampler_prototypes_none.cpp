#include "dsp/engines/pitch/resampler_prototypes.h"

// The maker of the built-in prototypes designs every one itself.
namespace DSP::Detail {

std::span<const BuiltInResamplerPrototype> BuiltInResamplerPrototypes() noexcept {
    return {};
}

}  // namespace DSP::Detail
