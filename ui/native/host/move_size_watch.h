#pragma once

// When a move or resize of a window has ended. The window system reports every step of a drag or resize as
// it happens (X11's ConfigureNotify) and nothing marks the end, so a move or size counts as ended once no
// further step came for the quiet period, measured on the loop's clock (a manual clock in tests). Steps that
// only echo the window's own placement request do not count. UI thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/windowing/run_loop.h"
#include "platform/windowing/window_system.h"

namespace UI::Native {

class MoveSizeWatch {
public:
    static constexpr uint32_t kQuietMs = 250;

    MoveSizeWatch(Windowing::RunLoop& loop, std::function<void()> ended);
    ~MoveSizeWatch();
    MoveSizeWatch(const MoveSizeWatch&) = delete;
    MoveSizeWatch& operator=(const MoveSizeWatch&) = delete;

    /// The window asked to be placed at this client rect.
    void Requested(const Windowing::Rect& client);
    /// The window system reported the window at this client rect.
    void Reported(const Windowing::Rect& client);
    [[nodiscard]] bool IsSettling() const noexcept { return timer.has_value(); }

private:
    void Stop();

    Windowing::RunLoop& loop;
    std::function<void()> ended;
    std::optional<Windowing::RunLoop::TimerId> timer;
    std::optional<Windowing::Rect> requested;
};

}  // namespace UI::Native
