#include "dsp/engines/harmony/harmony_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/harmony/fast_math.h"
#include "dsp/engines/harmony/scale_holder.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::AutoHarmonize {
namespace {

constexpr float kTableRate = 48000.0f;
constexpr uint32_t kUpOct = 14, kUp2 = 8, kUp3 = 9, kDown2 = 6, kDownOct = 0, kUp8 = 15, kDown8 = 20;

float Hz(int midiNote) {
    return static_cast<float>(440.0 * std::pow(2.0, (midiNote - 69) / 12.0));
}

class HarmonyTableTest : public testing::Test {
protected:
    void UseScale(MIDI::ScaleType type, uint32_t key) {
        table.SetScale(holder.Rebuild(static_cast<uint32_t>(type), key, 440.0f, nullptr));
    }

    // Voice 1 fully corrected on a chromatic scale with a delay of `delayMs`, fed `samples` of `lead`.
    void CorrectedVoiceWithDelay(float delayMs, int samples, float lead) {
        UseScale(MIDI::ScaleType::kChromatic, 0);
        table.SetCorrection(0, 100.0f);
        table.SetDelay(0, delayMs);
        for (int i = 0; i < samples; ++i)
            table.SetDetectedPitch(lead);
    }

    const float sharp = 440.0f * std::pow(2.0f, 30.0f / 1200.0f);  // 30 cents above A4

    ScaleHolder holder;
    HarmonyTable table{kTableRate};
};

TEST_F(HarmonyTableTest, RingsHoldTheLargestDelayAt48Kilohertz) {
    EXPECT_FLOAT_EQ(HarmonyTable::MaxVoiceDelaySamples(kTableRate) + 0.1f * kTableRate, 14880.0f);  // D + T
    EXPECT_EQ(table.GetRingLength(), 14881u);
    EXPECT_EQ(table.GetRingSize(), 14882u);
}

struct IntervalCase {
    const char* name;
    MIDI::ScaleType type;
    int lead;  // MIDI note
    uint32_t interval;
    int target;
};

TEST_F(HarmonyTableTest, IntervalsCountStepsOfTheScale) {
    using enum MIDI::ScaleType;
    const IntervalCase cases[] = {
        {"chromatic A4 Up 3 is B4", kChromatic, 69, kUp3, 71},
        {"chromatic A4 Up Oct. is A5", kChromatic, 69, kUpOct, 81},
        {"C major A4 Up Oct. is A5", kMajor, 69, kUpOct, 81},
        {"C major E4 Up 3 is G4", kMajor, 64, kUp3, 67},
        {"C major E4 Up 2 is F4", kMajor, 64, kUp2, 65},
        // the lead's own pitch class need not be in the scale: steps count from it
        {"C major F#4 Up 2 is G4", kMajor, 66, kUp2, 67},
        {"C major C5 Down 2 is B4", kMajor, 72, kDown2, 71},
        {"C major B4 Up 2 wraps to C5", kMajor, 71, kUp2, 72},
        {"C major C4 Up 8 is C5", kMajor, 60, kUp8, 72},
        {"C major C4 Down 8 is C3", kMajor, 60, kDown8, 48},
        {"C major C4 Down Oct. is C3", kMajor, 60, kDownOct, 48},
        {"C major C4 Unison is C4", kMajor, 60, HarmonyTable::kUnison, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseScale(c.type, 0);
        table.SetInterval(0, c.interval);
        table.SetDetectedPitch(Hz(c.lead) * 1.004f);  // a little sharp: the nearest note is still the lead's
        EXPECT_NEAR(table.GetTargetFrequency(0), Hz(c.target), Hz(c.target) * 1e-5f);
    }
}

// One setting changes at a time while the lead stays on E4: each change must reach the voice's target.
enum class Change { kInterval, kMajorKey, kOverrideOn, kOverrideHz };

struct FollowCase {
    const char* name;
    Change change;
    float value;
    float targetHz;
};

TEST_F(HarmonyTableTest, TargetsFollowEachSettingWhileTheLeadKeepsItsNote) {
    const FollowCase cases[] = {
        {"C major Up 3 is G4", Change::kInterval, kUp3, Hz(67)},
        {"Up 2 is F4", Change::kInterval, kUp2, Hz(65)},
        {"in E major Up 2 is F#4", Change::kMajorKey, 4, Hz(66)},
        {"override on", Change::kOverrideOn, 1, 300.0f},
        {"override moved", Change::kOverrideHz, 500, 500.0f},
        {"override off", Change::kOverrideOn, 0, Hz(66)},
        {"Down Oct. is E3", Change::kInterval, kDownOct, Hz(52)},
    };
    UseScale(MIDI::ScaleType::kMajor, 0);
    table.SetPitchOverride(0, 300.0f);
    float detune = 1.0f;
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.change) {
            case Change::kInterval:
                table.SetInterval(0, static_cast<uint32_t>(c.value));
                break;
            case Change::kMajorKey:
                UseScale(MIDI::ScaleType::kMajor, static_cast<uint32_t>(c.value));
                break;
            case Change::kOverrideOn:
                table.SetEnableOverride(0, c.value != 0.0f);
                break;
            case Change::kOverrideHz:
                table.SetPitchOverride(0, c.value);
                break;
        }
        detune += 0.001f;  // another frequency, the same note
        table.SetDetectedPitch(Hz(64) * detune);
        ASSERT_EQ(table.GetLeadNote(), (MIDI::Note{4, 4}));
        EXPECT_NEAR(table.GetTargetFrequency(0), c.targetHz, c.targetHz * 1e-5f);
    }
}

