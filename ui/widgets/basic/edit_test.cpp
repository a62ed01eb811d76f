/*
 * Drives the edit fields through mouse, key, accessibility and direct calls, with a scripted
 * function in place of the platform's editor. The fixture supplies a frame, a font and that
 * script; tests set what is to be typed, trigger an edit and then compare text, number and signal
 * counts. The drawing tests render into an off-screen picture and read single pixels.
 */
#include "ui/widgets/basic/edit.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_rules.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"

namespace UI {
namespace {

struct EditTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 199, 0, 99}};
    Frame* frame = fixture.frame.get();
    // What the in-place editor was opened with, and what the user "types".
    std::vector<std::string> opened;
    // Unset means the user cancels; a value stays for later edits until a test changes it.
    std::optional<std::string> typed;

    EditTest() {
        FontDescription roboto(String("Roboto"), 12.0f);
        fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
    }
    // Each opening is recorded with the text the editor was given, before the outcome is decided,
    // so cancelled edits count too. The check inside proves that editing is already flagged when
    // the editor runs.
    void Script(Edit& edit) {
        edit.inPlaceEditor = [this, &edit](Frame&, const Point&, String& text, int32_t, const String&, int32_t) {
            EXPECT_TRUE(edit.IsEditing());
            opened.push_back(text.Utf8());
            if (!typed) return false;
            text = String(*typed);
            return true;
        };
    }
};

// Signal connections need a Trackable to belong to; this one has no other job.
struct Receiver : Trackable {};

TEST_F(EditTest, ACommittedEditIsValidatedStrippedAndSignalled) {
    Edit edit(frame, nullptr, "edit", "50.0");
    Script(edit);
    edit.numberFormat.minimum = 0;
    edit.numberFormat.maximum = 100;
    Receiver r;
    int edited = 0;
    edit.textEditedSignal.Connect(r, [&] { ++edited; });

    typed = "150";
    // The scripted editor runs inside MouseDown, so the results can be checked straight after it
    // returns.
    EXPECT_TRUE(edit.MouseDown({5, 5}, 0));
    EXPECT_EQ(edit.GetText(), String("100.0"));
    EXPECT_EQ(edit.GetNumber(), 100.0f);
    EXPECT_EQ(edited, 1);
    EXPECT_FALSE(edit.IsEditing());

    typed.reset();  // cancelled: nothing changes
    EXPECT_TRUE(edit.KeyDown(113, 0, false));
    EXPECT_EQ(edit.GetText(), String("100.0"));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{"50.0", "100.0"}));

    // The default format has its maximum below its minimum, so no number is handled and only the
    // exclusions act on the text.
    edit.numberFormat = {};
    edit.excludedCharacters = {'/', ':'};
    typed = "a/b:c";
    edit.BeginEdit();
    EXPECT_EQ(edit.GetText(), String("abc"));
    EXPECT_FALSE(edit.GetNumber());

    edit.editable = false;
    edit.BeginEdit();
    // Three openings so far, the cancelled one among them; the non-editable attempt adds none.
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(EditTest, AltClickRestoresTheDefaultOrOnlySignals) {
    Edit edit(frame, nullptr, "edit", "");
    Script(edit);
    edit.numberFormat.minimum = 0;
    edit.numberFormat.maximum = 10;
    edit.defaultNumber = 2.5f;
    constexpr unsigned kAlt = 0x40;
    EXPECT_TRUE(edit.MouseDown({1, 1}, kAlt));
    EXPECT_EQ(edit.GetText(), String("2.5"));
    EXPECT_EQ(edit.GetNumber(), 2.5f);
    EXPECT_TRUE(opened.empty());  // no editor opened

    Receiver r;
    int alt = 0;
    edit.altClickSignal.Connect(r, [&] { ++alt; });
    edit.altClickOnlySignals = true;
    // A text other than the default shows which branch ran: restoring the default would have
    // turned "7.0" into "2.5".
    edit.SetText("7");
    EXPECT_TRUE(edit.MouseDown({1, 1}, kAlt));
    EXPECT_EQ(alt, 1);
    EXPECT_EQ(edit.GetText(), String("7.0"));
}

TEST_F(EditTest, AnElidedTextFitsInsideTheMarginsWithTheFullTextAsTooltip) {
    Edit edit(frame, nullptr, "edit", "");
    edit.SetSize(60, 20);
    edit.SetToolTip("Name of the preset");
    edit.elideToFit = true;
    const String longText("A rather long preset name that cannot fit");
    edit.SetText(longText);
    EXPECT_TRUE(edit.IsElided());
    // The limit is the width less the margin of 3 on both sides.
    EXPECT_LE(edit.GetDisplay().Width(), 60 - 6);
    EXPECT_EQ(edit.GetToolTip(), longText);
    edit.SetText("Short");
    EXPECT_FALSE(edit.IsElided());
    EXPECT_EQ(edit.GetToolTip(), String("Name of the preset"));
}

