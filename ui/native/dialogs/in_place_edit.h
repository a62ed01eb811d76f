#pragma once

// In-place entry: a one-line edit placed over a point of a frame to type a value into a widget, or to
// capture one key combination. An entry either waits (Run: a loop over the back end's events until it is
// committed, captured or cancelled; the X11 back end keeps the editor's run loop going meanwhile), or, where
// the back end can deliver its events from the run loop, opens and returns (BeginInPlaceEdit): the editor
// and its host go on while it is open, and its end is reported later. An event that ends the entry without
// being its own (a click on another window, a cancel-mode or quit notice, an Alt key chord) is left for the
// back end to deliver afterwards. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/native/platform_support.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI {
class Frame;
}

namespace UI::Native {

/// An event the entry's loop sees. Keys are virtual-key codes; keypad Enter is 4096.
struct InPlaceEvent {
    enum class Kind {
        KeyDown,          ///< a key pressed while the edit has the focus
        SysKeyDown,       ///< a key pressed with Alt held
        Character,        ///< typed text (UTF-8) for the edit
        ClickElsewhere,   ///< a button pressed over another window
        CancelMode,       ///< the window system ends modal states
        Quit,             ///< the application is quitting
        FocusLost,        ///< the edit no longer has the keyboard focus
    };
    Kind kind = Kind::KeyDown;
    uint32_t key = 0;
    String text;
};

/// Where the edit goes and what it looks like: centred on the point, `width` wide, 18 high.
struct InPlaceEditGeometry {
    Rect rect;
    int32_t alignment = 0;  ///< 0 left, 1 centred, other right
};

/// The font of the edit: "MS Shell Dlg", 12 pixels, normal weight; the back end finds it through the
/// font aliases. A control that opens an entry over itself gives its own face instead.
struct InPlaceEditFont {
    String face = "MS Shell Dlg";
    int32_t height = -12;
    int32_t weight = 400;
    bool italic = false;
    /// A font file, or the name of one of the module's font resources, used in place of the face's lookup.
    FilePath file;
    /// Anti-aliased glyphs, as the view toolkit draws its text.
    bool smooth = false;
};

/// The font of the entries that open while it lives (a control's own face); the default font otherwise.
/// UI thread.
class ScopedInPlaceEditFont {
public:
    explicit ScopedInPlaceEditFont(InPlaceEditFont font);
    ~ScopedInPlaceEditFont();
    ScopedInPlaceEditFont(const ScopedInPlaceEditFont&) = delete;
    ScopedInPlaceEditFont& operator=(const ScopedInPlaceEditFont&) = delete;

private:
    std::optional<InPlaceEditFont> previous;
};
[[nodiscard]] InPlaceEditFont CurrentInPlaceEditFont();

/// The window-system side of an entry: the edit window and its event queue.
class InPlaceEditBackend {
public:
    virtual ~InPlaceEditBackend() = default;
    /// Shows the edit with the text selected and gives it the focus; false when it cannot be made.
    virtual bool Open(NativeWindow owner, const InPlaceEditGeometry& geometry, const InPlaceEditFont& font,
                      const String& text) = 0;
    /// Waits for the next event and answers it without taking it off the queue; nothing: the queue ended
    /// (which cancels).
    virtual std::optional<InPlaceEvent> Peek() = 0;
    /// Takes the peeked event off the queue.
    virtual void Consume() = 0;
    /// The edit's text changed (the back end redraws it); caret and selection in bytes.
    virtual void Show(const String& text, uint32_t caret, uint32_t selectionStart) = 0;
    virtual void Close() = 0;
    /// After Open: hands every later event to `receive` as the run loop brings it, instead of waiting in
    /// Peek; `receive` answers whether the entry took it. False for a back end that can only wait.
    virtual bool Listen(std::function<bool(const InPlaceEvent&)> /*receive*/) { return false; }

