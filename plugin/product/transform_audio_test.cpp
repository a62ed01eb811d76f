// The whole product as the plug-in core runs it: host calls cut into chunks through the transform, the
// macros set through the host-parameter list, measured at the output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/kernels/instruction_set.h"
#include "dsp/framework/test_support/allocation_counter.h"
#include "platform/sigkit/fft.h"
#include "plugin/product/harmony_engine_params.h"
#include "plugin/product/product_signals_test_support.h"
#include "plugin/product/transform_test_support.h"
#include "properties/fnv1a_hash.h"

namespace {

using DSP::Side;
using DSP::Testing::MultiChannel;
using DSP::Testing::TransformRig;
namespace hp = DSP::TessalyElements::HarmonizerParams;

// Host parameter indices, in the map's order.
enum HostParam : uint32_t { kAmount, kSeparation, kVariation, kBypass, kEffectOnly };

struct Setting {
    HostParam param;
    float value;
};

class ProductAudio : public ::testing::Test {
protected:
    std::unique_ptr<DSP::Transform> Make(float rate = 44100.0f, const std::vector<Setting>& settings = {}) {
        rig.host.sampleRate = rate;
        auto transform = rig.Make();
        for (const Setting& s : settings)
            EXPECT_TRUE(transform->SetHostParamValue(Side::kAudio, s.param, s.value));
        return transform;
    }
    static DSP::TessalyElements::Harmonizer& HarmonizerOf(DSP::Transform& transform) {
        return transform.GetSet().GetElement()->GetHarmonizer();
    }
    static void DoublesOff(DSP::Transform& transform) {
        for (uint32_t v : {1u, 2u})
            HarmonizerOf(transform).SetBoolParamValue(Side::kAudio, hp::VoiceEnable(v), false);
    }
    static uint32_t Latency(DSP::Transform& transform) {
        return transform.GetSet().GetElement()->GetLatency(Side::kAudio);
    }

    TransformRig rig;
};

std::vector<uint32_t> EvenCalls(size_t total, uint32_t size) {
    std::vector<uint32_t> calls(total / size, size);
    if (total % size != 0) calls.push_back(static_cast<uint32_t>(total % size));
    return calls;
}

// The largest difference from the input delayed by `latency`, from frame `from` on.
float WorstNullError(const MultiChannel& output, const MultiChannel& input, uint32_t latency, size_t from) {
    float worst = 0.0f;
    for (size_t c = 0; c < output.size(); ++c) {
        for (size_t n = from; n < output[c].size(); ++n) {
            const float expected = n >= latency ? input[c][n - latency] : 0.0f;
            worst = std::max(worst, std::fabs(output[c][n] - expected));
        }
    }
    return worst;
}

struct SplitCase {
    const char* name;
    std::vector<Setting> settings;
    unsigned seed;
};

TEST_F(ProductAudio, TheSameOutputForAnySplitOfTheCalls) {
    const SplitCase cases[] = {
        {"defaults", {}, 11},
        {"humanized, wide, amount 60", {{kVariation, 100.0f}, {kSeparation, 100.0f}, {kAmount, 60.0f}}, 23},
    };
    constexpr uint32_t kFrames = 50000;
    const MultiChannel input = DSP::Testing::PulseVoice(kFrames, 4);
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MultiChannel whole = input;  // one call, cut into chunks of 8192
        TransformRig::Run(*Make(44100.0f, c.settings), whole, {kFrames});
        MultiChannel split = input;
        TransformRig::Run(*Make(44100.0f, c.settings), split,
                          DSP::Testing::RandomCallSizes(kFrames, 20000, c.seed));
        EXPECT_EQ(split, whole);
    }
}

