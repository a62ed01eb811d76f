/*
 * Splits audio into three bands that add up to the input delayed by just under half a filter
 * length. Configure checks its arguments and hands them to Build, which turns band edges into bin
 * gains, has the designer make taps of them, loads the chosen convolver and sizes the delay line.
 * Process and ProcessInto fill the shared `bands` pointers; Split then cuts the call into pieces,
 * and SplitPiece convolves bands 0 and 1 before it can form band 2. The pointers, input copies and
 * delay position are members, so calls on one object must not overlap.
 */
#include "dsp/framework/kernels/crossover.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/sigkit/vector.h"

namespace {

// Keeps the logarithms finite, and since Edge tests with <=, a frequency raised to this floor
// counts as an edge below every bin.
constexpr double kLowestFrequency = 0.001;

struct EdgePair {
    double low, high;  // natural logarithms of frequencies
};

/// The transition around `centre` (logarithms), as wide as the narrower neighbour distance allows times
/// `width`; an edge at (or below) 0.001 Hz lies below every bin, one at or above Nyquist above all.
EdgePair Edge(double frequency, double centre, double left, double right, double width, double nyquist,
              double sampleRate) {
    // −20 is under the −10 that stands for DC, so band 0 closes completely and band 1 opens down
    // to DC.
    if (frequency <= kLowestFrequency) return {-20.0, -20.0};
    if (frequency >= nyquist) return {std::log(sampleRate), std::log(sampleRate)};
    // For splits at 200 and 2000 Hz the nearer neighbour of 200 is 100 Hz, ln 2 away; a width of
    // 0.5 then runs the edge from about 141 to 283 Hz.
    const double halfWidth = width * std::min(centre - left, right - centre);
    return {centre - halfWidth, centre + halfWidth};
}

// The order of the tests keeps a zero-width edge out of the divisions: with low equal to high, no
// v gets as far as that edge's cosine.
double Gain(double v, EdgePair lower, EdgePair upper) {
    if (lower.high <= v && v <= upper.low) return 1.0;
    if (v <= lower.low || v >= upper.high) return 0.0;
    if (v < lower.high)
        return 0.5 - 0.5 * std::cos(std::numbers::pi * (v - lower.low) / (lower.high - lower.low));
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (v - upper.low) / (upper.high - upper.low));
}

/// The n/2 + 1 bin gains of band 0 (below f0) or band 1 (f0 to f1).
std::vector<float> BandMagnitudes(int band, double f0, double f1, double sampleRate, double sharpness,
                                  std::uint32_t n) {
    const double width = 1.0 - std::min(1.0, sharpness);
    const double q = sampleRate / 2.0;
    const double ln0 = std::log(f0), ln1 = std::log(f1), lnq = std::log(q);
    // Midpoints of logarithms are geometric means; up to a width of 1 they stop neighbouring
    // transitions from overlapping. f0 has no lower neighbour, so the point an octave below it
    // serves.
    const double mid01 = (ln0 + ln1) / 2.0, mid1q = (ln1 + lnq) / 2.0, half0 = std::log(f0 / 2.0);
    EdgePair lower, upper;
    if (band == 0) {
        // Band 0 reaches down to DC: its lower edge sits below the lowest bin's −10.
        lower = {-10.0, -10.0};
        upper = Edge(f0, ln0, half0, mid01, width, q, sampleRate);
    } else {
        lower = Edge(f0, ln0, half0, mid01, width, q, sampleRate);
        upper = Edge(f1, ln1, mid01, mid1q, width, q, sampleRate);
    }
    std::vector<float> magnitudes(n / 2 + 1);
    for (std::uint32_t k = 0; k <= n / 2; ++k) {
        // Bin 0 has no finite logarithm, so DC gets −10, far below the first real bin: 48000 /
        // 4096 is 11.7 Hz, or about 2.5.
        const double v = k == 0 ? -10.0 : std::log(k * sampleRate / n);
        magnitudes[k] = static_cast<float>(Gain(v, lower, upper));
    }
    return magnitudes;
}

}  // namespace

Crossover::Crossover() : designer(std::make_shared<Fir>()) {
    designer->Prepare(1024);
    designer->Prepare(2048);
}

