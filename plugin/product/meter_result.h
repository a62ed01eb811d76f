#pragma once

// The product's meter results: ModuleFeaturesResult adds the nine cepstral values of the module-feature meter
// to the framework's result.
//
// Threads: as ResultBase; a result belongs to one side at a time.

#include <cstdint>
#include <vector>

#include "dsp/framework/meters/meter_result_base.h"

namespace DSP {

/// Cepstral coefficients 2 … 10 of one 256-frame block of the product's voice.
class ModuleFeaturesResult final : public Meter::ResultBase {
public:
    static constexpr uint32_t kValueCount = 9;

    [[nodiscard]] uint32_t GetByteSize() const override {
        return 64 + 4 * static_cast<uint32_t>(values.size());
    }

    std::vector<float> values = std::vector<float>(kValueCount, 0.0f);
};

}  // namespace DSP