// A downward interval from octave 0 goes below octave 0: the octave-0 note, halved.
TEST_F(HarmonyTableTest, NegativeOctavesHalveTheNote) {
    UseScale(MIDI::ScaleType::kChromatic, 0);
    table.SetInterval(0, kDownOct);
    table.SetDetectedPitch(16.5f);  // C0
    EXPECT_EQ(table.GetLeadNote(), (MIDI::Note{0, 0}));
    EXPECT_NEAR(table.GetTargetFrequency(0), 16.3516f / 2.0f, 1e-4f);
}

// Correction 100 % on a lead 30 cents sharp of A4 at unison brings the voice to A4; 0 % follows the lead.
TEST_F(HarmonyTableTest, CorrectionPullsTowardTheNote) {
    UseScale(MIDI::ScaleType::kChromatic, 0);
    table.SetCorrection(0, 100.0f);
    table.SetCorrection(1, 0.0f);
    table.SetCorrection(2, 50.0f);
    table.SetDetectedPitch(sharp);
    EXPECT_NEAR(1200.0f * std::log2(table.GetVoiceRatio(0)), -30.0f, 0.5f);
    EXPECT_NEAR(table.GetVoiceRatio(1), 1.0f, 1e-4f);
    EXPECT_NEAR(1200.0f * std::log2(table.GetVoiceRatio(2)), -15.0f, 4.0f);  // FastPow: −18 cents here
}

TEST_F(HarmonyTableTest, OverrideReplacesIntervalAndScaleOnlyWhileEnabled) {
    UseScale(MIDI::ScaleType::kMajor, 0);
    table.SetInterval(0, kUp3);
    table.SetCorrection(0, 100.0f);
    table.SetPitchOverride(0, 300.0f);
    table.SetDetectedPitch(Hz(64));
    EXPECT_NEAR(table.GetTargetFrequency(0), Hz(67), 1e-2f);  // no effect while disabled
    table.SetEnableOverride(0, true);
    table.SetDetectedPitch(Hz(64));
    EXPECT_EQ(table.GetTargetFrequency(0), 300.0f);
    EXPECT_NEAR(table.GetVoiceRatio(0), 300.0f / Hz(64), 300.0f / Hz(64) * 0.003f);
    table.SetPitchOverride(0, 500.0f);
    table.SetDetectedPitch(Hz(64));
    EXPECT_EQ(table.GetTargetFrequency(0), 500.0f);
}

// A voice's ratio is read as many samples back as its audio is delayed.
TEST_F(HarmonyTableTest, RatioIsDelayedLikeTheVoice) {
    CorrectedVoiceWithDelay(5.0f, 1000, 440.0f);  // 240 samples
    const float onNote = table.GetVoiceRatio(0);
    EXPECT_NEAR(onNote, 1.0f, 1e-3f);
    for (int i = 0; i < 240; ++i) {
        table.SetDetectedPitch(sharp);
        EXPECT_EQ(table.GetVoiceRatio(0), onNote) << "sample " << i;
    }
    table.SetDetectedPitch(sharp);
    EXPECT_NEAR(1200.0f * std::log2(table.GetVoiceRatio(0)), -30.0f, 0.5f);
}

