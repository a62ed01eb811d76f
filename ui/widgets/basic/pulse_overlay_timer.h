#pragma once

// One shared, endless fade cycle that pulsing widgets blink to in step: an invisible window whose animated
// value the frame's window animator drives through a bright hold, a fade out, a dark hold and a fade in
// (500 ms each), telling every client the level. A client that joins while the level is falling, dark or
// rising is reported fully bright until the next fade out begins.
//
// Timer and clients know each other: a client destroyed first leaves the timer's list, and a timer destroyed
// first detaches its clients, so neither is left with a dangling pointer. UI thread only.

#include <cstdint>
#include <vector>

#include "ui/core/window/window.h"

namespace UI {

class PulseOverlayTimer;

class PulseOverlayTimerClient {
public:
    PulseOverlayTimerClient() = default;
    /// Leaves the timer it is listed with.
    virtual ~PulseOverlayTimerClient();
    PulseOverlayTimerClient(const PulseOverlayTimerClient&) = delete;
    PulseOverlayTimerClient& operator=(const PulseOverlayTimerClient&) = delete;

    /// state 0 is "stopped"; 1 to 4 the phases of the cycle.
    virtual void PulseOverlayUpdate(int32_t state, uint8_t level) = 0;

    /// The timer this client is listed with, or null.
    [[nodiscard]] PulseOverlayTimer* GetPulseTimer() const noexcept { return timer; }

private:
    friend class PulseOverlayTimer;
    PulseOverlayTimer* timer = nullptr;
};

class PulseOverlayTimer : public Window {
public:
    /// The animation tag of the cycle in the frame's window animator.
    static constexpr int32_t kAnimationKey = 3214783;

    enum State : int32_t { Stopped = 0, BrightHold = 1, FadeOut = 2, DarkHold = 3, FadeIn = 4 };

    PulseOverlayTimer(Frame* frame, String name);
    ~PulseOverlayTimer() override;

    /// Lists the client once; the first client starts the cycle, dark first when `startDark`. A client
    /// listed with another timer leaves that one.
    void AddClient(PulseOverlayTimerClient* client, bool startDark);
    /// The last client leaving stops the cycle.
    void RemoveClient(PulseOverlayTimerClient* client);
    /// 0 when stopped, 255 for a client that joined late, else the level.
    [[nodiscard]] uint8_t GetLevelFor(const PulseOverlayTimerClient* client) const;
    void UpdateClients();

    [[nodiscard]] int32_t GetState() const noexcept { return state; }
    [[nodiscard]] uint8_t GetLevel() const noexcept { return level; }

    void AnimatedValueChanged() override;

private:
    struct Entry {
        PulseOverlayTimerClient* client;
        bool joinedLate;
    };

    void SetState(int32_t next);

    std::vector<Entry> clients;
    int32_t state = Stopped;
    uint8_t level = 0;
};

}  // namespace UI
