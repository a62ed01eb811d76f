/*
 * Wraps a harmonizer in a small set of product controls and a bypass that fades. Each block is
 * first copied through per-channel delay lines, then processed in place by the harmonizer, and
 * finally crossfaded with the delayed dry copy. The parameter handlers turn solo and the
 * percentages into harmonizer parameters on the audio side, while bypass acts only on the
 * crossfade. The dry copy lives in memory borrowed from the host for one block, so the memory
 * estimate must cover it.
 */
#include "plugin/product/tessaly.h"

#include <cassert>
#include <span>
#include <stdexcept>

#include "dsp/framework/elements/channel_layout.h"
#include "plugin/product/tessaly_param.h"

namespace DSP::TessalyElements {

namespace {

using namespace HarmonizerParams;

// The pool block of one call's dry copy: a pointer per channel, then every channel's `frames` floats.
uint32_t DryCopyBytes(uint32_t frames, uint32_t channels) {
    // Four bytes per float, eight per pointer and a constant 12. For 512 frames and 2 channels:
    // 4096 + 16 + 12 = 4124 bytes.
    return frames * channels * 4 + channels * 8 + 12;
}

// Halves away from zero.
[[nodiscard]] uint32_t RoundToNearest(float x) noexcept {
    // Adding a half and truncating rounds correctly only for values that are not negative, which
    // the checked sample rate ensures.
    return static_cast<uint32_t>(x + 0.5f);
}

// Called while the base class is being initialised, so a bad rate throws before any member
// computes a length from it. NaN needs the isfinite test, since it compares false with zero.
[[nodiscard]] float CheckedRate(float sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0f) {
        throw std::invalid_argument("Tessaly: the sample rate must be finite and positive");
    }
    return sampleRate;
}

[[nodiscard]] uint32_t CheckedChannels(int channelLayout) {
    const uint32_t channels = GetNumChannelsForLayout(channelLayout);
    if (channels == 0 || channels > Tessaly::kMaxChannels) {
        throw std::invalid_argument("Tessaly: unknown channel layout");
    }
    return channels;
}

}  // namespace

// The harmonizer is created before the parameters are registered, because the solo, amount, width
// and humanize handlers dereference it. At 44.1 kHz the dry lines get a fade of 441 samples.
Tessaly::Tessaly(ElementHost* host, float sampleRate, int channelLayout,
                 const Harmonizer::EngineFactory& makeEngine)
    : ElementDispatcher(host, "Tessaly", CheckedRate(sampleRate), channelLayout),
      dryFadeSamples(std::max(RoundToNearest(0.01f * sampleRate), 1u)),
      // The product is a float, truncated toward zero: 4410 at 44.1 kHz.
      crossfade(CheckedChannels(channelLayout), static_cast<uint32_t>(0.1f * sampleRate)) {
    harmonizer = std::make_shared<Harmonizer>(host, sampleRate, channelLayout, makeEngine);
    AddChildElement(harmonizer.get());
    // The editor reaches the harmonizer's meters under this element's name ("meter.Tessaly.…").
    for (const auto& [name, meter] : harmonizer->GetMeterObjects())
        meterObjects[name] = meter;

    RegisterBoolParam(TessalyParam::SOLO, TessalyParamName(TessalyParam::SOLO), false, &solo,
                      &Tessaly::OnSolo);
    RegisterBoolParam(TessalyParam::BYPASS, TessalyParamName(TessalyParam::BYPASS), false, &bypass,
                      &Tessaly::OnBypass);
    RegisterFloatParam(TessalyParam::AMOUNT, TessalyParamName(TessalyParam::AMOUNT), {0.0f, 100.0f}, 100.0f,
                       &amount, &Tessaly::OnAmount)
        .SetUnitText("%");
    RegisterFloatParam(TessalyParam::WIDTH, TessalyParamName(TessalyParam::WIDTH), {0.0f, 100.0f}, 50.0f,
                       &width, &Tessaly::OnWidth)
        .SetUnitText("%");
    RegisterFloatParam(TessalyParam::HUMANIZE, TessalyParamName(TessalyParam::HUMANIZE), {0.0f, 100.0f}, 0.0f,
                       &humanize, &Tessaly::OnHumanize)
        .SetUnitText("%");
    FinishParamRegistration();

    // The dry lines are built for the largest latency but start at the current one, so that the
    // dry signal lines up with the harmonizer's delayed output.
    const uint32_t latency = GetLatency(Side::kGui);
    dryLines.reserve(GetNumChannels());
    for (uint32_t c = 0; c < GetNumChannels(); ++c) {
        dryLines.emplace_back(GetMaxLatency(), dryFadeSamples);
        (void)dryLines.back().SetDelay(latency);
    }
    harmonizer->SetUpDoublingVoices();
    // The harmonizer's own bypass is switched off here and OnBypass leaves it alone; bypassing is
    // the crossfade's job.
    harmonizer->SetBoolParamValue(Side::kGui, kBypass, false);
}

