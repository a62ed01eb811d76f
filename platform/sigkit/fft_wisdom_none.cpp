#include "platform/sigkit/fft_wisdom.h"

// The kit as fft_wisdom_maker links it: no wisdom yet, so every plan comes from the planner's own search.
namespace SigKit::Detail {

FftWisdom BuiltInFftWisdom() noexcept {
    return {};
}

}  // namespace SigKit::Detail
