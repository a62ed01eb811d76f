/*
 * Exercises ElementImpl through TestElement, whose hooks answer from public fields and count their
 * calls, with a TestElementHost standing behind it. Each test declares its host before any
 * element, so the elements are destroyed first and the host pointer they were given stays valid.
 * The usual course is to set fields, call the public interface and compare counters, sizes or
 * samples. The cases cover format changes, resets, nested parameter brackets, memory needs,
 * latency and tails, and the signal sent on destruction.
 */
#include "dsp/framework/elements/element_impl.h"

#include <gtest/gtest.h>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"

namespace {

using DSP::TestElement;
using DSP::TestElementHost;

TEST(Element, CrossfadeLengthIsTenMillisecondsRounded) {
    struct RateCase {
        float rate;
        uint32_t length;
    };
    TestElementHost host;
    // Ten milliseconds is the rate divided by 100, so 44100 frames per second give 441 frames.
    for (const RateCase& c : {RateCase{44100, 441}, RateCase{48000, 480}, RateCase{96000, 960}}) {
        SCOPED_TRACE(c.rate);
        TestElement element(&host, "E", c.rate);
        EXPECT_EQ(element.GetBypassCrossfade().GetLength(), c.length);
    }
}

TEST(Element, HostAnswersThePreparedFFTOrders) {
    TestElementHost host;
    DSP::ProcessingFFTPool& pool = host;
    EXPECT_EQ(pool.GetPreparedFFTMask(), 0u);
    pool.PrepareFFT(5);
    pool.PrepareFFT(9);
    // Bit n of the mask stands for order n: orders 5 and 9 give 32 + 512 = 544, and preparing the
    // second keeps the first.
    EXPECT_EQ(pool.GetPreparedFFTMask(), (1u << 5) | (1u << 9));
    EXPECT_NE(pool.GetFFT(9), nullptr);
}

TEST(Element, GetChildBeyondTheLastIsNull) {
    TestElementHost host;
    TestElement parent(&host, "Parent"), child(&host, "Child");
    parent.AddChildElement(&child);
    EXPECT_EQ(parent.GetChild(0), &child);
    EXPECT_EQ(parent.GetChild(1), nullptr);
    EXPECT_EQ(child.GetParent(), &parent);
}

TEST(Element, ParamUpdateBracketsActOnceAtTheOutermostLevel) {
    TestElementHost host;
    TestElement parent(&host, "Parent"), child(&host, "Child");
    parent.AddChildElement(&child);
    parent.BeginParamUpdate();
    parent.BeginParamUpdate();
    parent.EndParamUpdate();
    // The inner end only takes the depth from 2 to 1, so the end hook must not have run yet.
    EXPECT_EQ(parent.updateEnds, 0);
    parent.EndParamUpdate();
    EXPECT_EQ(parent.updateBegins, 1);
    EXPECT_EQ(parent.updateEnds, 1);
    // The bracket was opened on the parent alone; the child is notified through it, and also just
    // once for the nested pair.
    EXPECT_EQ(child.updateBegins, 1);
    EXPECT_EQ(child.updateEnds, 1);

    // An unmatched end still notifies, and leaves the depth at 0 so the next bracket works.
    parent.EndParamUpdate();
    EXPECT_EQ(parent.updateEnds, 2);
    EXPECT_EQ(child.updateEnds, 2);
    parent.BeginParamUpdate();
    // Had the unmatched end left the depth at -1, this begin would only bring it back to 0 and the
    // count would stay at 1.
    EXPECT_EQ(parent.updateBegins, 2);
}

TEST(Element, ResetRunsResetStateOnlyAfterProcessingOrAHardReset) {
    TestElementHost host;
    TestElement element(&host, "E");
    element.Reset();
    element.Reset();
    // A new element counts as needing a reset, so the first call runs the hook and the second
    // finds nothing to clear.
    EXPECT_EQ(element.resetStateCalls, 1);
    // A hard reset runs the hook even though nothing was processed since the last one.
    element.HardReset();
    EXPECT_EQ(element.resetStateCalls, 2);
    std::vector<float> left(16), right(16);
    float* buffers[] = {left.data(), right.data()};
    element.Process(16, buffers);
    element.Reset();
    // Processing a block makes the state stale again, which is why this plain Reset counts where
    // the second one above did not.
    EXPECT_EQ(element.resetStateCalls, 3);
    element.processesAudio = false;  // rebuffering without processing leaves the reset standing
    element.Process(16, buffers);
    element.Reset();
    EXPECT_EQ(element.resetStateCalls, 3);
}

TEST(Element, SetFormatChangesNothingUnlessTheElementAcceptsIt) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 1);
    // acceptsFormat is false by default, so this request for another rate and the mono layout 0 is
    // refused as a whole.
    element.SetFormat(44100.0f, 0);
    EXPECT_EQ(element.GetSampleRate(), 48000.0f);
    EXPECT_EQ(element.GetNumChannels(), 2u);
    EXPECT_EQ(element.formatChanges, 0);
}

