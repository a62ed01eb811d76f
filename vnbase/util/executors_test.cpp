/*
 * Exercises the executors through ExecutorMap, the way their users reach them. The fixture's tests
 * post operations that append numbers to ran, drain a kind and compare the sequence, which shows
 * both what ran and in which order. Two of them use real threads to check posting during a drain
 * and ordering under load. The last tests build maps of their own to look at destruction,
 * real-time sources and a sleeping notify thread.
 */
#include "vnbase/util/executor_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace OperationChain;

constexpr ThreadKind kProcessing = 0;
constexpr ThreadKind kUi = 1;

// The map every plug-in instance builds: two polling kinds, capacity 1024.
class PluginExecutors : public ::testing::Test {
protected:
    // The default type matters only for a kind's own work; across kinds both types lead to the
    // same queue.
    std::shared_ptr<Executor> Get(ThreadKind source, ThreadKind target,
                                  ExecutionType type = ExecutionType::DEFERRED) {
        auto executor = map.GetExecutor(source, target, type);
        EXPECT_TRUE(executor.has_value());
        return executor.value_or(nullptr);
    }

    ExecutorMap map{{kProcessing, kUi}, {}};
    std::vector<int> ran;
};

TEST_F(PluginExecutors, ImmediateWorkRunsAtOnce) {
    Get(kUi, kUi, ExecutionType::IMMEDIATE)->Post([this] { ran.push_back(1); });
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(PluginExecutors, DeferredWorkPostedDuringADrainRunsAtTheNextCall) {
    auto deferred = Get(kProcessing, kProcessing);
    // The operation holds a share of the executor whose queue it sits in. Running it destroys it
    // and so ends that cycle.
    deferred->Post([this, deferred] {
        ran.push_back(1);
        deferred->Post([this] { ran.push_back(2); });
    });
    // The drain switches queues before it runs anything, so the inner post lands in the queue that
    // this call does not touch.
    map.RunPendingFor(kProcessing);
    EXPECT_EQ(ran, std::vector<int>{1});
    map.RunPendingFor(kProcessing);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    map.RunPendingFor(kProcessing);  // nothing left: visits its channels and runs nothing
    EXPECT_EQ(ran.size(), 2u);
}

struct DrainOrderCase {
    const char* name;
    ThreadKind kind;
    std::vector<int> order;
};

TEST_F(PluginExecutors, DrainsChannelsByAscendingSource) {
    const DrainOrderCase cases[] = {
        {"processing: own deferred work, then from the UI", kProcessing, {0, 1}},
        {"UI: from processing, then own deferred work", kUi, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        const ThreadKind other = c.kind == kProcessing ? kUi : kProcessing;
        // Posted in reverse of the expected order, so only the visiting order can put them right.
        Get(1, c.kind)->Post([this] { ran.push_back(1); });
        Get(0, c.kind)->Post([this] { ran.push_back(0); });
        // Draining the other kind must leave this kind's work alone, even though one of the two
        // operations was posted from there.
        map.RunPendingFor(other);
        EXPECT_TRUE(ran.empty());
        map.RunPendingFor(c.kind);
        EXPECT_EQ(ran, c.order);
    }
}

struct FullQueueCase {
    const char* name;
    ThreadKind source, target;
    // A function pointer, because DroppedCount belongs to the concrete queue classes and not to
    // Executor.
    uint64_t (*droppedCount)(Executor&);
};

template <class QueueExecutor>
uint64_t DroppedBy(Executor& executor) {
    // The cast is to a reference, so a map that handed out another executor type would end the
    // test with std::bad_cast.
    return dynamic_cast<QueueExecutor&>(executor).DroppedCount();
}

TEST_F(PluginExecutors, FullQueueDropsThe2045thOperation) {
    const FullQueueCase cases[] = {
        {"cross-thread", kUi, kProcessing, DroppedBy<LockFreeQueueExecutor>},
        {"deferred", kUi, kUi, DroppedBy<NonRecurrentExecutor>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        auto executor = Get(c.source, c.target);
        // A queue asked for 1024 takes 2044 operations here. In the deferred case no drain flips
        // the queues during the loop, so all 2045 posts go to one of them and the room in the
        // other does not help.
        for (int i = 0; i < 2045; ++i)
            executor->Post([this, i] { ran.push_back(i); });
        EXPECT_EQ(c.droppedCount(*executor), 1u);
        map.RunPendingFor(c.target);
        // The drop hits the newest operation: 0 to 2043 run, 2044 is lost.
        ASSERT_EQ(ran.size(), 2044u);
        for (int i = 0; i < 2044; ++i)
            ASSERT_EQ(ran[i], i);  // in posting order
    }
}

TEST_F(PluginExecutors, CrossThreadPostDuringTheDrainRunsInTheSameCall) {
    // The UI thread posts the second operation while the processing thread is inside the first one.
    std::promise<void> firstRunning, secondPosted;
    auto secondPostedFuture = secondPosted.get_future();
    auto toProcessing = Get(kUi, kProcessing);
    toProcessing->Post([&] {
        ran.push_back(1);
        firstRunning.set_value();
        // Keeps the drain inside the first operation until the second is queued.
        secondPostedFuture.wait();
    });
    std::thread ui([&] {
        firstRunning.get_future().wait();
        toProcessing->Post([&] { ran.push_back(2); });
        secondPosted.set_value();
    });
    // Only one call is made, so a 2 in ran can only come from the drain that was already under
    // way.
    std::thread processing([&] { map.RunPendingFor(kProcessing); });
    processing.join();
    ui.join();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(PluginExecutors, PostingAndDrainingOnTwoThreadsKeepsOrder) {
    constexpr int kCount = 20000;
    // The number of the operation due next. Only the operations advance it, on the draining
    // thread, and the posting thread reads it to see how far the drain has come.
    std::atomic<int> next = 0;
    std::atomic<bool> outOfOrder = false;
    std::thread ui([&] {
        auto toProcessing = Get(kUi, kProcessing);
        for (int i = 0; i < kCount; ++i) {
            // Stay within the room the queue guarantees: 1024. Up to 2044 fit only when the consumer has
            // moved on from its block, and a drop would break the order.
            while (i - next.load() >= 1024)
                std::this_thread::yield();
            toProcessing->Post([&, i] {
                if (next.load() != i) outOfOrder = true;
                next.store(i + 1);
            });
        }
    });
    // The test's own thread plays the processing thread and polls until the last operation has
    // run.
    while (next.load() < kCount)
        map.RunPendingFor(kProcessing);
    ui.join();
    EXPECT_FALSE(outOfOrder);
}

TEST(ExecutorMap, DestructionDestroysQueuedOperationsUnrun) {
    auto captured = std::make_shared<int>(0);
    {
        ExecutorMap map({kProcessing, kUi}, {});
        for (const auto& [source, target] :
             {std::pair{kUi, kProcessing}, {kProcessing, kProcessing}, {kUi, kUi}}) {
            (*map.GetExecutor(source, target, ExecutionType::DEFERRED))->Post([captured] { ++*captured; });
        }
        // The local pointer plus one copy in each of the three queued operations.
        EXPECT_EQ(captured.use_count(), 4);
    }
    // A count of 1 shows that the queued copies were destroyed, and the value 0 below that none of
    // them ran.
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(*captured, 0);
}

TEST(ExecutorMap, NoChannelLeadsFromARealTimeThreadToANotifyThread) {
    constexpr ThreadKind kAudio = 0, kWorker = 1;
    ExecutorMap map(
        {kAudio, kWorker},
        {1024, {{kAudio, ThreadMode::RealtimePolling}, {kWorker, ThreadMode::NonRealtimeNotify}}});
    EXPECT_FALSE(map.HasChannel(kAudio, kWorker));  // the audio thread must never take the notify mutex
    // The other direction exists because the audio kind polls a lock-free queue and takes no
    // mutex.
    EXPECT_TRUE(map.HasChannel(kWorker, kAudio));
    const auto missing = map.GetExecutor(kAudio, kWorker, ExecutionType::DEFERRED);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No channel found for executor");
    EXPECT_TRUE(map.GetWaiter(kWorker).has_value());
    const auto noWaiter = map.GetWaiter(kAudio);
    ASSERT_FALSE(noWaiter.has_value());
    EXPECT_EQ(noWaiter.error(), "Thread work waiter requested for a non-notify thread");
}

TEST(ExecutorMap, NotifyThreadSleepsUntilWorkArrives) {
    constexpr ThreadKind kUiKind = 0, kWorker = 1;
    // The UI kind is not listed, so it falls back to polling. Only the worker gets a waiter.
    ExecutorMap map({kUiKind, kWorker}, {1024, {{kWorker, ThreadMode::NonRealtimeNotify}}});
    auto waiter = *map.GetWaiter(kWorker);
    auto toWorker = *map.GetExecutor(kUiKind, kWorker, ExecutionType::DEFERRED);
    constexpr int kCount = 100;
    std::atomic<int> done = 0;
    std::thread worker([&] {
        // The operations count themselves on this thread, so after the hundredth the loop ends
        // instead of sleeping with nobody left to post.
        while (done.load() < kCount) {
            if (waiter->WaitForWork()) map.RunPendingFor(kWorker);
        }
    });
    // 100 posts fit in the 1024 asked for, so none is dropped even if the worker starts late.
    for (int i = 0; i < kCount; ++i)
        toWorker->Post([&] { ++done; });
    worker.join();
    EXPECT_EQ(done, kCount);
    // A zero timeout only reports the present state: everything has been drained.
    EXPECT_FALSE(waiter->WaitForWork(std::chrono::milliseconds(0)));
}

}  // namespace
