/*
 * Runs a four-phase brightness cycle as a chain of value animations on the frame's animator and
 * reports the levels to a list of clients. The first AddClient enters the chain through SetState;
 * each finished phase calls SetState with the following one, and AnimatedValueChanged turns the
 * values in between into levels. Removing the last client cancels the chain by its tag, so the
 * cycle does not run on for an empty list.
 */
#include "ui/widgets/basic/pulse_overlay_timer.h"

#include <algorithm>
#include <utility>

#include "ui/core/window/frame.h"

namespace UI {

PulseOverlayTimerClient::~PulseOverlayTimerClient() {
    if (timer != nullptr) timer->RemoveClient(this);
}

PulseOverlayTimer::PulseOverlayTimer(Frame* frame, String name) : Window(frame, nullptr, std::move(name)) {
    Hide();
}

PulseOverlayTimer::~PulseOverlayTimer() {
    // The animator's callbacks refer to this window.
    if (Frame* f = GetFrame()) f->GetAnimator().CancelAnimationsWithTag(kAnimationKey);
    for (const Entry& e : clients) e.client->timer = nullptr;
}

void PulseOverlayTimer::AddClient(PulseOverlayTimerClient* client, bool startDark) {
    if (client == nullptr) return;
    const auto listed = std::find_if(clients.begin(), clients.end(), [client](const Entry& e) { return e.client == client; });
    if (listed != clients.end()) return;
    if (client->timer != nullptr) client->timer->RemoveClient(client);
    // Worked out before the push, so the first client is not late. Joining in BrightHold needs no
    // flag, because the level is 255 there anyway.
    const bool late = !clients.empty() && (state == FadeOut || state == DarkHold || state == FadeIn);
    clients.push_back({client, late});
    client->timer = this;
    // SetState reports to the clients, so the first one gets an update before AddClient returns; a
    // later one waits for the next value or phase.
    if (clients.size() == 1) SetState(startDark ? DarkHold : BrightHold);
}

void PulseOverlayTimer::RemoveClient(PulseOverlayTimerClient* client) {
    const auto listed = std::find_if(clients.begin(), clients.end(), [client](const Entry& e) { return e.client == client; });
    if (listed == clients.end()) return;
    listed->client->timer = nullptr;
    clients.erase(listed);
    if (!clients.empty()) return;
    if (Frame* f = GetFrame()) f->GetAnimator().CancelAnimationsWithTag(kAnimationKey);
    if (state != Stopped) {
        state = Stopped;
        level = 0;
    }
}

uint8_t PulseOverlayTimer::GetLevelFor(const PulseOverlayTimerClient* client) const {
    if (state == Stopped) return 0;
    for (const Entry& e : clients)
        if (e.client == client && e.joinedLate) return 255;
    return level;
}

void PulseOverlayTimer::UpdateClients() {
    // A client may leave while it is told; walk a copy and skip the ones gone.
    const std::vector<Entry> now = clients;
    for (const Entry& e : now) {
        if (std::none_of(clients.begin(), clients.end(), [&e](const Entry& c) { return c.client == e.client; }))
            continue;
        if (e.joinedLate) {
            if (state != Stopped) e.client->PulseOverlayUpdate(BrightHold, 255);
            else e.client->PulseOverlayUpdate(Stopped, level);
        } else {
            e.client->PulseOverlayUpdate(state, level);
        }
    }
}

void PulseOverlayTimer::AnimatedValueChanged() {
    // Clamped because a value outside 0 to 255 would wrap in the cast to a byte: 256 would become
    // 0.
    level = static_cast<uint8_t>(std::clamp(RoundHalfAway(animatedValue), 0, 255));
    UpdateClients();
}

void PulseOverlayTimer::SetState(int32_t next) {
    if (next == state) return;
    state = next;
    float from = 0;
    float to = 0;
    switch (next) {
        case Stopped:
            level = 0;
            UpdateClients();
            return;
        case BrightHold: from = 255, to = 255; break;
        case FadeOut:
            from = 255, to = 0;
            // Cleared before UpdateClients below, so late joiners enter this fade at its first
            // level, 255, which is what they were already shown.
            for (Entry& e : clients) e.joinedLate = false;
            break;
        case DarkHold: from = 0, to = 0; break;
        case FadeIn: from = 0, to = 255; break;
        default: return;  // kept as the state; nothing runs
    }
    level = static_cast<uint8_t>(from);
    if (Frame* f = GetFrame()) {
        // BrightHold (1) leads on to 2, 3 and 4, and FadeIn (4) goes back to 1, so the cycle does
        // not pass through Stopped.
        const int32_t following = next == FadeIn ? BrightHold : next + 1;
        f->GetAnimator().StartValueAnimation(kAnimationKey, this, from, to, std::nullopt,
                                             [this, following] { SetState(following); });
    }
    UpdateClients();
}

}  // namespace UI
