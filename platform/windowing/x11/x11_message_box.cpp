// The message box: a small window of our own with the text in the core font and one button per answer,
// run modally on the system's loop. Input meant for other windows is dropped while it is open.

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/windowing/x11/x11_window_system.h"

namespace Windowing {

namespace {

constexpr int kWidth = 380;
constexpr int kLineHeight = 16;
constexpr int kMargin = 14;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
// At the 6 pixels a character that Draw reckons with, 56 columns take 336 of the 352 pixels
// between the margins.
constexpr std::size_t kWrapColumns = 56;

struct Button {
    const char* label;
    MessageBoxAnswer answer;
};

// The order here is the order on screen, left to right. ShowMessageBox picks the default button by
// index, so No has to stay second in the Yes/No pair.
std::vector<Button> ButtonsFor(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok:
            return {{"OK", MessageBoxAnswer::Ok}};
        case MessageBoxButtons::OkCancel:
            return {{"OK", MessageBoxAnswer::Ok}, {"Cancel", MessageBoxAnswer::Cancel}};
        case MessageBoxButtons::YesNo:
        case MessageBoxButtons::YesNoDefaultNo:
            return {{"Yes", MessageBoxAnswer::Yes}, {"No", MessageBoxAnswer::No}};
        case MessageBoxButtons::YesNoCancel:
            return {{"Yes", MessageBoxAnswer::Yes},
                    {"No", MessageBoxAnswer::No},
                    {"Cancel", MessageBoxAnswer::Cancel}};
    }
    return {{"OK", MessageBoxAnswer::Ok}};
}

/// Lines of at most kWrapColumns characters, broken at spaces where possible.
std::vector<std::string> WrapText(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        while (paragraph.size() > kWrapColumns) {
            // The search starts at index 56 itself, so a space right after 56 characters still
            // gives a full line. The loop's condition keeps paragraph[cut] inside the string.
            std::size_t cut = paragraph.rfind(' ', kWrapColumns);
            // With no space to break at, or only one at the very front, the line would come out
            // empty or never shrink; the text is cut hard at 56 columns instead.
            if (cut == std::string::npos || cut == 0) cut = kWrapColumns;
            lines.push_back(paragraph.substr(0, cut));
            // The space broken at is dropped so that it does not indent the next line; a hard cut
            // loses no character.
            paragraph.erase(0, cut + (paragraph[cut] == ' ' ? 1 : 0));
        }
        // The remainder, or an empty paragraph, becomes a line of its own, so blank lines in the
        // text survive.
        lines.push_back(paragraph);
    }
    return lines;
}

}  // namespace

// State of one open box, living on ShowMessageBox's stack. openBox points to it while the loop
// runs, and MessageBoxHandles writes the answer that ends that loop.
class X11WindowSystem::MessageBox {
public:
    ::Window xid = 0;
    GC gc = nullptr;
    // Null when the font could not be loaded; the GC then keeps its default font.
    XFontStruct* font = nullptr;
    std::vector<std::string> lines;
    std::vector<Button> buttons;
    // Given for Escape, for closing the window and when the connection is lost.
    MessageBoxAnswer escapeAnswer = MessageBoxAnswer::Cancel;
    std::size_t defaultButton = 0;  // Enter's answer, drawn with a second frame
    // Empty while the box is open; a value ends the loop in ShowMessageBox.
    std::optional<MessageBoxAnswer> answer;
    int height = 0;

    // Used for both drawing and hit testing, so the two cannot drift apart. Buttons are laid out
    // from the right margin: the last one starts at 380 - 14 - 84 + 8 = 290 and ends at 366, and
    // the first of three starts at 122. Needs height to be set.
    [[nodiscard]] Rect ButtonRect(std::size_t index) const {
        const int count = static_cast<int>(buttons.size());
        const int x = kWidth - kMargin - (count - static_cast<int>(index)) * (kButtonWidth + 8) + 8;
        return {x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight};
    }

    void Draw(Display* display) const {
        XClearWindow(display, xid);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            XDrawString(display, xid, gc, kMargin, kMargin + kLineHeight * static_cast<int>(i + 1) - 4,
                        lines[i].c_str(), static_cast<int>(lines[i].size()));
        }
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const Rect r = ButtonRect(i);
            // X draws an outline one pixel wider and higher than the size given, hence the - 1.
            XDrawRectangle(display, xid, gc, r.x, r.y, static_cast<unsigned>(r.width - 1),
                           static_cast<unsigned>(r.height - 1));
            if (i == defaultButton)
                XDrawRectangle(display, xid, gc, r.x + 2, r.y + 2, static_cast<unsigned>(r.width - 5),
                               static_cast<unsigned>(r.height - 5));
            const int textWidth = static_cast<int>(std::strlen(buttons[i].label)) * 6;  // the 6×13 core font
            XDrawString(display, xid, gc, r.x + (r.width - textWidth) / 2, r.y + 16, buttons[i].label,
                        static_cast<int>(std::strlen(buttons[i].label)));
        }
        XFlush(display);
    }
};