TEST(Element, SetFormatKeepsTheCrossfadeForTheSameChannelCountAndTruncatesItsLength) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 1);
    element.acceptsFormat = true;
    // The address is kept to tell a crossfade that was adjusted in place from one that was
    // replaced.
    const DSP::BypassCrossfade* before = &element.GetBypassCrossfade();
    element.SetFormat(44100.0f, 2);  // "Mid-Side": two channels as well
    // Layouts 1 and 2 both have two channels, so the object survives and just its length follows
    // the new rate.
    EXPECT_EQ(&element.GetBypassCrossfade(), before);
    EXPECT_EQ(element.GetBypassCrossfade().GetLength(), 441u);
    EXPECT_EQ(element.GetChannelLayout(), 2);
    EXPECT_EQ(element.formatChanges, 1);

    element.SetFormat(96000.0f, 8);  // "5.1": a crossfade for six channels
    EXPECT_EQ(element.GetNumChannels(), 6u);
    EXPECT_EQ(element.GetBypassCrossfade().GetNumChannels(), 6u);
    EXPECT_EQ(element.GetBypassCrossfade().GetLength(), 960u);
    // The adapter has to follow the channel count too, or it would be handed six channels while
    // set up for two.
    EXPECT_EQ(element.GetAdapter(0).GetNumInputChannels(), 6u);

    element.SetFormat(96000.0f, 8);  // same format: no notification
    // The two accepted changes were to 44100 with layout 2 and to 96000 with layout 8; the
    // repeated call adds none.
    EXPECT_EQ(element.formatChanges, 2);
}

TEST(Element, SetFormatCarriesAFixedBlockSizeOverToTheNewAdapter) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 0);
    element.acceptsFormat = true;
    // SetFormat puts another adapter in this one's place, so the reference is not used after the
    // change and the adapter is fetched again.
    auto& adapter = element.GetAdapter(0);
    adapter.SetBlockSize(4);
    adapter.Reserve(element.GetMaxBlockSize(), 4);
    element.SetFormat(48000.0f, 1);
    auto& replaced = element.GetAdapter(0);
    EXPECT_EQ(replaced.GetBlockSize(), 4u);
    // 8192 is the element's largest block, reserved on the old adapter above and expected on the
    // new one without a further Reserve call.
    EXPECT_EQ(replaced.GetReservedMaxFrames(), 8192u);
    // The new adapter starts with its latency queued: three zeros before the first processed sample.
    std::vector<float> left = {1, 2, 3, 4, 5}, right = {1, 2, 3, 4, 5};
    float* buffers[] = {left.data(), right.data()};
    element.Process(5, buffers);
    // A fixed block of 4 delays the signal by 4 - 1 = 3 frames: of the input 1 to 5, the samples 1
    // and 2 come out and 3, 4 and 5 are still queued.
    EXPECT_EQ(left, (std::vector<float>{0, 0, 0, 1, 2}));
}

