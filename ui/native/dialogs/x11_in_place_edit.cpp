/*
 * Shows the one-line edit in an X11 window of its own and turns X events into entry events. When
 * `watch` is set, the run loop's events pass through Filter to Offer, which calls the listener
 * given to Listen or stores them in `kept` for Peek and Consume. Without it, Peek reads the X
 * queue itself through Translate and leaves the event there until Consume. In both ways a key
 * press that was taken is followed by a Character event made by TypedBy. Open resets the state of
 * the entry before, and a `window` of 0 means closed throughout.
 */
#include "ui/native/dialogs/x11_in_place_edit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/windowing/keysyms.h"
#include "ui/native/menus/x11_pixels.h"
#include "ui/native/text/font.h"

namespace UI::Native {
namespace {

constexpr uint32_t kEditBackground = 0xFFFFFFFF, kEditBorder = 0xFF7A7A7A, kEditText = 0xFF000000,
                   kEditSelection = 0xFF2F6FC4, kEditSelectedText = 0xFFFFFFFF;

// The right and bottom edges are inclusive, and the rectangle is clipped to the image, so a
// selection reaching past the edit writes nothing outside the buffer.
void Fill(std::vector<uint32_t>& pixels, int32_t width, int32_t height, const Rect& r, uint32_t colour) {
    for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, height - 1); ++y)
        for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, width - 1); ++x)
            pixels[static_cast<size_t>(y) * width + x] = colour;
}

}  // namespace

X11InPlaceEdit::X11InPlaceEdit(_XDisplay* display, FontHost& fonts) : display(display), fonts(fonts) {}

// Close does nothing to a window that is already gone, so destroying the object after the entry
// has closed it is fine.
X11InPlaceEdit::~X11InPlaceEdit() { Close(); }

