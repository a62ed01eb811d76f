/*
 * Shifts pitch by reading the input ring at each voice's ratio and jumping by whole periods to
 * keep the read head near the write position. Analyze renders one sample per enabled voice into
 * that voice's output ring and Synthesize copies a block out, so each rendered frame needs one
 * Analyze or the two ring positions drift apart. Reset only marks the heads for placement; the
 * next Analyze sets them from the index it is given.
 */
#include "dsp/engines/pitch/granular_synth_psola.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::Orvane {
namespace {

constexpr double kPsolaPi = 3.141592653589793;

// n must be above zero or the loops may not end; Analyze returns early on an empty ring. Looping
// covers a period longer than the ring.
float Wrap(float x, float n) {
    while (x >= n)
        x -= n;
    while (x < 0.0f)
        x += n;
    return x;
}

}  // namespace

// A minimum of 67 gives 201 >> 2 = 50 crossfade samples; a minimum of 1 would give 0, hence the
// floor of 1.
GranularSynthPSOLA::GranularSynthPSOLA(InputRing ring, std::uint32_t voices, std::uint32_t minimum,
                                       std::uint32_t maximum, SharedResamplers banks)
    : GranularSynth(ring, voices, minimum, maximum, std::move(banks)),
      period(static_cast<float>(maximum)),
      rings(std::size_t{voices} * ring.channelCount * kRingLength),
      params(voices),
      crossfadeLength(std::max(1u, (3 * minimum) >> 2)),
      crossfade(crossfadeLength),
      heads(voices) {
    for (std::uint32_t i = 0; i < crossfadeLength; ++i) {
        crossfade[i] = static_cast<float>(0.5 * std::cos(kPsolaPi * (i + 0.5) / crossfadeLength) + 0.5);
    }
    Reset();
}

void GranularSynthPSOLA::SetPeriodRange(std::uint32_t minimum, std::uint32_t maximum) noexcept {
    // The crossfade keeps the length it was built with.
    minPeriod = minimum;
    // The jump distance stays as it is until SetPeriod or Reset, which starts from this value.
    maxPeriod = maximum;
}

void GranularSynthPSOLA::SetPeriod(float value) noexcept {
    // Halves round away from zero (2.5 to 3), so a jump spans whole samples.
    period = value < 0.0f ? std::ceil(value - 0.5f) : std::floor(value + 0.5f);
}

void GranularSynthPSOLA::Reset() noexcept {
    writeIndex = ringWrite = ringRead = 0;
    period = static_cast<float>(maxPeriod);
    if (!ringsZero) {
        std::memset(rings.Data(), 0, rings.Size() * sizeof(float));
        ringsZero = true;
    }
    const auto start = static_cast<float>(input.frames - std::min(input.frames, crossfadeLength));
    for (auto& h : heads)
        h = {start, 0.0f, 0.0f};
    resetPending = true;
}

// x is the distance headA has moved since the jump and must not be negative; past the table the
// weight is 0.
float GranularSynthPSOLA::CrossfadeWeight(float x) const noexcept {
    const auto j = static_cast<std::uint32_t>(x);
    const float here = j < crossfadeLength ? crossfade[j] : 0.0f;
    const float next = j + 1 < crossfadeLength ? crossfade[j + 1] : 0.0f;
    return here + (next - here) * (x - static_cast<float>(j));
}

void GranularSynthPSOLA::Analyze(std::uint32_t i) noexcept {
    const std::uint32_t n = input.frames;
    if (n == 0) return;
    const auto nf = static_cast<float>(n);
    const auto fade = static_cast<float>(crossfadeLength);
    writeIndex = i;
    const std::uint32_t margin = ResamplerMargin();
    if (resetPending) {
        const auto head = static_cast<float>((n + i - margin) % n);
        const auto anchor = static_cast<float>((2 * n + i - crossfadeLength - margin) % n);
        for (auto& h : heads)
            h = {anchor, head, head};
        resetPending = false;
    }
    const auto at = static_cast<float>(i);
    const auto lag = [&](float x) { return (at >= x ? at : at + nf) - x; };
    for (std::uint32_t v = 0; v < voiceCount; ++v) {
        const VoiceParams& p = params[v];
        if (!p.enabled) continue;
        ringsZero = false;
        ReadHeads& h = heads[v];
        float fadeEnd = h.anchor + fade;
        if (fadeEnd >= nf) fadeEnd -= nf;
        // True while headA lies strictly between the anchor and its fade end. Comparing lags
        // instead of positions keeps this right across the ring's wrap.
        bool crossfading = lag(h.anchor) > lag(h.headA) && lag(h.headA) > lag(fadeEnd);
        bool jumped = false;
        if (!crossfading) {
            const float distance = lag(h.headA);
            const bool tooClose = distance < fade + p.delay;
            // With no delay, a fade of 50 and a period of 400, a head just under 50 behind jumps
            // to just under 450, inside this limit of 451 plus the margin.
            const bool tooFar = distance > static_cast<float>(margin) + fade + period + 1.0f;
            if (tooClose || tooFar) {
                h.headB = h.headA;
                h.headA = Wrap(tooClose ? h.headA - period : h.headA + period, nf);
                h.anchor = h.headA;
                // headA now equals the anchor, which the strict test above would miss.
                crossfading = true;
                jumped = true;
            }
        }
        // Drags the anchor along behind a settled head, so that a stale one is not lapped and
        // mistaken for a running crossfade.
        if (!jumped && lag(h.anchor) > lag(h.headA) + fade + 1.0f) {
            h.anchor = h.headA - fade - 1.0f;
            if (h.anchor < 0.0f) h.anchor += nf;
        }
        float weight = 0.0f;
        if (crossfading)
            weight = CrossfadeWeight(h.headA < h.anchor ? h.headA + nf - h.anchor : h.headA - h.anchor);
        for (std::uint32_t c = 0; c < input.channelCount; ++c) {
            const float a = ReadInterpolated(h.headA, c);
            float value = a;
            if (crossfading) value = a + (ReadInterpolated(h.headB, c) - a) * weight;
            Ring(v, c)[ringWrite] = value * p.gain;
        }
        h.headA += p.ratio;
        h.headB += p.ratio;
        if (h.headA >= nf) h.headA -= nf;
        if (h.headB >= nf) h.headB -= nf;
    }
    ringWrite = (ringWrite + 1) % kRingLength;
}

void GranularSynthPSOLA::Synthesize(std::uint32_t frames, VoiceOutputs outputs) noexcept {
    // Frames beyond the ring length are left unwritten in the outputs.
    frames = std::min(frames, kRingLength);
    for (std::uint32_t v = 0; v < voiceCount; ++v) {
        for (std::uint32_t c = 0; c < input.channelCount; ++c) {
            const float* ring = Ring(v, c);
            float* out = outputs[v][c];
            for (std::uint32_t k = 0; k < frames; ++k)
                out[k] = ring[(ringRead + k) % kRingLength];
        }
    }
    ringRead = (ringRead + frames) % kRingLength;
}

}  // namespace DSP::Orvane
