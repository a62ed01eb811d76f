/*
 * Gives grain engines their fractional reads from a circular multichannel input. Quality picks the
 * path: zero interpolates linearly here, anything else goes to one of two resampler banks held
 * through shared pointers. The block read and the single read branch alike, and both yield nothing
 * useful from an empty ring: the first leaves its destination untouched, the second returns zero.
 */
#include "dsp/engines/pitch/granular_synth.h"

#include <mutex>

namespace DSP::Orvane {
namespace {

float Linear(const float* s, std::uint32_t n, float p) {
    // A double just below n can round up to n when cast to float; this turns it into 0, keeping
    // s[i] in bounds.
    if (p >= static_cast<float>(n)) p -= static_cast<float>(n);
    if (p < 0.0f) p = 0.0f;
    if (p < 0.0f) p = 0.0f;
    const auto i = static_cast<std::uint32_t>(p);
    const float frac = p - static_cast<float>(i);
    // The ring closes on itself: with n = 8 and p = 7.25 the result is 0.75 * s[7] + 0.25 * s[0].
    const float next = i + 1 >= n ? s[0] : s[i + 1];
    return s[i] + (next - s[i]) * frac;
}

}  // namespace

SharedResamplers MakeResamplers() {
    // The banks depend on nothing of an instance (not even its rate): every engine alive shares one pair per
    // instruction set, designed when the first one needs it and freed with the last.
    static std::mutex guard;
    static std::array<std::array<std::weak_ptr<const Resampler>, 2>, 2> alive;
    const InstructionSet instructions = FastestInstructionSet();
    const std::lock_guard lock(guard);
    auto& pair = alive[instructions == InstructionSet::kAvx2 ? 1 : 0];
    // Locking takes strong references, so a bank found alive cannot expire before it is returned.
    SharedResamplers banks{pair[0].lock(), pair[1].lock()};
    for (std::size_t b = 0; b < banks.size(); ++b) {
        if (banks[b]) continue;
        auto bank = std::make_shared<Resampler>(kSharedBankPhases, instructions);
        bank->Design(kSharedBankHalfWidths[b], 1.0f, 1.0f);
        // Must precede the move below, which empties `bank`.
        pair[b] = bank;
        banks[b] = std::move(bank);
    }
    return banks;
}

GranularSynth::GranularSynth(InputRing ring, std::uint32_t voices, std::uint32_t minimum,
                             std::uint32_t maximum, SharedResamplers banks)
    : input(ring), voiceCount(voices), minPeriod(minimum), maxPeriod(maximum), resamplers(std::move(banks)) {
    if (!resamplers[0] || !resamplers[1]) resamplers = MakeResamplers();
}

void GranularSynth::ReadResampled(std::uint32_t count, float* const* destination, double start, float speed,
                                  std::uint64_t firstIndex) const noexcept {
    const std::uint32_t n = input.frames;
    if (n == 0) return;
    if (quality == 0) {
        const auto length = static_cast<double>(n);
        for (std::uint32_t k = 0; k < count; ++k) {
            // Computed from the index rather than accumulated, so rounding errors do not build up.
            // With start 6, speed 1.5, index 2 and n = 8, 9 wraps to 1.
            double position = start + static_cast<double>(firstIndex + k) * speed;
            while (position >= length)
                position -= length;
            for (std::uint32_t c = 0; c < input.channelCount; ++c) {
                destination[c][k] = Linear(input.channels[c], n, static_cast<float>(position));
            }
        }
        return;
    }
    // Quality 1 or 2 selects bank 0 or 1; zero has already returned.
    resamplers[quality - 1]->ReadRun(input.channels, input.channelCount, n, start, destination, count, speed,
                                     firstIndex);
}

float GranularSynth::ReadInterpolated(float position, std::uint32_t channel) const noexcept {
    const std::uint32_t n = input.frames;
    if (n == 0) return 0.0f;
    if (quality == 0) return Linear(input.channels[channel], n, position);
    return resamplers[quality - 1]->ReadOne(position, input.channels[channel], n);
}

std::uint32_t GranularSynth::ResamplerMargin() const noexcept {
    if (quality == 0) return 1;
    return resamplers[quality - 1]->GetCentreTaps() / 2 + 2;
}

}  // namespace DSP::Orvane
