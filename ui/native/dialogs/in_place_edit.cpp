/*
 * Runs a one-line text entry, or the capture of one key combination, over a point of a frame. An
 * InPlaceEditState opens a back end, passes its events through Feed, which edits a SingleLineText
 * and has it shown again, and closes the back end in End. The waiting forms loop in WaitForEnd,
 * while BeginInPlaceEdit hands Receive to the back end and returns, or waits when Listen answers
 * false. The entry that does not wait is held behind Current, and FinishOpenEntry closes and
 * reports it. End has to follow a successful Begin, because it fetches the text and closes the
 * edit.
 */
#include "ui/native/dialogs/in_place_edit.h"

#include <algorithm>
#include <atomic>

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/frame_watcher.h"

namespace UI::Native {
namespace {

std::atomic<InPlaceEditBackend*> installedBackend{nullptr};

// Empty while no ScopedInPlaceEditFont lives; CurrentInPlaceEditFont then falls back to the
// default font.
std::optional<InPlaceEditFont>& GivenFont() {
    static std::optional<InPlaceEditFont> font;
    return font;
}

// Shift, Ctrl, Alt (16 to 18) and Caps Lock (20) do not complete a capture by themselves, so a
// chord waits for its main key.
constexpr bool IsModifierKey(uint32_t key) { return (key >= 16 && key <= 18) || key == 20; }

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so the mask 0xC0 leaves 0x80.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Counts lead bytes only: "é" (2 bytes) followed by an emoji of 4 bytes gives 1 + 2 = 3 units.
uint32_t Utf16Length(const std::string& text) {
    uint32_t units = 0;
    for (const char byte : text) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // four-byte sequences are surrogate pairs
    }
    return units;
}

}  // namespace

// Scopes nest: each saves the font it found and puts it back, so they have to end in the reverse
// order of their start.
ScopedInPlaceEditFont::ScopedInPlaceEditFont(InPlaceEditFont font) : previous(std::move(GivenFont())) {
    GivenFont() = std::move(font);
}

ScopedInPlaceEditFont::~ScopedInPlaceEditFont() { GivenFont() = std::move(previous); }

InPlaceEditFont CurrentInPlaceEditFont() { return GivenFont().value_or(InPlaceEditFont{}); }

InPlaceEditBackend* InPlaceEditBackend::Instance() noexcept { return installedBackend.load(); }

InPlaceEditBackend* InPlaceEditBackend::SetInstance(InPlaceEditBackend* backend) noexcept {
    return installedBackend.exchange(backend);
}

// Works for a selection made in either direction and removes 0 bytes when there is none; caret and
// anchor both end at its lower end.
void SingleLineText::EraseSelection() {
    const uint32_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    text.Remove(from, to - from);
    anchor = caret = from;
}

void SingleLineText::Type(const String& typed) {
    // A line edit keeps one line: line breaks and other control characters are not typed.
    std::string clean;
    for (const char c : typed.Utf8())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    // Returning before EraseSelection means that input with nothing printable in it leaves the
    // selection standing.
    if (clean.empty()) return;
    EraseSelection();
    text.Insert(caret, String(clean));
    // Offsets are bytes, so a typed "é" moves the caret by 2.
    caret += static_cast<uint32_t>(clean.size());
    anchor = caret;
}

bool SingleLineText::Key(uint32_t key) {
    const std::string& bytes = text.Utf8();
    // Walks back over continuation bytes to the lead byte: in "aé" (3 bytes) offset 3 goes to 2
    // and then stops at 1. Offset 0 stays 0.
    auto previous = [&](uint32_t at) {
        while (at > 0 && IsContinuation(bytes[--at])) {}
        return at;
    };
    auto next = [&](uint32_t at) {
        if (at < bytes.size()) ++at;
        while (at < bytes.size() && IsContinuation(bytes[at])) ++at;
        return at;
    };
    switch (key) {
        case 8:  // Backspace
        case 46:  // Delete
            if (anchor == caret) {
                // Without a selection the neighbouring character is selected first, so
                // EraseSelection serves both cases. At the start (Backspace) or the end (Delete)
                // that range is empty and nothing is removed.
                if (key == 8) anchor = previous(caret); else caret = next(caret);
            }
            EraseSelection();
            return true;
        // With a selection, Left and Right only collapse it, to its lower or upper end; without
        // one they move by a whole character.
        case 37: caret = anchor == caret ? previous(caret) : std::min(anchor, caret); break;
        case 39: caret = anchor == caret ? next(caret) : std::max(anchor, caret); break;
        case 36: caret = 0; break;
        case 35: caret = text.Length(); break;
        default: return false;
    }
    anchor = caret;
    return true;
}