TEST_F(ProductAudio, ProcessingAllocatesNothing) {
    auto transform = Make();
    MultiChannel audio = DSP::Testing::PulseVoice(60000, 2);
    TransformRig::Run(*transform, audio, {512});
    // Made before counting: the call lists are the test's own heap blocks.
    const std::vector<uint32_t> before = {20000, 1, 8192, 333}, after = {20000, 4096};
    const Setting changes[] = {
        {kAmount, 40.0f}, {kSeparation, 90.0f}, {kVariation, 70.0f}, {kEffectOnly, 1.0f}, {kBypass, 1.0f}};
    DSP::Testing::StartCountingAllocations();
    TransformRig::Run(*transform, audio, before);
    for (const Setting& s : changes)
        (void)transform->SetHostParamValue(Side::kAudio, s.param, s.value);
    TransformRig::Run(*transform, audio, after);
    const uint64_t heapCalls = DSP::Testing::StopCountingAllocations();
    EXPECT_EQ(heapCalls, 0u);
    EXPECT_EQ(rig.host.GetElementHost().GetHeapFallbackCount(), 0u);
}

struct NullCase {
    const char* name;
    bool bypassFromStart;
    bool solo;
    bool doublesOff;
    // Bypass switched on and off again at these frames (0: not switched).
    uint32_t bypassOnAt, bypassOffAt;
    size_t checkFrom;  // after the crossfade into bypass
    float tolerance;
};

// Whatever the mode, the dry signal that the bypass crossfades to lines up with the processed lead.
TEST_F(ProductAudio, NullsAgainstTheInputDelayedByTheLatency) {
    const NullCase cases[] = {
        {"bypass", true, false, false, 0, 0, 4410, 0.0f},
        {"doubles only, bypassed", true, true, false, 0, 0, 4410, 0.0f},
        {"both doubles off", false, false, true, 0, 0, 0, 0.0f},
        // Mid-crossfade a·x + (1 − a)·x rounds in the last bit.
        {"both doubles off, bypass on and off", false, false, true, 10000, 30000, 0, 1e-6f},
    };
    // Both channels alike: the generator mixes a stereo lead to mono on its first channel.
    MultiChannel input = DSP::Testing::PulseVoice(44100, 8);
    input[1] = input[0];
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto transform =
            Make(44100.0f, {{kBypass, c.bypassFromStart ? 1.0f : 0.0f}, {kEffectOnly, c.solo ? 1.0f : 0.0f}});
        if (c.doublesOff) DoublesOff(*transform);
        transform->Reset();  // the crossfade starts where it is asked to be
        MultiChannel output = input;
        if (c.bypassOnAt == 0) {
            TransformRig::Run(*transform, output, EvenCalls(input[0].size(), 512));
        } else {
            TransformRig::Run(*transform, output, {c.bypassOnAt});
            (void)transform->SetHostParamValue(Side::kAudio, kBypass, 1.0f);
            TransformRig::Run(*transform, output, {c.bypassOffAt - c.bypassOnAt}, c.bypassOnAt);
            (void)transform->SetHostParamValue(Side::kAudio, kBypass, 0.0f);
            TransformRig::Run(*transform, output, {static_cast<uint32_t>(input[0].size()) - c.bypassOffAt},
                              c.bypassOffAt);
        }
        const float worst = WorstNullError(output, input, Latency(*transform), c.checkFrom);
        std::printf("%s: worst difference from the delayed input %.3g\n", c.name, worst);
        EXPECT_LE(worst, c.tolerance);
    }
}

struct RateCase {
    float rate;
    uint32_t latency;
};

