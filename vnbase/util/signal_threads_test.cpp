#include "vnbase/util/signal.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Receiver : Trackable {};

// Receivers may be released on another thread while the signal's own thread emits: the delivery either
// locks a receiver's tracker (and calls it) or finds it expired, never anything in between.
TEST(SignalThreads, ReceiversReleasedElsewhereWhileEmitting) {
    constexpr int kReceivers = 200;
    Signal<int> signal;
    std::vector<std::unique_ptr<Receiver>> receivers;
    std::atomic<int> calls{0};
    for (int i = 0; i < kReceivers; ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        signal.Connect(*receivers.back(), [&calls](int) { calls.fetch_add(1, std::memory_order_relaxed); });
    }

    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        while (!started.load())
            std::this_thread::yield();
        for (auto& receiver : receivers)
            receiver.reset();
        released.store(true);
    });
    started.store(true);
    while (!released.load())
        signal.Emit(0);
    releaser.join();

    const int before = calls.load();
    signal.Emit(-1);
    EXPECT_EQ(calls.load(), before);  // every receiver is gone now
}

}  // namespace
