#include "dsp/engines/pitch/orvane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "dsp/framework/buffers/channel_limit.h"
#include "dsp/framework/buffers/zeroed_block.h"
#include "dsp/framework/commands/dsp_command.h"
#include "dsp/framework/kernels/section_design.h"

namespace DSP::Orvane {
namespace {

constexpr const char* kVocalRangeNames[] = {"Bass", "Tenor/Alto", "Soprano"};
constexpr const char* kQualityNames[] = {"None", "Medium", "High"};
constexpr const char* kStereoModeNames[] = {"Left Channel Only", "Right Channel Only", "Sum to Mono"};

}  // namespace

// Everything the element computes with, created before the parameters so that their actions, which run
// once with the defaults when registration finishes, find it in place.
struct Orvane::Core {
    struct Params {
        float formantScaling = 0.1f;
        bool bypass = false;
        bool analyze = false;
        bool lowLatency = false;
        unsigned vocalRange = 1;
        bool formantPreservation = true;
        unsigned resamplingQuality = 2;
        bool detectGranulePeaks = true;
        unsigned stereoInputMode = 2;
        float noteSensitivity = 0.9f;
        float lowpassFrequency = 300.0f;
        float highpassFrequency = 100.0f;
        float averagingTime = 8.16f;
        float clippingThreshold = 0.0f;
        bool disableDynamicProgramming = false;
        unsigned patches = 4;
    };

    Core(Orvane& element, float rate, std::uint32_t channelCount, CorrectionAmountDelegate* correction,
         float maxVoiceDelay, SampleCallback callback, float formantBase, float maxPitchRatio, bool multi)
        : element(element),
          sampleRate(rate),
          sizes(ComputeEngineSizes(rate, maxVoiceDelay)),
          channels(channelCount),
          ringChannels(multi ? std::max(1u, channelCount) : 1u),
          history(multi ? sizes.historyLength : 0),
          decimated(sizes.historyLength / sizes.decimation),
          ring(MakeRings()),
          multichannel(multi),
          minLag(SaturatingUnsigned(rate / 650.0f)),
          maxLag(SaturatingUnsigned(rate / 45.0f)),
          estimator((minLag + 3) / sizes.decimation,
                    static_cast<std::uint32_t>(std::ceil(static_cast<float>(maxLag) / sizes.decimation)),
                    rate / static_cast<float>(sizes.decimation), true, 4),
          ringPointers(MakeRingPointers()),
          input{ringPointers.data(), ringChannels, sizes.historyLength},
          banks(MakeResamplers()),
          lent(input, kVoiceCount, minLag, maxLag, maxVoiceDelay,
               std::exp(std::log(formantBase) * 1.0f) * maxPitchRatio, banks),
          psola(input, kVoiceCount, minLag, maxLag, banks),
          active(&lent),
          delegate(correction),
          perSample(std::move(callback)) {
        // Every lag range the vocal ranges use is prepared now, so that switching ranges plans no FFT.
        for (std::uint32_t range = 0; range < 3; ++range) {
            const LagRange lags = LagsFor(range);
            estimator.ConfigureLags((lags.min + 3) / sizes.decimation, lags.max / sizes.decimation,
                                    sizes.hop);
        }
    }

    struct LagRange {
        std::uint32_t min, max;
    };
    [[nodiscard]] LagRange LagsFor(std::uint32_t range) const {
        range = std::min(range, 2u);
        return {static_cast<std::uint32_t>(RoundToNearestInt(sampleRate / kHighestPitch[range])),
                static_cast<std::uint32_t>(RoundToNearestInt(sampleRate / kLowestPitch[range]))};
    }

    std::vector<ZeroedBlock<float>> MakeRings() const {
        std::vector<ZeroedBlock<float>> rings;
        for (std::uint32_t c = 0; c < ringChannels; ++c)
            rings.emplace_back(sizes.historyLength);
        return rings;
    }

    std::vector<float*> MakeRingPointers() {
        std::vector<float*> pointers;
        for (auto& channel : ring)
            pointers.push_back(channel.Data());
        return pointers;
    }

    [[nodiscard]] float* VoiceBuffer(std::uint32_t voice, std::uint32_t channel) const noexcept {
        return voiceBuffers.Data() + (std::size_t{voice} * ringChannels + channel) * blockCapacity;
    }