    /// The installed back end, or null (an entry then cannot open and is not committed). Not owned.
    [[nodiscard]] static InPlaceEditBackend* Instance() noexcept;
    static InPlaceEditBackend* SetInstance(InPlaceEditBackend* backend) noexcept;
};

/// The text of a one-line edit: a caret, a selection from `anchor` to the caret, typing that replaces the
/// selection, Backspace, Delete, Left, Right, Home and End. Offsets are bytes on character boundaries.
class SingleLineText {
public:
    explicit SingleLineText(String text) : text(std::move(text)) { SelectAll(); }
    void SelectAll() { anchor = 0, caret = text.Length(); }
    void Type(const String& typed);
    /// True when the key edits or moves (8, 46, 35, 36, 37, 39).
    bool Key(uint32_t key);
    [[nodiscard]] const String& Text() const noexcept { return text; }
    [[nodiscard]] uint32_t Caret() const noexcept { return caret; }
    [[nodiscard]] uint32_t Anchor() const noexcept { return anchor; }

private:
    void EraseSelection();
    String text;
    uint32_t anchor = 0, caret = 0;
};

/// One entry, on the caller's stack.
struct InPlaceEditState {
    static constexpr int32_t kDefaultWidth = 29;
    static constexpr int32_t kHeight = 18;
    /// Longer committed texts (in UTF-16 units) give a null result.
    static constexpr uint32_t kMaxTextLength = 100000;

    bool keyCapture = false;
    NativeWindow owner = nullptr;
    Point position;  ///< screen point at the centre of the edit
    std::optional<int32_t> width;
    String text;
    std::vector<char> forbidden;
    bool reserved = false;
    int32_t alignment = 0;
    bool capturedCtrl = false, capturedShift = false, capturedAlt = false, capturedWindowsKey = false;
    uint32_t capturedKey = 0;

    /// 0 when committed or captured, 1 when cancelled or when the edit cannot be opened.
    int Run(InPlaceEditBackend* backend, const InPlaceEditFont& font);
    [[nodiscard]] InPlaceEditGeometry Geometry() const;

    // Run in steps, for an entry fed from the run loop.
    /// Opens the edit; false when it cannot be.
    bool Begin(InPlaceEditBackend* backend, const InPlaceEditFont& font);
    /// One event: whether the entry took it (an event that ends it without being its own is not taken).
    bool Feed(const InPlaceEvent& event);
    [[nodiscard]] bool Ended() const noexcept { return outcome != Outcome::Running; }
    /// Ends the entry that is still open as cancelled.
    void Cancel() noexcept { if (outcome == Outcome::Running) outcome = Outcome::Cancel; }
    /// Takes the text of a commit or capture, closes the edit; 0 when committed or captured, else 1.
    int End();
    /// After Begin: waits in the back end's Peek until the entry ends, then End.
    int WaitForEnd();

private:
    enum class Outcome { Running, Commit, Cancel, Capture };
    void CaptureKey(uint32_t key);
    InPlaceEditBackend* openBackend = nullptr;
    std::optional<SingleLineText> edit;
    Outcome outcome = Outcome::Running;
};

/// The committed text: null when empty or longer than InPlaceEditState::kMaxTextLength UTF-16 units;
/// otherwise every forbidden byte becomes "-".
[[nodiscard]] String CommittedText(const String& typed, const std::vector<char>& forbidden);

/// Types a value over `point` (frame coordinates). True when committed; the text is then the result.
bool RunInPlaceEdit(Frame& frame, const Point& point, String& text, std::optional<int32_t> width,
                    const std::vector<char>& forbidden, bool reserved, int32_t alignment);

/// The window core's door form: the forbidden characters as the bytes of a text, the reserved flag off.
bool RunInPlaceEdit(Frame& frame, const Point& point, String& text, std::optional<int32_t> width,
                    const String& forbiddenCharacters, int32_t alignment);

/// The entry that does not wait: over `frame` in `backend`'s edit window, fed from the run loop. `done`
/// gets the committed text, or nothing when cancelled; when its frame closes first it is cancelled. One is
/// open at a time: a new one cancels the one before. A back end that can only wait (or none) runs the entry
/// to its end here, `done` included, as RunInPlaceEdit does.
void BeginInPlaceEdit(std::unique_ptr<InPlaceEditBackend> backend, Frame& frame, const Point& point,
                      const String& text, std::optional<int32_t> width, const String& forbiddenCharacters,
                      int32_t alignment, std::function<void(std::optional<String>)> done);

struct CapturedKey {
    bool ctrl = false, shift = false, alt = false, windowsKey = false;
    uint32_t key = 0;
};
/// Captures one key combination over `point`; nothing when cancelled.
std::optional<CapturedKey> RunInPlaceKeyCapture(Frame& frame, const Point& point, std::optional<int32_t> width,
                                                bool reserved);

}  // namespace UI::Native