bool X11InPlaceEdit::Open(NativeWindow owner, const InPlaceEditGeometry& where, const InPlaceEditFont& face,
                          const String& initial) {
    if (display == nullptr) return false;
    // The height may be given negative, as in -12; its absolute value is the size, here 12.
    FontDescription description(face.face, static_cast<float>(face.height < 0 ? -face.height : face.height));
    description.fontFile = face.file;
    description.bold = face.weight >= 700;
    description.italic = face.italic;
    if (face.smooth) description.antialias = description.rendererKind = 1;
    font = std::make_unique<Font>(fonts, description);
    // The font is checked before a window exists, so this failure leaves only the font to drop.
    if (font->GetRenderer() == nullptr) {
        font.reset();
        return false;
    }
    geometry = where;
    // A larger face than the dialog font's gets the height its lines need, about the same centre; the dialog
    // font keeps the height it was given (the console prompt's 18 pixels).
    const bool larger = std::abs(face.height) > std::abs(InPlaceEditFont{}.height);
    if (const int32_t needed = font->GetLineHeight() + 4;
        larger && needed > geometry.rect.bottom - geometry.rect.top + 1) {
        // Edges are inclusive. With top 41, bottom 58 and a line height of 20, 24 rows are needed:
        // the centre is 41 + 9 = 50, the new top 38 and the new bottom 61.
        const int32_t centre = geometry.rect.top + (geometry.rect.bottom - geometry.rect.top + 1) / 2;
        geometry.rect.top = centre - needed / 2;
        geometry.rect.bottom = geometry.rect.top + needed - 1;
    }
    text = initial;
    // The whole initial text is selected, matching how SingleLineText starts; Show is not called
    // until the first edit, so both have to agree.
    anchor = 0;
    caret = text.Length();
    // Events left from an earlier entry, and its listener, must not reach this one.
    pending.clear();
    peeked.reset();
    kept.clear();
    receive = nullptr;
    // Kept as a number so that Filter can compare it with the window of a DestroyNotify.
    ownerWindow = reinterpret_cast<uintptr_t>(owner);
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // The window manager leaves such a window alone, so it appears undecorated at exactly the
    // given place.
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask;
    const int32_t w = geometry.rect.right - geometry.rect.left + 1, h = geometry.rect.bottom - geometry.rect.top + 1;
    window = XCreateWindow(display, RootWindow(display, screen), geometry.rect.left, geometry.rect.top,
                           static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    if (window == 0) return false;
    XMapRaised(display, window);
    // XSetInputFocus fails with BadMatch on a window that is not viewable, so the mapping has to
    // reach the server first.
    XSync(display, False);
    // An override-redirect window gets no focus from the window manager: take it, as SetFocus would.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    // Hooked up last, when the window exists. The text is not drawn here: the first Expose brings
    // it.
    if (watch) watch([this](XEvent& event) { return Filter(event); });
    return true;
}

bool X11InPlaceEdit::Listen(std::function<bool(const InPlaceEvent&)> listener) {
    // Without the hook nothing would bring events to a listener, so the caller is told to wait in
    // Peek instead.
    if (!watch || window == 0) return false;
    receive = std::move(listener);
    // What arrived before is handed over now, in order.
    std::deque<Kept> earlier = std::move(kept);
    kept.clear();
    // The listener may end the entry and close the window during any of these calls, so `window`
    // is tested again before each event.
    for (Kept& k : earlier)
        if (window != 0) (void)Offer(k.event, k.source.get(), k.foreign);
    return true;
}

void X11InPlaceEdit::Close() {
    // XPutBackEvent pushes onto the head of the queue, so the stored events go back last one
    // first: for A, B it puts back B, then A, and A is read first again.
    if (watch && window != 0) {
        // Other windows' events the entry ended on go back to the head of the queue, in their order.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (it->foreign && it->source) XPutBackEvent(display, it->source.get());
        kept.clear();
        // An empty function takes the hook away before the window is destroyed.
        watch({});
    }
    if (window != 0 && display != nullptr) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    // Marks the edit as closed: the loop in Peek stops, Filter lets events pass, and another Close
    // has nothing to destroy.
    window = 0;
    font.reset();
}

void X11InPlaceEdit::Show(const String& shown, uint32_t newCaret, uint32_t selectionStart) {
    text = shown;
    caret = newCaret;
    anchor = selectionStart;
    Draw();
}

void X11InPlaceEdit::Draw() {
    if (window == 0 || !font) return;
    const int32_t w = geometry.rect.right - geometry.rect.left + 1, h = geometry.rect.bottom - geometry.rect.top + 1;
    pixels.assign(static_cast<size_t>(w) * h, kEditBackground);
    Fill(pixels, w, h, Rect::FromXYWH(0, 0, w, 1), kEditBorder);
    Fill(pixels, w, h, Rect::FromXYWH(0, h - 1, w, 1), kEditBorder);
    Fill(pixels, w, h, Rect::FromXYWH(0, 0, 1, h), kEditBorder);
    Fill(pixels, w, h, Rect::FromXYWH(w - 1, 0, 1, h), kEditBorder);
    const int32_t textWidth = font->MeasureText(text, 1.0f);
    // Two pixels stay free on either side. For a width of 29 that leaves 25, so a text 10 wide
    // starts at 2 when left, 9 when centred and 17 when right.
    const int32_t inner = w - 4;
    // Alignment 0 left, 1 centred, others right; text wider than the edit keeps its caret end in view.
    int32_t x = geometry.alignment == 0 ? 2 : geometry.alignment == 1 ? 2 + (inner - textWidth) / 2 : 2 + inner - textWidth;
    const int32_t caretX = font->MeasureText(text.Left(caret), 1.0f);
    // Scrolls left when the caret would pass the right margin: with width 29, a left-aligned text
    // 60 wide and the caret at its end, x becomes 26 - 60 = -34 and the caret stands at 26.
    if (x + caretX > w - 3) x = w - 3 - caretX;
    // The opposite case: the same text aligned right starts at -33, and with the caret at offset 0
    // it is moved to 2.
    if (x + caretX < 2) x = 2 - caretX;
    const int32_t top = (h - font->GetLineHeight()) / 2;
    // The order is left, right, top, bottom; one pixel on each side keeps the glyphs off the
    // border.
    const Rect clip{1, w - 2, 1, h - 2};
    const TextTarget target{pixels.data(), {w, h}, w, 1.0f};
    const uint32_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    const int32_t selLeft = x + font->MeasureText(text.Left(from), 1.0f), selRight = x + font->MeasureText(text.Left(to), 1.0f);
    if (to > from)
        Fill(pixels, w, h, Rect::FromEdges(selLeft, selRight, top, top + font->GetLineHeight()),
             kEditSelection);
    font->DrawText({x, top}, text, kEditText, 255, clip, target, 0, 0, Rect{});
    // The selected part is drawn a second time in its own colour, clipped to the selection, over
    // the text drawn just before. The caret bar appears only when nothing is selected.
    if (to > from)
        font->DrawText({selLeft, top}, text.Mid(from, to - from), kEditSelectedText, 255,
                       {std::max(selLeft, 1), std::min(selRight - 1, w - 2), 1, h - 2}, target, 0, 0, Rect{});
    else
        Fill(pixels, w, h, Rect::FromXYWH(x + caretX, top, 1, font->GetLineHeight()), kEditText);
    PutArgbPixels(display, window, pixels, w, h);
    if (drawn) drawn(geometry.rect);
}

// Only peeks at an event it returns, so that event is still at the head of the X queue: Consume
// can take it, or it stays for its own window. Events that are not the entry's are removed, and
// passed to `dispatch` where that applies, until one is.
std::optional<InPlaceEvent> X11InPlaceEdit::Translate() {
    for (;;) {
        XEvent event;
        XPeekEvent(display, &event);
        const bool mine = event.xany.window == window;
        switch (event.type) {
            case Expose:
                XNextEvent(display, &event);
                if (mine) {
                    // A count above 0 announces more Expose events of the same series, so one
                    // drawing at the last is enough.
                    if (event.xexpose.count == 0) Draw();
                } else if (dispatch) {
                    dispatch(event);
                }
                continue;
            case ButtonPress:
                if (!mine) return InPlaceEvent{InPlaceEvent::Kind::ClickElsewhere, 0, {}};
                XNextEvent(display, &event);  // a click inside only keeps the focus here
                continue;
            case FocusOut:
                // Focus changes caused by a keyboard grab have another mode, and NotifyInferior
                // means the focus went to a child window; neither ends the entry.
                if (mine && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior)
                    return InPlaceEvent{InPlaceEvent::Kind::FocusLost, 0, {}};
                XNextEvent(display, &event);
                continue;
            case KeyPress: {
                if (!mine) break;
                // Index 0 gives the unshifted symbol, so "a" and "A" are the same key; the typed
                // text comes from TypedBy.
                const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                Windowing::VirtualKey vk = Windowing::VirtualKeyFromKeysym(static_cast<uint32_t>(keysym));
                // The keypad's Enter shares code 13 with the main one and is told apart by the
                // extended flag.
                uint32_t key = vk.code == 13 && vk.extended ? 4096 : vk.code;
                const bool alt = (event.xkey.state & Mod1Mask) != 0;
                if (key == 0) {
                    // A key without a virtual key may still type (dead keys and the like are not handled).
                    key = 0xFFFF;
                }
                // Alt itself (18) stays a plain KeyDown even when Mod1 is already set.
                return InPlaceEvent{alt && key != 18 ? InPlaceEvent::Kind::SysKeyDown : InPlaceEvent::Kind::KeyDown, key, {}};
            }
            default: break;
        }
        XNextEvent(display, &event);
        if (dispatch) dispatch(event);
    }
}

// The counterpart of Translate for events the run loop hands in. True means the event is the
// edit's own or was held back or taken by the entry; false lets it go on to its window.
bool X11InPlaceEdit::Filter(XEvent& event) {
    if (window == 0) return false;
    const bool mine = event.xany.window == window;
    using Kind = InPlaceEvent::Kind;
    switch (event.type) {
        case Expose:
            if (mine && event.xexpose.count == 0) Draw();
            return mine;
        case ButtonPress:
            // A click inside only keeps the focus here.
            return mine || Offer({Kind::ClickElsewhere, 0, {}}, &event, true);
        case FocusOut:
            if (mine && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior)
                return Offer({Kind::FocusLost, 0, {}}, nullptr, false);
            return mine;
        case KeyPress: {
            if (!mine) return false;
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const Windowing::VirtualKey vk = Windowing::VirtualKeyFromKeysym(static_cast<uint32_t>(keysym));
            uint32_t key = vk.code == 13 && vk.extended ? 4096 : vk.code;
            if (key == 0) key = 0xFFFF;  // a key without a virtual key may still type
            const bool alt = (event.xkey.state & Mod1Mask) != 0;
            return Offer({alt && key != 18 ? Kind::SysKeyDown : Kind::KeyDown, key, {}}, &event, false);
        }
        case ClientMessage:
            // A window manager closing one of our windows ends the entry; the close goes on after it.
            if (event.xclient.message_type == XInternAtom(display, "WM_PROTOCOLS", False) &&
                static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(display, "WM_DELETE_WINDOW", False))
                return Offer({Kind::Quit, 0, {}}, &event, true);
            return mine;
        case DestroyNotify:
            // The frame's window went (its host destroyed it): the entry ends before the window is forgotten.
            if (ownerWindow != 0 && event.xdestroywindow.window == ownerWindow)
                return Offer({Kind::Quit, 0, {}}, &event, true);
            return mine;
        default:
            return mine;
    }
}

bool X11InPlaceEdit::Offer(const InPlaceEvent& event, XEvent* source, bool foreign) {
    if (receive) {
        // Calling a copy keeps the function alive even if `receive` is assigned anew during the
        // call.
        const auto listener = receive;  // the entry may end and close inside
        const bool taken = listener(event);
        // The typed text follows only if the key left the edit open: an Enter that commits closes
        // the window, and nothing more is sent.
        if (taken && window != 0 && source != nullptr && !foreign)
            if (const std::optional<InPlaceEvent> typed = TypedBy(*source)) (void)listener(*typed);
        // The edit's own events stop here in any case. A foreign one the listener refused, such as
        // a click that committed the entry, answers false and goes on to its window.
        return !foreign || taken;
    }
    // With no listener yet, the X event is copied, since the caller's object does not outlive the
    // call. Foreign events are held back too, and Close returns them to the X queue.
    kept.push_back({event, source != nullptr ? std::make_shared<XEvent>(*source) : nullptr, foreign});
    return true;
}

std::optional<InPlaceEvent> X11InPlaceEdit::TypedBy(XEvent& key) const {
    // A typed key also types its text, as a translated key message would.
    if (key.type != KeyPress || (key.xkey.state & (ControlMask | Mod1Mask)) != 0) return std::nullopt;
    char buffer[32];
    KeySym keysym = 0;
    const int n = XLookupString(&key.xkey, buffer, sizeof buffer, &keysym, nullptr);
    // XLookupString answers Latin-1: widened to UTF-8 byte by byte.
    std::string typed;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        // Enter, Tab, Escape and Backspace produce control characters, which are handled as keys
        // and not as text.
        if (c < 0x20 || c == 0x7F) continue;
        if (c < 0x80) {
            typed += static_cast<char>(c);
        } else {
            // For "é", 0xE9, the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            typed += static_cast<char>(0xC0 | (c >> 6));
            typed += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    if (typed.empty()) return std::nullopt;
    return InPlaceEvent{InPlaceEvent::Kind::Character, 0, String(typed)};
}

std::optional<InPlaceEvent> X11InPlaceEdit::Peek() {
    if (watch) {
        // The run loop brings the events (and runs timers and posts) until one is the entry's.
        while (kept.empty() && window != 0 && loop != nullptr) loop->DispatchOnce(-1);
        if (kept.empty()) return std::nullopt;
        return kept.front().event;
    }
    // Repeated calls without Consume answer the same event.
    if (peeked) return peeked;
    // Text typed by the key consumed last comes before anything new from the X queue.
    if (!pending.empty()) {
        peeked = pending.front();
        peekedFromX = false;
        return peeked;
    }
    if (window == 0) return std::nullopt;
    peeked = Translate();
    // Tells Consume whether to take the event from the X queue or from `pending`.
    peekedFromX = true;
    return peeked;
}

void X11InPlaceEdit::Consume() {
    if (watch) {
        if (kept.empty()) return;
        const Kept taken = std::move(kept.front());
        kept.pop_front();
        if (taken.source && !taken.foreign)
            if (const std::optional<InPlaceEvent> typed = TypedBy(*taken.source)) kept.push_front({*typed, nullptr, false});
        return;
    }
    if (!peeked) return;
    if (!peekedFromX) {
        pending.pop_front();
        peeked.reset();
        return;
    }
    XEvent event;
    // Translate left the peeked event at the head, so this removes that same one.
    XNextEvent(display, &event);
    if (const std::optional<InPlaceEvent> typed = TypedBy(event)) pending.push_back(*typed);
    peeked.reset();
}

}  // namespace UI::Native