// The lead comes out exactly `latency` samples late at every rate, and once the input stops the doubles fall
// silent within the reported tail.
TEST_F(ProductAudio, ReportsItsLatencyAndATailThatCoversTheDoubles) {
    const RateCase cases[] = {{44100.0f, 2444}, {48000.0f, 2480}, {96000.0f, 4960}};
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.rate);
        auto lead = Make(c.rate);
        EXPECT_EQ(Latency(*lead), c.latency);
        EXPECT_EQ(lead->GetSet().GetElement()->GetLatency(Side::kGui), c.latency);
        DoublesOff(*lead);
        MultiChannel impulse(2, std::vector<float>(c.latency + 2000));
        impulse[0][1000] = impulse[1][1000] = 1.0f;
        TransformRig::Run(*lead, impulse, {static_cast<uint32_t>(impulse[0].size())});
        for (size_t ch = 0; ch < 2; ++ch) {
            for (size_t n = 0; n < impulse[ch].size(); ++n)
                ASSERT_EQ(impulse[ch][n], n == 1000 + c.latency ? 1.0f : 0.0f) << ch << " " << n;
        }

        // The longest voice delays: HUMANIZE at its top.
        auto doubles = Make(c.rate, {{kVariation, 100.0f}});
        const uint32_t tail = doubles->GetSet().GetElement()->GetTailLength(Side::kAudio);
        DSP::Testing::VoiceSpec spec;
        spec.sampleRate = c.rate;
        spec.seconds = 0.5;
        MultiChannel audio(2, DSP::Testing::MakeVoice(spec).samples);
        const size_t end = audio[0].size();
        for (auto& channel : audio)
            channel.resize(end + tail + c.latency, 0.0f);
        TransformRig::Run(*doubles, audio, EvenCalls(audio[0].size(), 512));
        size_t lastAudible = 0;  // above -120 dBFS
        for (const auto& channel : audio) {
            for (size_t n = 0; n < channel.size(); ++n)
                if (std::fabs(channel[n]) > 1e-6f) lastAudible = std::max(lastAudible, n);
        }
        ASSERT_GT(lastAudible, end);
        std::printf("%.0f Hz: latency %u, tail %u, the doubles ring %zu samples past the input\n", c.rate,
                    c.latency, tail, lastAudible + 1 - end);
        EXPECT_LE(lastAudible + 1 - end, tail);
    }
}

// The rendered output of each case, hashed: faster forms of the engines must leave every bit where it was.
struct RecordedCase {
    const char* name;
    float rate;
    int layout;  // 0 mono, 1 stereo
    std::vector<Setting> settings;
    bool twelveVoices;  // all of the generator's voices audible, at spread intervals
    bool learnKey;
    float highShelfDb;  // the voices' high shelf; 0 leaves the equalizer flat
    double seconds;
    uint64_t hash;
};

uint64_t HashOfSamples(const MultiChannel& audio) {
    uint64_t hash = Util::kFnv1aOffsetBasis;  // over each channel's float bits, low byte first
    for (const auto& channel : audio) {
        for (const float x : channel) {
            uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= Util::kFnv1aPrime;
            }
        }
    }
    return hash;
}

// FFTW picks its kernels by the processor's vector units, and libm its expf, cosf, … variants: another
// machine may round some transforms or functions differently, and then every recorded hash is another
// machine's. This hash of a few transforms and functions tells the machine the hashes were recorded on.
uint64_t PlatformFingerprint() {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    MultiChannel results;
    for (uint32_t order = 5; order <= 13; ++order) {
        const auto sizes = SigKit::QueryRealFftSizes(order);
        if (!sizes) return 0;
        std::vector<std::byte> setupBuffer(sizes->setupBytes), init(sizes->initBytes), work(sizes->workBytes);
        SigKit::RealFftSetup* setup = SigKit::InitRealFft(order, setupBuffer.data(), init.data());
        if (setup == nullptr) return 0;
        std::vector<float> x((size_t{1} << order) + 2);
        for (float& v : x)
            v = uniform(random);
        (void)SigKit::ForwardRealToPacked(x.data(), x.data(), setup, work.data());
        results.push_back(x);
        (void)SigKit::InverseRealFromPacked(x.data(), x.data(), setup, work.data());
        results.push_back(x);
        SigKit::ReleaseRealFft(setup);
    }
    std::vector<float> functions;
    for (int i = 0; i < 4096; ++i) {
        const float a = uniform(random) * 8.0f;
        functions.insert(functions.end(),
                         {std::exp(a), std::log(std::fabs(a) + 1e-3f), std::cos(a), std::sin(a),
                          std::pow(std::fabs(a), 0.37f), static_cast<float>(std::exp(double{a})),
                          static_cast<float>(std::cos(double{a}))});
    }
    results.push_back(functions);
    return HashOfSamples(results);
}

