#pragma once

// The meter result every meter's results derive from: what the audio side fills from a pre-allocated pool and
// the UI side reads while the results are delivered. It carries the time stamp, the optional tag and the
// holder of the producing element.
//
// Threads: a result belongs to one side at a time (free or produced on the audio side, carried or delivered
// on the UI side); none of its operations allocates except ToTypedValue (UI thread).

#include <cstdint>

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