    void SizeVoiceBuffers(std::uint32_t maxBlock) {
        blockCapacity = std::max(1u, maxBlock);
        voiceBuffers = ZeroedBlock<float>(std::size_t{kVoiceCount} * ringChannels * blockCapacity);
        voiceFramesWritten = 0;
        voicePointers.assign(kVoiceCount, std::vector<float*>(std::max(channels, ringChannels), nullptr));
        voiceTable.resize(kVoiceCount);
        firstChannels.resize(kVoiceCount);
        for (std::uint32_t v = 0; v < kVoiceCount; ++v) {
            for (std::uint32_t c = 0; c < ringChannels; ++c)
                voicePointers[v][c] = VoiceBuffer(v, c);
            voiceTable[v] = voicePointers[v].data();
            firstChannels[v] = VoiceBuffer(v, 0);
        }
        mono.assign(blockCapacity, 0.0f);
        outputPointers.assign(channels, nullptr);
    }

    [[nodiscard]] std::uint32_t ComputeLatencyForSide(Side side, LatencyLimit limit) const {
        bool bypassed = params.bypass, low = params.lowLatency, noDp = params.disableDynamicProgramming;
        unsigned range = params.vocalRange;
        if (side != kAudioSide) {
            bypassed = element.FindBoolParam("Bypass")->GetValue(kGuiSide);
            low = element.FindBoolParam("Low Latency")->GetValue(kGuiSide);
            noDp = element.FindBoolParam("Disable Dynamic Programming")->GetValue(kGuiSide);
            range = element.FindEnumParam("Vocal Range")->GetValue(kGuiSide);
        }
        if (bypassed || low || noDp) return 0;
        return LatencyForLimit(limit, sampleRate, range, sizes.hop, sizes.decimation);
    }

    void Reconfigure() {
        const std::uint32_t hops = LookaheadHops(processingLimit, kMaxLookaheadHops, sampleRate,
                                                 params.vocalRange, sizes.hop, sizes.decimation);
        const bool dp = !params.lowLatency && !params.disableDynamicProgramming && hops != 0;
        estimator.SetDynamicProgramming(dp);
        estimator.SetLookahead(hops);
        estimator.SetCandidateCount(dp ? 4 : 1);
        estimator.SetCostSmoother(hops);
        estimator.ConfigureLags((minLag + 3) / sizes.decimation, maxLag / sizes.decimation, sizes.hop);
        UpdateReadPosition();
        element.GetHost()->OnLatencyChanged(kAudioSide);
    }

    void UpdateReadPosition() {
        const std::uint32_t length = sizes.historyLength;
        if (params.lowLatency) {
            readPosition = writePosition;
            return;
        }
        const std::uint32_t latency = ComputeLatencyForSide(kAudioSide, processingLimit) % length;
        readPosition = (writePosition + length - latency) % length;
    }

    void ApplyFormantScaling() {
        for (std::uint32_t v = 0; v < kVoiceCount; ++v)
            lent.GetVoice(v).formantExponent = params.formantScaling;
    }

    void ApplyVocalRange() {
        const LagRange lags = LagsFor(params.vocalRange);
        minLag = lags.min;
        maxLag = lags.max;
        lent.SetPeriodRange(minLag, maxLag);
        psola.SetPeriodRange(minLag, maxLag);
        Reconfigure();
        ApplyFormantScaling();
        for (GranularSynth* synth :
             {static_cast<GranularSynth*>(&lent), static_cast<GranularSynth*>(&psola)}) {
            for (std::uint32_t v = 0; v < kVoiceCount; ++v) {
                synth->SetVoiceEnabled(v, true);
                synth->SetVoiceGain(v, 1.0f);
            }
        }
    }

    void ApplyAnalysisSwitch() {
        Reconfigure();
        if (params.disableDynamicProgramming) {
            estimator.SetAnalyzeFlag(false);
        } else {
            estimator.SetAnalyze(params.analyze);
        }
        element.Reset();
    }

    void ApplyAveragingTime() {
        const double a = params.averagingTime;
        const double decimatedRate = static_cast<double>(sampleRate) / sizes.decimation;
        levelCoefficient = a != 0.0 && 0.001 * a > 0.0
                               ? static_cast<float>(1.0 - std::exp(-1.0 / (decimatedRate * 0.001 * a)))
                               : 1.0f;
    }

    // The mono input by ring position. With one ring of the mono input, that ring holds the same samples.
    [[nodiscard]] const float* History() const noexcept {
        return multichannel ? history.Data() : ring[0].Data();
    }

