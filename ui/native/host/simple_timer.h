#pragma once

// The GUI side's periodic callback. A timer calls back on the thread that made it, through that thread's
// run loop, under the lock of an owner token (inside a CanvasUICodeScope), so timer code never overlaps the
// host's calls that hold the same lock. The scope opens before the lock is taken and closes after it is let
// go (unless the timer only tries the lock), so an owner tells of GUI code outside its own lock.
//
// Mode 0: a loop timer is the tick; a loop that fell behind ticks once, not once per missed period.
// Mode 1 (the canvas's frame tick): a timer thread posts the tick at the period, but only while no tick is
// pending and while the loop's own heartbeat timer has fired within the heartbeat limit (750 ms unless
// given), so ticks never pile up behind a stalled or slow loop. No tick comes before the first heartbeat.
//
// Destruction may happen on the timer's thread (also inside its own callback) or on another one. From
// another thread it takes the owner's lock, marks the timer stopped, stops and joins the timer thread, lets
// go of the lock and posts the release of the rest to the loop; the callback is not called after that. The
// loop must outlive the timer's last post.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/core/helpers/canvas_ui_code_token.h"
#include "vnbase/util/noncopyable.h"

namespace UI {

class SimpleTimer : noncopyable {
public:
    static constexpr int kLoopMode = 0;
    static constexpr int kQueueMode = 1;
    static constexpr uint32_t kDefaultHeartbeatLimitMs = 750;

    /// Moves the callback in (the argument is left empty) and starts at once. Without a run loop on the
    /// calling thread, or when the timer thread cannot start, the timer stays silent; nothing is reported.
    SimpleTimer(std::function<void()>&& callback, uint32_t periodMs, bool nonBlocking,
                const std::shared_ptr<CanvasUICodeToken>& owner, int mode = kLoopMode,
                const std::optional<uint32_t>& heartbeatLimitMs = {});
    virtual ~SimpleTimer();

    /// True when every step of starting succeeded.
    [[nodiscard]] bool IsStarted() const noexcept { return started; }

    struct SharedState;

private:
    std::shared_ptr<SharedState> state;
    std::shared_ptr<CanvasUICodeToken> owner;
    uint32_t creatingThread = 0;
    bool started = false;
};

}  // namespace UI
