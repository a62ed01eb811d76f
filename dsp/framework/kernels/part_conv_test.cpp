/*
 * Checks the multi-stage convolver against a direct convolution, using three noise inputs and two
 * responses. The helpers build the signals, prepare a convolver and feed it a list of call sizes,
 * advancing through the input so that state has to carry over between calls. The tests vary the
 * call sizes, the block size, in-place use and the sharing of input spectra between two
 * convolvers. Comparisons are exact where both runs use the same calls, and within a tolerance
 * where the arithmetic may differ.
 */
#include "dsp/framework/kernels/part_conv.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/convolution_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace {

using DSP::Testing::CallSizes;

constexpr int kBlock = 16;  // the head's partition size s0
constexpr std::uint32_t kFrames = 3000;

/// Three channels against two responses: the third channel reuses the second response.
struct Signals {
    std::vector<float> input[3];
    // Both have the same length, which Prepare relies on: it passes the size of the first for the
    // two of them.
    std::vector<float> ir[2];
};

Signals MakeSignals(std::uint32_t irLength) {
    Signals s;
    for (std::uint32_t ch = 0; ch < 3; ++ch)
        s.input[ch] = DSP::Testing::Noise(kFrames, 10 + ch);
    for (std::uint32_t r = 0; r < 2; ++r)
        s.ir[r] = DSP::Testing::Noise(irLength, 20 + r, 1.0f / std::sqrt(float(irLength)));
    return s;
}

void Prepare(PartConv& conv, const Signals& s, int block = kBlock) {
    conv.Prepare(3, 48000, block);
    const float* irs[2] = {s.ir[0].data(), s.ir[1].data()};
    // A fatal assertion returns only from this helper, so the calling test goes on after a failure
    // here.
    ASSERT_TRUE(conv.SetImpulseResponse(irs, static_cast<std::uint32_t>(s.ir[0].size()), 2));
}

/// Runs the three channels through `conv` in calls of the given sizes (block-sized calls for Whole).
using Outputs = std::vector<std::vector<float>>;

/// As RunCalls, into outputs of kFrames samples: allocates nothing itself.
void RunInto(PartConv& conv, const Signals& s, const std::vector<std::uint32_t>& calls, Outputs& out) {
    std::uint32_t done = 0;
    for (const std::uint32_t n : calls) {
        float *in[3], *o[3];
        for (std::uint32_t ch = 0; ch < 3; ++ch) {
            // Process takes pointers to non-const samples; the results go to the separate buffers
            // in `o`.
            in[ch] = const_cast<float*>(s.input[ch].data()) + done;
            o[ch] = out[ch].data() + done;
        }
        conv.Process(in, n, o);
        done += n;
    }
}

Outputs RunCalls(PartConv& conv, const Signals& s, const std::vector<std::uint32_t>& calls) {
    // This allocation is why the allocation test calls RunInto with buffers of its own.
    Outputs out(3, std::vector<float>(kFrames));
    RunInto(conv, s, calls, out);
    return out;
}

std::vector<std::uint32_t> BlockCalls() {
    std::vector<std::uint32_t> calls(kFrames / kBlock, kBlock);
    // 3000 frames give 187 full calls and one of 8. If kFrames were a multiple of kBlock, this
    // would append a call of zero frames.
    calls.push_back(kFrames % kBlock);  // the last call is short
    return calls;
}

void ExpectDirectConvolution(const std::vector<std::vector<float>>& out, const Signals& s) {
    for (std::uint32_t ch = 0; ch < 3; ++ch) {
        // Channels 0, 1 and 2 map to responses 0, 1 and 1.
        const auto expected = DSP::Testing::DirectConvolution(s.input[ch], s.ir[std::min(ch, 1u)]);
        for (std::uint32_t i = 0; i < kFrames; ++i)
            ASSERT_NEAR(out[ch][i], expected[i], 2e-4) << "channel " << ch << " frame " << i;
    }
}