    // The analysis of a run of input samples first … first + count − 1 (count ≤ kRun): history and ring,
    // the decimation, and once per hop the estimate. It reads only the input, so a run is analysed before
    // any of its samples reaches the delegate or the synthesizer. The frequency and confidence the delegate
    // hears go to place k of the run; an estimate is noted as a hop at place k for the synthesizer.
    void AnalyseRun(std::uint32_t first, std::uint32_t count, float** buffers) {
        const std::uint32_t length = sizes.historyLength;
        const std::uint32_t start = writePosition;
        const auto wrap = [length](std::uint32_t p) { return p >= length ? p - length : p; };
        // The run lands in at most two stretches, either side of the wrap.
        const std::uint32_t beforeWrap = std::min(count, length - start);
        const auto write = [&](const float* from, float* to) {
            std::copy_n(from, beforeWrap, to + start);
            std::copy_n(from + beforeWrap, count - beforeWrap, to);
        };
        if (multichannel) write(mono.data() + first, history.Data());
        for (std::uint32_t c = 0; c < ringChannels; ++c)
            write(multichannel ? buffers[c] + first : mono.data() + first, ring[c].Data());
        framesWritten = std::min(length, framesWritten + count);
        if (!decimatedAhead) DecimateRun(start, count);
        // The places before each hop hear the estimate before it. The length is a whole number of hops,
        // so the hops fall on the same places across the wrap.
        const std::uint32_t d = sizes.decimation;
        std::uint32_t place = 0;
        for (std::uint32_t k = (0u - start) & (sizes.hop - 1); k < count; k += sizes.hop) {
            std::fill(runFrequencies.begin() + place, runFrequencies.begin() + k, frequency);
            std::fill(runConfidences.begin() + place, runConfidences.begin() + k, confidence);
            place = k;
            const std::uint32_t p = wrap(start + k);
            const auto decimatedLength = static_cast<std::uint32_t>(decimated.Size());
            estimator.Estimate(decimated.Data(), decimatedLength, (p / d + 1) % decimatedLength);
            const float period = static_cast<float>(d) * estimator.GetPeriod();
            frequency = sampleRate / period;
            confidence = estimator.GetConfidence();
            hops[hopCount++] = {k, period, confidence};
            if (params.analyze) {
                noteConfidence = estimator.GetNoteConfidence();
                noteValid = estimator.IsNoteValid();
                noteFrequency =
                    noteValid ? sampleRate / (static_cast<float>(d) * estimator.GetNotePeriod()) : 0.0f;
            }
        }
        std::fill(runFrequencies.begin() + place, runFrequencies.begin() + count, frequency);
        std::fill(runConfidences.begin() + place, runConfidences.begin() + count, confidence);
        writePosition = wrap(start + count);
    }

    // One decimated sample for every position of the run that is a multiple of d: the d history samples
    // ending there through the lowpass (a copy; the history stays), summed, through the highpass, then
    // StoreDecimated. The positions' samples follow one another, so each prefilter runs once over the run's
    // samples in their order, as it would position by position. The decimation is 1 or 4: a mask and a
    // shift do the % d and / d.
    void DecimateRun(std::uint32_t start, std::uint32_t count) {
        const std::uint32_t length = sizes.historyLength;
        const std::uint32_t d = sizes.decimation;
        std::array<std::uint32_t, kRun> points;
        std::array<float, kRun + 3> samples;  // count + d − 1 at most
        std::uint32_t pointCount = 0, sampleCount = 0;
        const float* const source = History();
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t p = start + k >= length ? start + k - length : start + k;
            if ((p & (d - 1)) != 0) continue;
            points[pointCount++] = p;
            // p < length: the index lies below 2 × length, so one subtraction wraps it.
            for (std::uint32_t j = 0; j < d; ++j) {
                const std::uint32_t index = p + length - (d - 1) + j;
                samples[sampleCount++] = source[index >= length ? index - length : index];
            }
        }
        decimationLowpass.Process(sampleCount, samples.data());
        std::array<double, kRun> sums;
        for (std::uint32_t j = 0; j < pointCount; ++j) {
            double sum = 0.0;
            for (std::uint32_t k = 0; k < d; ++k)
                sum += samples[j * d + k];
            sums[j] = sum;
        }
        decimationHighpass.Process(pointCount, sums.data());
        for (std::uint32_t j = 0; j < pointCount; ++j)
            StoreDecimated(points[j], sums[j]);
    }

