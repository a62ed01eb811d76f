/*
 * Convolves channels of audio with one or more FIR filters by overlap-save. SetFilter stores the
 * taps, chooses the FFT size and prepares the spectra; Process transforms each stretch of input
 * once per channel and multiplies it with the spectrum of each filter. The histories carry the
 * last filterLength - 1 input samples from one call to the next. SetFilter and Reset resize
 * buffers that Process reads, so they must not run at the same time as it.
 */
#include "dsp/framework/kernels/conv.h"

#include <algorithm>

#include "platform/sigkit/complex.h"
#include "platform/sigkit/vector.h"

namespace DSP {

// Each history holds a whole FFT block: the saved input in front, the new input behind it. Setting
// the channel count therefore also silences what was carried over.
void Conv<float>::Reset(std::uint32_t channelCount) {
    channels = channelCount;
    histories.resize(channels);
    for (Buffer& history : histories)
        history.assign(fftSize, 0.0f);
}

bool Conv<float>::SetFilter(std::uint32_t index, const float* taps, std::uint32_t filterCount,
                            std::uint32_t length) {
    if (index >= filterCount || length == 0 || taps == nullptr) return false;
    // Compared before filterLength is overwritten below; the result also decides which spectra are
    // computed again.
    const bool newLength = length != filterLength;
    // A smaller count drops the filters at the end. Added ones start with zero taps and stay
    // silent until they are set.
    filters.resize(filterCount);
    for (Buffer& filter : filters)
        filter.resize(length, 0.0f);
    spectra.resize(filterCount);
    std::copy_n(taps, length, filters[index].begin());
    if (newLength) {
        // Finds the smallest power of two, from 8 up, that holds 2 x length - 1 samples. A length
        // of 4 needs 7 and gets n = 8 with a hop of 5; a length of 5 needs 9 and gets 16 with a
        // hop of 12.
        std::uint32_t n = 8;
        while (n < 2 * length - 1)
            n *= 2;
        fft = std::make_unique<IPP::FFTImpl<IPP::FFTState_Float, float>>(n);
        filterLength = length;
        fftSize = n;
        hop = n - length + 1;
        time.assign(n, 0.0f);
        // A real transform of n samples has n/2 + 1 complex bins, which take n + 2 floats.
        inputSpectrum.assign(n + 2, 0.0f);
        product.assign(n + 2, 0.0f);
        // The old histories have the wrong size, so a change of length drops the carried input.
        // New taps of the same length leave it in place.
        Reset(channels);
    }
    // The zeros given to added spectra already are the transform of zero taps, so those filters
    // need no computation.
    for (Buffer& spectrum : spectra)
        spectrum.resize(fftSize + 2, 0.0f);
    // Spectra made for another FFT size are meaningless: after a new length every filter is transformed
    // again from its (resized) taps, not only the one given.
    for (std::uint32_t f = 0; f < filterCount; ++f)
        if (newLength || f == index) ComputeSpectrum(f);
    return true;
}

// Borrows the time buffer that Process also uses, and pads the taps with zeros to the FFT size.
void Conv<float>::ComputeSpectrum(std::uint32_t index) noexcept {
    SigKit::Copy(filters[index].data(), time.data(), filterLength);
    SigKit::Zero(time.data() + filterLength, fftSize - filterLength);
    fft->Forward(time.data(), spectra[index].data());
}

void Conv<float>::Process(const float* const* inputs, std::uint32_t frames, float* const* outputs,
                          std::uint32_t outputOffset) noexcept {
    if (!fft) return;
    // The first filterLength - 1 results of each inverse transform are mixed with wrapped-around
    // input, so output is read from this offset on.
    const std::uint32_t saved = filterLength - 1;
    const std::uint32_t bins = fftSize / 2 + 1;
    const auto filterCount = static_cast<std::uint32_t>(filters.size());
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* history = histories[c].data();
        // Advances by hop, and the last piece may be shorter: with a length of 4 and a hop of 5,
        // 12 frames run as 5, 5 and 2.
        for (std::uint32_t position = 0; position < frames; position += hop) {
            const std::uint32_t e = std::min(hop, frames - position);
            SigKit::Copy(inputs[c] + position, history + saved, e);
            // Clears what an earlier hop left behind the new samples, so a short piece is not
            // followed by old input.
            SigKit::Zero(history + saved + e, hop - e);
            fft->Forward(history, inputSpectrum.data());
            for (std::uint32_t f = 0; f < filterCount; ++f) {
                SigKit::ComplexMul(inputSpectrum.data(), spectra[f].data(), product.data(), bins);
                fft->Inverse(product.data(), time.data());
                // Outputs are grouped by filter, then channel: with two channels, filter 1 writes
                // to outputs 2 and 3.
                SigKit::Copy(time.data() + saved, outputs[f * channels + c] + outputOffset + position, e);
            }
            // Keep the filterLength − 1 samples before the end of this hop's input: after a short hop the
            // history's own end holds zero padding, not input.
            SigKit::Move(history + e, history, saved);
        }
    }
}

}  // namespace DSP
