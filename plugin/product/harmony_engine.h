#pragma once

// The product's harmony generator: the factory Harmonizer and Tessaly use unless a caller hands in another.

#include <memory>

#include "dsp/framework/dispatch/element_dispatcher.h"

namespace DSP::TessalyElements {

/// Builds the twelve-voice "AutoHarmonize" generator for `host`, `sampleRate` and `channelLayout`. Allocates.
[[nodiscard]] std::unique_ptr<ElementDispatcher> MakeHarmonyEngine(ElementHost* host, float sampleRate,
                                                                   int channelLayout);

}  // namespace DSP::TessalyElements
