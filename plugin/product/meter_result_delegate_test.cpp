/*
 * Exercises the delivery loop between audio side and UI with no measuring code behind it. A helper
 * plays the producer by moving results from the free list to the produced list, and the rig
 * alternates audio and UI steps. After a subscription the first trip activates the audio side, the
 * next one delivers what was produced, and a further one brings the delivered results home. A full
 * free list of 4096 therefore shows that nothing is left in flight.
 */
#include "dsp/framework/meters/meter_result_delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/product/meter_result.h"
#include "plugin/product/meter_test_support.h"
#include "vnbase/util/trackable.h"

namespace {

using Delegate = DSP::Meter::MeterResultDelegate<DSP::ModuleFeaturesResult>;

// Produces `count` results on the audio side as the metering processor does, numbering them by time.
void Produce(Delegate& delegate, uint32_t count, uint64_t& nextTime) {
    auto& manager = delegate.GetManager();
    // `count` is an upper limit: with the free list empty the loop ends early, and `nextTime`
    // advances only for results really produced.
    for (uint32_t i = 0; i < count && !manager.freeList.empty(); ++i) {
        DSP::ModuleFeaturesResult* result = manager.freeList.back();
        manager.freeList.pop_back();
        // The time is just a serial number here, so gaps and reordering show up in `delivered`;
        // `timeValid` is not touched.
        result->time = nextTime++;
        manager.producedList.push_back(result);
    }
}

// Being Trackable lets the fixture itself own both connections made in its constructor.
class MeterDelivery : public testing::Test, public Trackable {
protected:
    MeterDelivery() {
        delegate.Results.Connect(*this, [this](DSP::Meter::MeterDSPHolder* holder,
                                               const std::vector<DSP::ModuleFeaturesResult*>& results) {
            EXPECT_EQ(holder, &delegate.GetHolder());
            for (const auto* r : results)
                delivered.push_back(r->time);
        });
        // The base signal is only counted; comparing the count with the typed deliveries shows
        // that both signals carry the same batches.
        delegate.ResultsDelivered.Connect(*this, [this](const std::vector<DSP::Meter::ResultBase*>& results) {
            baseDelivered += results.size();
        });
    }