TEST_F(HarmonyTableTest, AfterResetRatiosReadOneUntilWrittenThatDeep) {
    CorrectedVoiceWithDelay(1.0f, 500, sharp);  // 48 samples
    table.Reset();
    for (int i = 0; i < 48; ++i) {
        table.SetDetectedPitch(sharp);
        EXPECT_EQ(table.GetVoiceRatio(0), 1.0f) << "sample " << i;
    }
    table.SetDetectedPitch(sharp);
    EXPECT_LT(table.GetVoiceRatio(0), 0.99f);
}

// Slots not written since a reset read as 1 without being stored: once the write wraps, a read reaching
// behind the ring's start must find what was written there, and a reset must forget it again.
TEST_F(HarmonyTableTest, RatiosReadAcrossTheWrapAreTheWrittenOnes) {
    CorrectedVoiceWithDelay(5.0f, static_cast<int>(table.GetRingSize()) + 100, sharp);  // 240 samples back
    EXPECT_LT(table.GetVoiceRatio(0), 0.99f);
    table.Reset();
    table.SetDetectedPitch(sharp);
    EXPECT_EQ(table.GetVoiceRatio(0), 1.0f);
}

// A time LFO of depth 20 ms on a base delay of 10 ms sweeps the delay over 10 … 30 ms.
TEST_F(HarmonyTableTest, TimeLfoSweepsTheDelayAboveTheBase) {
    UseScale(MIDI::ScaleType::kChromatic, 0);
    table.SetDelay(3, 10.0f);
    table.SetTimeLfoAmount(3, 20.0f);
    table.SetTimeLfoRate(3, 1.0f);
    table.SetTimeLfoPhase(3, 90.0f);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 48000; ++i) {
        table.SetDetectedPitch(440.0f);
        low = std::min(low, table.GetVoiceDelay(3));
        high = std::max(high, table.GetVoiceDelay(3));
    }
    EXPECT_NEAR(low, 480.0f, 1.0f);
    EXPECT_NEAR(high, 1440.0f, 1.0f);
}

TEST_F(HarmonyTableTest, PitchLfoAndDetuneModulateTheRatio) {
    UseScale(MIDI::ScaleType::kChromatic, 0);
    table.SetDetune(0, 10.0f);
    table.SetPitchLfoAmount(1, 50.0f);
    table.SetPitchLfoRate(1, 5.0f);
    table.SetFormantShift(2, 12.0f);
    float low = 10.0f, high = 0.0f;
    for (int i = 0; i < 9600; ++i) {  // one period of 5 Hz
        table.SetDetectedPitch(440.0f);
        low = std::min(low, table.GetVoiceRatio(1));
        high = std::max(high, table.GetVoiceRatio(1));
    }
    EXPECT_NEAR(1200.0f * std::log2(table.GetVoiceRatio(0)), 10.0f, 0.1f);
    // ±50 cents through the bit-pattern log and exp: the swing is about right (94 cents), but FastLog's
    // kink at 1 shifts it upward (+62 … −32 cents)
    EXPECT_NEAR(1200.0f * std::log2(high / low), 100.0f, 8.0f);
    EXPECT_GT(high, 1.0f);
    EXPECT_LT(low, 1.0f);
    EXPECT_FLOAT_EQ(table.GetVoiceFormant(2), 2.0f);
    EXPECT_FLOAT_EQ(table.GetVoiceFormant(3), 1.0f);
}