TEST(Element, MeteringMemoryNeedOfAStereoElementAtTheLargestBlock) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 1);
    // With metering off, no children and ownMemoryNeed at 0, nothing contributes to the need.
    EXPECT_EQ(element.GetProcessingMemoryNeeded(), 0u);
    element.SetMeteringEnabled(true);
    // (2 x 8192 x 4 + 4) + (2 x 8 + 8)
    EXPECT_EQ(element.GetProcessingMemoryNeeded(), 65564u);
    // Reserved at the switch, on this side: the audio path finds it in place.
    EXPECT_GE(host.GetReservedBytes(), 65564u);
}

TEST(Element, MemoryNeedTakesTheLargestChildNotTheSum) {
    TestElementHost host;
    TestElement parent(&host, "Parent", 48000.0f, 0), first(&host, "A"), second(&host, "B");
    parent.AddChildElement(&first);
    parent.AddChildElement(&second);
    // The children contribute their maximum of 300, not the sum of 400. Metering adds 32772 + 16 =
    // 32788 and the parent's own need 5, which makes 33093.
    first.ownMemoryNeed = 100;
    second.ownMemoryNeed = 300;
    parent.ownMemoryNeed = 5;
    parent.SetMeteringEnabled(true);
    // mono: (8192 x 4 + 4) + (8 + 8)
    EXPECT_EQ(parent.GetProcessingMemoryNeeded(), 300u + 32788u + 5u);
}

TEST(Element, MeteringCannotBeSwitchedOnInAChild) {
    TestElementHost host;
    TestElement parent(&host, "Parent"), child(&host, "Child");
    parent.AddChildElement(&child);
    child.SetMeteringEnabled(true);
    // The request is ignored because the child has a parent: its need stays 0 and the host
    // reserves nothing.
    EXPECT_EQ(child.GetProcessingMemoryNeeded(), 0u);
    EXPECT_EQ(host.GetReservedBytes(), 0u);
}

TEST(Element, LatencyTailAndRenderTailComeFromTheHooks) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f);
    EXPECT_EQ(element.GetRenderTail(), 96000u);  // two seconds at 48 kHz
    element.latency = 64;
    element.maxLatency = 128;
    element.tail = 4800;
    EXPECT_EQ(element.GetLatency(DSP::kAudioSide), 64u);
    EXPECT_EQ(element.GetMaxLatency(), 128u);
    EXPECT_EQ(element.GetTailLength(DSP::kAudioSide), 4800u);
    // This is the two seconds of 96000 frames plus the current latency of 64. Neither the maximum
    // latency of 128 nor the tail of 4800 is added.
    EXPECT_EQ(element.GetRenderTail(), 96064u);
}

TEST(Element, IsFullyConstructedOnlyWhenEveryAncestorFinishedRegistration) {
    TestElementHost host;
    TestElement parent(&host, "Parent"), child(&host, "Child", 48000.0f, 1, {.registrationFinished = true});
    parent.AddChildElement(&child);
    // The child's own registration is finished through its config, but the parent's is not, and
    // that is enough to hold the child back.
    EXPECT_FALSE(child.IsFullyConstructed());
    parent.SetRegistrationFinished();
    EXPECT_TRUE(child.IsFullyConstructed());
}

TEST(Element, DestructionEmitsDestroyed) {
    TestElementHost host;
    // The receiver and the counter live outside the inner scope, so both still exist when the
    // element's destructor emits the signal.
    struct Receiver : Trackable {
    } receiver;
    int emitted = 0;
    {
        TestElement element(&host, "E");
        (void)element.Destroyed.Connect(receiver, [&] { ++emitted; });
    }
    EXPECT_EQ(emitted, 1);
}

}  // namespace
