#pragma once

// The in-place edit on X11: an override-redirect window of our own over the frame, drawn with our fonts
// (the dialog face through the font aliases), holding the keyboard focus. It reads the connection the host
// windows share, so a click on one of them is seen, ends the entry and is left for its window.
//
// Inside the editor (`watch` and `loop` set) the window system hands it every event first, from its run
// loop: timers, posts and the other windows keep going while the entry is open, a close of one of our
// windows or the end of the frame's window ends it, and with Listen it does not wait at all. Without them it
// reads the connection itself and passes other windows' events to `dispatch`. UI thread only.

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/windowing/run_loop.h"
#include "ui/native/dialogs/in_place_edit.h"

struct _XDisplay;
union _XEvent;

namespace UI {
class Font;
class FontHost;
}

namespace UI::Native {

class X11InPlaceEdit final : public InPlaceEditBackend {
public:
    /// Neither is owned; both outlive the edit.
    X11InPlaceEdit(_XDisplay* display, FontHost& fonts);
    ~X11InPlaceEdit() override;

    bool Open(NativeWindow owner, const InPlaceEditGeometry& geometry, const InPlaceEditFont& font,
              const String& text) override;
    std::optional<InPlaceEvent> Peek() override;
    void Consume() override;
    void Show(const String& text, uint32_t caret, uint32_t selectionStart) override;
    void Close() override;

    /// Receives the events of other windows that the entry's loop takes off the queue.
    std::function<void(_XEvent&)> dispatch;
    /// Installs (or, with an empty function, removes) the filter through which the window system shows the
    /// entry every event first; the filter answers whether it kept the event.
    std::function<void(std::function<bool(_XEvent&)>)> watch;
    /// The loop that brings the events while the entry waits in Peek.
    Windowing::RunLoop* loop = nullptr;

    bool Listen(std::function<bool(const InPlaceEvent&)> receive) override;
    /// Called after every redraw with the edit's screen rectangle (tests wait for it).
    std::function<void(const Rect&)> drawn;

private:
    /// An event the filter kept for Peek, with the X event it came from when it was another window's (to
    /// give back should the entry end on it) or a key (whose text Consume types).
    struct Kept {
        InPlaceEvent event;
        std::shared_ptr<_XEvent> source;
        bool foreign = false;
    };
    /// Turns the next queued X event into the entry's event; events the entry ignores are dispatched.
    std::optional<InPlaceEvent> Translate();
    /// The window system's filter: true for the entry's own events.
    bool Filter(_XEvent& event);
    /// An event for the entry: handed to the listener, or kept for Peek.
    bool Offer(const InPlaceEvent& event, _XEvent* source, bool foreign);
    /// The text a key press types.
    std::optional<InPlaceEvent> TypedBy(_XEvent& key) const;
    void Draw();

    _XDisplay* display;
    FontHost& fonts;
    std::unique_ptr<Font> font;
    unsigned long window = 0;
    InPlaceEditGeometry geometry;
    String text;
    uint32_t caret = 0, anchor = 0;
    std::vector<uint32_t> pixels;
    /// Characters a consumed key press typed, handed out before the next X event.
    std::deque<InPlaceEvent> pending;
    std::optional<InPlaceEvent> peeked;
    bool peekedFromX = false;
    unsigned long ownerWindow = 0;
    std::deque<Kept> kept;
    std::function<bool(const InPlaceEvent&)> receive;
};

}  // namespace UI::Native