// All twelve voices at once, each on its own interval; no heap call per sample, on rebuilding the scale
// or on reset.
TEST_F(HarmonyTableTest, TwelveVoicesRunTogetherWithoutAllocating) {
    constexpr uint32_t kIntervals[] = {0, 1, 3, 5, 6, 7, 8, 9, 11, 13, 14, 19};
    constexpr int kTargets[] = {48, 50, 53, 57, 59, 60, 62, 64, 67, 71, 72, 79};  // C major from C4
    for (uint32_t e = 0; e < 12; ++e) {
        table.SetInterval(e, kIntervals[e]);
        table.SetCorrection(e, 100.0f);
        table.SetSmoothing(e, 0.0f);
    }
    UseScale(MIDI::ScaleType::kMajor, 0);
    DSP::Testing::StartCountingAllocations();
    for (int i = 0; i < 1000; ++i) {
        table.SetDetectedPitch(Hz(60) * (1.0f + 0.001f * static_cast<float>(i % 7)));
        for (uint32_t e = 0; e < 12; ++e)
            (void)table.GetVoiceRatio(e);
    }
    for (int rebuild = 0; rebuild < 100; ++rebuild)
        table.SetScale(holder.Rebuild(rebuild % 3, static_cast<uint32_t>(rebuild) % 12, 440.0f, nullptr));
    table.SetScale(holder.Rebuild(1, 0, 440.0f, nullptr));
    table.SetDetectedPitch(Hz(60));
    table.Reset();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    for (uint32_t e = 0; e < 12; ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(table.GetTargetFrequency(e), Hz(kTargets[e]), Hz(kTargets[e]) * 1e-5f);
    }
}

TEST(ScaleHolder, RebuildsInPlaceAndRefusesBadArguments) {
    ScaleHolder holder;
    const bool mask[12] = {false, false, false, false, false, false, false, true};
    const MIDI::MusicalScale* custom = holder.Rebuild(3, 0, 440.0f, mask);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->ContainsNote(7));
    const MIDI::MusicalScale* major = holder.Rebuild(1, 2, 440.0f, nullptr);
    EXPECT_EQ(major, custom);             // the pool rolled back: same place
    EXPECT_TRUE(major->ContainsNote(6));  // D major has F#
    EXPECT_EQ(holder.Rebuild(1, 12, 440.0f, nullptr), nullptr);
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST(FastMath, ApproximatesWithinTheirStatedError) {
    for (const float x : {0.01f, 0.5f, 1.0f, 1.5f, 3.0f, 100.0f}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(FastLog(x), std::log(x), 0.06f);
        EXPECT_NEAR(FastExp(FastLog(x)) / x, 1.0f, 1e-5f);
        EXPECT_NEAR(FastPow(x, 0.5f) / std::sqrt(x), 1.0f, 0.07f);
    }
    EXPECT_NEAR(FastExp(0.0f), 1.0f, 0.01f);
}

// The voices' delay rounds through NearestEven instead of std::nearbyint: the same integer, bit for bit.
TEST(FastMath, NearestEvenIsNearbyint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[] = {
        0.0f,        -0.0f,     0.4f,    0.5f,    1.5f,       2.5f,
        -2.5f,       -0.4f,     3.49f,   1e-40f,  8388607.5f, 8388608.0f,
        1e20f,       -1e20f,    4409.5f, 9261.0f, nan,        std::numeric_limits<float>::infinity(),
        0.49999997f, 4410.4999f};
    for (const float x : cases) {
        SCOPED_TRACE(x);
        const float expected = std::nearbyint(x);
        if (std::isnan(x)) {
            EXPECT_TRUE(std::isnan(NearestEven(x)));
        } else {
            EXPECT_EQ(std::bit_cast<uint32_t>(NearestEven(x)), std::bit_cast<uint32_t>(expected));
        }
    }
}

// Note frequencies scale by their octave through ScaleByPowerOfTwo instead of std::ldexp: the same bits for
// every exponent, including results that leave the normal range and exponents past the product's reach.
TEST(FastMath, ScaleByPowerOfTwoIsLdexp) {
    const float values[] = {16.351598f,
                            30.867708f,
                            -440.0f,
                            0.0f,
                            -0.0f,
                            1e-40f,
                            3.4e38f,
                            1.0f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min()};
    for (const float x : values) {
        for (int32_t n = -160; n <= 160; ++n) {
            SCOPED_TRACE(testing::Message() << x << " * 2^" << n);
            EXPECT_EQ(std::bit_cast<uint32_t>(ScaleByPowerOfTwo(x, n)),
                      std::bit_cast<uint32_t>(std::ldexp(x, n)));
        }
    }
    EXPECT_TRUE(std::isnan(ScaleByPowerOfTwo(std::numeric_limits<float>::quiet_NaN(), 3)));
}

