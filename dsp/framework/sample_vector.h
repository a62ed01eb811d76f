#pragma once

// The sample storage of adapters, delay lines, tails and ramps: float vectors sized ahead of processing, so
// the audio path only reads and writes them within their reserved capacity.

#include <vector>

namespace DSP {

using SampleVector = std::vector<float>;

}  // namespace DSP