Tessaly::~Tessaly() {
    meterObjects.clear();  // they go with the harmonizer
}

void Tessaly::Reset() {
    {
        // The processing lock covers the crossfade and the dry lines, which block processing also
        // changes, and is released before the base class resets.
        Atomic::ScopedLock lock(*GetHost()->GetProcessingLock());
        crossfade.Jump();
        for (auto& line : dryLines)
            line.Reset();
    }
    ElementDispatcher::Reset();
}

// With blocks of 512 frames and 2 channels the estimate is 514 * 16 + 4128 = 12352 bytes, against
// 4124 for the dry copy. With a block size of 0 it is 56 against 28.
uint32_t Tessaly::GetOwnProcessingMemoryNeeded() const {
    const uint32_t m = GetMaxBlockSize();
    const uint32_t c = GetNumChannels();
    // The stated estimate, which leaves room beyond the dry copy of a largest block.
    const uint32_t estimate = (m + 2) * c * 8 + (m > 0 ? 8 * m + 32 : 24);
    assert(estimate >= DryCopyBytes(m, c));
    return estimate;
}

void Tessaly::ProcessStreamBlock(uint32_t /*stream*/, uint32_t frames, float** buffers) noexcept {
    const uint32_t channels = GetNumChannels();
    ElementHost& host = *GetHost();
    const uint32_t bytes = DryCopyBytes(frames, channels);
    void* scratch = host.Allocate(bytes);
    if (scratch == nullptr) {
        // No room for the dry copy: process without the bypass mix rather than fail the block.
        harmonizer->Process(frames, buffers);
        return;
    }
    auto* const dry = static_cast<float**>(scratch);
    // The samples follow directly after the channel pointers, one channel after another: with 512
    // frames, channel 1 starts 512 floats in.
    auto* const dryData = reinterpret_cast<float*>(dry + channels);
    // Read once per block so that all channels get the same delay, and set again each block so
    // that the dry signal follows a latency change.
    const uint32_t latency = GetLatency(Side::kAudio);
    for (uint32_t c = 0; c < channels; ++c) {
        dry[c] = dryData + static_cast<size_t>(c) * frames;
        (void)dryLines[c].SetDelay(latency);
        dryLines[c].Process(std::span<const float>(buffers[c], frames), std::span<float>(dry[c], frames));
    }
    // Must come after the dry lines have read the input, because the harmonizer overwrites the
    // buffers.
    harmonizer->Process(frames, buffers);
    crossfade.jumpImmediately = false;
    crossfade.Process(frames, dry, buffers);
    host.Free(scratch, bytes);
}

void Tessaly::OnSolo(bool on) {
    harmonizer->SetBoolParamValue(Side::kAudio, kSoloHarmony, on);
}

void Tessaly::OnBypass(bool on) {
    // A repeated value returns early, so the crossfade's state is updated only when the request
    // really changes.
    if (on == crossfade.bypassRequested) return;
    crossfade.bypassRequested = on;
    crossfade.UpdateState();
}

// Both doubling voices get the same gain, and the lead gain is set to 0 whatever the amount, so
// only the harmony level moves.
void Tessaly::OnAmount(float value) {
    const float gainDb = AmountGainDb(value);
    harmonizer->SetFloatParamValue(Side::kAudio, kLeadGain, 0.0f);
    harmonizer->SetFloatParamValue(Side::kAudio, VoiceGain(1), gainDb);
    harmonizer->SetFloatParamValue(Side::kAudio, VoiceGain(2), gainDb);
}

// Pans the two voices by equal and opposite amounts: the default of 50 gives -50 and 50, and 0
// puts both at the same position.
void Tessaly::OnWidth(float value) {
    harmonizer->SetFloatParamValue(Side::kAudio, VoicePan(1), -value);
    harmonizer->SetFloatParamValue(Side::kAudio, VoicePan(2), value);
}

// Scales the modulation depths linearly from zero. At 50 percent both pitch depths are 10, while
// the time depths are 22.5 and 25, so the two voices differ in timing.
void Tessaly::OnHumanize(float value) {
    const float t = value / 100.0f;
    harmonizer->SetFloatParamValue(Side::kAudio, PitchLfoAmount(1), 20.0f * t);
    harmonizer->SetFloatParamValue(Side::kAudio, PitchLfoAmount(2), 20.0f * t);
    harmonizer->SetFloatParamValue(Side::kAudio, TimeLfoAmount(1), 45.0f * t);
    harmonizer->SetFloatParamValue(Side::kAudio, TimeLfoAmount(2), 50.0f * t);
}

}  // namespace DSP::TessalyElements