constexpr uint64_t kRecordingPlatform = 0xf03cf4fa8c8264aaULL;

// Why the recorded hashes cannot be checked here, or nothing when they can.
std::optional<std::string> OtherPlatform() {
    const uint64_t fingerprint = PlatformFingerprint();
    if (fingerprint == kRecordingPlatform) return std::nullopt;
    char text[160];
    std::snprintf(text, sizeof text,
                  "the FFT or libm rounds differently here (fingerprint 0x%016llx): the hashes are another "
                  "machine's",
                  static_cast<unsigned long long>(fingerprint));
    return text;
}

TEST_F(ProductAudio, RendersTheRecordedOutputBitForBit) {
    if (const auto other = OtherPlatform()) GTEST_SKIP() << *other;
    namespace ep = DSP::TessalyElements::EngineParams;
    const RecordedCase cases[] = {
        {"44.1 kHz stereo, defaults", 44100.0f, 1, {}, false, false, 0.0f, 0.5, 0xce08e285e621f0c8},
        {"48 kHz stereo, defaults", 48000.0f, 1, {}, false, false, 0.0f, 0.5, 0x991951f696f2ba4f},
        {"96 kHz stereo, defaults", 96000.0f, 1, {}, false, false, 0.0f, 0.5, 0xb0342130756a58bf},
        {"44.1 kHz mono, defaults", 44100.0f, 0, {}, false, false, 0.0f, 0.5, 0x8685ee1c068bbfdf},
        {"96 kHz mono, defaults", 96000.0f, 0, {}, false, false, 0.0f, 0.5, 0xe03e036b0ae6349f},
        {"effect only", 44100.0f, 1, {{kEffectOnly, 1.0f}}, false, false, 0.0f, 0.5, 0xad029bd7b6c34ec3},
        {"separation 0", 44100.0f, 1, {{kSeparation, 0.0f}}, false, false, 0.0f, 0.5, 0x5d7d4cdd3301e1c5},
        {"separation 100", 44100.0f, 1, {{kSeparation, 100.0f}}, false, false, 0.0f, 0.5, 0x9c8ac1a2e2f7cac1},
        {"variation 100", 48000.0f, 1, {{kVariation, 100.0f}}, false, false, 0.0f, 0.5, 0x76a15cb199566ce7},
        {"amount 25", 44100.0f, 1, {{kAmount, 25.0f}}, false, false, 0.0f, 0.5, 0x84982cbc950efad1},
        {"twelve voices", 44100.0f, 1, {}, true, false, 0.0f, 0.5, 0xac28bd1baffa422b},
        {"twelve voices, mono 48 kHz", 48000.0f, 0, {}, true, false, 0.0f, 0.5, 0x1f31dccfb148c2c7},
        {"key learning", 44100.0f, 1, {}, false, true, 0.0f, 1.5, 0xf841912e43ae4a1e},
        // The equalizer's work when a shelf is not flat.
        {"high shelf +4 dB", 44100.0f, 1, {}, false, false, 4.0f, 0.5, 0x9dbd9b8c7af1baf2},
    };
    // Every row on the widest instruction set the processor has, and a few on the baseline alone (where
    // that is another): each dispatched kernel must give the other's bits.
    constexpr std::string_view kBaselineRows[] = {"44.1 kHz stereo, defaults", "96 kHz mono, defaults",
                                                  "twelve voices"};
    struct RestoreLimit {
        ~RestoreLimit() { DSP::LimitInstructionSet(DSP::InstructionSet::kAvx2); }
    } restore;
    for (const DSP::InstructionSet set : {DSP::InstructionSet::kAvx2, DSP::InstructionSet::kSse2}) {
        DSP::LimitInstructionSet(set);
        if (set != DSP::InstructionSet::kSse2 && !DSP::IsSupported(set)) continue;
        SCOPED_TRACE(set == DSP::InstructionSet::kSse2 ? "SSE2" : "AVX2");
        for (const RecordedCase& c : cases) {
            if (set == DSP::InstructionSet::kSse2 && DSP::IsSupported(DSP::InstructionSet::kAvx2) &&
                std::ranges::find(kBaselineRows, std::string_view{c.name}) == std::end(kBaselineRows)) {
                continue;
            }
            SCOPED_TRACE(c.name);
            rig.host.channelLayout = c.layout;
            auto transform = Make(c.rate, c.settings);
            DSP::TessalyElements::Harmonizer& harmonizer = HarmonizerOf(*transform);
            if (c.learnKey) harmonizer.SetBoolParamValue(Side::kAudio, 18, true);
            if (c.highShelfDb != 0.0f) harmonizer.SetFloatParamValue(Side::kAudio, 66, c.highShelfDb);
            if (c.twelveVoices) {
                DSP::ElementDispatcher& engine = harmonizer.GetEngine();
                engine.SetEnumParamValue(Side::kAudio, ep::kActiveVoices, 12);
                for (uint32_t e = 1; e <= 12; ++e) {
                    engine.SetFloatParamValue(Side::kAudio, ep::Gain(e), -6.0f);
                    engine.SetEnumParamValue(Side::kAudio, ep::Interval(e), (e * 4) % 15);
                    engine.SetFloatParamValue(Side::kAudio, ep::Pan(e),
                                              static_cast<float>(e) * 15.0f - 90.0f);
                }
            }
            DSP::Testing::VoiceSpec spec;
            spec.sampleRate = c.rate;
            spec.seconds = c.seconds;
            spec.startHz = 196.0;
            spec.endHz = 262.0;
            spec.vibratoHz = 5.0;
            spec.vibratoCents = 30.0;
            spec.snrDb = 40.0;
            MultiChannel audio{DSP::Testing::MakeVoice(spec).samples};
            if (c.layout == 1) {
                spec.seed = 2;
                audio.push_back(DSP::Testing::MakeVoice(spec).samples);
            }
            TransformRig::Run(*transform, audio, EvenCalls(audio[0].size(), 512));
            const uint64_t hash = HashOfSamples(audio);
            EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
        }
    }
}

