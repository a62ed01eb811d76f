#pragma once

// Drag and drop between X clients over the XDND protocol, version 5: our top-level windows take drops
// (XdndAware), and a drag from one of them goes to whichever window under the pointer takes drops, ours or
// another program's. Data travels as X selection conversions of XdndSelection, named by MIME types; this
// layer moves bytes and leaves their meaning to its user.
//
// Everything is asynchronous on the window system's loop: a drag from here grabs the pointer and the
// keyboard and ends at the release (or Escape) without a loop of its own, and a drop on a window of ours
// fetches its data before it is handed on. The other side may misbehave or vanish at any step: messages
// that do not fit the drag in progress are ignored, and every wait for the other side ends after the
// patience period (the loop's clock), so nothing is left hanging. UI thread only.

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/windowing/events.h"

namespace Windowing {

class X11WindowSystem;

/// Actions as bits: copy 1, move 2, link 4 (the drag-and-drop effects of the layer above).
namespace XdndAction {
inline constexpr uint32_t kCopy = 1, kMove = 2, kLink = 4;
}

/// What a window of ours that takes drops is told, on the UI thread.
class XdndReceiver {
public:
    virtual ~XdndReceiver() = default;
    /// A drag from another window entered `window`, offering data of these MIME types.
    virtual void DragEntered(WindowId window, const std::vector<std::string>& types) = 0;
    /// The pointer is at a screen point; `actions` are what the source allows. The answer is the action
    /// taken (one bit), or 0 to refuse.
    virtual uint32_t DragMoved(WindowId window, Point screen, uint32_t actions) = 0;
    virtual void DragLeft(WindowId window) = 0;
    /// Which of the offered types to fetch when the drag is dropped.
    [[nodiscard]] virtual std::vector<std::string> TypesToFetch(WindowId window) = 0;
    /// The drop with the data that could be fetched (a type the source did not deliver in time is missing).
    /// The answer is the action performed, or 0 when the drop was not taken.
    virtual uint32_t Dropped(WindowId window, Point screen, uint32_t actions,
                             const std::map<std::string, std::vector<uint8_t>>& data) = 0;
};

/// A drag from one of our windows: the data by MIME type, in the order offered, and the allowed actions.
struct XdndDrag {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> offers;
    uint32_t actions = XdndAction::kCopy;
};

/// The SelectionNotify that answers a conversion request, refusing (property None) until its property is set.
[[nodiscard]] XEvent SelectionReplyTo(const XSelectionRequestEvent& request);

enum class XdndOutcome {
    Dropped,    ///< the target took the drop
    Refused,    ///< released over nothing that takes it, or the target said no
    Cancelled,  ///< Escape
    TimedOut,   ///< the target never finished
};

class X11Xdnd {
public:
    static constexpr int kVersion = 5;
    static constexpr uint32_t kDefaultPatienceMs = 5000;

    explicit X11Xdnd(X11WindowSystem& system);
    ~X11Xdnd();
    X11Xdnd(const X11Xdnd&) = delete;
    X11Xdnd& operator=(const X11Xdnd&) = delete;

    /// Not owned; null drops every drag that comes in.
    void SetReceiver(XdndReceiver* receiver) noexcept { this->receiver = receiver; }
    /// Marks one of our top-level windows as taking drops, or not.
    void SetAware(WindowId window, bool aware);
    /// How long to wait for the other side at any step.
    void SetPatienceMs(uint32_t ms) noexcept { patienceMs = ms; }

    /// Starts a drag from `source` while the first mouse button is held; false when no button is held, the
    /// pointer cannot be grabbed or a drag is already running. `done` tells how it ended.
    bool StartDrag(WindowId source, XdndDrag drag, std::function<void(XdndOutcome)> done);
    [[nodiscard]] bool IsDragging() const noexcept { return outgoing != nullptr; }
    /// True while a drag from elsewhere is over one of our windows (until it leaves or its drop is over).
    [[nodiscard]] bool HasIncomingDrag() const noexcept { return incoming != nullptr; }

private:
    struct Incoming;
    struct Outgoing;

    bool Filter(XEvent& event);
    // The drop side.
    void OnEnter(const XClientMessageEvent& message);
    void OnPosition(const XClientMessageEvent& message);
    void OnLeave(const XClientMessageEvent& message);
    void OnDrop(const XClientMessageEvent& message);
    void OnSelectionNotify(const XSelectionEvent& event);
    void OnIncrementalPart(const XPropertyEvent& event);
    void FetchNext();
    void FinishDrop();
    void EndIncoming(bool tellLeft);
    void SendStatus(uint32_t effect);
    // The drag side.
    void OnPointer(Point root, Time time, bool released);
    void OnStatus(const XClientMessageEvent& message);
    void OnFinished(const XClientMessageEvent& message);
    void OnSelectionRequest(const XSelectionRequestEvent& request);
    void SendPosition(Point root, Time time);
    /// After the release: a drop when the target took the last position, else a leave.
    void DropOrLeave();
    void SendToTarget(Atom type, long l1, long l2, long l3, long l4);
    void EndOutgoing(XdndOutcome outcome);

    [[nodiscard]] Atom Intern(const char* name) const;
    [[nodiscard]] Atom ActionAtom(uint32_t action) const;
    [[nodiscard]] uint32_t ActionOf(Atom atom) const;
    [[nodiscard]] std::string AtomName(Atom atom) const;
    /// Restarts a patience timer for the step now waited for; `onTimeout` runs when it passes.
    void Wait(std::optional<uint64_t>& timer, std::function<void()> onTimeout);
    void StopWaiting(std::optional<uint64_t>& timer);
    [[nodiscard]] ::Cursor DragCursor();

    X11WindowSystem& system;
    Display* display;
    XdndReceiver* receiver = nullptr;
    uint32_t patienceMs = kDefaultPatienceMs;
    std::unique_ptr<Incoming> incoming;
    std::unique_ptr<Outgoing> outgoing;
    uint64_t filterId = 0;
    ::Cursor dragCursor = 0;
    mutable std::map<std::string, Atom> atoms;
};

}  // namespace Windowing