    // The rig must stay declared before the delegate, which is built on its element and, by
    // reverse destruction order, goes first.
    DSP::MeterTestRig rig;
    Delegate delegate{rig.element, String("HarmonizerModuleMFCC")};
    std::vector<uint64_t> delivered;
    size_t baseDelivered = 0;
    uint64_t nextTime = 0;
};

TEST_F(MeterDelivery, RegistersByNameAndSizesThePoolByTheResultBytes) {
    EXPECT_EQ(rig.element.GetMeterObjects().at(String("HarmonizerModuleMFCC")), &delegate);
    // 64 + 4 * 9 = 100 bytes. The division below then gives 5120, so the cap of 4096 decides the
    // pool size.
    EXPECT_EQ(DSP::ModuleFeaturesResult{}.GetByteSize(), 100u);
    EXPECT_EQ(delegate.GetPoolSize(), 4096u);  // min(512000 / 100, 4096)
    EXPECT_EQ(delegate.GetDecimation(), 1u);
    EXPECT_EQ(delegate.GetName(), "HarmonizerModuleMFCC");
}

TEST_F(MeterDelivery, NothingRunsBeforeTheFirstSubscriber) {
    rig.Trip();
    EXPECT_FALSE(delegate.IsAudioSideActive());
    // The pool is still unallocated after a complete trip, so an unwatched meter costs neither
    // result memory nor a queued command.
    EXPECT_EQ(delegate.GetManager().pool, nullptr);
    EXPECT_EQ(rig.host.GetOutstandingCount(), 0u);
}

TEST_F(MeterDelivery, DeliversEveryResultInProductionOrder) {
    delegate.AddSubscriber();
    rig.Trip();
    ASSERT_TRUE(delegate.IsAudioSideActive());
    EXPECT_EQ(delegate.GetManager().freeList.size(), 4096u);
    Produce(delegate, 3, nextTime);
    rig.Trip();
    // The fixture's counter runs on, so this second batch is numbered 3 and 4 and the order is
    // checked across two deliveries.
    Produce(delegate, 2, nextTime);
    rig.Trip();
    EXPECT_EQ(delivered, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(baseDelivered, 5u);
    rig.Trip();  // the carried results come home
    EXPECT_EQ(delegate.GetManager().freeList.size(), 4096u);
}

TEST_F(MeterDelivery, TheSecondSubscriberStartsNothingAndTheLastRemovalStops) {
    delegate.AddSubscriber();
    rig.Trip();
    delegate.AddSubscriber();
    EXPECT_EQ(rig.host.GetOutstandingCount(), 1u);  // the one shuttle
    // One of two subscribers leaves; the delivery must go on for the other.
    delegate.RemoveSubscriber();
    Produce(delegate, 1, nextTime);
    rig.Trip();
    EXPECT_EQ(delivered.size(), 1u);
    delegate.RemoveSubscriber();
    // Produced after the last removal: this result has to return to the free list without being
    // delivered.
    Produce(delegate, 1, nextTime);
    rig.Trip();
    rig.Trip();
    EXPECT_EQ(delivered.size(), 1u);  // the detached shuttle carried nothing more
    EXPECT_EQ(rig.host.GetOutstandingCount(), 0u);
    EXPECT_EQ(delegate.GetManager().freeList.size(), 4096u);
    EXPECT_TRUE(delegate.GetManager().producedList.empty());
}

TEST_F(MeterDelivery, ResubscribingReusesThePoolAndFreesEveryResult) {
    delegate.AddSubscriber();
    rig.Trip();
    // The address is kept to show that the second subscription works on the same memory and not on
    // a new pool.
    const DSP::ModuleFeaturesResult* pool = delegate.GetManager().pool.get();
    Produce(delegate, 10, nextTime);
    // An audio step without its UI step leaves the results in transit at the moment the
    // subscription changes.
    rig.AudioStep();  // ten results leave with the shuttle ...
    delegate.RemoveSubscriber();
    delegate.AddSubscriber();  // ... and never come back through it
    rig.Trip();
    rig.Trip();
    EXPECT_EQ(delegate.GetManager().pool.get(), pool);
    EXPECT_EQ(delegate.GetManager().freeList.size(), 4096u);
    // Refilling the list must leave each result's source in place, because the metering processor
    // reaches the element host through it.
    for (const auto* result : delegate.GetManager().freeList)
        EXPECT_EQ(result->source, &delegate.GetHolder());
}

TEST_F(MeterDelivery, AnInactiveElementDeliversNothingAndGetsItsResultsBack) {
    delegate.AddSubscriber();
    rig.Trip();
    // Switched off only after the audio side became active, so results are still produced and
    // travel, but must not be emitted.
    rig.element.active = false;
    for (int i = 0; i < 3; ++i) {
        Produce(delegate, 4, nextTime);
        rig.Trip();
    }
    // Brings home the last round; the earlier ones returned during the loop.
    rig.Trip();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(delegate.GetManager().freeList.size(), 4096u);
}

TEST(MeterResultDelegate, GivesTheElementsWholeSampleRate) {
    // The fractional rate is the telling case: 22050.5 is reported as 22050, cut and not rounded,
    // while 44100 passes unchanged.
    for (const float rate : {44100.0f, 22050.5f}) {
        DSP::MeterTestRig rig(rate);
        const Delegate delegate(rig.element, String("M"));
        EXPECT_EQ(delegate.GetSampleRate(), static_cast<float>(static_cast<int>(rate)));
    }
}

TEST(MeterResultDelegate, AnnouncesItsEndAndLeavesTheQueuedShuttleHarmless) {
    DSP::MeterTestRig rig;
    bool destroyed = false;
    // The tracker outlives the inner scope, so its connection still exists when the delegate's
    // destructor emits the signal.
    struct Tracker : Trackable {
    } tracker;
    {
        Delegate delegate(rig.element, String("M"));
        delegate.Destroying.Connect(tracker, [&] { destroyed = true; });
        // No trip follows before the scope ends, so the shuttle is still queued when its delegate
        // dies.
        delegate.AddSubscriber();
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(rig.element.GetMeterObjects().count(String("M")), 0u);
    rig.Trip();  // the shuttle outlived its delegate in the queue
    EXPECT_EQ(rig.host.GetOutstandingCount(), 0u);
}

TEST(ResultBase, WritesTheTimeOnlyWhenValid) {
    DSP::ModuleFeaturesResult result;
    // A fresh result has no valid time, so the dictionary holds the single key "Value", whose own
    // dictionary is empty.
    const auto fresh = result.ToTypedValue();
    const auto* dictionary = fresh.Get<Util::TypedValueDictionary>();
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->size(), 1u);
    const auto* value = dictionary->at(String("Value")).Get<Util::TypedValueDictionary>();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->empty());

    result.time = 0x1'0000'0005ull;  // the typed form keeps the low 32 bits
    result.timeValid = true;
    const auto stamped = result.ToTypedValue();
    const auto* time = stamped.Get<Util::TypedValueDictionary>()->at(String("Time")).Get<uint32_t>();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(*time, 5u);
}

}  // namespace
