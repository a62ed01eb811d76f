#pragma once

// Executors receive operations; work consumers run what they received when their thread asks. The queue
// executors never allocate and never block a real-time producer: a full queue drops the operation (it is
// destroyed without running) and counts the drop in DroppedCount, for diagnostics.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "vnbase/util/block_queue.h"
#include "vnbase/util/operation.h"

namespace OperationChain {

class Executor {
public:
    virtual ~Executor() = default;
    /// Takes over `operation`, which is empty afterwards.
    virtual void Post(Operation&& operation) = 0;
};

class WorkConsumer {
public:
    virtual ~WorkConsumer() = default;
    /// Runs the queued operations on the calling thread.
    virtual void RunPendingWork() = 0;
    [[nodiscard]] virtual bool HasPendingWork() = 0;
};

class WorkConsumerExecutor : public WorkConsumer, public Executor {};

/// Runs each operation at once, on the posting thread.
class ImmediateExecutor : public Executor {
public:
    void Post(Operation&& operation) override;
};

/// Operations waiting for one consumer, from one producer. Full, it destroys what it cannot take, unrun, and
/// counts the drop.
class OperationQueue {
public:
    /// Room for at least `capacity` operations, allocated now (std::bad_alloc on failure).
    explicit OperationQueue(uint64_t capacity) : queue(capacity) {}

    /// Producer. Never allocates; `operation` is empty afterwards.
    void Put(Operation&& operation) noexcept;
    /// Consumer.
    [[nodiscard]] bool Take(Operation& out) noexcept { return queue.TryDequeue(out); }
    [[nodiscard]] bool HasItems() noexcept { return queue.HasItems(); }

    /// Operations dropped because the queue was full. Any thread.
    [[nodiscard]] uint64_t DroppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    Util::BlockQueue<Operation> queue;
    std::atomic<uint64_t> dropped{0};
};

/// One posting thread, one draining thread, no lock. A drain runs operations queued during it as well.
class LockFreeQueueExecutor : public WorkConsumerExecutor {
public:
    explicit LockFreeQueueExecutor(uint64_t capacity) : queue(capacity) {}

    /// Posting thread.
    void Post(Operation&& operation) override { queue.Put(std::move(operation)); }
    /// Draining thread.
    void RunPendingWork() override;
    [[nodiscard]] bool HasPendingWork() override { return queue.HasItems(); }

    [[nodiscard]] uint64_t DroppedCount() const noexcept { return queue.DroppedCount(); }

private:
    OperationQueue queue;
};

/// Feeds a thread that sleeps until work arrives: posting wakes one waiter of the shared condition variable.
/// The shared mutex guards the queue's ends; operations run with it released.
class NotifyExecutor : public WorkConsumerExecutor {
public:
    NotifyExecutor(uint64_t capacity, std::shared_ptr<std::mutex> mutex,
                   std::shared_ptr<std::condition_variable> wake)
        : queue(capacity), mutex(std::move(mutex)), wake(std::move(wake)) {}

    void Post(Operation&& operation) override;
    void RunPendingWork() override;
    [[nodiscard]] bool HasPendingWork() override { return queue.HasItems(); }

    [[nodiscard]] uint64_t DroppedCount() const noexcept { return queue.DroppedCount(); }

private:
    OperationQueue queue;
    std::shared_ptr<std::mutex> mutex;
    std::shared_ptr<std::condition_variable> wake;
};

/// A thread's deferred work for itself. Work posted while a drain runs goes into the other of two queues, so
/// it runs at the next drain, never within the current one: an operation that posts itself again cannot keep
/// a drain going forever. Posted to and drained by its own thread only.
class NonRecurrentExecutor : public WorkConsumerExecutor {
public:
    explicit NonRecurrentExecutor(uint64_t capacity) : first(capacity), second(capacity) {}

    void Post(Operation&& operation) override;
    void RunPendingWork() override;
    [[nodiscard]] bool HasPendingWork() override;

    [[nodiscard]] uint64_t DroppedCount() const noexcept {
        return first.DroppedCount() + second.DroppedCount();
    }

private:
    LockFreeQueueExecutor& Selected(bool selector) noexcept { return selector ? first : second; }

    LockFreeQueueExecutor first;
    LockFreeQueueExecutor second;
    std::atomic<bool> selector{false};  // true: posts go to `first`
};

/// The consumer side of a notify thread: every NotifyExecutor that feeds it, over one mutex and one
/// condition variable.
class ThreadWorkWaiter : public WorkConsumer {
public:
    ThreadWorkWaiter(std::shared_ptr<std::mutex> mutex, std::shared_ptr<std::condition_variable> wake,
                     std::vector<std::shared_ptr<NotifyExecutor>> consumers)
        : mutex(std::move(mutex)), wake(std::move(wake)), consumers(std::move(consumers)) {}

    /// Drains every feeding executor in order.
    void RunPendingWork() override;
    [[nodiscard]] bool HasPendingWork() override;

    /// Sleeps until some feeding executor has work or `timeout` passes (forever without); true when work
    /// is pending. The notify thread calls it between drains.
    bool WaitForWork(std::optional<std::chrono::milliseconds> timeout = {});

private:
    std::shared_ptr<std::mutex> mutex;
    std::shared_ptr<std::condition_variable> wake;
    std::vector<std::shared_ptr<NotifyExecutor>> consumers;
};

}  // namespace OperationChain