// Returns true when the event is used up and Handle must go no further. openBox must be set.
// Exposes and size changes of other windows return false, so the windows behind keep repainting.
bool X11WindowSystem::MessageBoxHandles(XEvent& event) {
    MessageBox& box = *openBox;
    if (event.xany.window != box.xid) {
        // Modal: other windows get no input meanwhile.
        return event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress ||
               event.type == ButtonRelease;
    }
    switch (event.type) {
        case Expose:
            // Exposes come in runs whose count falls to 0; the whole box is redrawn once, at the
            // last.
            if (event.xexpose.count == 0) box.Draw(display);
            break;
        case KeyPress: {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            if (keysym == XK_Return || keysym == XK_KP_Enter) box.answer = box.buttons[box.defaultButton].answer;
            if (keysym == XK_Escape) box.answer = box.escapeAnswer;
            break;
        }
        case ButtonRelease:
            for (std::size_t i = 0; i < box.buttons.size(); ++i) {
                const Rect r = box.ButtonRect(i);
                if (event.xbutton.x >= r.x && event.xbutton.x < r.x + r.width && event.xbutton.y >= r.y &&
                    event.xbutton.y < r.y + r.height) {
                    box.answer = box.buttons[i].answer;
                }
            }
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW"))
                box.answer = box.escapeAnswer;
            break;
        case MapNotify:
            // The server refuses the focus to a window that is not viewable, so this waits for the
            // map notice.
            XSetInputFocus(display, box.xid, RevertToParent, CurrentTime);
            break;
        default:
            break;
    }
    return true;
}

MessageBoxAnswer X11WindowSystem::ShowMessageBox(WindowId owner, const std::string& title,
                                                 const std::string& text, MessageBoxButtons buttons) {
    MessageBox box;
    box.buttons = ButtonsFor(buttons);
    const bool hasCancel = std::ranges::any_of(
        box.buttons, [](const Button& b) { return b.answer == MessageBoxAnswer::Cancel; });
    // Dismissing means Cancel where there is such a button and No for the two Yes/No sets; the
    // single-button box gets OK just below.
    box.escapeAnswer =
        hasCancel || buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Cancel : MessageBoxAnswer::No;
    if (buttons == MessageBoxButtons::Ok) box.escapeAnswer = MessageBoxAnswer::Ok;
    if (buttons == MessageBoxButtons::YesNoDefaultNo) box.defaultButton = 1;
    if (lost) return box.escapeAnswer;
    box.lines = WrapText(text);
    // Three margins: above the text, between text and buttons, and below the buttons. Two lines
    // give 42 + 32 + 24 = 98.
    box.height = kMargin * 3 + kLineHeight * static_cast<int>(box.lines.size()) + kButtonHeight;
    const Screen first = Screens().front();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonReleaseMask | StructureNotifyMask;
    box.xid = XCreateWindow(display, root, first.workArea.x + (first.workArea.width - kWidth) / 2,
                            first.workArea.y + (first.workArea.height - box.height) / 2, kWidth,
                            static_cast<unsigned>(box.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWEventMask, &attributes);
    Atom protocols[] = {Intern("WM_DELETE_WINDOW")};
    XSetWMProtocols(display, box.xid, protocols, 1);
    if (owner != 0) XSetTransientForHint(display, box.xid, owner);
    XStoreName(display, box.xid, title.c_str());
    box.gc = XCreateGC(display, box.xid, 0, nullptr);
    XSetForeground(display, box.gc, BlackPixel(display, screen));
    box.font = XLoadQueryFont(display, "fixed");
    if (box.font) XSetFont(display, box.gc, box.font->fid);
    XMapRaised(display, box.xid);
    XFlush(display);
    // A box opened while another is up takes its place, and the outer one comes back afterwards.
    // box is a local, so openBox must be put back before returning.
    MessageBox* outer = std::exchange(openBox, &box);
    while (!box.answer && !lost)
        loop.DispatchOnce(-1);
    openBox = outer;
    if (box.font) XFreeFont(display, box.font);
    if (!lost) {
        XFreeGC(display, box.gc);
        XDestroyWindow(display, box.xid);
        XFlush(display);
    }
    // No answer here means that the loop ended because the connection was lost.
    return box.answer.value_or(box.escapeAnswer);
}

}  // namespace Windowing
