/*
 * Blends two signals in place through a four-state machine and a precomputed ramp. UpdateState
 * picks the state from the request and the ramp position; Process renders one segment in that
 * state and then calls UpdateState, so a fade can end and the steady state take over within one
 * call. The state, position and rampActive carry an unfinished fade into the next call.
 */
#include "dsp/framework/elements/bypass_crossfade.h"

#include <algorithm>
#include <cmath>
#include "platform/sigkit/vector.h"

namespace DSP {

BypassCrossfade::BypassCrossfade(uint32_t numChannels, uint32_t lengthSamples) : numChannels(numChannels) {
    SetLength(lengthSamples);
}

void BypassCrossfade::SetLength(uint32_t lengthSamples) {
    length = std::max(lengthSamples, 1u);
    ramp.resize(length);
    // Single precision throughout, pi as the float 3.1415927: the stated ramp values are float results.
    constexpr float kPi = 3.1415927f;
    for (uint32_t i = 0; i < length; ++i)
        ramp[i] = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(length));
}

void BypassCrossfade::UpdateState() noexcept {
    const bool rampDone = rampActive && position >= length;
    // Reversing mid-ramp continues from the same gain: ramp[length - 1 - p] mirrors ramp[p].
    const auto reverse = [this] {
        if (rampActive) position = length - position - 1;
    };
    switch (state) {
        case kProcessed:
            if (bypassRequested) state = jumpImmediately ? kDry : kFadingToDry;
            break;
        case kFadingToDry:
            if (bypassRequested) {
                if (rampDone) {
                    state = kDry;
                    rampActive = false;
                }
            } else {
                // jumpImmediately is not consulted here: a request withdrawn mid-fade reverses
                // along the ramp even when jumps are on.
                state = kFadingToProcessed;
                reverse();
            }
            break;
        case kDry:
            if (!bypassRequested) state = jumpImmediately ? kProcessed : kFadingToProcessed;
            break;
        case kFadingToProcessed:
            if (bypassRequested) {
                state = kFadingToDry;
                reverse();
            } else if (rampDone) {
                state = kProcessed;
                rampActive = false;
            }
            break;
    }
    // A reversal arrives with rampActive still set and keeps its mirrored position; only a fade
    // that leaves an end state starts at 0.
    if ((state == kFadingToDry || state == kFadingToProcessed) && !rampActive) {
        position = 0;
        rampActive = true;
    }
}

void BypassCrossfade::Process(uint32_t frames, float* const* dry, float* const* processed) noexcept {
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t remaining = frames - done;
        switch (state) {
            case kProcessed:
                done = frames;
                break;
            case kDry:
                for (uint32_t c = 0; c < numChannels; ++c)
                    SigKit::Copy(dry[c] + done, processed[c] + done, remaining);
                done = frames;
                break;
            case kFadingToDry:
            case kFadingToProcessed: {
                // The segment ends with the block or the ramp, whichever comes first: with length
                // 441 and 384 samples faded, a 64-frame call blends 57 and copies 7 dry. The inner
                // min stops the unsigned subtraction from wrapping when SetLength has shortened
                // the ramp below position.
                const uint32_t segment = std::min(remaining, length - std::min(position, length));
                const bool toDry = state == kFadingToDry;
                for (uint32_t i = done; i < done + segment; ++i) {
                    const float w = ramp[position];
                    for (uint32_t c = 0; c < numChannels; ++c) {
                        float& out = processed[c][i];
                        out = toDry ? (1.0f - w) * out + w * dry[c][i] : w * out + (1.0f - w) * dry[c][i];
                    }
                    ++position;
                }
                done += segment;
                break;
            }
        }
        UpdateState();
    }
}

void BypassCrossfade::Jump() noexcept {
    jumpImmediately = true;
    state = bypassRequested ? kDry : kProcessed;
    // The old position can stay, since the next fade finds rampActive false and restarts at 0.
    rampActive = false;
}

}  // namespace DSP
