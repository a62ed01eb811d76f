#pragma once

// The module-feature meter: cuts one channel of the product's voice into 256-frame blocks, computes twelve
// mel-frequency cepstral coefficients of each and hands coefficients 2 … 10 with a time stamp to the editor
// through the meter "<name>ModuleMFCC". It measures only while a UI client subscribes and the delivery has
// reached the audio side; with no free result a block is skipped.
//
// Threads: construction and destruction where the owning element is built; Push on the audio thread under
// the element's processing lock, allocation-free.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/engines/features/feature_processor.h"
#include "dsp/engines/features/mfcc.h"
#include "dsp/framework/elements/element_impl.h"
#include "dsp/framework/meters/meter_result_delegate.h"
#include "plugin/product/meter_result.h"

namespace DSP {

class ModuleMeteringProcessor {
public:
    static constexpr uint32_t kBlockFrames = 256;

    using Delegate = Meter::MeterResultDelegate<ModuleFeaturesResult>;

    /// Registers the meter "<name>ModuleMFCC" with `element`. Allocates; throws std::bad_alloc.
    ModuleMeteringProcessor(ElementImpl& element, const String& name, float sampleRate);
    virtual ~ModuleMeteringProcessor() = default;
    // The element's meter map points at the delegate.
    ModuleMeteringProcessor(const ModuleMeteringProcessor&) = delete;
    ModuleMeteringProcessor& operator=(const ModuleMeteringProcessor&) = delete;

    // audio thread

    /// One host block of the measured channel; each completed 256-frame block is measured, the remainder
    /// carried over. `sampleOffset` is the element's offset of this block within the host call.
    void Push(uint32_t frames, const float* channel, uint64_t sampleOffset = 0) noexcept;

    // queries

    [[nodiscard]] Delegate& GetDelegate() noexcept { return delegate; }
    [[nodiscard]] const String& GetMeterName() const noexcept { return meterName; }

private:
    void ProcessBlock(const float* block, uint64_t sampleOffset) noexcept;

    // Non-overlapping blocks (hop = length), so a fill count is all the rebuffering the meter needs.
    std::array<float, kBlockFrames> block{};
    uint32_t blockFill = 0;
    FeatureExtraction::FeatureProcessor featureProcessor;
    FeatureExtraction::MFCC mfcc{FeatureExtraction::MFCC::Config{12, 33, 300.0f, 8000.0f}};
    std::vector<float> features;  // the processor's output: 12 coefficients
    String meterName;
    Delegate delegate;
};

}  // namespace DSP