// The limit is measured in UTF-16 units, while the replacement goes byte for byte and keeps the
// length: "a/b" with "/" forbidden gives "a-b".
String CommittedText(const String& typed, const std::vector<char>& forbidden) {
    if (typed.IsEmpty() || Utf16Length(typed.Utf8()) > InPlaceEditState::kMaxTextLength) return String();
    std::string out = typed.Utf8();
    for (char& byte : out)
        if (std::find(forbidden.begin(), forbidden.end(), byte) != forbidden.end()) byte = '-';
    return String(std::move(out));
}

InPlaceEditGeometry InPlaceEditState::Geometry() const {
    const int32_t w = width.value_or(kDefaultWidth);
    // For the default width 29 and the point (100, 50), left is 100 - 14 = 86 and top is 50 - 9 =
    // 41, half of the height of 18.
    const int32_t left = position.x - w / 2, top = position.y - 9;
    return {Rect::FromXYWH(left, top, w, kHeight), alignment};
}

// The back end is remembered only after Open succeeded, so after a failure on a fresh state End
// has nothing to close and answers 1.
bool InPlaceEditState::Begin(InPlaceEditBackend* backend, const InPlaceEditFont& font) {
    outcome = Outcome::Running;
    if (backend == nullptr || !backend->Open(owner, Geometry(), font, text)) return false;
    openBackend = backend;
    // SingleLineText starts with everything selected, so the first typed character replaces the
    // initial text.
    edit.emplace(text);
    return true;
}

void InPlaceEditState::CaptureKey(uint32_t key) {
    // The event carries only the key, so the modifiers are read from the platform at the moment
    // the key arrives.
    PlatformSupportFactoryImpl& platform = Platform();
    capturedCtrl = platform.IsControlKeyDown();
    capturedShift = platform.IsShiftKeyDown();
    capturedAlt = platform.IsAltKeyDown();
    capturedWindowsKey = platform.IsWindowsKeyDown();
    capturedKey = key;
    outcome = Outcome::Capture;
}

bool InPlaceEditState::Feed(const InPlaceEvent& event) {
    // An ended entry takes nothing more; such events stay with the back end.
    if (outcome != Outcome::Running || !edit) return false;
    using Kind = InPlaceEvent::Kind;
    // Events that end the entry without being its own stay queued for their window.
    switch (event.kind) {
        case Kind::ClickElsewhere: outcome = keyCapture ? Outcome::Cancel : Outcome::Commit; return false;
        case Kind::CancelMode:
        case Kind::Quit: outcome = Outcome::Cancel; return false;
        case Kind::SysKeyDown:
            // A modifier pressed with Alt during a capture, and Alt+Backspace in a text entry, are
            // taken without effect. Other Alt chords end the entry, as a capture or a cancel, and
            // are not taken.
            if (keyCapture ? !IsModifierKey(event.key) : event.key != 8) {
                if (keyCapture) CaptureKey(event.key); else outcome = Outcome::Cancel;
                return false;
            }
            break;
        case Kind::KeyDown:
        case Kind::Character:
        case Kind::FocusLost: break;
    }
    switch (event.kind) {
        case Kind::KeyDown:
            // A capture treats Enter, Tab and Escape as ordinary keys to capture; they commit or
            // cancel only a text entry.
            if (keyCapture) {
                if (!IsModifierKey(event.key)) CaptureKey(event.key);
            } else if (event.key == 13 || event.key == 4096 || event.key == 9) {
                outcome = Outcome::Commit;
            } else if (event.key == 27) {
                outcome = Outcome::Cancel;
            } else if (edit->Key(event.key)) {
                openBackend->Show(edit->Text(), edit->Caret(), edit->Anchor());
            }
            break;
        case Kind::Character:
            if (!keyCapture) {
                edit->Type(event.text);
                openBackend->Show(edit->Text(), edit->Caret(), edit->Anchor());
            }
            break;
        // Losing the focus keeps a typed text but gives up a capture. Unlike a click elsewhere,
        // the event is the entry's own and is taken.
        case Kind::FocusLost: outcome = keyCapture ? Outcome::Cancel : Outcome::Commit; break;
        case Kind::SysKeyDown:
        case Kind::ClickElsewhere:
        case Kind::CancelMode:
        case Kind::Quit: break;
    }
    return true;
}

