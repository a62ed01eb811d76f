#include "dsp/engines/pitch/resampler_banks.h"

// The maker of the built-in banks designs every one itself.
namespace DSP::Detail {

std::span<const BuiltInResamplerBank> BuiltInResamplerBanks() noexcept {
    return {};
}

}  // namespace DSP::Detail
