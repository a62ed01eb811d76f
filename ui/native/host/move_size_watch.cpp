#include "ui/native/host/move_size_watch.h"

namespace UI::Native {

MoveSizeWatch::MoveSizeWatch(Windowing::RunLoop& loop, std::function<void()> ended)
    : loop(loop), ended(std::move(ended)) {}

MoveSizeWatch::~MoveSizeWatch() { Stop(); }

void MoveSizeWatch::Stop() {
    if (timer) loop.RemoveTimer(*timer);
    timer.reset();
}

void MoveSizeWatch::Requested(const Windowing::Rect& client) { requested = client; }

void MoveSizeWatch::Reported(const Windowing::Rect& client) {
    // A move and a size of one request arrive as two reports of the same rect: both are echoes.
    if (requested && *requested == client) return;
    requested.reset();
    Stop();
    timer = loop.AddTimer(kQuietMs, [this] {
        Stop();
        if (ended) ended();
    });
}

}  // namespace UI::Native
