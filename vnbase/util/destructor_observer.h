#pragma once

// A base that announces its destruction, so that holders of plain pointers can forget them in time.
// Put it after Object among the bases: observers then hear of the destruction while the object's own
// connections are still live.

#include "vnbase/util/signal.h"

class DestructorObserver {
public:
    DestructorObserver() = default;
    /// Emits the destroyed signal once, without arguments.
    virtual ~DestructorObserver();

    /// Connect here to learn when this object goes away. Receivers run inside the destructor.
    [[nodiscard]] Signal<>& GetDestroyedSignal() noexcept { return destroyedSignal; }

private:
    Signal<> destroyedSignal;
};
