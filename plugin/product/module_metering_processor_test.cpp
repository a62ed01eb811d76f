/*
 * Feeds synthetic signals to the metering processor and checks when results appear, what they
 * contain and how they are stamped. The fixture copies each delivered result, while some tests
 * read the delegate's produced list directly to see results before a trip carries them off.
 * Measuring needs a subscriber and one trip first; after that a push produces, and the next trip
 * delivers.
 */
#include "plugin/product/module_metering_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/framework/test_support/allocation_counter.h"
#include "plugin/product/meter_test_support.h"
#include "vnbase/util/trackable.h"

namespace {

// Two sines of 220 and 1250 Hz whose sum stays within 0.6; the signal depends only on its
// arguments, so runs can be compared exactly.
std::vector<float> Tone(uint32_t frames, float rate) {
    std::vector<float> signal(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / rate;
        signal[i] = 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * t) +
                    0.2f * std::sin(2.0f * std::numbers::pi_v<float> * 1250.0f * t);
    }
    return signal;
}

class ModuleMeter : public testing::Test, public Trackable {
protected:
    explicit ModuleMeter(float rate = 44100.0f) : rig(rate), meter(rig.element, String("Harmonizer"), rate) {
        meter.GetDelegate().Results.Connect(
            *this,
            [this](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::ModuleFeaturesResult*>& results) {
                for (const auto* r : results) {
                    // Times and values are copied because the result objects go back to the pool
                    // after the emission.
                    times.push_back(r->time);
                    values.push_back(r->values);
                }
            });
    }

    // Without the trip the audio side stays inactive, and every later push would be dropped
    // unmeasured.
    void Subscribe() {
        meter.GetDelegate().AddSubscriber();
        rig.Trip();  // the shuttle's first audio step
    }

    DSP::MeterTestRig rig;
    DSP::ModuleMeteringProcessor meter;
    std::vector<uint64_t> times;
    std::vector<std::vector<float>> values;
};

TEST_F(ModuleMeter, IsNamedAfterItsElementsPart) {
    EXPECT_EQ(meter.GetMeterName(), "HarmonizerModuleMFCC");
    EXPECT_EQ(rig.element.GetMeterObjects().count(String("HarmonizerModuleMFCC")), 1u);
}

TEST_F(ModuleMeter, MeasuresNothingWithoutSubscribers) {
    const auto signal = Tone(4096, 44100.0f);
    // These are 16 full blocks, yet not even the pool may come into being.
    meter.Push(4096, signal.data());
    EXPECT_EQ(meter.GetDelegate().GetManager().pool, nullptr);
    meter.GetDelegate().AddSubscriber();
    // Subscribed, but the shuttle has not reached the audio side yet: still nothing.
    meter.Push(4096, signal.data());
    rig.Trip();
    rig.Trip();
    EXPECT_TRUE(times.empty());
    // A full free list shows that no result stayed behind from the blocks pushed too early.
    EXPECT_EQ(meter.GetDelegate().GetManager().freeList.size(), 4096u);
}

TEST_F(ModuleMeter, HundredFrameBlocksGiveResultsInBlocks3And6And8And11) {
    Subscribe();
    const auto signal = Tone(1200, 44100.0f);
    std::vector<int> producing;
    // Blocks complete at frames 256, 512, 768 and 1024, which fall into pushes 3, 6, 8 and 11; the
    // next would need frame 1280, beyond the 1200 pushed. No trip runs in the loop, so the
    // produced list can only grow.
    for (int block = 1; block <= 12; ++block) {
        const size_t before = meter.GetDelegate().GetManager().producedList.size();
        meter.Push(100, signal.data() + (block - 1) * 100);
        if (meter.GetDelegate().GetManager().producedList.size() > before) producing.push_back(block);
    }
    EXPECT_EQ(producing, (std::vector<int>{3, 6, 8, 11}));
}

TEST_F(ModuleMeter, SilenceGivesNineZeros) {
    Subscribe();
    const std::vector<float> silence(512, 0.0f);
    // 512 frames are exactly two blocks, hence the two results asserted below.
    meter.Push(512, silence.data());
    rig.Trip();
    ASSERT_EQ(values.size(), 2u);
    for (const auto& v : values) {
        ASSERT_EQ(v.size(), 9u);
        for (const float x : v)
            EXPECT_NEAR(x, 0.0f, 1e-4f);
    }
}

TEST_F(ModuleMeter, StampsEachResultWithTheHostPosition) {
    Subscribe();
    // Exactly one block long, so each push yields one result and the three stamps can be matched
    // to the three host states.
    const auto signal = Tone(256, 44100.0f);
    rig.host.samplePosition = 1000;  // running count, used while the transport reports none or 0
    meter.Push(256, signal.data(), 7);
    rig.host.transport = 0;
    meter.Push(256, signal.data(), 7);
    rig.host.transport = 50000;
    meter.Push(256, signal.data(), 7);
    rig.Trip();
    // Each stamp is position plus offset: 1000 + 7 without a transport position, the same for a
    // transport at 0, then 50000 + 7.
    EXPECT_EQ(times, (std::vector<uint64_t>{1007, 1007, 50007}));
}