    // The decimated sample at history position p (a multiple of d) from its highpassed sum: the level
    // average, then the centre clipping.
    void StoreDecimated(std::uint32_t p, double highpassed) noexcept {
        float y = static_cast<float>(highpassed);
        levelAverage = (std::fabs(y) - levelAverage) * levelCoefficient + levelAverage;
        if (levelAverage < 1e-12f) levelAverage = 0.0f;
        // Centre clipping: the part of the signal within the threshold carries no period.
        const float t = levelAverage * params.clippingThreshold;
        y = y >= t ? y - t : y <= -t ? y + t : 0.0f;
        decimated.Data()[p >> decimationShift] = y;
    }

    // A run of `count` analysed samples through the active synthesizer, named by its own (final) type so
    // that the calls per sample and voice go straight to it: per sample its hop's period and voicing, then
    // each audible voice's answers, then its analysis at the read position.
    template <class Synth>
    void SynthesiseRun(Synth& synth, std::uint32_t count) {
        const std::uint32_t length = sizes.historyLength;
        std::uint32_t nextHop = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (nextHop < hopCount && hops[nextHop].place == k) {
                synth.SetPeriod(hops[nextHop].period);
                synth.SetVoicing(hops[nextHop].voicing);
                ++nextHop;
            }
            if (delegate != nullptr) {
                for (std::uint32_t a = 0; a < audibleCount; ++a) {  // the others ReadAudibility disabled
                    const std::uint32_t v = audibleVoices[a];
                    const CorrectionAmountDelegate::VoiceAnswers& answer = answers[a * kRun + k];
                    // A disabled voice's ratio, formant and delay are read by nothing: they are set again
                    // before its first grain once it is enabled.
                    if (answer.enabled) {
                        synth.SetVoiceRatio(v, answer.ratio);
                        lent.GetVoice(v).formantFactor = answer.formant;
                        synth.SetVoiceDelay(v, answer.delay);
                    }
                    synth.SetVoiceEnabled(v, answer.enabled);
                }
            }
            synth.Analyze(readPosition);
            if (++readPosition == length) readPosition = 0;
        }
    }

    // Samples first … first + count − 1 (count ≤ kRun): analysed, answered by the delegate, synthesized.
    void ProcessRun(std::uint32_t first, std::uint32_t count, float** buffers) {
        hopCount = 0;
        AnalyseRun(first, count, buffers);
        if (delegate != nullptr) {
            delegate->AnswerBlock({runFrequencies.data(), count}, {runConfidences.data(), count},
                                  {audibleVoices.data(), audibleCount}, answers.data(), kRun);
        }
        if (active == &lent) {
            SynthesiseRun(lent, count);
        } else {
            SynthesiseRun(psola, count);
        }
    }

    // Disabling a voice twice changes nothing, so an inaudible voice is disabled here rather than per sample.
    void ReadAudibility() {
        audibleCount = 0;
        for (std::uint32_t v = 0; v < kVoiceCount; ++v) {
            const bool audible = mixer == nullptr || mixer->IsVoiceAudible(v);
            if (audible) audibleVoices[audibleCount++] = v;
            if (delegate != nullptr && !audible) active->SetVoiceEnabled(v, false);
        }
    }

    // ±1e-10, flipping every 128 samples, keeps the filters and smoothers out of denormal numbers.
    [[nodiscard]] static float NextDenormalOffset(std::uint8_t& counter) noexcept {
        return (counter++ & 0x80) == 0 ? 1e-10f : -1e-10f;
    }

    // The input highpass, the denormal offset and the decimation of DecimateRun in one pass over the
    // chunk, so that the four filters' chains of dependent operations run side by side. The decimation
    // takes each sample as the history will hold it, and only whole groups of d ending at a multiple of d,
    // as DecimateRun takes them: first the samples the last chunk left after its last group, from the
    // history, then the chunk's samples up to its last multiple of d. Its samples go to the decimated ring
    // ahead of the runs' estimates, which read only a frame behind their own position (the ring holds far
    // more than a frame and a chunk).
    void PrefilterChunk(std::uint32_t frames) {
        const std::uint32_t length = sizes.historyLength;
        const std::uint32_t d = sizes.decimation;
        // The length is a multiple of d, so positions keep their remainders across the wrap.
        const std::uint32_t left = (writePosition - 1u) & (d - 1);
        const std::uint32_t after = (writePosition + frames - 1u) & (d - 1);
        const std::uint32_t grouped = frames > after ? frames - after : 0;
        SigKit::IirSection lowpass = decimationLowpass.GetSection(0);
        SigKit::IirSection highpass = decimationHighpass.GetSection(0);
        double sum = 0.0;
        if (grouped != 0) {
            const float* const source = History();
            for (std::uint32_t j = 0; j < left; ++j) {
                const std::uint32_t index = writePosition + length - left + j;
                sum += static_cast<float>(lowpass.Step(source[index >= length ? index - length : index]));
            }
        }
        // In locals, so that the stores to the buffers cannot be taken to change them.
        std::uint8_t counter = denormalCounter;
        float* const samples = mono.data();
        std::uint32_t p = writePosition;
        // Sample i from its highpassed value: the offset, then (up to the last group) the decimation.
        const auto take = [&](std::uint32_t i, double highpassed) {
            const float x = static_cast<float>(highpassed) + NextDenormalOffset(counter);
            samples[i] = x;
            if (i >= grouped) return;
            sum += static_cast<float>(lowpass.Step(x));
            if ((p & (d - 1)) == 0) {
                StoreDecimated(p, highpass.Step(sum));
                sum = 0.0;
            }
            if (++p == length) p = 0;
        };
        // The input highpass's second section runs a sample behind its first, beside it in one register
        // pair: the chunk's loop is limited by the instructions it issues, not by the filters' chains.
        SigKit::IirSectionPair input(inputHighpass.GetSection(0), inputHighpass.GetSection(1));
        if (frames != 0) {
            input.Prime(samples[0]);
            for (std::uint32_t i = 0; i + 1 < frames; ++i)
                take(i, input.Step(samples[i + 1]));
            take(frames - 1, input.Drain());
        }
        denormalCounter = counter;
        inputHighpass.SetSectionDelays(0, input.First());
        inputHighpass.SetSectionDelays(1, input.Second());
        decimationLowpass.SetSectionDelays(0, lowpass);
        decimationHighpass.SetSectionDelays(0, highpass);
    }

    void ProcessChunk(std::uint32_t frames, float** buffers) {
        const std::uint32_t c = channels;
        if (c == 2 && params.stereoInputMode == 1) {
            std::copy_n(buffers[1], frames, mono.data());
        } else if (c == 2 && params.stereoInputMode == 2) {
            for (std::uint32_t i = 0; i < frames; ++i)
                mono[i] = (buffers[0][i] + buffers[1][i]) * 0.5f;
        } else {
            std::copy_n(buffers[0], frames, mono.data());
        }
        // A per-sample callback may change the filters between samples: then each run decimates its own.
        decimatedAhead = !perSample && inputHighpass.IsLoaded() && decimationLowpass.IsLoaded() &&
                         decimationHighpass.IsLoaded();
        if (decimatedAhead) {
            PrefilterChunk(frames);
        } else {
            inputHighpass.Process(frames, mono.data());
            for (std::uint32_t i = 0; i < frames; ++i)
                mono[i] += NextDenormalOffset(denormalCounter);
        }
        // The mixer's audibility changes only while it mixes, so once per block is enough, unless a
        // per-sample callback may change the voices.
        ReadAudibility();
        if (perSample) {
            // The callback may change anything before each sample: runs of one.
            for (std::uint32_t i = 0; i < frames; ++i) {
                perSample(i);
                ReadAudibility();
                ProcessRun(i, 1, buffers);
            }
        } else {
            // A run writes the ring up to run − 1 samples further ahead of each analysis than sample by
            // sample. The synthesizers read no more than a filter's reach past the read position, so that
            // changes nothing while the read position lags the write position by more than a run; with no
            // lag (low latency, bypass, no path search) the runs are single samples.
            const std::uint32_t lag =
                (writePosition + sizes.historyLength - readPosition) % sizes.historyLength;
            const std::uint32_t run = lag >= 2 * kRun ? kRun : 1;
            for (std::uint32_t i = 0; i < frames; i += run)
                ProcessRun(i, std::min(run, frames - i), buffers);
        }
        active->Synthesize(frames, voiceTable.data());
        voiceFramesWritten = std::max(voiceFramesWritten, frames);
        if (params.bypass) return;
        if (mixer != nullptr) {
            std::copy_n(buffers, c, outputPointers.begin());
            mixer->MixVoices(frames, {firstChannels.data(), firstChannels.size()},
                             {outputPointers.data(), c});
            return;
        }
        const std::uint32_t shared = std::min(ringChannels, c);
        for (std::uint32_t ch = 0; ch < shared; ++ch) {
            std::copy_n(VoiceBuffer(0, ch), frames, buffers[ch]);
            for (std::uint32_t v = 1; v < kVoiceCount; ++v) {
                const float* source = VoiceBuffer(v, ch);
                for (std::uint32_t i = 0; i < frames; ++i)
                    buffers[ch][i] += source[i];
            }
        }
        for (std::uint32_t ch = shared; ch < c; ++ch)
            std::copy_n(buffers[0], frames, buffers[ch]);
    }

    void ResetState() {
        if (delegate != nullptr) delegate->Reset();
        // Writes start at position 0 after a reset: only the first framesWritten positions can be other
        // than zero, and the blocks' untouched pages stay untouched.
        const std::size_t written = framesWritten;
        if (history.Size() != 0) std::fill_n(history.Data(), written, 0.0f);
        std::fill_n(decimated.Data(),
                    std::min(decimated.Size(), (written + sizes.decimation - 1) / sizes.decimation), 0.0f);
        for (auto& channel : ring)
            std::fill_n(channel.Data(), written, 0.0f);
        writePosition = framesWritten = 0;
        UpdateReadPosition();
        inputHighpass.Reset();
        decimationLowpass.Reset();
        decimationHighpass.Reset();
        levelAverage = frequency = confidence = noteConfidence = 0.0f;
        noteValid = false;
        lent.Reset();
        psola.Reset();
        estimator.Reset();
        // Only the frames a synthesizer has written can be other than zero.
        for (std::uint32_t v = 0; v < kVoiceCount; ++v) {
            for (std::uint32_t c = 0; c < ringChannels; ++c)
                std::fill_n(VoiceBuffer(v, c), voiceFramesWritten, 0.0f);
        }
        voiceFramesWritten = 0;
        denormalCounter = 0;
        if (mixer != nullptr) mixer->Reset();
    }

    Orvane& element;
    float sampleRate;
    EngineSizes sizes;
    std::uint32_t channels;
    std::uint32_t ringChannels;
    LatencyLimit processingLimit;
    LatencyLimit editorLimit;
    ZeroedBlock<float> history;  // only beside rings of the separate channels, see History
    ZeroedBlock<float> decimated;
    std::vector<ZeroedBlock<float>> ring;
    std::uint32_t writePosition = 0;
    std::uint32_t framesWritten = 0;  // positions written since the reset, at most the ring's length
    IIRFilter inputHighpass{2};
    std::vector<float> mono;
    bool decimatedAhead = false;  // by PrefilterChunk for the whole chunk, else by each run
    Params params;
    bool multichannel;
    std::uint32_t minLag;
    std::uint32_t maxLag;
    std::uint32_t readPosition = 0;
    PitchEstimator estimator;
    float levelAverage = 0.0f;
    float levelCoefficient = 1.0f;
    IIRFilter decimationLowpass{1};
    IIRFilter decimationHighpass{1};
    float frequency = 0.0f;
    float confidence = 0.0f;
    float noteFrequency = 0.0f;
    bool noteValid = false;
    float noteConfidence = 0.0f;
    VoiceMixerDelegate* mixer = nullptr;
    std::vector<float*> ringPointers;
    InputRing input;
    SharedResamplers banks;
    GranularSynthLent lent;
    GranularSynthPSOLA psola;
    GranularSynth* active;
    CorrectionAmountDelegate* delegate;
    SampleCallback perSample;
    std::uint32_t blockCapacity = 0;
    // [voice][ring channel][blockCapacity]: sized for the longest block, of which a host's usual blocks
    // touch a few pages.
    ZeroedBlock<float> voiceBuffers;
    std::uint32_t voiceFramesWritten = 0;  // the most frames written into each since the last zeroing
    std::vector<std::vector<float*>> voicePointers;  // [voice][element channel]
    std::vector<float* const*> voiceTable;
    std::vector<const float*> firstChannels;
    std::vector<float*> outputPointers;
    std::uint8_t denormalCounter = 0;
    std::array<std::uint32_t, kVoiceCount> audibleVoices{};  // in voice order, read once per block
    std::uint32_t audibleCount = 0;

    // One run of samples between analysis and synthesis: what the delegate hears and answers, and the
    // estimates made within the run (at most one a sample).
    static constexpr std::uint32_t kRun = 64;
    struct Hop {
        std::uint32_t place;  // in the run
        float period;         // input samples
        float voicing;
    };
    std::array<float, kRun> runFrequencies{};
    std::array<float, kRun> runConfidences{};
    std::array<Hop, kRun> hops{};
    std::uint32_t hopCount = 0;
    std::vector<CorrectionAmountDelegate::VoiceAnswers> answers =
        std::vector<CorrectionAmountDelegate::VoiceAnswers>(std::size_t{kVoiceCount} * kRun);  // [voice][run]
    std::uint32_t decimationShift = static_cast<std::uint32_t>(std::countr_zero(sizes.decimation));
};

