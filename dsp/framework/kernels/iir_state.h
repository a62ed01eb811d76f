#pragma once

// One channel of a double-precision IIR filter in the signal-processing kit: a direct form of order n, or
// a cascade of n second-order sections. Construction and Init run while the filter is designed (Init
// allocates nothing; construction does); Clear and Process run on the audio thread.

#include <cstddef>
#include <cstdint>

#include "platform/sigkit/iir.h"
#include "platform/sigkit/memory.h"

namespace Util {

class IIRState {
public:
    using Kind = SigKit::IirKind;

    /// A state for `kind` and `order` (sections for a cascade), its buffer sized by the kit. It filters
    /// nothing until Init succeeds. Allocates.
    IIRState(Kind kind, std::uint32_t order);

    // A copy would share nothing but point into the original's buffer; moves hand the filter over.
    IIRState(const IIRState&) = delete;
    IIRState& operator=(const IIRState&) = delete;
    IIRState(IIRState&& other) noexcept;
    IIRState& operator=(IIRState&& other) noexcept;
    ~IIRState() = default;

    /// Loads taps (2n + 2 for a direct form: b0 … bn, a0 … an; 6 per section for a cascade) and zeroes the
    /// delay line. False, leaving the state without a filter, when the kit refuses them (an a0 of 0, or an
    /// order of 0).
    bool Init(const double* taps) noexcept;
    bool Init(const float* taps) noexcept;

    // audio thread

    /// Zeroes the delay line.
    void Clear() noexcept;
    /// Filters `count` samples in place; leaves them unchanged while no filter is loaded.
    void Process(double* samples, std::size_t count) noexcept;
    /// The loaded filter's sections (see SigKit::IirSectionCount), 0 while none is loaded.
    [[nodiscard]] std::uint32_t GetSectionCount() const noexcept;
    /// Section `index` (below GetSectionCount) with its delays, for a loop that runs it beside other
    /// filters; SetSectionDelays stores the delays back after it.
    [[nodiscard]] SigKit::IirSection GetSection(std::uint32_t index) const noexcept;
    void SetSectionDelays(std::uint32_t index, const SigKit::IirSection& section) noexcept;

    [[nodiscard]] Kind GetKind() const noexcept { return kind; }
    [[nodiscard]] std::uint32_t GetOrder() const noexcept { return order; }
    [[nodiscard]] bool IsLoaded() const noexcept { return state != nullptr; }

private:
    Kind kind;
    std::uint32_t order;
    SigKit::AlignedPtr<unsigned char[]> buffer;
    SigKit::IirState* state = nullptr;
};

}  // namespace Util