// Voices 3 and 4 wait silent while every pan moves, sound, then fall silent again: what a voice keeps while
// it is not heard must be what it would have kept had it been mixed.
TEST_F(ProductAudio, RendersTheRecordedOutputWhileVoicesComeAndGo) {
    if (const auto other = OtherPlatform()) GTEST_SKIP() << *other;
    namespace ep = DSP::TessalyElements::EngineParams;
    auto transform = Make();
    for (uint32_t v : {3u, 4u})
        HarmonizerOf(*transform).SetBoolParamValue(Side::kAudio, hp::VoiceEnable(v), true);
    DSP::ElementDispatcher& engine = HarmonizerOf(*transform).GetEngine();
    DSP::Testing::VoiceSpec spec;
    spec.seconds = 0.6;
    spec.vibratoHz = 5.0;
    spec.vibratoCents = 30.0;
    MultiChannel audio(2, DSP::Testing::MakeVoice(spec).samples);
    TransformRig::Run(*transform, audio, EvenCalls(8192, 512));
    EXPECT_TRUE(transform->SetHostParamValue(Side::kAudio, kSeparation, 100.0f));
    TransformRig::Run(*transform, audio, EvenCalls(4096, 512), 8192);
    engine.SetEnumParamValue(Side::kAudio, ep::kActiveVoices, 4);
    TransformRig::Run(*transform, audio, EvenCalls(8192, 512), 12288);
    engine.SetEnumParamValue(Side::kAudio, ep::kActiveVoices, 2);
    TransformRig::Run(*transform, audio, EvenCalls(audio[0].size() - 20480, 512), 20480);
    const uint64_t hash = HashOfSamples(audio);
    EXPECT_EQ(hash, 0x1b207a1433621c13u) << std::hex << "0x" << hash;
}