int InPlaceEditState::End() {
    if (openBackend == nullptr) return 1;
    if (outcome == Outcome::Running) outcome = Outcome::Cancel;
    if ((outcome == Outcome::Commit || outcome == Outcome::Capture) && edit)
        text = CommittedText(edit->Text(), forbidden);
    // The pointer is cleared before Close runs, so a nested End finds null and does not close
    // twice. A later End answers 1, whatever the outcome was.
    std::exchange(openBackend, nullptr)->Close();
    edit.reset();
    // Committing an empty or overlong text still answers 0, with a null text as the result.
    return outcome == Outcome::Cancel ? 1 : 0;
}

int InPlaceEditState::Run(InPlaceEditBackend* backend, const InPlaceEditFont& font) {
    if (!Begin(backend, font)) return 1;
    return WaitForEnd();
}

int InPlaceEditState::WaitForEnd() {
    while (openBackend != nullptr && !Ended()) {
        const std::optional<InPlaceEvent> event = openBackend->Peek();
        if (!event) {
            outcome = Outcome::Cancel;
            break;
        }
        // A refused event means the entry has ended, so the loop stops and the event stays
        // unconsumed.
        if (Feed(*event)) openBackend->Consume();
    }
    return End();
}

namespace {

Point ScreenPoint(Frame& frame, const Point& point) {
    const Point origin = frame.GetNativeWindow() != nullptr ? Platform().GetFrameScreenOrigin(frame) : Point{};
    return {origin.x + point.x, origin.y + point.y};
}

}  // namespace

bool RunInPlaceEdit(Frame& frame, const Point& point, String& text, std::optional<int32_t> width,
                    const std::vector<char>& forbidden, bool reserved, int32_t alignment) {
    if (frame.GetCaptureWindow() != nullptr) {
        frame.ReleaseMouse();
        Platform().ReleaseCapture();
    }
    InPlaceEditState state;
    state.owner = frame.GetNativeWindow();
    state.position = ScreenPoint(frame, point);
    state.width = width;
    state.text = text;
    state.forbidden = forbidden;
    state.reserved = reserved;
    state.alignment = alignment;
    if (state.Run(InPlaceEditBackend::Instance(), CurrentInPlaceEditFont()) != 0) return false;
    // The caller's text is written only here, so a cancelled entry leaves it as it was.
    text = state.text;
    return true;
}

bool RunInPlaceEdit(Frame& frame, const Point& point, String& text, std::optional<int32_t> width,
                    const String& forbiddenCharacters, int32_t alignment) {
    const std::string& bytes = forbiddenCharacters.Utf8();
    return RunInPlaceEdit(frame, point, text, width, std::vector<char>(bytes.begin(), bytes.end()), false, alignment);
}

std::optional<CapturedKey> RunInPlaceKeyCapture(Frame& frame, const Point& point, std::optional<int32_t> width,
                                                bool reserved) {
    InPlaceEditState state;
    state.keyCapture = true;
    state.owner = frame.GetNativeWindow();
    state.position = ScreenPoint(frame, point);
    state.width = width;
    state.reserved = reserved;
    // A capture uses the default font even while a ScopedInPlaceEditFont lives.
    if (state.Run(InPlaceEditBackend::Instance(), InPlaceEditFont{}) != 0) return std::nullopt;
    return CapturedKey{state.capturedCtrl, state.capturedShift, state.capturedAlt, state.capturedWindowsKey,
                       state.capturedKey};
}

