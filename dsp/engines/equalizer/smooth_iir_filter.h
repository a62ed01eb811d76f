#pragma once

// One channel through a cascade of second-order direct-form sections whose coefficients change without
// clicks: a new set runs beside the old one, silently for 20 ms while its state settles, then is crossfaded
// in linearly over the next 20 ms. Construction allocates; everything else runs on the audio thread and
// allocates nothing.
//
// Call protocol: SetCoefficients queues a set; Start (the owner, before processing) builds the running
// coefficients from the first queued set; Process takes a queued set over whenever no crossfade is running.
// Until Start has run, Process leaves the samples unchanged. Reset clears the audio history and returns to
// the not-started state, keeping the current coefficients queued.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DSP {

class SmoothIIRFilter {
public:
    static constexpr std::uint32_t kStride = 6;  // b0 b1 b2 a0 a1 a2 per section

    /// A cascade of `sections` sections of `order` (only 2 is processed) at `sampleRate`; `coefficients`
    /// (null for identity sections) is queued as by SetCoefficients. Allocates.
    SmoothIIRFilter(float sampleRate, std::uint32_t order, const double* coefficients,
                    std::uint32_t sections);

    // A copy would duplicate a running crossfade that belongs to one channel.
    SmoothIIRFilter(const SmoothIIRFilter&) = delete;
    SmoothIIRFilter& operator=(const SmoothIIRFilter&) = delete;

    // audio thread

    /// Queues sections × 6 values (null: identity sections), each section divided by its a0 unless that is
    /// 0. A set still waiting is replaced.
    void SetCoefficients(const double* coefficients) noexcept;
    /// The owner's start-up step: when nothing runs yet and a set is queued, runs it on both paths. True when
    /// the filter is running afterwards.
    bool Start() noexcept;
    /// Filters `count` samples in place.
    void Process(std::size_t count, double* samples) noexcept;
    /// Clears the audio history; the running set becomes the queued one unless another is waiting.
    void Reset() noexcept;

    /// True when Process would hand back every finite sample unchanged (−0 may come back +0): nothing
    /// runs or is queued, or identity sections run on both paths with no crossfade and nothing queued.
    /// Then Process may be left out; it reads no state that skipping leaves behind.
    [[nodiscard]] bool PassesThrough() const noexcept;
    [[nodiscard]] bool IsRunning() const noexcept { return !active.empty(); }
    [[nodiscard]] bool HasPending() const noexcept { return !pending.empty(); }
    [[nodiscard]] std::uint32_t GetSections() const noexcept { return sections; }
    /// The normalised set given last to SetCoefficients.
    [[nodiscard]] const std::vector<double>& GetRequested() const noexcept { return requested; }

private:
    void TakeOver() noexcept;

    std::uint32_t order;
    std::uint32_t sections;
    std::uint32_t size;    // kStride × sections
    double rampIncrement;  // 1 / (0.02 s × rate): the settle and the fade take 0.02 s each
    double ramp = 1.0;  // −1 right after a take-over, 1 when settled; the new path's share is max(ramp, 0)
    std::vector<double> active;     // empty, or (new, old) per coefficient: 2 × size
    std::vector<double> pending;    // empty, or the size values waiting to be taken over; capacity reserved
    std::vector<double> requested;  // size values
    std::vector<double> state;      // per section: new s1, old s1, new s2, old s2
};

}  // namespace DSP