// The shelves leave 0 dB, cross back to it and leave it again: the equalizer's state must be what it would
// have been had it filtered all along.
TEST_F(ProductAudio, RendersTheRecordedOutputAcrossShelfChanges) {
    if (const auto other = OtherPlatform()) GTEST_SKIP() << *other;
    struct ShelfChange {
        uint32_t frame;
        uint32_t param;  // the harmonizer's low (64) or high (66) shelf gain
        float gainDb;
    };
    constexpr ShelfChange kChanges[] = {{8192, 66, 4.0f}, {14336, 66, 0.0f}, {20480, 64, -6.0f}};
    auto transform = Make();
    DSP::Testing::VoiceSpec spec;
    spec.seconds = 0.6;
    spec.vibratoHz = 5.0;
    spec.vibratoCents = 30.0;
    MultiChannel audio(2, DSP::Testing::MakeVoice(spec).samples);
    size_t done = 0;
    for (const ShelfChange& change : kChanges) {
        TransformRig::Run(*transform, audio, EvenCalls(change.frame - done, 512), done);
        HarmonizerOf(*transform).SetFloatParamValue(Side::kAudio, change.param, change.gainDb);
        done = change.frame;
    }
    TransformRig::Run(*transform, audio, EvenCalls(audio[0].size() - done, 512), done);
    const uint64_t hash = HashOfSamples(audio);
    EXPECT_EQ(hash, 0x103eb34eeb2c43b1u) << std::hex << "0x" << hash;
}

// A sung "ah" at 220 Hz with a little vibrato, the same on both channels as a singer's mono microphone.
const MultiChannel& SungPhrase() {
    static const MultiChannel phrase = [] {
        DSP::Testing::VoiceSpec spec;
        spec.seconds = 2.0;
        spec.vibratoHz = 5.0;
        spec.vibratoCents = 20.0;
        const std::vector<float> voice = DSP::Testing::MakeVoice(spec).samples;
        return MultiChannel{voice, voice};
    }();
    return phrase;
}

// Measured over whole vibrato periods once the tracker has locked.
constexpr size_t kMeasureFrom = 33075, kMeasureFrames = 32768;

struct Measured {
    double levelDb[2];  // against the input
    double cents[2];    // against the input's pitch over the same (delayed) stretch
};

class SungPhraseTest : public ProductAudio {
protected:
    // Only the doubles sound (Effect-Only), with the given settings; double 1 or 2 may be switched off.
    Measured Render(std::vector<Setting> settings, uint32_t doubleOff = 0) {
        settings.push_back({kEffectOnly, 1.0f});
        auto transform = Make(44100.0f, settings);
        if (doubleOff != 0)
            HarmonizerOf(*transform).SetBoolParamValue(Side::kAudio, hp::VoiceEnable(doubleOff), false);
        const MultiChannel& input = SungPhrase();
        output = input;
        TransformRig::Run(*transform, output, EvenCalls(input[0].size(), 512));
        const uint32_t latency = Latency(*transform);
        const std::vector<float> window(input[0].begin() + kMeasureFrom - latency,
                                        input[0].begin() + kMeasureFrom - latency + kMeasureFrames);
        const double inputHz =
            DSP::Testing::MeasureFrequency(window.data(), kMeasureFrames, 44100.0, 220.0, 20.0);
        Measured m{};
        for (size_t c = 0; c < 2; ++c) {
            const std::vector<float> out(output[c].begin() + kMeasureFrom,
                                         output[c].begin() + kMeasureFrom + kMeasureFrames);
            m.levelDb[c] = 20.0 * std::log10(DSP::Testing::Rms(out, 0) / DSP::Testing::Rms(window, 0));
            m.cents[c] = DSP::Testing::Cents(
                DSP::Testing::MeasureFrequency(out.data(), kMeasureFrames, 44100.0, inputHz, 20.0), inputHz);
        }
        return m;
    }

