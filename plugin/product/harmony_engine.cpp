/*
 * Constructs the concrete AutoHarmonize generator and hands it back as an ElementDispatcher, which
 * the caller then owns alone.
 */
#include "plugin/product/harmony_engine.h"

#include "dsp/engines/harmony/auto_harmonize.h"

namespace DSP::TessalyElements {

std::unique_ptr<ElementDispatcher> MakeHarmonyEngine(ElementHost* host, float sampleRate, int channelLayout) {
    return std::make_unique<AutoHarmonize::AutoHarmonize>(host, sampleRate, channelLayout);
}

}  // namespace DSP::TessalyElements