void Crossover::Prepare(int channelCount, int rate, int maxBlock) {
    // Compared before the base class stores the new values, otherwise a change would go unseen. A
    // new rate alone rebuilds nothing: the design uses the rate given to Configure.
    const bool changed = channelCount != channels || maxBlock != maxBlockSize;
    AudioProcessor::Prepare(std::max(channelCount, 0), rate, std::max(maxBlock, 0));
    const auto c = static_cast<std::size_t>(channels);
    inputCopy.resize(c);
    // At least one sample, because Split takes its piece length from this buffer and would never
    // advance with 0.
    for (Buffer& copy : inputCopy)
        copy.assign(static_cast<std::size_t>(std::max(maxBlockSize, 1)), 0.0f);
    bands.assign(c * kBandCount, nullptr);
    pieceOutputs.assign(c * kBandCount, nullptr);
    pieceInputs.assign(c, nullptr);
    if (configured && changed) Build(settings);
}

bool Crossover::Configure(std::uint32_t filterLength, std::span<const float> frequencies, float sampleRate,
                          float sharpness, double beta) {
    // The checks come before Build, so a refusal keeps the current configuration. The minimum of 2
    // also keeps h / 2 − 1 from wrapping below zero.
    if (filterLength < 2 || filterLength > kMaxFilterLength || frequencies.size() != 2) return false;
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0f || !std::isfinite(frequencies[0]) ||
        !std::isfinite(frequencies[1]) || !std::isfinite(sharpness) || !std::isfinite(beta))
        return false;
    Settings next{filterLength, {}, sampleRate, sharpness, beta};
    next.frequencies = {std::min(frequencies[0], frequencies[1]), std::max(frequencies[0], frequencies[1])};
    Build(next);
    return true;
}

void Crossover::Build(const Settings& next) {
    settings = next;
    configured = true;
    bandCount = kBandCount;
    const std::uint32_t h = settings.filterLength;
    const double f0 = std::max<double>(settings.frequencies[0], kLowestFrequency);
    const double f1 = std::max<double>(settings.frequencies[1], kLowestFrequency);
    designer->Prepare(h);
    designer->Prepare(2 * h);
    const auto c = static_cast<std::uint32_t>(channels);
    // Blocks of the prepared size fall on whole first partitions.
    const auto order = static_cast<std::uint32_t>(std::lround(std::log2(std::max(maxBlockSize, 1))));
    // Dropped up front so that the pass for band 0 makes a new one, which the pass for band 1 then
    // shares.
    overlapSave.reset();
    for (int b = 0; b < 2; ++b) {
        bandTaps[b].assign(h, 0.0f);
        const std::vector<float> magnitudes =
            BandMagnitudes(b, f0, f1, settings.sampleRate, settings.sharpness, h);
        // A length the designer cannot transform leaves the taps at zero: the band stays silent.
        (void)designer->DesignFromMagnitude(magnitudes, h, settings.beta, bandTaps[b]);
        switch (bandConvolver) {
            case BandConvolver::PartConvNoLock: {
                auto conv = std::make_shared<DSP::PartConvNoLock>(h, c, order, order);
                conv->SetImpulseResponseLength(h);
                conv->Plan();
                conv->LoadImpulseResponse(h, bandTaps[b].data());
                conv->Reset();
                partitioned[b] = std::move(conv);
                staged[b].reset();
                break;
            }
            case BandConvolver::PartConv: {
                partitioned[b].reset();
                auto conv = std::make_shared<PartConv>();
                conv->Prepare(channels, sampleRate, maxBlockSize);
                const float* taps[1] = {bandTaps[b].data()};
                (void)conv->SetImpulseResponse(taps, h, 1);
                // Both bands convolve the same input: the second takes the first one's spectra.
                if (b == 0)
                    conv->KeepInputSpectra(true);
                else
                    conv->UseSpectraOf(staged[0].get());
                // Stored before the next pass, which hands band 1 a raw pointer to band 0's
                // object; the pair is therefore replaced together.
                staged[b] = std::move(conv);
                break;
            }
            case BandConvolver::Conv:
                partitioned[b].reset();
                staged[b].reset();
                if (!overlapSave) overlapSave = std::make_unique<DSP::Conv<float>>();
                (void)overlapSave->SetFilter(static_cast<std::uint32_t>(b), bandTaps[b].data(), 2, h);
                overlapSave->Reset(c);
                break;
        }
    }
    latency = static_cast<int>(h / 2 - 1);
    // One slot more than the delay, as a sample is written before the delayed one is read: 4096
    // taps give 2047 and a ring of 2048, 1000 taps give 499 and 512.
    const std::uint32_t ring = std::bit_ceil(static_cast<std::uint32_t>(latency) + 1);
    delayMask = ring - 1;
    delayLines.resize(c);
    for (Buffer& line : delayLines)
        line.assign(ring, 0.0f);
    delayWrite = 0;
}

