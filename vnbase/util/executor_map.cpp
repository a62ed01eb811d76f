/*
 * Builds the queues through which a fixed set of threads hand each other operations, then serves
 * lookups and drains from them. The constructor settles each kind's mode, lets BuildThread create
 * the executors ending at each kind, and finally flattens the channels into drainOrder, a list of
 * raw consumer pointers per target. RunPendingFor walks that list, while GetExecutor and GetWaiter
 * only search the maps. The pointers are owned by those maps, which is why nothing may replace an
 * executor after construction.
 */
#include "vnbase/util/executor_map.h"

#include <condition_variable>
#include <mutex>

namespace OperationChain {

ExecutorMap::ExecutorMap(const std::vector<ThreadKind>& kinds, const Settings& settings) {
    std::vector<Descriptor> all;
    all.reserve(kinds.size());
    // Modes are settled for the whole list before any thread is built, because BuildThread also
    // looks at the modes of sources that come later in the list.
    for (const ThreadKind kind : kinds) {
        const auto mode = settings.modes.find(kind);
        all.push_back(
            {kind, mode != settings.modes.end() ? mode->second : ThreadMode(ThreadMode::NonRealtimePolling)});
    }
    for (const Descriptor& thread : all)
        BuildThread(thread, all, settings.queueCapacity);

    // Channels in set order (ascending source, then target); per channel the passes IMMEDIATE then DEFERRED,
    // the first skipped on a kind's own channel. Both passes find the same consumer, so a cross-thread queue
    // is drained twice in a row.
    for (const Channel& channel : channels) {
        WorkConsumer* consumer = FindConsumer(channel);
        if (!consumer) continue;
        // With polling kinds 0 and 1 the channels sort as (0,0), (0,1), (1,0), (1,1). Kind 0 then
        // drains its deferred work and twice the queue from 1; kind 1 drains twice the queue from
        // 0, then its deferred work.
        auto& order = drainOrder[channel.second];
        for (const ExecutionType type :
             {ExecutionType(ExecutionType::IMMEDIATE), ExecutionType(ExecutionType::DEFERRED)}) {
            // A second drain of the deferred executor would flip its two queues again and run work
            // posted during the first, which has to wait for the next call.
            if (type == ExecutionType::IMMEDIATE && channel.first == channel.second) continue;
            order.push_back(consumer);
        }
    }
}

ExecutorMap::~ExecutorMap() {
    // The raw pointers go before the executors they point to. An executor a caller still shares
    // outlives the map, together with its queued work.
    drainOrder.clear();
    crossThreadExecutors.clear();
    deferredExecutors.clear();
    immediateExecutors.clear();
    waiters.clear();
    channels.clear();
}

void ExecutorMap::BuildThread(const Descriptor& thread, const std::vector<Descriptor>& all,
                              uint64_t capacity) {
    const ThreadKind kind = thread.kind;
    channels.insert({kind, kind});
    deferredExecutors[{kind, kind}] = std::make_shared<NonRecurrentExecutor>(capacity);
    // Not a WorkConsumer: it runs work inside Post and leaves nothing to drain, so FindConsumer
    // does not look here.
    immediateExecutors[{kind, kind}] = std::make_shared<ImmediateExecutor>();

    if (thread.mode == ThreadMode::RealtimePolling || thread.mode == ThreadMode::NonRealtimePolling) {
        for (const Descriptor& source : all) {
            if (source.kind == kind) continue;
            channels.insert({source.kind, kind});
            crossThreadExecutors[{source.kind, kind}] = std::make_shared<LockFreeQueueExecutor>(capacity);
        }
    } else if (thread.mode == ThreadMode::NonRealtimeNotify) {
        // All feeding executors share this one pair, so the thread can sleep on all its sources at
        // once.
        auto mutex = std::make_shared<std::mutex>();
        auto wake = std::make_shared<std::condition_variable>();
        std::vector<std::shared_ptr<NotifyExecutor>> feeding;
        for (const Descriptor& source : all) {
            // A real-time source must never take the notify mutex: it gets no channel to this thread.
            if (source.kind == kind || source.mode == ThreadMode::RealtimePolling) continue;
            auto executor = std::make_shared<NotifyExecutor>(capacity, mutex, wake);
            feeding.push_back(executor);
            channels.insert({source.kind, kind});
            // Moved only after feeding took its copy; the map and the waiter then share ownership.
            crossThreadExecutors[{source.kind, kind}] = std::move(executor);
        }
        waiters[kind] = std::make_shared<ThreadWorkWaiter>(mutex, wake, std::move(feeding));
    }
}

// The two maps have no key in common: deferred executors sit under (k, k), cross-thread ones under
// two different kinds.
WorkConsumer* ExecutorMap::FindConsumer(const Channel& channel) const {
    if (const auto deferred = deferredExecutors.find(channel); deferred != deferredExecutors.end())
        return deferred->second.get();
    if (const auto cross = crossThreadExecutors.find(channel); cross != crossThreadExecutors.end())
        return cross->second.get();
    return nullptr;
}

void ExecutorMap::RunPendingFor(ThreadKind kind) {
    // Uses find because operator[] would insert, and so allocate, an entry for an unknown kind.
    const auto order = drainOrder.find(kind);
    if (order == drainOrder.end()) return;
    for (WorkConsumer* consumer : order->second)
        consumer->RunPendingWork();
}

std::expected<std::shared_ptr<Executor>, String> ExecutorMap::GetExecutor(ThreadKind source,
                                                                          ThreadKind target,
                                                                          ExecutionType type) const {
    const Channel channel{source, target};
    // Both of a kind's own executors are stored under the same key, so type picks the map to
    // search.
    if (source == target) {
        if (type == ExecutionType::IMMEDIATE) {
            if (const auto found = immediateExecutors.find(channel); found != immediateExecutors.end())
                return found->second;
        } else if (const auto found = deferredExecutors.find(channel); found != deferredExecutors.end()) {
            return found->second;
        }
    } else if (const auto found = crossThreadExecutors.find(channel); found != crossThreadExecutors.end()) {
        return found->second;
    }
    return std::unexpected(String("No channel found for executor"));
}

std::expected<std::shared_ptr<ThreadWorkWaiter>, String> ExecutorMap::GetWaiter(ThreadKind kind) const {
    if (const auto found = waiters.find(kind); found != waiters.end()) return found->second;
    return std::unexpected(String("Thread work waiter requested for a non-notify thread"));
}

}  // namespace OperationChain