TEST(PartConv, MatchesDirectConvolutionForAnyCallSizes) {
    struct Case {
        const char* name;
        std::uint32_t length;
        int stages;
    };
    const Case kCases[] = {
        {"one tap", 1, 1},
        {"s0 - 1", kBlock - 1, 1},
        {"s0", kBlock, 1},
        {"s0 + 1", kBlock + 1, 1},
        {"many partitions over four stages", 700, 4},
    };
    for (const auto& c : kCases) {
        const Signals s = MakeSignals(c.length);
        for (const CallSizes pattern :
             {CallSizes::Whole, CallSizes::Ones, CallSizes::Odd, CallSizes::Random}) {
            SCOPED_TRACE(testing::Message() << c.name << " pattern " << static_cast<int>(pattern));
            // A new convolver for each pattern keeps one pattern's history out of the next.
            PartConv conv;
            Prepare(conv, s);
            EXPECT_EQ(conv.GetStageCount(), c.stages);
            ExpectDirectConvolution(RunCalls(conv, s, DSP::Testing::SplitCalls(kFrames, pattern)), s);
        }
        SCOPED_TRACE(testing::Message() << c.name << " block-sized calls");
        PartConv conv;
        Prepare(conv, s);
        ExpectDirectConvolution(RunCalls(conv, s, BlockCalls()), s);
    }
}

// Calls of other sizes than the block were once handled by preparing again, on the audio path.
TEST(PartConv, ProcessNeverAllocatesNorReplans) {
    const Signals s = MakeSignals(700);
    PartConv conv;
    Prepare(conv, s);
    const auto random = DSP::Testing::SplitCalls(kFrames, CallSizes::Random);
    const auto whole = DSP::Testing::SplitCalls(kFrames, CallSizes::Whole);
    // The call lists and outputs are built before counting starts, so only Process and Reset run
    // inside the counted stretch.
    Outputs out(3, std::vector<float>(kFrames)), again = out;
    DSP::Testing::StartCountingAllocations();
    RunInto(conv, s, random, out);
    // Without this the first run's tail, up to 699 samples for 700 taps, would be added to the
    // start of the second.
    conv.Reset();
    RunInto(conv, s, whole, again);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // Preparing again for a call of another size would show here as a changed block size.
    EXPECT_EQ(conv.GetMaxBlockSize(), kBlock);
    // After the reset the same signal comes out again.
    for (std::uint32_t ch = 0; ch < 3; ++ch)
        for (std::uint32_t i = 0; i < kFrames; ++i)
            ASSERT_NEAR(out[ch][i], again[ch][i], 1e-5) << ch << " " << i;
}

TEST(PartConv, InPlaceMatchesSeparateOutputs) {
    Signals s = MakeSignals(300);
    PartConv conv;
    Prepare(conv, s);
    const auto calls = DSP::Testing::SplitCalls(kFrames, CallSizes::Random);
    // The separate run has to come first, because the in-place run overwrites the inputs in `s`.
    const auto separate = RunCalls(conv, s, calls);
    conv.Reset();
    std::uint32_t done = 0;
    for (const std::uint32_t n : calls) {
        float* both[3] = {s.input[0].data() + done, s.input[1].data() + done, s.input[2].data() + done};
        // Null outputs make Process write its results back into the inputs.
        conv.Process(both, n, nullptr);
        done += n;
    }
    for (std::uint32_t ch = 0; ch < 3; ++ch)
        EXPECT_EQ(s.input[ch], separate[ch]) << ch;
}

