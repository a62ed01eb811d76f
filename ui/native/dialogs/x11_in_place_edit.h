#pragma once

// The in-place edit on X11: an override-redirect window of our own over the frame, drawn with our fonts
// (the dialog face through the font aliases), holding the keyboard focus. It reads the connection the host
// windows share, so a click on one of them is seen, ends the entry and is left queued for its window;
// events of other windows that arrive meanwhile go to `dispatch`. UI thread only.

#include <deque>
#include <functional>
#include <memory>
#include <optional>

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
    /// Called after every redraw with the edit's screen rectangle (tests wait for it).
    std::function<void(const Rect&)> drawn;

private:
    /// Turns the next queued X event into the entry's event; events the entry ignores are dispatched.
    std::optional<InPlaceEvent> Translate();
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
};

}  // namespace UI::Native
