#pragma once

// What the harmony mixer runs on the summed voices before they join the lead: any processor of float
// channels in place (the product's two-shelf equalizer), or any element through the adapter. Audio thread.

#include <cstdint>

#include "dsp/framework/elements/element.h"

namespace DSP::AutoHarmonize {

class HarmonyVoiceProcessor {
public:
    virtual ~HarmonyVoiceProcessor() = default;
    /// Processes `frames` samples of every channel in place.
    virtual void Process(uint32_t frames, float** channels) noexcept = 0;
    virtual void Reset() noexcept = 0;
};

/// Runs an element (not owned) as the voices' processor.
class HarmonyVoiceProcessorElement final : public HarmonyVoiceProcessor {
public:
    explicit HarmonyVoiceProcessorElement(Element& element) : element(&element) {}
    void Process(uint32_t frames, float** channels) noexcept override;
    void Reset() noexcept override;

private:
    Element* element;
};

}  // namespace DSP::AutoHarmonize
