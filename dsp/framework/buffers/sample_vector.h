#pragma once

// The sample storage of adapters, delay lines, tails and ramps: float vectors sized ahead of processing, so
// the audio path only reads and writes them within their reserved capacity.

#include <vector>

#include "platform/sigkit/memory.h"

namespace DSP {

// 64-byte aligned, as the kit's vector routines and FFTs prefer.
using SampleVector = std::vector<float, SigKit::AlignedAllocator<float>>;

}  // namespace DSP
