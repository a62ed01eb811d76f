#pragma once

// A frame for the numeric widgets' tests: 400 x 200 on the scripted window system with a root window, the
// pinned Roboto face as canvas fonts 0 and 4, a clean clipboard, input delivered through the frame, and a
// scripted in-place editor.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/memory_params.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/text/font.h"
#include "vnbase/util/clipboard.h"

namespace UI::Testing {

struct NumericFixture {
    FrameFixture fixture{{0, 399, 0, 199}};
    Frame* frame = fixture.frame.get();
    Native::ScriptedPlatform& platform = fixture.platform;
    Window root{frame, nullptr, "root"};
    Font* font = nullptr;

    /// What the scripted in-place editor saw, and what it answers.
    struct EditCall {
        Point centre;
        String text;
        int32_t width = 0;
        String refused;
        int32_t alignment = 0;
    };
    std::vector<EditCall> edits;
    std::optional<String> typed;  ///< the text the user confirms; none cancels

    NumericFixture() {
        root.SetGeometry(0, 0, 400, 200);
        FontDescription roboto(String("Roboto"), 12.0f);
        roboto.fontFile = FilePath(VN_ROBOTO_TTF);
        auto shared = std::make_shared<Font>(*fixture.canvas, roboto);
        fixture.canvas->SetFont(0, shared);
        fixture.canvas->SetFont(4, shared);
        font = shared.get();
        Util::Clipboard::SetData(nullptr, std::nullopt, {}, String(""));
    }

    template <class W>
    void ScriptEditor(W& widget) {
        widget.inPlaceEditor = [this](Frame&, const Point& centre, String& text, int32_t width, const String& refused,
                                      int32_t alignment) {
            edits.push_back({centre, text, width, refused, alignment});
            if (!typed) return false;
            text = *typed;
            return true;
        };
    }

    bool Press(Point p, unsigned mods = 0) { return frame->HandleMouse(MouseEvent::kLeftDown, p, mods); }
    bool Move(Point p, unsigned mods = 0) { return frame->HandleMouse(MouseEvent::kMove, p, mods); }
    bool Release(Point p, unsigned mods = 0) { return frame->HandleMouse(MouseEvent::kLeftUp, p, mods); }
    bool DoubleClick(Point p, unsigned mods = 0) { return frame->HandleMouse(MouseEvent::kLeftDoubleClick, p, mods); }
    bool RightPress(Point p, unsigned mods = 0) { return frame->HandleMouse(MouseEvent::kRightDown, p, mods); }
    bool Key(unsigned key, unsigned mods = 0, bool repeat = false) {
        return frame->HandleKey(KeyEvent::kDown, key, 0, mods, repeat);
    }
    bool KeyRelease(unsigned key, unsigned mods = 0) { return frame->HandleKey(KeyEvent::kUp, key, 0, mods, false); }
};

}  // namespace UI::Testing