// The AVX2 step must give the SSE2 step's bits: twelve voices with different settings, a seeded wandering
// lead (with unvoiced stretches and a reset), every voice's ratio and delay compared every sample.
TEST(HarmonyTableInstructionSets, AvxStepGivesTheSseBits) {
    if (!IsSupported(InstructionSet::kAvx2)) GTEST_SKIP() << "this processor has no AVX2";
    ScaleHolder holder;
    HarmonyTable narrow(kTableRate, InstructionSet::kSse2), wide(kTableRate, InstructionSet::kAvx2);
    std::mt19937 random(54);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (HarmonyTable* table : {&narrow, &wide}) {
        table->SetScale(holder.Rebuild(static_cast<uint32_t>(MIDI::ScaleType::kMajor), 2, 440.0f, nullptr));
        for (uint32_t e = 0; e < HarmonyTable::kVoiceCount; ++e) {
            const auto f = static_cast<float>(e);
            table->SetInterval(e, (e * 5) % 25);
            table->SetCorrection(e, 100.0f - 9.0f * f);
            table->SetSmoothing(e, e % 3 == 0 ? 0.0f : 5.0f * f);
            table->SetDetune(e, -30.0f + 5.0f * f);
            table->SetDelay(e, 3.0f * f);
            table->SetPitchLfoRate(e, 0.5f + 0.7f * f);
            table->SetPitchLfoAmount(e, e % 4 == 1 ? 0.0f : 10.0f + f);
            table->SetPitchLfoPhase(e, 30.0f * f);
            table->SetTimeLfoRate(e, 0.2f + 0.3f * f);
            table->SetTimeLfoAmount(e, 2.0f * f);
            table->SetTimeLfoPhase(e, 45.0f * f);
        }
    }
    float lead = 220.0f;
    for (int i = 0; i < 6000; ++i) {
        lead *= std::pow(2.0f, (unit(random) - 0.5f) * 0.01f);
        const float detected = (i / 500) % 4 == 3 ? 0.0f : lead;
        if (i == 4000) {
            narrow.Reset();
            wide.Reset();
        }
        narrow.SetDetectedPitch(detected);
        wide.SetDetectedPitch(detected);
        for (uint32_t e = 0; e < HarmonyTable::kVoiceCount; ++e) {
            ASSERT_EQ(std::bit_cast<uint32_t>(narrow.GetVoiceRatio(e)),
                      std::bit_cast<uint32_t>(wide.GetVoiceRatio(e)))
                << "sample " << i << " voice " << e;
            ASSERT_EQ(std::bit_cast<uint32_t>(narrow.GetVoiceDelay(e)),
                      std::bit_cast<uint32_t>(wide.GetVoiceDelay(e)))
                << "sample " << i << " voice " << e;
        }
    }
}

// AnswerRun answers what SetDetectedPitch and the per-voice queries answer sample by sample, bit for bit and
// with no heap call, on either instruction set. At 1 kHz a ring holds S = 312 samples and a delay in ms is
// one in samples, so each row runs through the ring's wrap several times and through a reset.
struct AnswerRunCase {
    const char* name;
    std::vector<uint32_t> voices;
    float delayMs;                  // voice e's delay is this plus e ms
    float timeLfoMs;                // every voice's time LFO depth
    std::vector<std::size_t> runs;  // run lengths, taken in turn
};