void Crossover::Reset() noexcept {
    for (const auto& conv : partitioned)
        if (conv) conv->Reset();
    for (const auto& conv : staged)
        if (conv) conv->Reset();
    if (overlapSave) overlapSave->Reset(static_cast<std::uint32_t>(channels));
    for (Buffer& line : delayLines)
        SigKit::Zero(line.data(), line.size());
    delayWrite = 0;
}

void Crossover::Process(float** inputs, unsigned frames, float** outputs) noexcept {
    float** out = outputs != nullptr ? outputs : inputs;
    const auto c = static_cast<std::size_t>(channels);
    if (bandCount < 2) {
        if (outputs != nullptr)
            for (std::size_t ch = 0; ch < c; ++ch)
                SigKit::Copy(inputs[ch], outputs[ch], frames);
        return;
    }
    for (std::size_t b = 0; b < kBandCount; ++b)
        for (std::size_t ch = 0; ch < c; ++ch)
            bands[b * c + ch] = out[ch] + b * frames;
    Split(inputs, frames);
}

void Crossover::ProcessInto(const float* const* inputs, unsigned frames,
                            const std::array<float* const*, 3>& bandOutputs, unsigned offset) noexcept {
    const auto c = static_cast<std::size_t>(channels);
    if (bandCount < 2) {
        for (std::size_t ch = 0; ch < c; ++ch)
            SigKit::Copy(inputs[ch], bandOutputs[0][ch] + offset, frames);
        return;
    }
    for (std::size_t b = 0; b < kBandCount; ++b)
        for (std::size_t ch = 0; ch < c; ++ch)
            bands[b * c + ch] = bandOutputs[b][ch] + offset;
    Split(inputs, frames);
}

void Crossover::Split(const float* const* inputs, unsigned frames) noexcept {
    if (channels == 0) return;
    // Pieces of at most the prepared block: the input copy is that long.
    const auto pieceLimit = static_cast<unsigned>(inputCopy[0].size());
    // In-place calls from Process stay correct across pieces: band 0 only overwrites frames
    // already copied, and bands 1 and 2 start past the end of the input. 1000 frames at a block of
    // 128 make seven full pieces and one of 104.
    for (unsigned done = 0; done < frames;) {
        const unsigned piece = std::min(frames - done, pieceLimit);
        SplitPiece(inputs, piece, done);
        done += piece;
    }
}

void Crossover::SplitPiece(const float* const* inputs, unsigned frames, unsigned offset) noexcept {
    const auto c = static_cast<std::size_t>(channels);
    // The bands may overwrite the input (in place): convolve a copy.
    for (std::size_t ch = 0; ch < c; ++ch) {
        SigKit::Copy(inputs[ch] + offset, inputCopy[ch].data(), frames);
        pieceInputs[ch] = inputCopy[ch].data();
    }
    for (std::size_t i = 0; i < bands.size(); ++i)
        pieceOutputs[i] = bands[i] + offset;
    switch (bandConvolver) {
        case BandConvolver::PartConvNoLock:
            for (std::size_t b = 0; b < 2; ++b)
                partitioned[b]->Process(frames, pieceInputs.data(), pieceOutputs.data() + b * c);
            break;
        case BandConvolver::PartConv:
            // Band 0 first: band 1 takes its input spectra.
            for (std::size_t b = 0; b < 2; ++b)
                staged[b]->Process(pieceInputs.data(), frames, pieceOutputs.data() + b * c);
            break;
        case BandConvolver::Conv:
            // The convolver's filter-by-channel order matches `pieceOutputs`, of which it fills
            // the first 2·c; the offset is 0 because the pointers are already advanced.
            overlapSave->Process(pieceInputs.data(), frames, pieceOutputs.data(), 0);
            break;
    }
    const auto delay = static_cast<std::uint32_t>(latency);
    for (std::size_t ch = 0; ch < c; ++ch) {
        float* line = delayLines[ch].data();
        const float* in = inputCopy[ch].data();
        const float* band0 = pieceOutputs[ch];
        const float* band1 = pieceOutputs[c + ch];
        float* band2 = pieceOutputs[2 * c + ch];
        std::uint32_t write = delayWrite;
        for (unsigned i = 0; i < frames; ++i, ++write) {
            line[write & delayMask] = in[i];
            // The unsigned difference may wrap, and the mask still finds the right slot: at write
            // 0 with a delay of 2047 it is slot 1 of 2048, which is still zero.
            band2[i] = line[(write - delay) & delayMask] - band0[i] - band1[i];
        }
    }
    // Advanced once, after all channels have started from the same position; wrapping at 2^32 is
    // harmless since the ring length divides it.
    delayWrite += frames;
}