namespace {

// Copies the processing-side latency limit to the editor side and tells the host when it changed.
class LatencyLimitSyncCommand final : public DSPCommand {
public:
    LatencyLimitSyncCommand(LatencyLimit& processing, LatencyLimit& editor, ElementHost* host)
        : processing(processing), editor(editor), host(host) {}
    bool ExecuteOnDSP() override {
        value = processing;
        return true;
    }
    bool ExecuteOnGUI() override {
        if (editor != value) {
            editor = value;
            host->OnLatencyChanged(kGuiSide);
        }
        return false;
    }

private:
    LatencyLimit& processing;
    LatencyLimit& editor;
    ElementHost* host;
    LatencyLimit value;
};

}  // namespace

Orvane::Orvane(ElementHost* host, float sampleRate, int channelLayout, CorrectionAmountDelegate* delegate,
               float maxVoiceDelay, SampleCallback perSample, float formantBase, float maxPitchRatio,
               int multichannel)
    : ElementDispatcher(host, "Orvane", sampleRate, channelLayout) {
    core = std::make_unique<Core>(*this, sampleRate, GetNumChannels(), delegate, maxVoiceDelay,
                                  std::move(perSample), formantBase, maxPitchRatio, multichannel != 0);
    Core& k = *core;
    k.SizeVoiceBuffers(GetMaxBlockSize());
    k.inputHighpass.SetCoefficients(DesignButterworthHighpass(sampleRate, 40.0));
    auto& p = k.params;

    // Each action also runs once with the default when registration finishes, so no derived state is
    // left unset: the level coefficient, the prefilters, the lag limits and the synthesizers' settings.
    RegisterFloatParam(kFormantScaling, "Formant Scaling", {-1.0f, 1.0f}, 0.1f, &p.formantScaling,
                       [&k](float, ChangeTag) { k.ApplyFormantScaling(); });
    RegisterFloatParam(kLowpassPrefilterFrequency, "Lowpass Prefilter Frequency", {100.0f, 20000.0f}, 300.0f,
                       &p.lowpassFrequency,
                       [&k](float hz, ChangeTag) {
                           const BiquadSection s = DesignPrefilterLowpass(k.sampleRate, hz);
                           k.decimationLowpass.SetCoefficients(std::span<const BiquadSection>(&s, 1));
                       })
        .SetUnitText("Hz");
    RegisterFloatParam(kHighpassPrefilterFrequency, "Highpass Prefilter Frequency", {1.0f, 1000.0f}, 100.0f,
                       &p.highpassFrequency,
                       [&k](float hz, ChangeTag) {
                           const BiquadSection s =
                               DesignPrefilterHighpass(double{k.sampleRate} / k.sizes.decimation, hz);
                           k.decimationHighpass.SetCoefficients(std::span<const BiquadSection>(&s, 1));
                       })
        .SetUnitText("Hz");
    RegisterFloatParam(kAveragingTime, "Averaging Time", {0.0f, 100.0f}, 8.16f, &p.averagingTime,
                       [&k](float, ChangeTag) { k.ApplyAveragingTime(); })
        .SetUnitText("ms");
    RegisterFloatParam(kClippingThreshold, "Clipping Threshold", {0.0f, 1.0f}, 0.0f, &p.clippingThreshold);
    RegisterFloatParam(kNoteSensitivity, "Note Sensitivity", {0.0f, 2.0f}, 0.9f, &p.noteSensitivity,
                       [&k](float value, ChangeTag) { k.estimator.SetNoteSensitivity(value); });
    RegisterBoolParam(kBypass, "Bypass", false, &p.bypass, [this](bool, ChangeTag) {
        Reset();
        GetHost()->OnLatencyChanged(kAudioSide);
    });
    RegisterBoolParam(kAnalyze, "Analyze", false, &p.analyze,
                      [&k](bool, ChangeTag) { k.ApplyAnalysisSwitch(); });
    RegisterBoolParam(kDisableDynamicProgramming, "Disable Dynamic Programming", false,
                      &p.disableDynamicProgramming, [&k](bool, ChangeTag) { k.ApplyAnalysisSwitch(); });
    RegisterBoolParam(kLowLatency, "Low Latency", false, &p.lowLatency, [this](bool, ChangeTag) {
        core->Reconfigure();
        Reset();
    });
    RegisterEnumParam(kVocalRange, "Vocal Range", {0, 2}, 1, kVocalRangeNames, &p.vocalRange,
                      [&k](unsigned, ChangeTag) { k.ApplyVocalRange(); });
    RegisterBoolParam(kFormantPreservation, "Formant Preservation", true, &p.formantPreservation,
                      [&k](bool on, ChangeTag) {
                          GranularSynth* wanted = on ? static_cast<GranularSynth*>(&k.lent) : &k.psola;
                          if (k.active == wanted) return;
                          k.active = wanted;
                          wanted->Reset();
                      });
    RegisterEnumParam(kResamplingQuality, "Resampling Quality", {0, 2}, 2, kQualityNames,
                      &p.resamplingQuality, [&k](unsigned quality, ChangeTag) {
                          k.lent.SetQuality(quality);
                          k.psola.SetQuality(quality);
                      });
    RegisterBoolParam(kDetectGranulePeaks, "Detect Granule Peaks", true, &p.detectGranulePeaks,
                      [&k](bool on, ChangeTag) { k.lent.SetUsePeaks(on); });
    // The integer range of the float range 1 … 64, without value names.
    RegisterEnumParam(kDynamicProgrammingPatches, "Dynamic Programming Patches", {1, 64}, 4, nullptr,
                      &p.patches,
                      [&k](unsigned value, ChangeTag) { k.estimator.GetPathSearch().SetPatchPeriod(value); });
    RegisterEnumParam(kStereoInputMode, "Stereo Input Mode", {0, 2}, 2, kStereoModeNames, &p.stereoInputMode);
    FinishParamRegistration();

    PostCommand(new LatencyLimitSyncCommand(k.processingLimit, k.editorLimit, host));
}