    MultiChannel output;
};

struct PitchCase {
    const char* name;
    float width;
    uint32_t doubleOff;
    double lowCents[2], highCents[2];  // per channel
};

// Double 1 is tuned 5 cents up and panned left by WIDTH, double 2 5 cents down and panned right. Each is
// measured alone: two tones 1.3 Hz apart in one window give no single pitch to read.
TEST_F(SungPhraseTest, TheDoublesFollowThePitchWithinTheirDetune) {
    const PitchCase cases[] = {
        {"defaults, first double", 50.0f, 2, {4.0, 4.0}, {6.0, 6.0}},
        {"defaults, second double", 50.0f, 1, {-6.0, -6.0}, {-4.0, -4.0}},
        {"both, hard left and right", 100.0f, 0, {4.0, -6.0}, {6.0, -4.0}},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured m = Render({{kSeparation, c.width}}, c.doubleOff);
        for (size_t ch = 0; ch < 2; ++ch) {
            std::printf("%s, channel %zu: doubles at %+.2f cents, %.2f dB against the input\n", c.name, ch,
                        m.cents[ch], m.levelDb[ch]);
            EXPECT_GE(m.cents[ch], c.lowCents[ch]) << ch;
            EXPECT_LE(m.cents[ch], c.highCents[ch]) << ch;
        }
    }
}

// AMOUNT sends -60 + 60·sqrt(amount / 100) dB to the doubles, which the voice gains floor at -20 dB.
TEST_F(SungPhraseTest, AmountSetsTheDoublesLevel) {
    const Measured full = Render({{kAmount, 100.0f}});
    const std::pair<float, double> cases[] = {
        {81.0f, -6.0}, {64.0f, -12.0}, {44.4f, -20.0}, {25.0f, -20.0}, {0.0f, -20.0}};
    for (const auto& [amount, expectedDb] : cases) {
        SCOPED_TRACE(amount);
        const Measured m = Render({{kAmount, amount}});
        for (size_t ch = 0; ch < 2; ++ch) {
            const double relative = m.levelDb[ch] - full.levelDb[ch];
            std::printf("amount %.1f, channel %zu: doubles %.2f dB against amount 100\n", amount, ch,
                        relative);
            EXPECT_NEAR(relative, expectedDb, 0.5) << ch;
        }
    }
}

struct PanCase {
    const char* name;
    float width;
    uint32_t doubleOff;
    double balanceDb;  // left against right; infinity: the right channel silent
};

// The pan law gives a centred voice 0.7071 on both sides and one at -0.5 gains of 0.8536 and 0.3536.
TEST_F(SungPhraseTest, WidthSetsTheDoublesPan) {
    const PanCase cases[] = {
        {"both centred", 0.0f, 0, 0.0},
        {"first centred", 0.0f, 2, 0.0},
        {"first half left", 50.0f, 2, 7.65},
        {"first hard left", 100.0f, 2, std::numeric_limits<double>::infinity()},
        {"second half right", 50.0f, 1, -7.65},
    };
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured m = Render({{kSeparation, c.width}}, c.doubleOff);
        const double balance = m.levelDb[0] - m.levelDb[1];
        std::printf("%s: left %.2f dB, right %.2f dB\n", c.name, m.levelDb[0], m.levelDb[1]);
        if (std::isinf(c.balanceDb)) {
            EXPECT_GT(balance, 60.0);
        } else {
            EXPECT_NEAR(balance, c.balanceDb, 0.1);
        }
        if (c.width == 0.0f) {
            EXPECT_EQ(output[0], output[1]);
        }
    }
}

}  // namespace