TEST_F(ModuleMeter, TheSameValuesForAnySplitOfTheInput) {
    const auto signal = Tone(256 * 20, 44100.0f);
    Subscribe();
    meter.Push(static_cast<uint32_t>(signal.size()), signal.data());
    rig.Trip();
    const auto whole = values;
    ASSERT_EQ(whole.size(), 20u);
    // Guards the comparison below, which would also hold if both meters gave nothing but zeros.
    EXPECT_GT(std::abs(whole[5][0]), 1e-3f);  // a tone has a shape

    // A second rig and meter start with an empty block, so no carried frames or earlier state can
    // differ from the first run.
    DSP::MeterTestRig otherRig;
    DSP::ModuleMeteringProcessor other(otherRig.element, String("Harmonizer"), 44100.0f);
    std::vector<std::vector<float>> split;
    other.GetDelegate().Results.Connect(
        *this, [&](DSP::Meter::MeterDSPHolder*, const std::vector<DSP::ModuleFeaturesResult*>& results) {
            for (const auto* r : results)
                split.push_back(r->values);
        });
    other.GetDelegate().AddSubscriber();
    otherRig.Trip();
    // The fixed seed repeats the same sequence of sizes on every run with a given library.
    std::mt19937 random(16);
    // The sizes lie on both sides of 256: some pushes complete no block, while one of 700 frames
    // can complete three.
    std::uniform_int_distribution<uint32_t> size(1, 700);
    for (size_t done = 0; done < signal.size();) {
        const uint32_t frames = std::min<uint32_t>(size(random), static_cast<uint32_t>(signal.size() - done));
        other.Push(frames, signal.data() + done);
        done += frames;
    }
    otherRig.Trip();
    // Exact equality is intended: the split changes only how the blocks are filled, not the
    // samples in them.
    EXPECT_EQ(split, whole);
}

TEST_F(ModuleMeter, StopsWhenThePoolIsUsedUpAndResumesWhenResultsReturn) {
    Subscribe();
    const std::vector<float> silence(256, 0.0f);
    // Four pushes more than the pool has results; those four blocks are skipped without growing
    // either list.
    for (int i = 0; i < 4100; ++i)
        meter.Push(256, silence.data());
    auto& manager = meter.GetDelegate().GetManager();
    EXPECT_EQ(manager.producedList.size(), 4096u);
    EXPECT_TRUE(manager.freeList.empty());
    rig.Trip();       // all delivered
    // Delivery alone frees nothing for the producer; the free list is refilled on the audio side,
    // so this extra step is needed before the next push.
    rig.AudioStep();  // and back
    meter.Push(256, silence.data());
    EXPECT_EQ(manager.producedList.size(), 1u);
}

TEST_F(ModuleMeter, ProcessingAllocatesNothing) {
    Subscribe();
    const auto signal = Tone(8192, 44100.0f);
    // Counting starts only after the subscription has set up the pool and the signal exists, since
    // both allocate.
    DSP::Testing::StartCountingAllocations();
    meter.Push(8192, signal.data());
    // The first push measures 32 full blocks; this one covers the path that only stores a partial
    // block.
    meter.Push(100, signal.data());
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

struct RateCase {
    float rate;
    double resultsPerSecond;
};

// The meter's cadence: one result per 256 frames.
TEST(ModuleMeteringProcessor, YieldsRateOver256ResultsPerSecond) {
    // Over four seconds 44100 Hz gives 689 whole blocks, or 172.25 per second, within the
    // tolerance of 172.265625; 48000 Hz gives 750, exactly 187.5.
    for (const RateCase c : {RateCase{44100.0f, 172.265625}, RateCase{48000.0f, 187.5}}) {
        SCOPED_TRACE(c.rate);
        DSP::MeterTestRig rig(c.rate);
        DSP::ModuleMeteringProcessor meter(rig.element, String("Harmonizer"), c.rate);
        meter.GetDelegate().AddSubscriber();
        rig.Trip();
        const auto signal = Tone(static_cast<uint32_t>(c.rate) * 4, c.rate);
        size_t produced = 0;
        for (size_t done = 0; done < signal.size(); done += 441) {
            const auto frames = static_cast<uint32_t>(std::min<size_t>(441, signal.size() - done));
            meter.Push(frames, signal.data() + done);
            // Counted before the trip, which empties the produced list; afterwards the results
            // would be missed.
            produced += meter.GetDelegate().GetManager().producedList.size();
            rig.Trip();
        }
        EXPECT_NEAR(static_cast<double>(produced) / 4.0, c.resultsPerSecond, 0.5);
    }
}

}  // namespace
