/*
 * Turns the lead already in the output buffers into the finished mix, in place: MixVoices delays
 * and scales the lead, sums the voices in scratch from the pool and adds that sum on top. The gain
 * and pan setters only set targets; the smoothers move while blocks are mixed. Smoother values and
 * delay positions carry over from one block to the next, so the way a signal is cut into blocks
 * must not change the result. The shortcuts for settled smoothers therefore have to give the same
 * samples, and leave the same state, as stepping sample by sample.
 */
#include "dsp/engines/harmony/harmony_voice_mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "dsp/framework/buffers/channel_limit.h"

namespace DSP::AutoHarmonize {

float DbToGain(float db) noexcept {
    // The comparison is negated so that NaN, which compares false with everything, also gives
    // silence.
    if (!(db > -60.0f) || db < -400.0f) return 0.0f;
    // The factor is ln(10) / 20, which makes this 10^(db / 20): −12 dB gives exp(−1.3816) ≈
    // 0.2512.
    return std::exp(db * 0.115129255f);
}

// Both formulas give kCentre on each side at pan 0, so the halves join without a step. A pan of
// 0.5 gives left 0.7071 · 0.5 ≈ 0.3536 and right 0.7071 + 0.2929 · 0.5 ≈ 0.8536. The pan is not
// clamped: outside −1 to 1 one of the gains turns negative.
PanGains PanLaw(float pan) noexcept {
    constexpr float kCentre = 0.70710677f;
    if (pan > 0.0f) return {kCentre * (1.0f - pan), kCentre + (1.0f - kCentre) * pan};
    return {1.0f + (kCentre - 1.0f) * (pan + 1.0f), kCentre * (pan + 1.0f)};
}

void HarmonyVoiceProcessorElement::Process(uint32_t frames, float** channels) noexcept {
    element->Process(frames, channels);
}

void HarmonyVoiceProcessorElement::Reset() noexcept {
    element->Reset();
}

HarmonyVoiceMixer::HarmonyVoiceMixer(float sampleRate, uint32_t channelCount, ProcessingMemoryPool* pool)
    : channelCount(channelCount), delayLines(channelCount), pool(pool) {
    const float coefficient = Util::ValueSmoother::CoefficientForTime(0.003f, sampleRate);
    leadGain.SetCoefficient(coefficient);
    for (uint32_t v = 0; v < kVoiceCount; ++v) {
        gainSmoothers[v].SetCoefficient(coefficient);
        panSmoothers[v].SetCoefficient(coefficient);
    }
}

void HarmonyVoiceMixer::ReserveLeadDelay(uint32_t samples) {
    for (DelayLine& line : delayLines)
        line.samples.reserve(samples);
}

void HarmonyVoiceMixer::SetVoiceGain(uint32_t voice, float gain) noexcept {
    if (voice >= kVoiceCount) return;
    // Kept for an inactive voice too, so that SetActiveVoiceCount can bring it back: with 6 active
    // voices, a gain of 0.5 for voice 8 has target 0 until the count reaches 9.
    voiceGains[voice] = gain;
    gainSmoothers[voice].SetTarget(voice < activeVoices ? gain : 0.0f);
}

void HarmonyVoiceMixer::SetVoicePan(uint32_t voice, float pan) noexcept {
    if (voice < kVoiceCount) panSmoothers[voice].SetTarget(pan);
}

void HarmonyVoiceMixer::SetActiveVoiceCount(uint32_t count) noexcept {
    if (count > kVoiceCount) return;
    activeVoices = count;
    for (uint32_t v = 0; v < kVoiceCount; ++v)
        gainSmoothers[v].SetTarget(v < count ? voiceGains[v] : 0.0f);
}

void HarmonyVoiceMixer::SetLeadDelay(uint32_t samples) noexcept {
    leadDelay = samples;
    if (samples == 0) return;
    for (DelayLine& line : delayLines) {
        // A line that already has this length keeps its samples and position, so repeating a
        // setting does not interrupt the lead.
        if (line.samples.size() == samples) continue;
        // Within the reserve this allocates nothing; the latency changes only on a format or mode change.
        try {
            line.samples.assign(samples, 0.0f);
        } catch (...) {
            // An exception leaving this noexcept method would end the program. The emptied line
            // makes DelayLead pass over its channel.
            line.samples.clear();
        }
        // The old position could lie beyond the end of a shorter line, and DelayLead relies on
        // position < length.
        line.position = 0;
    }
}

void HarmonyVoiceMixer::Reset() noexcept {
    leadGain.Restart();
    if (postProcessor != nullptr) postProcessor->Reset();
    for (uint32_t v = 0; v < kVoiceCount; ++v) {
        gainSmoothers[v].Restart();
        panSmoothers[v].Restart();
    }
    for (DelayLine& line : delayLines) {
        std::fill(line.samples.begin(), line.samples.end(), 0.0f);
        line.position = 0;
    }
}

bool HarmonyVoiceMixer::IsVoiceAudible(unsigned voice) noexcept {
    assert(voice < kVoiceCount);
    // Reads the smoothed value, not the target, so a voice that is fading out still counts until
    // its ramp has died away. The range check covers builds without asserts.
    return voice < kVoiceCount && gainSmoothers[voice].value > 1e-9f;
}

bool HarmonyVoiceMixer::SkipSilentVoice(std::size_t v, uint32_t frames, bool panned) noexcept {
    Util::ValueSmoother& gain = gainSmoothers[v];
    // A gain of 0 that has not settled is about to move, so that voice has to be mixed.
    if (gain.value != 0.0f || !gain.IsSettled()) return false;
    // A gain of exactly 0 adds only zeros to sums that start at +0; the pan still moves as if mixed.
    gain.restart = false;
    if (!panned) return true;
    Util::ValueSmoother& pan = panSmoothers[v];
    if (pan.IsSettled()) {
        pan.restart = false;
    } else {
        // The pan steps once per frame although nothing uses it, so a voice that fades in later
        // starts from the pan that mixing would have reached.
        for (uint32_t i = 0; i < frames; ++i)
            (void)pan.Next();
    }
    return true;
}

void HarmonyVoiceMixer::DelayLead(uint32_t frames, std::span<float* const> outputs) noexcept {
    if (leadDelay == 0) return;
    for (std::size_t c = 0; c < outputs.size() && c < delayLines.size(); ++c) {
        DelayLine& line = delayLines[c];
        const auto length = static_cast<uint32_t>(line.samples.size());
        if (length == 0) continue;  // a line that could not be sized passes the lead undelayed
        // Exchanging the block with the line's oldest samples delays it by the line's length.
        float* samples = outputs[c];
        uint32_t position = line.position;
        // In runs up to the line's end, then from its start.
        for (uint32_t i = 0; i < frames;) {
            // With a line of 3 zeros and a block of 6, the first run swaps samples 0–2 for the
            // zeros, the position wraps to 0, and the second run swaps samples 3–5 for samples
            // 0–2. A block may thus be longer than the line.
            const uint32_t run = std::min(frames - i, length - position);
            std::swap_ranges(samples + i, samples + i + run, line.samples.data() + position);
            i += run;
            position += run;
            if (position == length) position = 0;
        }
        line.position = position;
    }
}

void HarmonyVoiceMixer::ApplyLeadGain(uint32_t frames, std::span<float* const> outputs) noexcept {
    const std::size_t channels = std::min<std::size_t>(outputs.size(), channelCount);
    if (leadGain.IsSettled()) {
        leadGain.restart = false;
        for (std::size_t c = 0; c < channels; ++c) {
            for (uint32_t i = 0; i < frames; ++i)
                outputs[c][i] *= leadGain.value;
        }
        return;
    }
    // Every channel ramps from the same start; the value reached on the last one is kept.
    const float start = leadGain.value;
    for (std::size_t c = 0; c < channels; ++c) {
        // Without this the second channel would continue where the first one's ramp ended, giving
        // the two sides different gains.
        leadGain.value = start;
        for (uint32_t i = 0; i < frames; ++i)
            outputs[c][i] *= leadGain.Next();
    }
}

void HarmonyVoiceMixer::MixVoices(uint32_t frames, std::span<const float* const> voices,
                                  std::span<float* const> outputs) noexcept {
    // Release builds mix what they are given: fewer voices, or only the outputs that exist.
    assert(voices.size() == kVoiceCount && outputs.size() >= channelCount);
    // The lead is finished before the voices are added, so they are neither delayed nor scaled by
    // its gain. The early returns below then leave the processed lead without voices.
    DelayLead(frames, outputs);
    ApplyLeadGain(frames, outputs);

    const uint32_t channels = std::min<uint32_t>(channelCount, static_cast<uint32_t>(outputs.size()));
    // Sized by channelCount even when fewer outputs are given, because the post-processor's
    // pointers follow channelCount. Stereo with 512 frames takes 2 · 512 · 4 = 4096 bytes.
    const uint32_t bytes = channelCount * frames * static_cast<uint32_t>(sizeof(float));
    if (pool == nullptr || channels == 0 || frames == 0) return;
    auto* scratch = static_cast<float*>(pool->Allocate(bytes));
    if (scratch == nullptr) return;
    // The voices add to these sums, and with three or more channels no voice writes them at all
    // before they reach the outputs.
    std::fill(scratch, scratch + static_cast<std::size_t>(channelCount) * frames, 0.0f);
    float* const sums[2] = {scratch, scratch + frames};  // the second only in stereo

    const std::size_t voiceCount = std::min<std::size_t>(voices.size(), kVoiceCount);
    if (channelCount == 1) {
        for (std::size_t v = 0; v < voiceCount; ++v) {
            // Mono passes false because the loop below does not step the pans either.
            if (SkipSilentVoice(v, frames, false)) continue;
            const float* voice = voices[v];
            for (uint32_t i = 0; i < frames; ++i)
                sums[0][i] += gainSmoothers[v].Next() * voice[i];
        }
    } else if (channelCount == 2) {
        for (std::size_t v = 0; v < voiceCount; ++v) {
            if (SkipSilentVoice(v, frames, true)) continue;
            const float* voice = voices[v];
            Util::ValueSmoother& gainSmoother = gainSmoothers[v];
            Util::ValueSmoother& panSmoother = panSmoothers[v];
            if (gainSmoother.IsSettled() && panSmoother.IsSettled()) {
                // Every step would answer the same gain and pan: the same two products for each sample.
                gainSmoother.restart = panSmoother.restart = false;
                const PanGains pan = PanLaw(panSmoother.value);
                // Gain times pan is formed first, as in the per-sample loop below, so both paths
                // round alike.
                const float left = gainSmoother.value * pan.left, right = gainSmoother.value * pan.right;
                for (uint32_t i = 0; i < frames; ++i) {
                    sums[0][i] += left * voice[i];
                    sums[1][i] += right * voice[i];
                }
                continue;
            }
            for (uint32_t i = 0; i < frames; ++i) {
                const float gain = gainSmoothers[v].Next();
                const PanGains pan = PanLaw(panSmoothers[v].Next());
                sums[0][i] += gain * pan.left * voice[i];
                sums[1][i] += gain * pan.right * voice[i];
            }
        }
    }

    // Runs even when every voice was skipped; the processor then receives a block of zeros.
    if (postProcessor != nullptr) {
        std::array<float*, kMaxChannels> channelPointers{};
        for (uint32_t c = 0; c < channelCount && c < channelPointers.size(); ++c)
            channelPointers[c] = scratch + static_cast<std::size_t>(c) * frames;
        postProcessor->Process(frames, channelPointers.data());
    }
    for (uint32_t c = 0; c < channels; ++c) {
        const float* sum = scratch + static_cast<std::size_t>(c) * frames;
        for (uint32_t i = 0; i < frames; ++i)
            outputs[c][i] += sum[i];
    }
    pool->Free(scratch, bytes);
}

}  // namespace DSP::AutoHarmonize