TEST_F(EditTest, AccessibilityReadsAndWritesTheTextAsTheUserWould) {
    Edit edit(frame, nullptr, "Cutoff Edit", "");
    edit.numberFormat.minimum = 0;
    edit.numberFormat.maximum = 100;
    Receiver r;
    int edited = 0;
    edit.textEditedSignal.Connect(r, [&] { ++edited; });
    EXPECT_EQ(Native::KindOf(&edit), Native::AccessibleKind::Edit);
    // 250 is clamped to 100 and signals once, as typed input would.
    EXPECT_EQ(Native::PutAccessibleValue(&edit, "250"), Native::kOk);
    EXPECT_EQ(edit.GetText(), String("100.0"));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(Native::AccessibleValue(&edit), String("100.0"));
    EXPECT_EQ(Native::KindOf(&edit.GetDisplay()), Native::AccessibleKind::Text);
}

TEST_F(EditTest, DisablingDimsTheEdit) {
    Edit edit(frame, nullptr, "edit", "x");
    edit.SetEnabled(false);
    EXPECT_EQ(edit.GetOwnAlpha(), 120);
    edit.SetEnabled(true);
    EXPECT_EQ(edit.GetOwnAlpha(), 255);
}

// ---- the simple edit's look

struct Picture : OffscreenMemoryDrawContext {
    Picture(Size size, float scale) : OffscreenMemoryDrawContext("Picture") {
        SetSize(size, scale);
        SetClipRect(Rect::FromXYWH(0, 0, size.width, size.height));
    }
    // Coordinates are physical pixels, stored row by row: at scale 2 the 30-wide picture has 60
    // columns, so (58, 26) is index 26 * 60 + 58 = 1618.
    [[nodiscard]] uint32_t At(int x, int y) const {
        const auto s = Snapshot();
        return s->pixels[std::size_t(y) * std::size_t(s->size.width) + std::size_t(x)];
    }
};

TEST_F(EditTest, SimpleEditIsAWhiteFieldInABlackFrameWithTheTextClippedInside) {
    SimpleEdit edit(frame, nullptr, "edit", "");
    edit.SetGeometry(0, 0, 30, 14);
    // The default outline leaves the inset at 0, since it is drawn over the edge after the text.
    EXPECT_EQ(edit.GetBorderInset(), 0);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const int s = static_cast<int>(scale);
        Picture p({30, 14}, scale);
        DrawWindow(p, &edit);
        // The frame is the outermost logical pixel; inside, white.
        EXPECT_EQ(p.At(0, 0), 0xFF000000u);
        // At scale 2 this is (58, 26), the first physical pixel of the last logical one.
        EXPECT_EQ(p.At(29 * s, 13 * s), 0xFF000000u);
        EXPECT_EQ(p.At(s, s), 0xFFFFFFFFu);
        EXPECT_EQ(p.At(15 * s, 7 * s), 0xFFFFFFFFu);
    }

    // Style 2 insets the display's clip by two pixels; style 0 draws no frame.
    ASSERT_TRUE(edit.SetProperty<int32_t>("Border Type", 2));
    EXPECT_EQ(edit.GetBorderInset(), 2);
    ASSERT_TRUE(edit.SetProperty<int32_t>("Border Type", 0));
    EXPECT_EQ(edit.GetBorderInset(), 0);
    Picture plain({30, 14}, 1.0f);
    DrawWindow(plain, &edit);
    EXPECT_EQ(plain.At(0, 0), 0xFFFFFFFFu);

    // Changing the background also colours the display's own background.
    ASSERT_TRUE(edit.SetProperty<Colour>("Background Color", 0xFFFFFF00u));
    EXPECT_EQ(edit.GetDisplay().GetProperty<uint32_t>("Background Color").Value(), 0xFFFFFF00u);
}

TEST_F(EditTest, SimpleEditDrawsNothingWhileItsEditorIsOpen) {
    SimpleEdit edit(frame, nullptr, "edit", "abc");
    edit.SetGeometry(0, 0, 30, 14);
    uint32_t during = 0;
    // Draws from within the editor callback, the one moment when IsEditing() is true.
    edit.inPlaceEditor = [&](Frame&, const Point&, String&, int32_t, const String&, int32_t) {
        Picture p({30, 14}, 1.0f);
        DrawWindow(p, &edit);
        during = p.At(5, 5);
        // Cancelling keeps the test to the drawing: no commit follows.
        return false;
    };
    edit.BeginEdit();
    EXPECT_EQ(during, 0xFF000000u);  // the fresh picture's black: no background drawn
}

}  // namespace
}  // namespace UI
