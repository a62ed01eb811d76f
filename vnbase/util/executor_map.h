#pragma once

// The executors of one plug-in instance, by channel: a channel (source, target) carries work posted on the
// source thread kind to be run on the target kind. Each kind gets an immediate and a deferred executor for
// itself; between kinds, polling targets get lock-free queues and notify targets get notify queues that wake
// them (none from a real-time source). Built once, read-only afterwards: no lock.

#include <cstdint>
#include <expected>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "vnbase/util/executors.h"
#include "vnbase/util/operation_chain_enums.h"
#include "vnbase/util/string.h"

namespace OperationChain {

/// Names a thread of the instance: 0 the processing thread, 1 the UI thread.
using ThreadKind = int32_t;

class ExecutorMap {
public:
    struct Settings {
        uint64_t queueCapacity = 1024;
        std::unordered_map<ThreadKind, ThreadMode> modes;  // kinds not listed are NonRealtimePolling
    };

    /// Builds every kind's executors, in list order. Allocates all queues now; std::bad_alloc on failure.
    ExecutorMap(const std::vector<ThreadKind>& kinds, const Settings& settings);
    /// Destroys queued operations without running them.
    virtual ~ExecutorMap();
    ExecutorMap(const ExecutorMap&) = delete;
    ExecutorMap& operator=(const ExecutorMap&) = delete;

    /// Runs the pending work of every channel ending at `kind`, in ascending source order: the kind's own
    /// deferred work once, each cross-thread queue twice in a row (the second drain takes what its source
    /// added during the first). Call it on the thread `kind` names, or under the lock that serialises that
    /// kind's work. Allocates nothing; an unknown kind does nothing.
    void RunPendingFor(ThreadKind kind);

    /// The executor for posting from `source` to `target`: for a kind's own work, the immediate or the
    /// deferred one by `type`; across kinds, the channel's queue for either type.
    [[nodiscard]] std::expected<std::shared_ptr<Executor>, String> GetExecutor(ThreadKind source,
                                                                               ThreadKind target,
                                                                               ExecutionType type) const;
    /// The waiter a NonRealtimeNotify thread sleeps on between drains.
    [[nodiscard]] std::expected<std::shared_ptr<ThreadWorkWaiter>, String> GetWaiter(ThreadKind kind) const;

    [[nodiscard]] bool HasChannel(ThreadKind source, ThreadKind target) const {
        return channels.contains({source, target});
    }

private:
    using Channel = std::pair<ThreadKind, ThreadKind>;
    using ChannelHash = boost::hash<Channel>;
    struct Descriptor {
        ThreadKind kind;
        ThreadMode mode;
    };

    void BuildThread(const Descriptor& thread, const std::vector<Descriptor>& all, uint64_t capacity);
    [[nodiscard]] WorkConsumer* FindConsumer(const Channel& channel) const;

    // Declared in reverse order of release: cross-thread executors go first, the channel set last.
    std::set<Channel> channels;
    std::unordered_map<ThreadKind, std::shared_ptr<ThreadWorkWaiter>> waiters;
    std::unordered_map<Channel, std::shared_ptr<Executor>, ChannelHash> immediateExecutors;
    std::unordered_map<Channel, std::shared_ptr<NonRecurrentExecutor>, ChannelHash> deferredExecutors;
    std::unordered_map<Channel, std::shared_ptr<WorkConsumerExecutor>, ChannelHash> crossThreadExecutors;
    // The consumers RunPendingFor drains, per target kind in visiting order; worked out once at construction.
    std::unordered_map<ThreadKind, std::vector<WorkConsumer*>> drainOrder;
};

}  // namespace OperationChain
