/*
 * Sleeps on a condition variable between calls, so destruction cuts the wait short.
 */
#include "plugin/instance/periodic_ticker.h"

#include <utility>

namespace Instance {

PeriodicTicker::PeriodicTicker(std::chrono::milliseconds period, std::function<void()> tick)
    : period(period), tick(std::move(tick)), thread([this] { Run(); }) {}

PeriodicTicker::~PeriodicTicker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void PeriodicTicker::Run() {
    std::unique_lock lock(mutex);
    // The period counts from the end of a call: 100 ms with a 30 ms tick repeats every 130 ms.
    while (!wake.wait_for(lock, period, [this] { return stopping; })) {
        lock.unlock();
        tick();
        lock.lock();
    }
}

}  // namespace Instance
