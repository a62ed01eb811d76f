/*
 * Checks the mixer with inputs whose output can be worked out by hand. The free functions are
 * compared with known values; the fixture then supplies a pool, mixers with unit gains and voices
 * that can be told apart in a sum. Several tests rely on settings made before the first MixVoices
 * call applying at once, which lets them compare exact samples, while the fade test mixes a block
 * first so that later changes ramp. The last test sends random signals through the mixer in large
 * and in small calls and requires identical output.
 */
#include "dsp/engines/harmony/harmony_voice_mixer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::AutoHarmonize {
namespace {

using Channels = std::vector<std::vector<float>>;

// The offset lets a call start partway into the buffers, as the split run needs. The pointers
// borrow the vectors' storage and go stale if a channel reallocates.
std::vector<float*> Pointers(Channels& channels, std::size_t offset = 0) {
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data() + offset);
    return pointers;
}

constexpr float kMixerRate = 48000.0f;

struct PanCase {
    const char* name;
    float pan, left, right;
};

// The inner cases show that each half is linear: at −0.5 the left gain is 1 − 0.5 · 0.2929 ≈
// 0.8536 and the right one 0.5 · 0.7071 ≈ 0.3536.
TEST(PanLaw, IsMinusThreeDecibelsAtTheCentreAndLinearOnEachHalf) {
    constexpr float h = 0.70710677f;
    const PanCase cases[] = {
        {"centre", 0.0f, h, h},
        {"full left", -1.0f, 1.0f, 0.0f},
        {"full right", 1.0f, 0.0f, 1.0f},
        {"half right", 0.5f, 0.5f * h, h + 0.5f * (1.0f - h)},
        {"half left", -0.5f, 1.0f + 0.5f * (h - 1.0f), 0.5f * h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanGains gains = PanLaw(c.pan);
        EXPECT_FLOAT_EQ(gains.left, c.left);
        EXPECT_FLOAT_EQ(gains.right, c.right);
    }
}

TEST(DbToGain, SilencesAtTheBottomOfTheRange) {
    EXPECT_EQ(DbToGain(-60.0f), 0.0f);  // a voice gain at the bottom of its range is silence
    EXPECT_EQ(DbToGain(-500.0f), 0.0f);
    EXPECT_EQ(DbToGain(std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(DbToGain(0.0f), 1.0f);
    EXPECT_NEAR(DbToGain(-12.0f), 0.25118864f, 1e-6f);
    // Just above the cutoff the formula applies again: 10^(−59.9 / 20) ≈ 0.00101158, so the gain
    // jumps from there to 0 at −60 dB.
    EXPECT_NEAR(DbToGain(-59.9f), 0.00101158f, 1e-7f);
    EXPECT_NEAR(DbToGain(12.0f), 3.9810717f, 1e-5f);
}

class HarmonyVoiceMixerTest : public testing::Test {
protected:
    static constexpr uint32_t kMaxFrames = 8192;

    HarmonyVoiceMixer Make(uint32_t channels) {
        // Matches the scratch MixVoices asks for, channels × frames × 4 bytes per float: 65536
        // bytes for stereo at kMaxFrames. Tests must stay within that block length.
        pool.Reserve(channels * kMaxFrames * 4);
        HarmonyVoiceMixer mixer(kMixerRate, channels, &pool);
        mixer.SetLeadGain(1.0f);
        for (uint32_t v = 0; v < HarmonyVoiceMixer::kVoiceCount; ++v)
            mixer.SetVoiceGain(v, 1.0f);
        return mixer;
    }

    // Twelve voices of constant values 1, 2, 4, … so that a sum tells which voices were added.
    Channels Voices(std::size_t frames) {
        Channels voices(HarmonyVoiceMixer::kVoiceCount, std::vector<float>(frames));
        // Voice v holds 2^v, so all twelve add up to 2^12 − 1 = 4095. Floats hold these sums
        // exactly, which allows comparisons without a tolerance.
        for (std::size_t v = 0; v < voices.size(); ++v)
            std::fill(voices[v].begin(), voices[v].end(), static_cast<float>(1u << v));
        return voices;
    }

    // Mixers keep a plain pointer to this pool; as a fixture member it outlives those created
    // inside a test.
    DSP::TestElementHost pool;
};

// A block of 6 over a delay of 3 makes the line wrap within one call. The first three outputs hold
// voices alone, and the last three lead samples stay in the line.
TEST_F(HarmonyVoiceMixerTest, MonoAddsEveryVoiceToTheDelayedLead) {
    auto mixer = Make(1);
    mixer.ReserveLeadDelay(3);
    mixer.SetLeadDelay(3);
    mixer.SetVoiceGain(5, DbToGain(-60.0f));  // silent although active
    Channels lead = {{10000, 20000, 30000, 40000, 50000, 60000}};
    Channels voices = Voices(6);
    const auto v = Pointers(voices), out = Pointers(lead);
    mixer.MixVoices(6, v, out);
    // Voice 5 contributes 2^5 = 32, which its zero gain removes from the full sum.
    constexpr float kVoiceSum = 4095.0f - 32.0f;
    EXPECT_EQ(lead[0], (std::vector<float>{kVoiceSum, kVoiceSum, kVoiceSum, 10000 + kVoiceSum,
                                           20000 + kVoiceSum, 30000 + kVoiceSum}));
    EXPECT_FALSE(mixer.IsVoiceAudible(5));
    EXPECT_TRUE(mixer.IsVoiceAudible(4));
}

TEST_F(HarmonyVoiceMixerTest, StereoPansEachVoice) {
    auto mixer = Make(2);
    Channels voices = Voices(4);
    for (uint32_t v = 0; v < HarmonyVoiceMixer::kVoiceCount; ++v)
        mixer.SetVoiceGain(v, v < 2 ? 1.0f : 0.0f);
    mixer.SetVoicePan(0, -1.0f);  // voice 1 (value 1) hard left
    mixer.SetVoicePan(1, 0.0f);   // voice 2 (value 2) centre
    Channels io = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(4, v, out);
    // Voice 0 reaches only the left side, with gain 1, while voice 1 adds 2 · 0.7071 ≈ 1.4142 to
    // both: about 2.4142 on the left and 1.4142 on the right.
    EXPECT_FLOAT_EQ(io[0][3], 1.0f + 2.0f * 0.70710677f);
    EXPECT_FLOAT_EQ(io[1][3], 2.0f * 0.70710677f);
}

// Three or more channels get no voices: the delayed, gain-scaled lead only.
TEST_F(HarmonyVoiceMixerTest, ThreeChannelsGetNoVoices) {
    auto mixer = Make(3);
    // Replaces the gain of 1 set by Make before anything is mixed, so the first sample is already
    // halved and no ramp shows.
    mixer.SetLeadGain(0.5f);
    Channels io = {{2, 2}, {4, 4}, {6, 6}};
    Channels voices = Voices(2);
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(2, v, out);
    EXPECT_EQ(io, (Channels{{1, 1}, {2, 2}, {3, 3}}));
}

// Gains ramp over 3 ms: a voice beyond the active count fades out and stops being audible.
TEST_F(HarmonyVoiceMixerTest, InactiveVoicesFadeOut) {
    auto mixer = Make(1);
    Channels voices = Voices(480);
    Channels io = {std::vector<float>(480, 0.0f)};
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(480, v, out);  // first call: gains applied at once
    EXPECT_EQ(io[0][0], 4095.0f);
    mixer.SetActiveVoiceCount(2);
    EXPECT_EQ(mixer.GetActiveVoiceCount(), 2u);
    mixer.SetActiveVoiceCount(13);  // ignored
    EXPECT_EQ(mixer.GetActiveVoiceCount(), 2u);
    // 40 blocks of 480 samples are 400 ms at 48 kHz, far longer than the 3 ms ramp. The buffer is
    // cleared each time because MixVoices adds to what it finds there.
    for (int block = 0; block < 40; ++block) {
        std::fill(io[0].begin(), io[0].end(), 0.0f);
        mixer.MixVoices(480, v, out);
    }
    // Only voices 0 and 1 remain, with values 1 + 2 = 3.
    EXPECT_NEAR(io[0].back(), 3.0f, 1e-3f);
    EXPECT_TRUE(mixer.IsVoiceAudible(1));
    EXPECT_FALSE(mixer.IsVoiceAudible(2));
    // 3 ms at 48 kHz: after one 3 ms time constant about 1/e of the ramp remains
    HarmonyVoiceMixer fresh = Make(1);
    Channels again = {std::vector<float>(145, 0.0f)};
    const auto freshOut = Pointers(again);
    // This single frame uses up the immediate first application, so the gain change that follows
    // ramps.
    fresh.MixVoices(1, v, freshOut);
    fresh.SetVoiceGain(0, 0.0f);
    for (auto& voice : voices)
        std::fill(voice.begin(), voice.end(), 0.0f);
    // With voice 0 at a constant 1 and the others at 0, each output sample is voice 0's gain
    // itself.
    std::fill(voices[0].begin(), voices[0].end(), 1.0f);
    std::fill(again[0].begin(), again[0].end(), 0.0f);
    fresh.MixVoices(145, v, freshOut);
    // The time constant is 0.003 · 48000 = 144 samples, and index 143 is the 144th step of the
    // ramp.
    EXPECT_NEAR(again[0][143], std::exp(-1.0f), 0.01f);
}

// Negation makes it visible what passed through the processor. It touches channel 0 only, so it
// suits mono mixers.
class Negate final : public HarmonyVoiceProcessor {
public:
    void Process(uint32_t frames, float** channels) noexcept override {
        for (uint32_t i = 0; i < frames; ++i)
            channels[0][i] = -channels[0][i];
    }
    void Reset() noexcept override { ++resets; }
    int resets = 0;
};

TEST_F(HarmonyVoiceMixerTest, PostProcessorRunsOnTheVoiceSumOnly) {
    auto mixer = Make(1);
    Negate negate;
    mixer.SetPostProcessor(&negate);
    Channels io = {{100, 100}};
    Channels voices = Voices(2);
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(2, v, out);
    // Had the lead gone through the processor as well, the result would be −(100 + 4095) = −4195
    // instead of −3995.
    EXPECT_EQ(io[0], (std::vector<float>{100 - 4095.0f, 100 - 4095.0f}));
    mixer.Reset();
    EXPECT_EQ(negate.resets, 1);
}

TEST_F(HarmonyVoiceMixerTest, ResetEmptiesTheLeadDelay) {
    auto mixer = Make(1);
    mixer.SetLeadDelay(2);
    mixer.SetVoiceGain(0, 0.0f);
    for (uint32_t v = 0; v < 12; ++v)
        mixer.SetVoiceGain(v, 0.0f);
    Channels io = {{1, 2, 3}};
    Channels voices = Voices(3);
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(3, v, out);
    // After this call the line still holds 2 and 3.
    EXPECT_EQ(io[0], (std::vector<float>{0, 0, 1}));
    mixer.Reset();
    io = {{4, 5, 6}};
    // Assigning to io may have moved its storage, so the pointers are taken again.
    const auto again = Pointers(io);
    mixer.MixVoices(3, v, again);
    // Without the cleared line, this block would begin with the leftover 2 and 3.
    EXPECT_EQ(io[0], (std::vector<float>{0, 0, 4}));
}

// The three properties every engine keeps: output independent of how the input is split into calls,
// no heap call while mixing, and a latency of exactly the lead delay.
TEST_F(HarmonyVoiceMixerTest, AnySplitGivesTheSameOutputWithoutAllocating) {
    constexpr uint32_t kFrames = 6000, kDelay = 777, kChange = 2000;
    std::mt19937 random(1402);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    Channels input(2, std::vector<float>(kFrames));
    Channels voices(12, std::vector<float>(kFrames));
    for (auto& channel : input)
        std::generate(channel.begin(), channel.end(), [&] { return sample(random); });
    for (auto& voice : voices)
        std::generate(voice.begin(), voice.end(), [&] { return sample(random); });

    auto run = [&](bool split) {
        auto mixer = Make(2);
        mixer.ReserveLeadDelay(kDelay);
        mixer.SetLeadDelay(kDelay);
        // Spreads the pans from −1 for voice 0 through 0 for voice 6 to about 0.83 for voice 11,
        // so both halves of the pan law take part.
        for (uint32_t v = 0; v < 12; ++v)
            mixer.SetVoicePan(v, -1.0f + static_cast<float>(v) / 6.0f);
        Channels io = input;
        std::mt19937 sizes(7);
        uint32_t done = 0;
        uint64_t allocations = 0;
        while (done < kFrames) {
            // the settings change at frame 2000 in both runs; their ramps then cross call boundaries
            const uint32_t end = done < kChange ? kChange : kFrames;
            // Split calls have 1 to 700 frames, cut short at `end` so that one call boundary falls
            // exactly on frame 2000. The unsplit run makes two calls, of 2000 and 4000 frames,
            // each wrapping the 777-sample line.
            const uint32_t frames = split ? std::min<uint32_t>(end - done, 1 + sizes() % 700) : end - done;
            if (done == kChange) {
                mixer.SetLeadGain(0.25f);
                mixer.SetVoiceGain(3, 0.5f);
                mixer.SetVoicePan(4, 0.9f);
                mixer.SetActiveVoiceCount(6);
            }
            // Building the pointer vectors allocates, so it has to come before the counting
            // starts.
            const auto v = Pointers(voices, done), out = Pointers(io, done);
            DSP::Testing::StartCountingAllocations();
            mixer.MixVoices(frames, v, out);
            allocations += DSP::Testing::StopCountingAllocations();
            done += frames;
        }
        EXPECT_EQ(allocations, 0u);
        // Zero used bytes after the run shows that each scratch block went back to the pool.
        EXPECT_EQ(pool.GetUsedBytes(), 0u);
        return io;
    };
    const Channels whole = run(false), split = run(true);
    // Compared bit for bit: a smoother or delay position that depended on the call length would
    // show up here.
    EXPECT_EQ(whole, split);

    // without voices the output is the lead, delayed by exactly the lead delay
    auto mixer = Make(2);
    mixer.SetLeadDelay(kDelay);
    for (uint32_t v = 0; v < 12; ++v)
        mixer.SetVoiceGain(v, 0.0f);
    Channels io = input;
    const auto v = Pointers(voices), out = Pointers(io);
    mixer.MixVoices(kFrames, v, out);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::all_of(io[c].begin(), io[c].begin() + kDelay, [](float x) { return x == 0.0f; }));
        // The lead gain of 1 and the silent voices leave the samples untouched, so the remaining
        // 6000 − 777 = 5223 outputs equal the start of the input exactly.
        EXPECT_TRUE(std::equal(io[c].begin() + kDelay, io[c].end(), input[c].begin()));
    }
}

}  // namespace
}  // namespace DSP::AutoHarmonize