Orvane::~Orvane() = default;

void Orvane::SetVoiceMixer(VoiceMixerDelegate* mixer) noexcept {
    core->mixer = mixer;
}

bool Orvane::IsActive(Side side) const {
    if (side == kAudioSide) return !core->params.bypass;
    const auto* bypass = FindBoolParam("Bypass");
    return bypass == nullptr || !bypass->GetValue(kGuiSide);
}

std::uint32_t Orvane::ComputeLatency(Side side) const {
    const Side s = side;
    return core->ComputeLatencyForSide(s, s == kAudioSide ? core->processingLimit : core->editorLimit);
}

std::uint32_t Orvane::ComputeMaxLatency() const {
    return MaxLatency(core->sampleRate, core->sizes.hop, core->sizes.decimation);
}

void Orvane::ResetState() noexcept {
    core->ResetState();
}

void Orvane::ProcessBlock(std::uint32_t frames, float** buffers) noexcept {
    // Blocks beyond the buffers' size (the framework never sends them) are taken in pieces.
    const std::uint32_t most = std::min({core->blockCapacity, GranularSynthLent::kScratchFrames});
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(most, frames - done);
        if (done == 0) {
            core->ProcessChunk(n, buffers);
        } else {
            std::array<float*, kMaxChannels> shifted{};
            const std::uint32_t c = std::min(core->channels, kMaxChannels);
            for (std::uint32_t ch = 0; ch < c; ++ch)
                shifted[ch] = buffers[ch] + done;
            core->ProcessChunk(n, shifted.data());
        }
        done += n;
    }
}

const EngineSizes& Orvane::GetSizes() const noexcept {
    return core->sizes;
}
std::uint32_t Orvane::GetMinLag() const noexcept {
    return core->minLag;
}
std::uint32_t Orvane::GetMaxLag() const noexcept {
    return core->maxLag;
}
std::uint32_t Orvane::GetWritePosition() const noexcept {
    return core->writePosition;
}
std::uint32_t Orvane::GetReadPosition() const noexcept {
    return core->readPosition;
}
float Orvane::GetFrequency() const noexcept {
    return core->frequency;
}
float Orvane::GetConfidence() const noexcept {
    return core->confidence;
}
float Orvane::GetLevelAverageCoefficient() const noexcept {
    return core->levelCoefficient;
}
const GranularSynth& Orvane::GetActiveSynth() const noexcept {
    return *core->active;
}
const GranularSynthLent& Orvane::GetLentSynth() const noexcept {
    return core->lent;
}
const PitchEstimator& Orvane::GetEstimator() const noexcept {
    return core->estimator;
}

}  // namespace DSP::Orvane