namespace {

// The one entry that does not wait, from BeginInPlaceEdit until it ends. It ends with its frame.
class OpenEntry final : public FrameWatcher {
public:
    OpenEntry(std::unique_ptr<InPlaceEditBackend> own, Frame& frame, std::function<void(std::optional<String>)> done)
        : own(std::move(own)), frame(&frame), done(std::move(done)) {
        watch.emplace(frame.GetCanvas(), this);
    }
    void FrameDestroyed(Frame& dying) override;

    InPlaceEditState state;
    std::unique_ptr<InPlaceEditBackend> own;
    Frame* frame;
    std::optional<ScopedFrameWatch> watch;
    std::function<void(std::optional<String>)> done;
};

std::unique_ptr<OpenEntry>& Current() {
    static std::unique_ptr<OpenEntry> current;
    return current;
}

// An entry that ended inside its back end's own call: deleted at the next entry, never under that call.
std::unique_ptr<OpenEntry>& Retired() {
    static std::unique_ptr<OpenEntry> retired;
    return retired;
}

// Closes the open entry and tells its owner; safe from inside the entry's own event.
void FinishOpenEntry(bool cancel) {
    // Taking the entry out of Current first makes a nested call, for instance from Close, find
    // nothing and return.
    std::unique_ptr<OpenEntry> entry = std::move(Current());
    if (!entry) return;
    if (cancel) entry->state.Cancel();
    const bool committed = entry->state.End() == 0;
    entry->watch.reset();
    const auto done = std::move(entry->done);
    const String text = entry->state.text;
    // The entry may own the back end whose call is still on the stack, so it is parked instead of
    // destroyed at the end of this function. The text and `done` were taken out before.
    Retired() = std::move(entry);
    if (done) done(committed ? std::optional<String>(text) : std::nullopt);
}

void OpenEntry::FrameDestroyed(Frame& dying) {
    if (&dying == frame) FinishOpenEntry(true);
}

bool Receive(const InPlaceEvent& event) {
    OpenEntry* entry = Current().get();
    if (entry == nullptr) return false;
    const bool taken = entry->state.Feed(event);
    // FinishOpenEntry moves the entry out of Current, so the answer was saved before and `entry`
    // is not used afterwards.
    if (entry->state.Ended()) FinishOpenEntry(false);
    return taken;
}

}  // namespace

void BeginInPlaceEdit(std::unique_ptr<InPlaceEditBackend> backend, Frame& frame, const Point& point,
                      const String& text, std::optional<int32_t> width, const String& forbiddenCharacters,
                      int32_t alignment, std::function<void(std::optional<String>)> done) {
    Retired().reset();
    FinishOpenEntry(true);  // one at a time
    if (frame.GetCaptureWindow() != nullptr) {
        frame.ReleaseMouse();
        Platform().ReleaseCapture();
    }
    // Chosen before the move below, which leaves `backend` null; the object itself lives on in the
    // entry.
    InPlaceEditBackend* used = backend ? backend.get() : InPlaceEditBackend::Instance();
    auto entry = std::make_unique<OpenEntry>(std::move(backend), frame, std::move(done));
    InPlaceEditState& state = entry->state;
    state.owner = frame.GetNativeWindow();
    state.position = ScreenPoint(frame, point);
    state.width = width;
    state.text = text;
    const std::string& bytes = forbiddenCharacters.Utf8();
    state.forbidden.assign(bytes.begin(), bytes.end());
    state.alignment = alignment;
    if (!state.Begin(used, CurrentInPlaceEditFont())) {
        if (entry->done) entry->done(std::nullopt);
        return;
    }
    // With Listen accepted, Receive finds the entry through Current, which keeps it alive after
    // this function returns.
    if (used->Listen(Receive)) {
        Current() = std::move(entry);
        return;
    }
    // A back end that can only wait is run to its end here, and the entry is destroyed on return.
    const bool committed = state.WaitForEnd() == 0;
    entry->watch.reset();
    if (entry->done) entry->done(committed ? std::optional<String>(state.text) : std::nullopt);
}

}  // namespace UI::Native
