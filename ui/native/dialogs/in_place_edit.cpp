#include "ui/native/dialogs/in_place_edit.h"

#include <algorithm>
#include <atomic>

#include "ui/core/window/frame.h"

namespace UI::Native {
namespace {

std::atomic<InPlaceEditBackend*> installedBackend{nullptr};

std::optional<InPlaceEditFont>& GivenFont() {
    static std::optional<InPlaceEditFont> font;
    return font;
}

constexpr bool IsModifierKey(uint32_t key) { return (key >= 16 && key <= 18) || key == 20; }

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

uint32_t Utf16Length(const std::string& text) {
    uint32_t units = 0;
    for (const char byte : text) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // four-byte sequences are surrogate pairs
    }
    return units;
}

enum class Outcome { Running, Commit, Cancel, Capture };

}  // namespace

ScopedInPlaceEditFont::ScopedInPlaceEditFont(InPlaceEditFont font) : previous(std::move(GivenFont())) {
    GivenFont() = std::move(font);
}

ScopedInPlaceEditFont::~ScopedInPlaceEditFont() { GivenFont() = std::move(previous); }

InPlaceEditFont CurrentInPlaceEditFont() { return GivenFont().value_or(InPlaceEditFont{}); }

InPlaceEditBackend* InPlaceEditBackend::Instance() noexcept { return installedBackend.load(); }

InPlaceEditBackend* InPlaceEditBackend::SetInstance(InPlaceEditBackend* backend) noexcept {
    return installedBackend.exchange(backend);
}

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
    if (clean.empty()) return;
    EraseSelection();
    text.Insert(caret, String(clean));
    caret += static_cast<uint32_t>(clean.size());
    anchor = caret;
}

bool SingleLineText::Key(uint32_t key) {
    const std::string& bytes = text.Utf8();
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
                if (key == 8) anchor = previous(caret); else caret = next(caret);
            }
            EraseSelection();
            return true;
        case 37: caret = anchor == caret ? previous(caret) : std::min(anchor, caret); break;
        case 39: caret = anchor == caret ? next(caret) : std::max(anchor, caret); break;
        case 36: caret = 0; break;
        case 35: caret = text.Length(); break;
        default: return false;
    }
    anchor = caret;
    return true;
}

String CommittedText(const String& typed, const std::vector<char>& forbidden) {
    if (typed.IsEmpty() || Utf16Length(typed.Utf8()) > InPlaceEditState::kMaxTextLength) return String();
    std::string out = typed.Utf8();
    for (char& byte : out)
        if (std::find(forbidden.begin(), forbidden.end(), byte) != forbidden.end()) byte = '-';
    return String(std::move(out));
}

InPlaceEditGeometry InPlaceEditState::Geometry() const {
    const int32_t w = width.value_or(kDefaultWidth);
    const int32_t left = position.x - w / 2, top = position.y - 9;
    return {{left, left + w - 1, top, top + kHeight - 1}, alignment};
}

int InPlaceEditState::Run(InPlaceEditBackend* backend, const InPlaceEditFont& font) {
    if (backend == nullptr || !backend->Open(owner, Geometry(), font, text)) return 1;
    SingleLineText edit(text);
    Outcome outcome = Outcome::Running;
    auto capture = [&](uint32_t key) {
        PlatformSupportFactoryImpl& platform = Platform();
        capturedCtrl = platform.IsControlKeyDown();
        capturedShift = platform.IsShiftKeyDown();
        capturedAlt = platform.IsAltKeyDown();
        capturedWindowsKey = platform.IsWindowsKeyDown();
        capturedKey = key;
        outcome = Outcome::Capture;
    };
    while (outcome == Outcome::Running) {
        const std::optional<InPlaceEvent> event = backend->Peek();
        if (!event) {
            outcome = Outcome::Cancel;
            break;
        }
        using Kind = InPlaceEvent::Kind;
        // Events that end the entry without being its own stay queued for their window.
        switch (event->kind) {
            case Kind::ClickElsewhere: outcome = keyCapture ? Outcome::Cancel : Outcome::Commit; continue;
            case Kind::CancelMode:
            case Kind::Quit: outcome = Outcome::Cancel; continue;
            case Kind::SysKeyDown:
                if (keyCapture ? !IsModifierKey(event->key) : event->key != 8) {
                    if (keyCapture) capture(event->key); else outcome = Outcome::Cancel;
                    continue;
                }
                break;
            case Kind::KeyDown:
            case Kind::Character:
            case Kind::FocusLost: break;
        }
        backend->Consume();
        switch (event->kind) {
            case Kind::KeyDown:
                if (keyCapture) {
                    if (!IsModifierKey(event->key)) capture(event->key);
                } else if (event->key == 13 || event->key == 4096 || event->key == 9) {
                    outcome = Outcome::Commit;
                } else if (event->key == 27) {
                    outcome = Outcome::Cancel;
                } else if (edit.Key(event->key)) {
                    backend->Show(edit.Text(), edit.Caret(), edit.Anchor());
                }
                break;
            case Kind::Character:
                if (!keyCapture) {
                    edit.Type(event->text);
                    backend->Show(edit.Text(), edit.Caret(), edit.Anchor());
                }
                break;
            case Kind::FocusLost: outcome = keyCapture ? Outcome::Cancel : Outcome::Commit; break;
            case Kind::SysKeyDown:
            case Kind::ClickElsewhere:
            case Kind::CancelMode:
            case Kind::Quit: break;
        }
    }
    if (outcome == Outcome::Commit || outcome == Outcome::Capture) text = CommittedText(edit.Text(), forbidden);
    backend->Close();
    return outcome == Outcome::Cancel ? 1 : 0;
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
    if (state.Run(InPlaceEditBackend::Instance(), InPlaceEditFont{}) != 0) return std::nullopt;
    return CapturedKey{state.capturedCtrl, state.capturedShift, state.capturedAlt, state.capturedWindowsKey,
                       state.capturedKey};
}

}  // namespace UI::Native