TEST(PartConv, SharedSpectraGiveTheSameOutput) {
    const Signals s = MakeSignals(700);
    // The keeper's response has 500 taps against the user's 700, so the two have only their input
    // in common and the keeper's output could not pass for the user's.
    const Signals other = MakeSignals(500);
    for (const CallSizes pattern : {CallSizes::Whole, CallSizes::Odd, CallSizes::Random}) {
        SCOPED_TRACE(static_cast<int>(pattern));
        // Locals are destroyed in reverse order, so the keeper outlives the user that holds its
        // address.
        PartConv keeper, user, alone;
        Prepare(keeper, other);
        keeper.KeepInputSpectra(true);
        Prepare(user, s);
        user.UseSpectraOf(&keeper);
        Prepare(alone, s);
        const auto calls = DSP::Testing::SplitCalls(kFrames, pattern);
        std::uint32_t done = 0;
        std::vector<std::vector<float>> shared(3, std::vector<float>(kFrames)), keeperOut = shared;
        for (const std::uint32_t n : calls) {
            float *in[3], *o[3], *k[3];
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                in[ch] = const_cast<float*>(s.input[ch].data()) + done;
                o[ch] = shared[ch].data() + done;
                k[ch] = keeperOut[ch].data() + done;
            }
            // The keeper goes first in every step, so that the spectra of these frames exist when
            // the user processes them.
            keeper.Process(in, n, k);
            user.Process(in, n, o);
            done += n;
        }
        const auto expected = RunCalls(alone, s, calls);
        // Exact equality means that borrowed spectra must give bit for bit what the user computes
        // alone from the same calls.
        for (std::uint32_t ch = 0; ch < 3; ++ch)
            EXPECT_EQ(shared[ch], expected[ch]) << ch;
    }
}

// A keeper that is not in step (another block, or reset alone) must not lend its spectra.
TEST(PartConv, SharingFallsBackWhenTheKeeperIsOutOfStep) {
    const Signals s = MakeSignals(200);
    PartConv keeper, user;
    // The keeper differs in block size, 32 against 16, and is never given any input in this test.
    // The user can match the direct convolution only by transforming the input itself.
    Prepare(keeper, s, 2 * kBlock);
    keeper.KeepInputSpectra(true);
    Prepare(user, s);
    user.UseSpectraOf(&keeper);
    ExpectDirectConvolution(RunCalls(user, s, BlockCalls()), s);
}

TEST(PartConv, PreparingAgainKeepsTheResponse) {
    const Signals s = MakeSignals(300);
    PartConv conv;
    Prepare(conv, s, 2 * kBlock);
    // The response is not passed again, so the convolver must still hold it and apply it with
    // blocks of 16 instead of 32.
    conv.SetMaxBlockSize(kBlock);
    ExpectDirectConvolution(RunCalls(conv, s, BlockCalls()), s);
}

TEST(PartConv, RejectsBadResponsesAndStaysSilentUnplanned) {
    PartConv conv;
    const float tap = 1.0f;
    const float* good[1] = {&tap};
    const float* null[1] = {nullptr};
    // The four refusals cover a null array, a null channel pointer, zero length and zero channels.
    // None of them may leave a length behind.
    EXPECT_FALSE(conv.SetImpulseResponse(nullptr, 1, 1));
    EXPECT_FALSE(conv.SetImpulseResponse(null, 1, 1));
    EXPECT_FALSE(conv.SetImpulseResponse(good, 0, 1));
    EXPECT_FALSE(conv.SetImpulseResponse(good, 1, 0));
    EXPECT_EQ(conv.GetImpulseResponseLength(), 0u);
    conv.Prepare(1, 48000, 64);
    EXPECT_EQ(conv.GetStageCount(), 0);
    std::vector<float> samples(100, 1.0f);
    float* io[1] = {samples.data()};
    // With no response loaded, the ones must be overwritten with zeros, not passed through. 100
    // frames also exceed the prepared block of 64.
    conv.Process(io, 100, nullptr);
    EXPECT_EQ(samples, std::vector<float>(100, 0.0f));
    // A response set after Prepare takes effect without preparing again; a single tap of 1 returns
    // the input.
    ASSERT_TRUE(conv.SetImpulseResponse(good, 1, 1));
    samples.assign(100, 0.5f);
    conv.Process(io, 100, nullptr);
    for (const float sample : samples)
        ASSERT_NEAR(sample, 0.5f, 1e-6);
}

}  // namespace
