/*
 * Joins the pitch engine to the voice table: the engine's calls are forwarded to the table, which
 * works with the scale that RebuildScale hands it. Key learning runs beside that path, from
 * LearnKey through the adapter into the detector, and leaves the scale alone.
 */
#include "dsp/engines/harmony/harmony_delegate.h"

#include <utility>

#include "dsp/framework/elements/channel_layout.h"

namespace DSP::AutoHarmonize {

// Members are built in declaration order, so the engine receives `this` while scales, keyDetector
// and values do not exist yet; its constructor must not reach them.
HarmonyDelegate::HarmonyDelegate(ElementHost* host, float sampleRate, int channelLayout,
                                 Orvane::Orvane::SampleCallback perSample)
    : keyFrameLength(KeyDetector::FrameLengthForRate(sampleRate)),
      table(sampleRate),
      mixer(sampleRate, GetNumChannelsForLayout(channelLayout), host),
      engine(host, sampleRate, channelLayout, this, HarmonyTable::MaxVoiceDelaySamples(sampleRate),
             std::move(perSample), 2.0f, 2.0f, 0),
      keyDetector(sampleRate, keyFrameLength, host, 440.0f) {
    engine.SetVoiceMixer(&mixer);
    const uint32_t block = keyFrameLength / KeyDetector::kSubFrames;
    keyAdapter.SetBlockSize(block);
    keyAdapter.Reserve(host->GetMaxBlockSize(), block);
    keyAdapter.ClearResetDone();
    keyAdapter.Reset();
}

void HarmonyDelegate::SetDetectedPitch(float frequencyHz, float /*confidence*/) noexcept {
    table.SetDetectedPitch(frequencyHz);
}

void HarmonyDelegate::Reset() noexcept {
    // Scale and voice settings survive; each smoother starts on the next sample's target instead
    // of gliding there.
    table.Reset();
}

void HarmonyDelegate::AnswerBlock(std::span<const float> frequencies, std::span<const float> /*confidences*/,
                                  std::span<const uint32_t> voices, VoiceAnswers* answers,
                                  std::size_t stride) noexcept {
    table.AnswerRun(frequencies, voices, answers, stride);
}

void HarmonyDelegate::RebuildScale() noexcept {
    // SetScale drops the table's cached notes even for an unchanged pointer, so a scale rebuilt in
    // place still takes effect.
    table.SetScale(
        scales.Rebuild(values.scale, values.rootNote, values.referencePitch, values.customNotes.data()));
}

bool HarmonyDelegate::LearnKey(uint32_t frames, float* samples) noexcept {
    float* inputs[1] = {samples};
    keyAdapter.Push(frames, inputs, nullptr);
    uint32_t blockFrames = 0;
    float* block[1] = {nullptr};
    // A call may yield no block or several: with blocks of 512, two calls of 300 frames give none,
    // then one, and 88 frames wait.
    while (keyAdapter.Next(blockFrames, block, nullptr))
        keyDetector.Accumulate(block[0], blockFrames);
    keyAdapter.Pull(false);
    keyAdapter.EndCall();
    return keyDetector.GetFrameCount() > 0;
}

void HarmonyDelegate::ResetKeyLearning() noexcept {
    keyDetector.Reset();
    // Otherwise samples from before the reset would open the next key's first block.
    keyAdapter.Reset();
}

}  // namespace DSP::AutoHarmonize
