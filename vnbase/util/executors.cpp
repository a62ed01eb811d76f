/*
 * Carries operations from the thread that posts them to the thread that drains them. Post puts an
 * operation in a bounded queue, and RunPendingWork takes them out one by one, runs each and
 * destroys it before taking the next. The notify variant adds a mutex and a wake-up, on which
 * ThreadWorkWaiter sleeps.
 */
#include "vnbase/util/executors.h"

#include <algorithm>

namespace OperationChain {

void ImmediateExecutor::Post(Operation&& operation) {
    Operation running = std::move(operation);
    running();
}

void OperationQueue::Put(Operation&& operation) noexcept {
    if (queue.TryEnqueue(std::move(operation))) return;
    // Relaxed is enough: the counter orders no other memory.
    dropped.fetch_add(1, std::memory_order_relaxed);
    operation.Reset();
}

void LockFreeQueueExecutor::RunPendingWork() {
    Operation operation;
    while (queue.Take(operation)) {
        operation();
        operation.Reset();
    }
}

void NotifyExecutor::Post(Operation&& operation) {
    {
        std::lock_guard guard(*mutex);
        queue.Put(std::move(operation));
    }
    // Notified after the lock is released, so the woken thread need not wait for this one.
    wake->notify_one();
}

void NotifyExecutor::RunPendingWork() {
    Operation operation;
    std::unique_lock guard(*mutex);
    while (queue.Take(operation)) {
        // Unlocked while it runs, so the operation may itself post to an executor that shares this
        // mutex.
        guard.unlock();
        operation();
        operation.Reset();
        guard.lock();
    }
}

void NonRecurrentExecutor::Post(Operation&& operation) {
    Selected(selector.load()).Post(std::move(operation));
}

void NonRecurrentExecutor::RunPendingWork() {
    // Flip first: whatever the drained operations post lands in the other queue.
    bool drained = selector.load();
    // A failed exchange reloads drained, so the loop ends with the queue that took posts until the
    // flip.
    while (!selector.compare_exchange_weak(drained, !drained)) {
    }
    Selected(drained).RunPendingWork();
}

bool NonRecurrentExecutor::HasPendingWork() {
    return Selected(selector.load()).HasPendingWork();
}

void ThreadWorkWaiter::RunPendingWork() {
    for (const auto& consumer : consumers)
        consumer->RunPendingWork();
}

bool ThreadWorkWaiter::HasPendingWork() {
    return std::any_of(consumers.begin(), consumers.end(),
                       [](const auto& consumer) { return consumer->HasPendingWork(); });
}

bool ThreadWorkWaiter::WaitForWork(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock guard(*mutex);
    // Checked with the mutex held. Post enqueues under the same mutex, so no work can arrive
    // unnoticed between this check and the sleep.
    const auto pending = [this] { return HasPendingWork(); };
    if (!timeout) {
        wake->wait(guard, pending);
        return true;
    }
    return wake->wait_for(guard, *timeout, pending);
}

}  // namespace OperationChain