TEST(HarmonyTableAnswerRun, AnswersAsTheQueriesDoSampleBySample) {
    constexpr float kRate = 1000.0f;
    constexpr std::size_t kSamples = 1100, kResetAt = 500;
    constexpr uint32_t kAll[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<uint32_t> all(std::begin(kAll), std::end(kAll));
    const AnswerRunCase cases[] = {
        {"two voices in full runs", {0, 1}, 3.0f, 0.0f, {HarmonyTable::kMaxRun}},
        {"all voices in runs around the longest", all, 3.0f, 0.0f, {1, 63, 64, 65, 200, 7}},
        {"voices out of order, repeated and past the last", {11, 3, 3, 12}, 2.0f, 0.0f, {17}},
        {"no voices", {}, 3.0f, 0.0f, {64, 5}},
        {"half-sample delays round to even", {0, 1, 2, 3}, 2.5f, 0.0f, {64}},
        // a run's later steps overwrite what an earlier sample's read S - 1 back needs, unless the ring
        // keeps kMaxRun more slots than a read reaches
        {"delays to the ring's end and past it", all, 300.0f, 0.0f, {64, 200, 3}},
        {"delays far past the ring", {0, 5}, 1e6f, 0.0f, {64}},
        {"negative delays", {0, 1, 2}, -5.5f, 0.0f, {64}},
        {"time LFO across the whole ring", all, 0.0f, 311.0f, {64, 1, 100}},
    };
    std::vector<InstructionSet> sets{InstructionSet::kSse2};
    if (IsSupported(InstructionSet::kAvx2)) sets.push_back(InstructionSet::kAvx2);
    ScaleHolder holder;
    const MIDI::MusicalScale* scale =
        holder.Rebuild(static_cast<uint32_t>(MIDI::ScaleType::kMajor), 4, 440.0f, nullptr);
    for (const InstructionSet set : sets) {
        for (const AnswerRunCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (set == InstructionSet::kAvx2 ? ", AVX2" : ", SSE2"));
            HarmonyTable run(kRate, set), queried(kRate, InstructionSet::kSse2);
            ASSERT_EQ(run.GetRingSize(), 312u);
            for (HarmonyTable* table : {&run, &queried}) {
                table->SetScale(scale);
                for (uint32_t e = 0; e < HarmonyTable::kVoiceCount; ++e) {
                    const auto f = static_cast<float>(e);
                    table->SetInterval(e, (e * 3) % 25);
                    table->SetSmoothing(e, 5.0f + f);
                    table->SetDelay(e, c.delayMs + f);
                    table->SetTimeLfoAmount(e, c.timeLfoMs);
                    table->SetTimeLfoRate(e, 20.0f + 3.0f * f);
                    table->SetTimeLfoPhase(e, 30.0f * f);
                    table->SetPitchLfoAmount(e, 20.0f);
                    table->SetPitchLfoRate(e, 3.0f + f);
                    table->SetFormantShift(e, f - 6.0f);
                }
            }
            std::mt19937 random(7);
            std::uniform_real_distribution<float> step(-0.01f, 0.01f);
            std::vector<float> leads(kSamples);
            float lead = 200.0f;
            for (std::size_t i = 0; i < kSamples; ++i) {
                lead *= std::exp2(step(random));
                leads[i] = (i / 150) % 3 == 2 ? 0.0f : lead;  // unvoiced stretches
            }
            std::vector<HarmonyTable::VoiceAnswers> answers(c.voices.size() * HarmonyTable::kMaxRun * 4);
            std::size_t done = 0;
            bool reset = false;
            for (std::size_t k = 0; done < kSamples; ++k) {
                if (!reset && done >= kResetAt) {
                    run.Reset();
                    queried.Reset();
                    reset = true;
                }
                const std::size_t count = std::min(c.runs[k % c.runs.size()], kSamples - done);
                const std::size_t stride = count + 3;
                ASSERT_LE(c.voices.size() * stride, answers.size());
                DSP::Testing::StartCountingAllocations();
                run.AnswerRun({leads.data() + done, count}, c.voices, answers.data(), stride);
                ASSERT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
                for (std::size_t i = 0; i < count; ++i) {
                    queried.SetDetectedPitch(leads[done + i]);
                    for (std::size_t a = 0; a < c.voices.size(); ++a) {
                        const uint32_t v = c.voices[a];
                        const HarmonyTable::VoiceAnswers& answer = answers[a * stride + i];
                        ASSERT_EQ(std::bit_cast<uint32_t>(answer.ratio),
                                  std::bit_cast<uint32_t>(queried.GetVoiceRatio(v)))
                            << "sample " << done + i << " voice " << v;
                        ASSERT_EQ(std::bit_cast<uint32_t>(answer.formant),
                                  std::bit_cast<uint32_t>(queried.GetVoiceFormant(v)));
                        ASSERT_EQ(std::bit_cast<uint32_t>(answer.delay),
                                  std::bit_cast<uint32_t>(queried.GetVoiceDelay(v)));
                        ASSERT_TRUE(answer.enabled);
                    }
                }
                done += count;
                for (uint32_t v = 0; v < HarmonyTable::kVoiceCount; ++v) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(run.GetVoiceRatio(v)),
                              std::bit_cast<uint32_t>(queried.GetVoiceRatio(v)))
                        << "after sample " << done << " voice " << v;
                }
            }
        }
    }
}

}  // namespace
}  // namespace DSP::AutoHarmonize
