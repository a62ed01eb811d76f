#pragma once

// A thread that calls one function every period until it is destroyed: what drives the instance timer when
// no window system delivers timer messages. The function runs on the ticker's own thread; whatever it
// touches it guards itself (the instance enters its UI code token there). Destruction stops the thread
// cooperatively and waits for a running call to return.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Instance {

class PeriodicTicker {
public:
    PeriodicTicker(std::chrono::milliseconds period, std::function<void()> tick);
    ~PeriodicTicker();
    // The thread refers to this object.
    PeriodicTicker(const PeriodicTicker&) = delete;
    PeriodicTicker& operator=(const PeriodicTicker&) = delete;

private:
    void Run();

    std::chrono::milliseconds period;
    std::function<void()> tick;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;  // last: started once everything it reads exists
};

}  // namespace Instance
