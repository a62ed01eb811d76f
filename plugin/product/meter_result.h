#pragma once

// Meter results: what the audio side fills from a pre-allocated pool and the UI side reads while the results
// are delivered. ResultBase carries the time stamp, the optional tag and the holder of the producing element;
// ModuleFeaturesResult adds the nine cepstral values of the module-feature meter.
//
// Threads: a result belongs to one side at a time (free or produced on the audio side, carried or delivered
// on the UI side); none of its operations allocates except ToTypedValue (UI thread).

#include <cstdint>
#include <vector>

#include "controller/typed_value.h"
#include "dsp/framework/meters/meter_dsp_holder.h"

namespace DSP::Meter {

class ResultBase {
public:
    ResultBase() = default;
    virtual ~ResultBase() = default;
    // Results live in a pool and are handed on by address.
    ResultBase(const ResultBase&) = delete;
    ResultBase& operator=(const ResultBase&) = delete;

    /// The result's size in bytes, which bounds the pool.
    [[nodiscard]] virtual uint32_t GetByteSize() const = 0;
    /// The result's value for the UI; an empty dictionary here.
    [[nodiscard]] virtual Util::TypedValue GetValue() const;
    /// {"Time": low 32 bits of the time (only when valid), "Value": GetValue()}.
    [[nodiscard]] Util::TypedValue ToTypedValue() const;

    uint64_t time = 0;  // sample position of the measured block
    bool timeValid = false;
    uint32_t tag = 0;
    bool tagValid = false;
    MeterDSPHolder* source = nullptr;  // holder of the producing element, not owned
};

}  // namespace DSP::Meter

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
