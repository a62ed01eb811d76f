// The slider, the slider groups, the scrub text and the text popup menu, driven through the frame on the
// scripted window system (keys held through its key state, timers on its manual clock) with the numbers
// worked out by hand from each control's rules.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/native/a11y/accessibility_tree_test_support.h"
#include "ui/widgets/numeric/number_exchange.h"
#include "ui/widgets/numeric/numeric_test_support.h"
#include "ui/widgets/numeric/scrub_text.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "ui/widgets/numeric/text_popup_menu.h"
#include "vnbase/util/clipboard.h"

namespace UI {
namespace {

using Controller::FloatParamMemory;
using Testing::NumericFixture;

namespace Keys {
// Windows virtual-key codes, passed unchanged through Key() to the frame.
constexpr unsigned kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                   kDown = 40, kF2 = 113;
}
constexpr unsigned kCtrl = Modifier::kCtrl, kShift = Modifier::kShift;

// Keeps a null string apart from an empty one, so a comparison that fails on null says so in its
// message.
std::string Str(const String& s) { return s.IsNull() ? std::string("<null>") : s.Utf8(); }

// ==== slider ====================================================================================================

struct SliderTest : ::testing::Test, NumericFixture {
    // The last constructor argument picks the orientation: 0 for horizontal, 1 for vertical.
    Slider slider{frame, &root, "s", 0};
    std::vector<unsigned> moved;
    std::vector<std::pair<unsigned, int>> drags;
    std::vector<std::string> keySteps;
    int resets = 0;

    SliderTest() {
        // A width of 115 less the 15-pixel handle leaves a track of 100, so one pixel of pointer
        // travel is one position. With the left edge at 10, position p covers the frame pixels 10
        // + p to 24 + p, which is where the coordinates in the tests below come from.
        slider.SetGeometry(10, 10, 115, 15);
        slider.positionMovedByUser.Connect(slider, [this](unsigned p) { moved.push_back(p); });
        slider.relativeDrag.Connect(slider, [this](unsigned s, int d) { drags.push_back({s, d}); });
        slider.keyStep.Connect(slider, [this](bool up, checked_value<unsigned> size, bool) {
            // An invalid size stands for a jump to the end of the range. It is written as "unset"
            // because 0 is a real size, the one a Ctrl step carries.
            keySteps.push_back(std::string(up ? "up" : "down") + "," +
                               (size.IsValid() ? std::to_string(size.Value()) : std::string("unset")));
        });
        slider.resetRequested.Connect(slider, [this] { ++resets; });
    }
};

// A resize keeps the handle's share of the track and not its pixel: 37 of 100 becomes 74 of 200.
TEST_F(SliderTest, TrackFollowsTheSizeAndRescalesThePosition) {
    EXPECT_EQ(slider.GetTrackLength(), 100);
    slider.SetHandlePosition(37);
    slider.SetWidth(215);
    EXPECT_EQ(slider.GetTrackLength(), 200);
    EXPECT_EQ(slider.GetPosition(), 74);
    slider.SetHandlePosition(500);  // clamped to the track
    EXPECT_EQ(slider.GetPosition(), 200);

    // With a track of length 0 there is no share to carry over, so widening has to leave the
    // position at 0 and not divide by the old length.
    Slider empty(frame, &root, "e", 0);
    empty.SetGeometry(0, 0, 15, 15);  // track 0
    empty.SetWidth(115);
    EXPECT_EQ(empty.GetPosition(), 0);
    empty.SetGeometry(0, 0, 2, 15);  // below 3 pixels the track stays
    EXPECT_EQ(empty.GetTrackLength(), 100);
}

// The slider answers an assistive tool in positions. Its name is the window's name without the
// trailing "slider", and the child ids -14 and -15 yield the two ends of the range, 0 and 100. An
// action name is offered, yet performing it is answered with kMemberNotFound.
TEST_F(SliderTest, AnswersAsASliderOfItsPositionsAndTakesAPositionAsTheUsers) {
    using Native::AccessibilityServer;
    using Native::Testing::Answer;
    Slider amount(frame, &root, "Amount slider", 0);
    amount.SetGeometry(10, 40, 115, 15);  // 100 positions
    std::vector<unsigned> byUser;
    amount.positionMovedByUser.Connect(amount, [&](unsigned p) { byUser.push_back(p); });
    amount.SetHandlePosition(25);
    Native::Testing::AccessibleTree tree(*frame);
    const auto server = tree.Of(&amount);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetName), "Amount");
    EXPECT_EQ(Native::Testing::Number(*server, &AccessibilityServer::GetRole), Native::kRoleSlider);
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue), "25");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue, Native::Variant::Id(-14)), "0");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue, Native::Variant::Id(-15)), "100");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetKeyboardShortcut), "Enter");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetDefaultAction), "Edit");
    EXPECT_EQ(server->DoDefaultAction(Native::Variant::Self()), Native::kMemberNotFound);

    struct Case { const char* value; Native::ResultCode result; int32_t position; };
    // The rows run in order on one slider: the two refused values must leave the 37 that the first
    // row set. A fraction and a negative number are refused outright, while 500 is accepted and
    // limited to the track's 100.
    for (const Case c : {Case{"37", Native::kOk, 37}, Case{"3.5", Native::kInvalidArg, 37}, Case{"-1", Native::kInvalidArg, 37},
                         Case{"500", Native::kOk, 100}}) {
        SCOPED_TRACE(c.value);
        // Both records are emptied before the call, so the counts below belong to this row alone.
        tree.events.clear();
        byUser.clear();
        EXPECT_EQ(server->PutValue(Native::Variant::Self(), String(c.value)), c.result);
        EXPECT_EQ(amount.GetPosition(), c.position);
        // Taken as the user's move: the group above it hears of it, and so does the assistive tool.
        const bool taken = c.result == Native::kOk;
        EXPECT_EQ(byUser.size(), taken ? 1u : 0u);
        EXPECT_EQ(tree.events.size(), taken ? 1u : 0u);
        if (taken) {
            EXPECT_EQ(tree.events[0], std::make_pair(Native::kEventObjectValueChange, tree.Id(&amount)));
        }
    }
}

// A press beside the handle moves it until its last pixel lies under the pointer: 60 - 14 = 46.
// That grip of 14 pixels is then kept, so moving to 70 gives 56. The move's y of 40 is below the
// slider, which ends at 24, and still counts because the press captured the mouse.
TEST_F(SliderTest, PressJumpsTheHandleUnderThePointerAndDragsFollow) {
    slider.SetHandlePosition(0);
    EXPECT_TRUE(Press({10 + 60, 15}));
    EXPECT_EQ(slider.GetPosition(), 46);  // pixels 46 to 60 under the pointer's far edge
    EXPECT_EQ(moved, (std::vector<unsigned>{46}));
    EXPECT_EQ(frame->GetCaptureWindow(), &slider);
    EXPECT_EQ(frame->GetFocusWindow(), &slider);
    Move({10 + 70, 40});
    EXPECT_EQ(slider.GetPosition(), 56);
    Release({10 + 70, 40});
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);

    // A press on the handle keeps its offset: +10 pixels is +10 positions.
    Press({10 + 60, 15});
    Move({10 + 70, 15});
    EXPECT_EQ(slider.GetPosition(), 66);
    Move({10 + 400, 15});
    // The handle was gripped 4 pixels from its left edge (60 - 56), so the pointer asks for 400 -
    // 4 = 396 and gets the track's end.
    EXPECT_EQ(slider.GetPosition(), 100);
    Release({10 + 400, 15});
}

// With a sensitivity set, or with Ctrl held during the move, the slider leaves its handle alone
// and reports a start position and a signed count through relativeDrag. An owner can turn that
// count into steps finer than one position.
TEST_F(SliderTest, SensitivityAndControlTurnDragsIntoRelativeCounts) {
    ASSERT_TRUE(slider.SetProperty<checked_value<float>>("Sensitivity", 0.5f));
    slider.SetHandlePosition(20);
    Press({10 + 30, 15});  // on the handle (positions 20 .. 34)
    Move({10 + 50, 15});
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], (std::pair<unsigned, int>{20, 16}));  // (20 + 15 - 2) x 0.5, truncated
    EXPECT_EQ(slider.GetPosition(), 20);                       // the handle stays
    Release({10 + 50, 15});

    // An invalid sensitivity switches the scaling off again, so the relative drag that follows is
    // due to Ctrl on the move alone; the press itself carries no modifier.
    ASSERT_TRUE(slider.SetProperty<checked_value<float>>("Sensitivity", checked_value<float>::Invalid(0.0f)));
    drags.clear();
    Press({10 + 30, 15});
    Move({10 + 50, 15}, kCtrl);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], (std::pair<unsigned, int>{20, 18}));  // measured from the handle's near edge
    Release({10 + 50, 15});
}

// Alt turns the press into a reset request: the handle stays at 0 and the mouse is not captured.
// Shift added to Alt cancels that and the press drags as usual, jumping to 46, unless Ctrl is held
// as well.
TEST_F(SliderTest, AltPressesResetInsteadOfDragging) {
    struct Case { const char* name; bool alt, shift, ctrl; bool resets; };
    const Case cases[] = {
        {"alt", true, false, false, true},
        {"alt shift", true, true, false, false},
        {"alt shift ctrl", true, true, true, true},
        {"alt ctrl", true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resets = 0;
        slider.SetHandlePosition(0);
        // The modifiers are set on the scripted platform while Press passes none, so this holds
        // only if the slider asks for the key state and does not rely on the event's flags.
        platform.alt = c.alt;
        platform.shift = c.shift;
        platform.ctrl = c.ctrl;
        Press({10 + 60, 15});
        EXPECT_EQ(resets, c.resets ? 1 : 0);
        EXPECT_EQ(slider.GetPosition(), c.resets ? 0 : 46);
        EXPECT_EQ(frame->GetCaptureWindow(), c.resets ? nullptr : &slider);
        Release({10 + 60, 15});
    }
}

// Sizes are 0 with Ctrl, 1 plain and 2 with Shift; the page keys give 2 by themselves and keep it
// under Ctrl+Shift. Home and End carry no size. They follow the picture, so their direction
// depends on the orientation: Home goes down on a horizontal slider (to the left end) and up on a
// vertical one (to the top).
TEST_F(SliderTest, KeysStepBySize) {
    Slider vertical(frame, &root, "v", 1);
    vertical.SetGeometry(200, 10, 15, 100);
    struct Case { const char* name; Slider* target; unsigned key, mods; const char* step; };
    const Case cases[] = {
        {"right", &slider, Keys::kRight, 0, "up,1"},
        {"shift right", &slider, Keys::kRight, kShift, "up,2"},
        {"ctrl right", &slider, Keys::kRight, kCtrl, "up,0"},
        {"ctrl shift page down", &slider, Keys::kPageDown, kCtrl | kShift, "down,2"},
        {"page up", &slider, Keys::kPageUp, 0, "up,2"},
        {"left", &slider, Keys::kLeft, 0, "down,1"},
        {"down", &slider, Keys::kDown, 0, "down,1"},
        {"home", &slider, Keys::kHome, 0, "down,unset"},
        {"end", &slider, Keys::kEnd, 0, "up,unset"},
        {"home vertical", &vertical, Keys::kHome, 0, "up,unset"},
        {"end vertical", &vertical, Keys::kEnd, 0, "down,unset"},
    };
    // The fixture listens to its own slider only, so the vertical one needs this second
    // connection, which feeds the same list.
    vertical.keyStep.Connect(vertical, [this](bool up, checked_value<unsigned> size, bool) {
        keySteps.push_back(std::string(up ? "up" : "down") + "," +
                           (size.IsValid() ? std::to_string(size.Value()) : std::string("unset")));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keySteps.clear();
        frame->SetFocus(c.target);
        EXPECT_TRUE(Key(c.key, c.mods));
        EXPECT_EQ(keySteps, (std::vector<std::string>{c.step}));
    }
    frame->SetFocus(&slider);
    // A letter means nothing to the slider and has to come back as unhandled.
    EXPECT_FALSE(Key('A'));
}

TEST_F(SliderTest, StepAreasRepeatAfterHalfASecondThenEveryTenthOnTheClock) {
    // A slider without a usable track or handle, so a press can land only in one of the two
    // 10-pixel areas at its ends. With a width of 115 the increment area covers x = 105 to 114,
    // and the press at 112 falls into it.
    struct SteppedSlider : Slider {
        using Slider::Slider;
        // Rectangle edges are inclusive, so a right edge of -1 beside a left edge of 0 makes an
        // empty rectangle.
        Rect GetHitRect() const override { return {0, -1, 0, -1}; }
        bool IsOnHandle(const Point&) const override { return false; }
        Rect GetDecrementRect() const override { return Rect::FromXYWH(0, 0, 10, Height()); }
        Rect GetIncrementRect() const override { return Rect::FromXYWH(Width() - 10, 0, 10, Height()); }
    };
    SteppedSlider stepped(frame, &root, "stepped", 0);
    stepped.SetGeometry(0, 100, 115, 15);
    std::vector<std::string> steps;
    stepped.stepAreaStep.Connect(stepped, [&](bool up, int p, bool repeat) {
        steps.push_back(std::string(up ? "up " : "down ") + std::to_string(p) + (repeat ? " repeat" : ""));
    });
    // The repeats are driven by clock ticks, which bring no mouse position, so the platform's
    // cursor must stand where the press lands.
    platform.cursorInFrame = {112, 105};
    Press({112, 105});
    // The reported position follows the same rule as a jump of the handle: 112 - 14 = 98. The
    // first step comes with the press itself and is not marked as a repeat.
    EXPECT_EQ(steps, (std::vector<std::string>{"up 98"}));
    for (uint32_t t : {100u, 200u, 300u, 400u}) {  // nothing before 500 ms
        platform.now = t;
        fixture.canvas->OnTick();
    }
    EXPECT_EQ(steps.size(), 1u);
    platform.now = 500;
    fixture.canvas->OnTick();
    platform.now = 600;
    fixture.canvas->OnTick();
    platform.now = 700;
    fixture.canvas->OnTick();
    // The repeats step towards the pointer, which lies above the handle.
    EXPECT_EQ(steps, (std::vector<std::string>{"up 98", "up 98 repeat", "up 98 repeat", "up 98 repeat"}));
    Release({112, 105});
    // The next repeat would have been due at 800, so a timer that was still running would show up
    // here as a fifth step.
    platform.now = 1000;
    fixture.canvas->OnTick();
    EXPECT_EQ(steps.size(), 4u);  // the release stopped the timer
}

// Checks the list of characters handed to the inline editor for refusal. Tab and line feed are
// refused along with the blanks, although a control character such as 0x01 is let through.
// Fractions and superscripts count as numbers and pass. 0xFF is a letter, as 0xB5 is, but lies
// past the end of the list.
TEST_F(SliderTest, InlineEditRefusesLettersAndSymbolsButNotNumbers) {
    const std::vector<char32_t> refused = slider.GetInlineEditRefusedCharacters();
    const auto isRefused = [&](char32_t c) { return std::find(refused.begin(), refused.end(), c) != refused.end(); };
    struct Case { const char* name; char32_t c; bool refused; };
    const Case cases[] = {
        {"digit", '7', false}, {"comma", ',', false}, {"minus", '-', false}, {"point", '.', false},
        {"superscript two", 0xB2, false}, {"one half", 0xBD, false}, {"control", 0x01, false},
        {"soft hyphen (a format character)", 0xAD, false},
        {"letter", 'e', true}, {"capital", 'K', true}, {"blank", ' ', true}, {"tab", '\t', true},
        {"line feed", '\n', true}, {"no-break space", 0xA0, true}, {"underscore", '_', true},
        {"bracket", '(', true}, {"guillemet", 0xAB, true}, {"plus", '+', true}, {"dollar", '$', true},
        {"times", 0xD7, true}, {"degree", 0xB0, true}, {"micro", 0xB5, true}, {"y diaeresis stays outside", 0xFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRefused(c.c), c.refused);
    }
}

// The scripted editor answers at once, so by the time Key returns the edit has been opened,
// answered and reported. The slider does not interpret the text; it passes it on through
// readoutTextEntered.
TEST_F(SliderTest, InlineEditStartsFromTheReadoutAndReportsTheTypedText) {
    ScriptEditor(slider);
    std::vector<std::string> entered;
    slider.readoutTextEntered.Connect(slider, [&](const String& t) { entered.push_back(t.Utf8()); });
    slider.SetReadoutText(String("0.5"));
    typed = String("12.5");
    frame->SetFocus(&slider);
    Key(Keys::kF2);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(Str(edits[0].text), "0.5");
    EXPECT_EQ(edits[0].alignment, 0);
    EXPECT_EQ(entered, (std::vector<std::string>{"12.5"}));
    // A text set here takes precedence over the readout as the editor's starting text, which lets
    // the editor show more decimals than the readout does. Clearing the typed text makes the
    // scripted editor cancel, and a cancelled edit must report nothing.
    slider.inlineEditText = String("0.500");
    typed.reset();
    // The readout rectangle lies outside the slider's own; a double click there reaches the slider only
    // from an owner that forwards it.
    EXPECT_TRUE(slider.MouseDoubleClick({115 + 5 + 2, 7}, 0));
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(Str(edits[1].text), "0.500");
    EXPECT_EQ(entered.size(), 1u);  // cancelled
}

// The readout is a child of the slider's parent, so its rectangle is in the parent's coordinates:
// 5 pixels right of the slider's 10 + 115, and centred on its middle row, 10 + 7.
TEST_F(SliderTest, ReadoutSitsBesideAndFollowsItsSwitch) {
    slider.SetReadoutText(String("0.5"));
    Text& readout = slider.GetReadout();
    EXPECT_EQ(readout.GetParent(), &root);
    EXPECT_EQ(readout.GetRect().left, 10 + 115 + 5);
    EXPECT_EQ(readout.GetRect().top, 10 + 7 - readout.Height() / 2);
    ASSERT_TRUE(slider.SetProperty<HAlignment>("Readout Horizontal Alignment", HAlignment::Right));
    // The anchor at 130 stays where it was; under right alignment it becomes the text's right edge
    // instead of its left one.
    EXPECT_EQ(readout.GetRect().right, 10 + 115 + 5);
    ASSERT_TRUE(slider.SetProperty<bool>("Readout Visible", false));
    EXPECT_FALSE(readout.IsVisible());
    ASSERT_TRUE(slider.SetProperty<bool>("Readout Visible", true));
    EXPECT_TRUE(readout.IsVisible());
}

// ==== slider group ==============================================================================================

struct GroupTest : ::testing::Test, NumericFixture {
    // Declared before the group, and so destroyed after it, because the group holds a pointer to
    // this parameter.
    FloatParamMemory param{0.0f, {0.0f, 1.0f}, String("")};
    std::unique_ptr<SimpleSliderGroup> group;
    std::vector<std::string> undo;

    GroupTest() { Make(0.0f, 1.0f, 0.0f); }

    // A horizontal group whose track has exactly 100 positions.
    void Make(float lo, float hi, float value, float defaultValue = 0.0f) {
        // The old group goes first. Otherwise it would react to the new range and value, and its
        // windows would stand beside those of the new group until the assignment.
        group.reset();
        param.SetRange({lo, hi});
        param.SetDefault(defaultValue);
        param.SetValue(value);
        group = std::make_unique<SimpleSliderGroup>(frame, &root, "Gain", String("Gain"), 0, &param);
        // The handle at position p covers the frame pixels 100 + p to 114 + p, in the rows 50 to
        // 70. The pointer coordinates in the tests are written as 100 plus an offset into the
        // group, with 60 as the middle row.
        group->SetGeometry(100, 50, 115, 21);
        group->undoTextSignal.Connect(*group, [this](const String& t) { undo.push_back(t.Utf8()); });
        // Cleared last, so a test sees the undo texts of its own actions and none left from an
        // earlier group.
        undo.clear();
    }
    Slider& SliderOf() { return *group->GetSlider(); }
    std::string Readout() { return Str(SliderOf().GetReadout().GetText()); }
    // A failed ASSERT in here leaves this helper but not the test that called it, which then runs
    // on with the properties as they were.
    void Undo(const char* prefix, const char* units) {
        ASSERT_TRUE(group->SetProperty<String>("UndoPrefix", String(prefix)));
        ASSERT_TRUE(group->SetProperty<String>("UndoUnits", String(units)));
    }
};

TEST_F(GroupTest, HandleAndReadoutFollowTheController) {
    EXPECT_EQ(SliderOf().GetTrackLength(), 100);
    param.SetValue(0.3f);
    EXPECT_EQ(SliderOf().GetPosition(), 30);
    EXPECT_EQ(Readout(), "0.3");  // one decimal by default
    EXPECT_EQ(group->GetClassName(), String("SliderGroup"));
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
    int userChanges = 0;
    group->userValueChanged.Connect(*group, [&] { ++userChanges; });
    param.SetValue(0.5f);
    EXPECT_EQ(userChanges, 0);  // moving the handle from the controller's side is no user change
    // Asking for the value the parameter already holds is no change, so no signal follows. NaN is
    // turned away before it reaches the parameter, which keeps its 0.5.
    group->ChangeValue(0.5f);
    EXPECT_EQ(userChanges, 0);
    group->ChangeValue(NAN);
    EXPECT_EQ(param.GetValue(), 0.5f);
}

// The undo text is held back until the button is released, so one drag makes one entry however
// many moves it has. The handle is gripped at its last pixel, so the pointer at 104 means position
// 90, and -60 + 0.9 x 60 = -6.
TEST_F(GroupTest, DragNamesTheEditOnceAtReleaseAndNotForADragBack) {
    Make(-60.0f, 0.0f, -30.0f);
    Undo("Gain", " dB");
    const int y = 60;
    Press({100 + 64, y});  // the handle at 50 covers 50 .. 64
    Move({100 + 104, y});
    EXPECT_FLOAT_EQ(param.GetValue(), -6.0f);
    EXPECT_TRUE(undo.empty());
    Release({100 + 104, y});
    EXPECT_EQ(undo, (std::vector<std::string>{"Gain: -6.0 dB"}));
    // The handle now covers 90 to 104. The drag goes out to the track's end and comes back to
    // where it began, and since the value ends unchanged no entry is added.
    Press({100 + 104, y});
    Move({100 + 120, y});
    Move({100 + 104, y});
    Release({100 + 104, y});
    EXPECT_EQ(undo.size(), 1u);
    // Without the readout visible the value is formatted with the readout decimals.
    group->SetReadoutVisible(false);
    group->EmitUndoText();
    EXPECT_EQ(undo.back(), "Gain: -6.0 dB");
    // An empty prefix turns undo texts off: the count stays at 2, one from the drag and one from
    // the explicit call above.
    Undo("", " dB");
    group->EmitUndoText();
    EXPECT_EQ(undo.size(), 2u);
}

// The press before a drag stores the current value, and Shift+press exchanges the stored value
// with the current one, so two of them in a row cancel out. The handle is gripped at its pixel 10
// and released at 30, which is position 20 or 0.2. The drag and the two swaps make three undo
// entries.
TEST_F(GroupTest, ShiftPressSwapsWithThePreviousValue) {
    Undo("Gain", "");
    Press({100 + 10, 60});  // on the handle at 0
    Move({100 + 30, 60});
    Release({100 + 30, 60});
    EXPECT_FLOAT_EQ(param.GetValue(), 0.2f);
    EXPECT_TRUE(group->MouseDown({1, 1}, kShift));
    EXPECT_FLOAT_EQ(param.GetValue(), 0.0f);
    EXPECT_TRUE(group->MouseDown({1, 1}, kShift));
    EXPECT_FLOAT_EQ(param.GetValue(), 0.2f);
    EXPECT_EQ(undo.size(), 3u);
    // Returning false leaves the event unclaimed, although the value has been stored for a later
    // swap.
    EXPECT_FALSE(group->MouseDown({1, 1}, 0));  // a plain press only remembers
}

TEST_F(GroupTest, SnapFineDragResetAndScaleType) {
    Make(0.0f, 10.0f, 0.0f, 5.0f);
    ASSERT_TRUE(group->SetProperty<bool>("Snap To Integer", true));
    // Position 24 of 100 on a range of 0 to 10 is 2.4, which snaps to 2. The handle then has to be
    // sent back from 24 to 20 so that it agrees with the stored value.
    SliderOf().SetHandlePosition(24);  // worth 2.4
    EXPECT_FLOAT_EQ(param.GetValue(), 2.0f);
    EXPECT_EQ(SliderOf().GetPosition(), 20);
    ASSERT_TRUE(group->SetProperty<bool>("Snap To Integer", false));

    Make(0.0f, 1.0f, 0.5f, 0.3f);
    // A count is a tenth of the decade of one position, here 0.001, so 3 counts make 0.503. The
    // counts are taken from the given start position and not from the current value, which is why
    // -20 below gives 0.5 - 0.02 = 0.48 and not 0.483.
    group->FineStep(50, 3);  // one position is worth 0.01, whose decade is -2
    EXPECT_NEAR(param.GetValue(), 0.503f, 1e-6f);
    group->FineStep(50, -20);
    EXPECT_NEAR(param.GetValue(), 0.48f, 1e-6f);

    Undo("Mix", "");
    int restored = 0;
    // The signal hands over the group that was reset; the comparison adds 1 only if it is this
    // one.
    group->defaultRestored.Connect(*group, [&](SliderGroup* g) { restored += g == group.get(); });
    // A double click on the track, away from the handle at 48, brings back the parameter's default
    // of 0.3 and counts as one named edit.
    DoubleClick({100 + 5, 60});
    EXPECT_FLOAT_EQ(param.GetValue(), 0.3f);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(undo, (std::vector<std::string>{"Mix: 0.3"}));

    // The scale type moves the handle, not the value or the readout.
    Make(20.0f, 20000.0f, 632.456f);
    const std::string before = Readout();
    EXPECT_EQ(SliderOf().GetPosition(), 3);
    ASSERT_TRUE(group->SetProperty<SliderScaleType>("Scale Type", SliderScaleType::Log));
    EXPECT_EQ(SliderOf().GetPosition(), 50);
    EXPECT_FLOAT_EQ(param.GetValue(), 632.456f);
    EXPECT_EQ(Readout(), before);
}

// The labels are children of the root window and not of the group, so the group's alpha of 120
// does not reach them and they carry a dimming of their own, 90. The slider is disabled along with
// its group.
TEST_F(GroupTest, DisablingDimsTheGroupAndItsLabels) {
    group->SetEnabled(false);
    EXPECT_EQ(group->GetGroupAlpha(), 120);
    EXPECT_EQ(group->GetLabelWindow()->GetGroupAlpha(), 90);
    EXPECT_EQ(group->GetUnitLabel()->GetGroupAlpha(), 90);
    EXPECT_FALSE(SliderOf().IsEnabled());
    group->SetEnabled(true);
    EXPECT_EQ(group->GetGroupAlpha(), 255);
    EXPECT_EQ(group->GetLabelWindow()->GetGroupAlpha(), 255);
}

TEST_F(GroupTest, OrientationResetsToTheLayoutSizes) {
    // Turning the group drops its 115 x 21 size for 50 x 50, and the slider inside must be
    // stretched to match. Nothing is locked by this, as the width check below shows.
    ASSERT_TRUE(group->SetProperty<SliderOrientation>("Orientation", SliderOrientation::Vertical));
    EXPECT_TRUE(SliderOf().IsVertical());
    EXPECT_EQ(group->Width(), 50);
    EXPECT_EQ(group->Height(), 50);
    EXPECT_EQ(SliderOf().Width(), 50);  // the group's layout fills it again
    EXPECT_FALSE(group->IsWidthFixed());

    // A slider whose height is locked hands the lock to its group, which keeps it through the reset.
    SliderOf().SetFixedHeight(30);
    ASSERT_TRUE(group->SetProperty<SliderOrientation>("Orientation", SliderOrientation::Horizontal));
    EXPECT_TRUE(group->IsHeightFixed());
    EXPECT_FALSE(group->IsWidthFixed());
    EXPECT_EQ(group->Width(), 50);
    EXPECT_EQ(group->Height(), 30);
}

// Label, unit label and readout are registered with the root window, so removing the group's own
// window would not take them along. The group has to delete them, including the second label that
// a line break in the text creates; the empty child list proves it.
TEST_F(GroupTest, DeletingTheGroupDeletesItsLabels) {
    const std::size_t before = root.GetChildren().size();
    ASSERT_TRUE(group->SetProperty<String>("Label", String("Two\nlines")));
    EXPECT_EQ(root.GetChildren().size(), before + 1);
    EXPECT_EQ(before, 4u);  // the group, its label, its unit label and the slider's readout
    group.reset();
    EXPECT_TRUE(root.GetChildren().empty());
}

// One key step from 50 on a range of 0 to 100. Without a fixed delta the step comes from the
// magnitude and the decimals of the readout.
struct KeyCase {
    const char* name;
    unsigned decimals;
    std::optional<float> fixedDelta;
    unsigned magnitude;
    bool up;
    float expected;
};

// The step is ten to the power of magnitude minus decimals: magnitude 2 at 1 decimal is 10, so 50
// becomes 60; magnitude 1 at 2 decimals is 0.1, so a step down gives 49.9. A fixed delta replaces
// this altogether, which is why 0.25 is applied at magnitude 2 and at magnitude 0 alike.
const KeyCase kKeyCases[] = {
    {"magnitude 0 at 1 decimal", 1, {}, 0, true, 50.1f},
    {"magnitude 1 at 1 decimal", 1, {}, 1, true, 51.0f},
    {"magnitude 2 at 1 decimal", 1, {}, 2, true, 60.0f},
    {"magnitude 0 at 2 decimals", 2, {}, 0, true, 50.01f},
    {"magnitude 1 at 2 decimals", 2, {}, 1, false, 49.9f},
    {"magnitude 2 at 2 decimals", 2, {}, 2, false, 49.0f},
    {"fixed delta", 1, 0.25f, 2, true, 50.25f},
    {"fixed delta down", 1, 0.25f, 0, false, 49.75f},
};

TEST_F(GroupTest, KeysStepByPowersOfTenOfTheDecimals) {
    for (const auto& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        Make(0.0f, 100.0f, 50.0f);
        ASSERT_TRUE(group->SetProperty<unsigned>("Num Readout Decimals", c.decimals));
        if (c.fixedDelta) {
            ASSERT_TRUE(group->SetProperty<checked_value<float>>("Fixed Key Adjust Delta", *c.fixedDelta));
        }
        group->StepByKey(c.up, c.magnitude);
        EXPECT_NEAR(param.GetValue(), c.expected, 1e-4f);
        // No key is released in this test, so the gesture that StepByKey opened is closed by hand
        // before the next round destroys the group.
        group->EndKeyGesture();
    }
    // An invalid magnitude jumps to the end of the range in the given direction. The group of the
    // last row is still in use, so this also shows that the jump goes past a fixed delta of 0.25.
    group->StepByKey(true, checked_value<unsigned>::Invalid(0));
    EXPECT_FLOAT_EQ(param.GetValue(), 100.0f);
    group->StepByKey(false, checked_value<unsigned>::Invalid(0));
    EXPECT_FLOAT_EQ(param.GetValue(), 0.0f);
}

// Checks how key steps are bracketed for the parameter's owner. The repeats share one open bracket
// instead of opening their own, so a held key is one edit.
TEST_F(GroupTest, AHeldKeyIsOneGestureNamedAtRelease) {
    struct CountingParam : FloatParamMemory {
        using FloatParamMemory::FloatParamMemory;
        int begins = 0, ends = 0;
        void BeginEdit() override { ++begins; }
        void EndEdit() override { ++ends; }
    } counted(0.0f, {0.0f, 100.0f}, String(""));
    counted.SetValue(50.0f);
    // Setting the start value may have opened and closed an edit, so the counters are zeroed
    // before the keys are pressed.
    counted.begins = counted.ends = 0;
    group->SetController(&counted);
    Undo("Gain", "");
    frame->SetFocus(group.get());  // the focus goes to the slider
    ASSERT_EQ(frame->GetFocusWindow(), &SliderOf());
    Key(Keys::kRight);
    Key(Keys::kRight, 0, true);
    Key(Keys::kLeft, 0, true);
    Key(Keys::kLeft, 0, true);
    // Two steps of 0.1 up and two down return to the start.
    EXPECT_FLOAT_EQ(counted.GetValue(), 50.0f);
    // The first step brackets itself, then the grab holds one bracket open for the repeats.
    EXPECT_EQ(counted.begins, 2);
    EXPECT_EQ(counted.ends, 1);
    KeyRelease(Keys::kLeft);
    EXPECT_EQ(counted.ends, 2);
    // Ending where it started is still a named gesture.
    EXPECT_EQ(undo, (std::vector<std::string>{"Gain: 50.0"}));
    // The counting parameter is a local and dies before the fixture's group, so the group must let
    // go of it here.
    group->SetController(nullptr);
}

// Steps are taken in the units the readout shows. At one decimal, magnitude 1 is worth 1.0, so
// going up from 1 gives 2, 3 and 4. Going down steps the reciprocal instead: 1/2, 1/3 and 1/4,
// shown in parentheses. Three steps therefore reach either end of the range from 0.25 to 4.
TEST_F(GroupTest, RatioStepsWalkASymmetricSpaceAndReadAsReciprocals) {
    Make(0.25f, 4.0f, 1.0f);
    ASSERT_TRUE(group->SetProperty<SliderScaleType>("Scale Type", SliderScaleType::RatioLog));
    std::vector<std::string> up, down;
    for (int i = 0; i < 3; ++i) {
        group->StepByKey(true, 1u);
        up.push_back(Readout());
    }
    param.SetValue(1.0f);
    for (int i = 0; i < 3; ++i) {
        group->StepByKey(false, 1u);
        down.push_back(Readout());
    }
    EXPECT_EQ(up, (std::vector<std::string>{"2.0", "3.0", "4.0"}));
    EXPECT_EQ(down, (std::vector<std::string>{"(2.0)", "(3.0)", "(4.0)"}));
    EXPECT_FLOAT_EQ(param.GetValue(), 0.25f);
    group->EndKeyGesture();
}

// A notch is a delta of 120 and is worth 1; Ctrl makes it 0.1 and Shift 10. In the row "ratio ctrl
// down" the readout's reciprocal moves and not the value: 0.5 reads as (2.0), one fine step
// further down is (2.1), and the parameter gets 1 / 2.1.
TEST_F(GroupTest, WheelStepsOneUnitOfTheReadoutPerNotch) {
    struct Case { const char* name; SliderScaleType type; float from; int delta; unsigned mods; float expected; };
    const Case cases[] = {
        {"notch", SliderScaleType::Linear, 50, 120, 0, 51},
        {"ctrl", SliderScaleType::Linear, 50, 120, kCtrl, 50.1f},
        {"shift", SliderScaleType::Linear, 50, -120, kShift, 40},
        {"ratio ctrl down", SliderScaleType::RatioLinear, 0.5f, -120, kCtrl, 1.0f / 2.1f},
        {"ratio up", SliderScaleType::RatioLinear, 0.5f, 120, 0, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ratio = c.type == SliderScaleType::RatioLinear;
        Make(ratio ? 0.25f : 0.0f, ratio ? 4.0f : 100.0f, c.from);
        ASSERT_TRUE(group->SetProperty<SliderScaleType>("Scale Type", c.type));
        Undo("W", "");
        // Over the slider, which leaves the wheel to its group.
        EXPECT_TRUE(frame->HandleMouse(MouseEvent::kWheel, {100 + 20, 60}, c.mods, 0, static_cast<float>(c.delta)));
        EXPECT_NEAR(param.GetValue(), c.expected, 1e-5f);
        EXPECT_EQ(undo.size(), 1u);  // each notch is an edit of its own
    }
}

// One readout to be formatted: the parameter's range and value, the options that shape the text,
// and the text they give.
struct ReadoutCase {
    const char* name;
    float lo, hi, value;
    unsigned decimals;
    bool autoAdjust;
    float scaleAmount;
    SliderScaleType type;
    const char* expected;
};

// The scale amount multiplies what is shown, so 0.25 at 100 reads 25.0, but ratio types leave it
// out. Automatic decimals start from the given number at the top of the range and add one as the
// value shrinks. 5 on a range up to 100 gets no more than that one extra, and a value next to zero
// collapses to a bare 0.
const ReadoutCase kReadoutCases[] = {
    {"one decimal", 0, 10, 3, 1, false, 1, SliderScaleType::Linear, "3.0"},
    {"never minus zero", -1, 1, -0.04f, 1, false, 1, SliderScaleType::Linear, "0.0"},
    {"scale amount", 0, 1, 0.25f, 1, false, 100, SliderScaleType::Linear, "25.0"},
    {"ratio below one", 0.5f, 2, 0.5f, 1, false, 1, SliderScaleType::RatioLinear, "(2.0)"},
    {"ratio above one", 0.5f, 2, 1.5f, 1, false, 1, SliderScaleType::RatioLinear, "1.5"},
    {"ratio ignores the scale amount", 0.5f, 2, 2, 1, false, 100, SliderScaleType::RatioLinear, "2.0"},
    {"auto at the top", 0, 100, 100, 1, true, 1, SliderScaleType::Linear, "100.0"},
    {"auto a decade down", 0, 100, 50, 1, true, 1, SliderScaleType::Linear, "50.00"},
    {"auto capped", 0, 100, 5, 1, true, 1, SliderScaleType::Linear, "5.00"},
    {"auto near zero", 0, 100, 0.000001f, 1, true, 1, SliderScaleType::Linear, "0"},
};

TEST_F(GroupTest, ReadoutFormatsTheValue) {
    for (const auto& c : kReadoutCases) {
        SCOPED_TRACE(c.name);
        // The value is already in place before the options are set, so the expected text appears
        // only if setting an option rewrites the readout by itself.
        Make(c.lo, c.hi, c.value);
        ASSERT_TRUE(group->SetProperty<SliderScaleType>("Scale Type", c.type));
        ASSERT_TRUE(group->SetProperty<float>("Readout Scale Amount", c.scaleAmount));
        ASSERT_TRUE(group->SetProperty<bool>("Auto-adjust Readout Decimals", c.autoAdjust));
        ASSERT_TRUE(group->SetProperty<unsigned>("Num Readout Decimals", c.decimals));
        EXPECT_EQ(Readout(), c.expected);
    }
    Make(0, 10, 3);
    ASSERT_TRUE(group->SetProperty<unsigned>("Num Readout Decimals", 26u));
    param.SetValue(7);
    EXPECT_EQ(Readout(), "3.0");  // beyond 25 decimals the text is left alone
    ASSERT_TRUE(group->SetProperty<unsigned>("Inline Edit Decimal Precision", 3u));
    ASSERT_TRUE(group->SetProperty<unsigned>("Num Readout Decimals", 1u));
    // The parameter was at 7 all along while the readout stood still. Going back to a valid number
    // of decimals refreshes the texts, and the edit text uses its own precision of 3.
    EXPECT_EQ(Str(*SliderOf().inlineEditText), "7.000");

    // Options only code sets: the sign, and the digit limits that take decimals away.
    Make(-1000, 1000, 12.7f);
    ASSERT_TRUE(group->SetProperty<unsigned>("Num Readout Decimals", 2u));
    // A plain field, not a property: assigning it triggers nothing, so UpdateReadout has to be
    // called, here and after the digit limits below.
    group->showPlusSign = true;
    group->UpdateReadout();
    EXPECT_EQ(Readout(), "+12.70");
    group->maxTotalDigits = 3;  // "13" has two digits: one decimal left
    group->UpdateReadout();
    EXPECT_EQ(Readout(), "+12.7");
    group->maxTotalDigits.reset();
    // 12.7 has two integer digits against a limit of one. The decimals are given up, but the
    // integer part is not cut: the value is rounded to +13.
    group->maxIntegerDigits = 1;
    group->UpdateReadout();
    EXPECT_EQ(Readout(), "+13");
}

// Names are read in any case but written back in one fixed spelling, so a round trip brings
// "VERTICAL" back as "Vertical".
TEST_F(GroupTest, EnumerationTypesReadTheirItemNamesInAnyCase) {
    Util::PropertySerializer& serializer = fixture.canvas->GetSerializer();
    struct Case { const char* type; const char* text; std::any value; const char* written; };
    const Case cases[] = {
        {"Font", "DEFAULTFONT_MONOSPACE", uint32_t{16}, "DEFAULTFONT_MONOSPACE"},
        {"Font", "defaultfont_normal", uint32_t{0}, "DEFAULTFONT_NORMAL"},
        {"Scale Type", "ratio - log", SliderScaleType::RatioLog, "Ratio - Log"},
        {"Orientation", "VERTICAL", SliderOrientation::Vertical, "Vertical"},
        {"HAlignment", "Center", HAlignment::Center, "Center"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto* type = serializer.FindType(c.type);
        ASSERT_NE(type, nullptr);
        const auto parsed = type->deserializer(c.text, std::any());
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(type->serializer(parsed->value, std::any()), std::optional<std::string>(c.written));
        // std::any values cannot be compared directly. Serializing the expected constant to the
        // same text shows that the parsed item and the constant agree.
        EXPECT_EQ(type->serializer(c.value, std::any()), std::optional<std::string>(c.written));
    }
    EXPECT_FALSE(serializer.FindType("Scale Type")->deserializer("Logarithmic", std::any()).has_value());
}

// A text typed into the readout and the parameter value it must lead to.
struct TypedCase {
    const char* name;
    float lo, hi;
    SliderScaleType type;
    float scaleAmount;
    const char* text;
    float expected;  ///< the start value 0.75 when nothing changes
};

// Typed text is read in the units of the readout: with a scale amount of 100, "50" means 0.5. For
// ratio types "(2)" and "-2" both mean 1/2. When the range has nothing above zero, a missing minus
// sign is supplied, so "6" gives -6; a range that crosses zero takes the number as typed. Values
// beyond the range are limited to it.
const TypedCase kTypedCases[] = {
    {"plain", 0, 1, SliderScaleType::Linear, 1, "0.5", 0.5f},
    {"trimmed", 0, 1, SliderScaleType::Linear, 1, "  0.25 ", 0.25f},
    {"limited", 0, 1, SliderScaleType::Linear, 1, "7", 1.0f},
    {"scale amount", 0, 1, SliderScaleType::Linear, 100, "50", 0.5f},
    {"ratio parenthesised", 0.5f, 2, SliderScaleType::RatioLinear, 1, "(2)", 0.5f},
    {"ratio negative", 0.5f, 2, SliderScaleType::RatioLinear, 1, "-2", 0.5f},
    {"ratio plain", 0.5f, 2, SliderScaleType::RatioLinear, 1, "2", 2.0f},
    {"range below zero", -60, 0, SliderScaleType::Linear, 1, "6", -6.0f},
    {"range below zero, negative", -60, 0, SliderScaleType::Linear, 1, "-6", -6.0f},
    {"range across zero", -60, 10, SliderScaleType::Linear, 1, "6", 6.0f},
    // Nothing that is no number reaches the controller.
    {"letters", 0, 1, SliderScaleType::Linear, 1, "abc", 0.75f},
    {"nan", 0, 1, SliderScaleType::Linear, 1, "nan", 0.75f},
    {"inf", 0, 1, SliderScaleType::Linear, 1, "inf", 0.75f},
    {"empty parentheses", 0.5f, 2, SliderScaleType::RatioLinear, 1, "()", 0.75f},
};

TEST_F(GroupTest, TypedTextBecomesTheValue) {
    for (const auto& c : kTypedCases) {
        SCOPED_TRACE(c.name);
        Make(c.lo, c.hi, 0.75f);
        ASSERT_TRUE(group->SetProperty<SliderScaleType>("Scale Type", c.type));
        ASSERT_TRUE(group->SetProperty<float>("Readout Scale Amount", c.scaleAmount));
        Undo("P", "");
        group->SetValueFromText(String(c.text));
        EXPECT_FLOAT_EQ(param.GetValue(), c.expected);
        // An expected value of 0.75 doubles as the mark for a refused text, which must leave no
        // undo entry. A row whose accepted result is 0.75 would break this check.
        EXPECT_EQ(undo.size(), c.expected == 0.75f ? 0u : 1u);
    }
    // The previous value is the one before the typing.
    Make(0, 1, 0.75f);
    group->SetValueFromText(String("0.5"));
    EXPECT_TRUE(group->MouseDown({1, 1}, kShift));
    EXPECT_FLOAT_EQ(param.GetValue(), 0.75f);
}

// The readout lies outside the group's rectangle, so the press uses the readout's own position in
// the frame. One click runs the whole chain: the editor opens, the scripted answer is reported by
// the slider, and the group parses it into the parameter.
TEST_F(GroupTest, InlineEditOfTheReadoutSetsTheValue) {
    ScriptEditor(SliderOf());
    typed = String("0.4");
    Press({SliderOf().GetReadout().GetFrameRect().left + 1, SliderOf().GetReadout().GetFrameRect().top + 1});
    ASSERT_EQ(edits.size(), 1u);  // one click on the readout opens the editor
    EXPECT_FLOAT_EQ(param.GetValue(), 0.4f);
}

TEST_F(GroupTest, MinusInfinityMinimumReadsAndTypesAsInf) {
    // A parameter whose lowest value, -96, stands for silence. The group has to show that value as
    // "-Inf" and accept the same word in return, whatever its case or surrounding blanks.
    struct LevelParam : FloatParamMemory {
        using FloatParamMemory::FloatParamMemory;
        bool MinimumIsMinusInfinity() const override { return true; }
    } level(0.0f, {-96.0f, 12.0f}, String("dB"));
    group->SetController(&level);
    level.SetValue(-96.0f);
    EXPECT_EQ(Readout(), "-Inf");
    EXPECT_EQ(SliderOf().GetPosition(), 0);
    for (const char* text : {"-inf", " -INF ", "-Inf"}) {
        SCOPED_TRACE(text);
        // Moved away from the minimum first; otherwise a text that was ignored would pass the
        // check unnoticed.
        level.SetValue(0.0f);
        group->SetValueFromText(String(text));
        EXPECT_EQ(level.GetValue(), -96.0f);
    }
    level.SetValue(0.0f);
    // The range from -96 to 12 crosses zero, so the sign of -3.5 has to survive the trip through
    // the text.
    group->SetValue(-3.5f);  // through the text parser
    EXPECT_FLOAT_EQ(level.GetValue(), -3.5f);
    group->StepByKey(false, 1u);
    level.SetValue(-96.0f);
    group->StepByKey(false, 1u);  // at the fixed end a step down does nothing
    EXPECT_EQ(level.GetValue(), -96.0f);
    // The parameter is a local of this test, and the group outlives it, so the pointer is
    // withdrawn here.
    group->SetController(nullptr);
}

// An element that can replace its enumeration parameter, as a rebuild does.
struct Element : Controller::KVCObject, Controller::KeyValueCoding {
    std::unique_ptr<Controller::EnumParamMemory> mode;
    void Rebuild(std::vector<String> names) {
        // The old parameter is destroyed before its successor is built, so there is a moment in
        // which nothing is found under the key.
        mode.reset();
        mode = std::make_unique<Controller::EnumParamMemory>(std::move(names));
    }
    std::any ValueForKey(const String& key) override {
        // std::any is read back by the exact type that was stored, so the pointer is converted to
        // the base class before it goes in. Without a parameter the result is an empty std::any.
        if (key == "mode" && mode) return static_cast<Controller::KVCObject*>(mode.get());
        return {};
    }
};

// The parameter's value selects a name: 1 is the second entry, "Low". Typed names are matched
// without regard to case, and an unknown one such as "medium" leaves the value alone. After each
// rebuild the path must be looked up again, and when it leads nowhere the readout falls back to
// numbers.
TEST_F(GroupTest, EnumReadoutFollowsAReplacedParameter) {
    Element element;
    element.Rebuild({String("Off"), String("Low"), String("High")});
    fixture.canvas->SetKeyValueChild("element", static_cast<Controller::KeyValueCoding*>(&element));
    Make(0, 2, 1);
    ASSERT_TRUE(group->SetProperty<String>("Readout Enum Controller", String("element.mode")));
    EXPECT_EQ(Readout(), "Low");
    group->SetValueFromText(String("HIGH"));
    EXPECT_EQ(param.GetValue(), 2.0f);
    EXPECT_EQ(Readout(), "High");
    group->SetValueFromText(String("medium"));
    EXPECT_EQ(param.GetValue(), 2.0f);

    element.Rebuild({String("Zero"), String("One"), String("Two")});  // the old parameter is gone
    param.SetValue(1.0f);
    EXPECT_EQ(Readout(), "One");
    element.mode.reset();
    param.SetValue(0.0f);
    EXPECT_EQ(Readout(), "0.0");  // nothing at the path: numbers
}

// Copying must offer both forms at once: 0.5f is 0x3F000000, stored lowest byte first, and the
// text has five decimals whatever the readout shows.
TEST_F(GroupTest, ClipboardCarriesTheFloatAndItsText) {
    param.SetValue(0.5f);
    group->RunMenuCommand(SliderGroup::kCopy);
    const uint32_t format = group->GetClipboardFormat();
    EXPECT_EQ(Util::Clipboard::GetData(nullptr, format, 100), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(Str(Util::Clipboard::GetText(nullptr, 1000)), "0.50000");
    EXPECT_EQ(format, Util::Clipboard::RegisterFormat(String("Velnora_Audio_SliderValue")));

    struct Case { const char* name; std::vector<uint8_t> bytes; const char* text; std::optional<float> value; };
    const float nan = NAN;
    std::vector<uint8_t> nanBytes(4);
    std::memcpy(nanBytes.data(), &nan, 4);
    // The bytes 00 00 80 3E are 0.25f, and the fifth byte is ignored. Two bytes are too few, and
    // the text "0.7" beside them is not used as a substitute. The two oversized rows are one past
    // their limits: 10001 bytes against 10000 and 1001 characters against 1000.
    const Case cases[] = {
        {"private wins over text", {0x00, 0x00, 0x80, 0x3E, 0x55}, "0.7", 0.25f},
        {"two private bytes", {0x00, 0x3F}, "0.7", std::nullopt},
        {"private not a number", nanBytes, "", std::nullopt},
        {"private too long", std::vector<uint8_t>(10001, 0), "", std::nullopt},
        {"text number", {}, "0.25", 0.25f},
        {"text negative", {}, "-3", -3.0f},
        {"text letters", {}, "abc", std::nullopt},
        {"text nan", {}, "nan", std::nullopt},
        {"empty", {}, "", std::nullopt},
        {"text too long", {}, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null text marks the row that needs more characters than a literal should hold; it gets
        // 1001 ones instead.
        const String text = c.text != nullptr ? String(c.text) : String(std::string(1001, '1'));
        // A row without bytes must not offer the private format, because its mere presence keeps
        // the text from being read.
        Util::Clipboard::SetData(nullptr, c.bytes.empty() ? std::nullopt : std::optional<uint32_t>(format), c.bytes, text);
        EXPECT_EQ(group->ClipboardValue(), c.value);
        param.SetValue(0.75f);
        group->RunMenuCommand(SliderGroup::kPaste);
        // ClipboardValue reports the number as found, and the limit is applied on pasting: -3 is
        // returned as it is, but the parameter gets 0. A refused paste leaves the 0.75 set just
        // before.
        EXPECT_FLOAT_EQ(param.GetValue(), c.value ? std::clamp(*c.value, 0.0f, 1.0f) : 0.75f);
    }
}

// The group has no menu of its own. It looks for the one installed in its frame, refills it on
// each right press and returns false when there is none. Having built a menu is not enough;
// InstallInFrame is what makes it findable.
TEST_F(GroupTest, RightClickOpensTheFramesMenuWhenThereIsOne) {
    EXPECT_FALSE(RightPress({100 + 20, 60}));  // no frame in this system holds a menu
    TextPopupMenu menu(frame, nullptr, "menu");
    menu.InstallInFrame();
    // The Paste entry depends on the clipboard, so a readable number is put there first. With
    // "abc" further down the menu shrinks to two entries, and Edit moves up to index 1.
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("0.25"));
    EXPECT_TRUE(RightPress({100 + 20, 60}));
    ASSERT_EQ(menu.GetItems().size(), 3u);
    EXPECT_TRUE(menu.IsShown());
    EXPECT_EQ(menu.GetRect().left, 120);
    std::vector<std::string> items;
    for (const auto& item : menu.GetItems()) items.push_back(static_cast<Text&>(*item.window).GetText().Utf8());
    EXPECT_EQ(items, (std::vector<std::string>{"Copy", "Paste", "Edit"}));
    // Index 1 is Paste, which brings in the 0.25 from the clipboard.
    menu.PickItem(1);
    EXPECT_FLOAT_EQ(param.GetValue(), 0.25f);
    ScriptEditor(SliderOf());
    typed = String("0.6");
    EXPECT_TRUE(RightPress({100 + 20, 60}));
    menu.PickItem(2);  // "Edit" opens the slider's editor
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_FLOAT_EQ(param.GetValue(), 0.6f);
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("abc"));
    EXPECT_TRUE(RightPress({100 + 20, 60}));
    EXPECT_EQ(menu.GetItems().size(), 2u);  // no paste for letters
    EXPECT_FALSE(RightPress({100 + 20, 150}));  // outside the slider, readout and label
    // A right press near the frame's corner is moved inside it.
    group->SetGeometry(280, 185, 115, 14);
    EXPECT_TRUE(RightPress({385, 195}));
    EXPECT_EQ(menu.GetRect().right, 399);
    EXPECT_EQ(menu.GetRect().bottom, 199);
    EXPECT_EQ(menu.displacement->x, 385 - menu.GetRect().left);
    // During another window's capture the press is swallowed (the frame sends it to the capturing window,
    // an owner may still forward it).
    frame->CaptureMouse(&root);
    // Emptied beforehand, so that an empty list afterwards proves the press did not fill the menu.
    menu.Clear();
    EXPECT_TRUE(group->RightMouseDown({105, 10}, 0));
    EXPECT_TRUE(menu.GetItems().empty());
    frame->ReleaseMouse();
}

// The second label exists only while the text has a line break. A break at the very end still
// creates one, with a null text, and a text without a break removes it again.
TEST_F(GroupTest, LabelSplitsAtTheFirstLineBreak) {
    EXPECT_EQ(group->GetSecondLabel(), nullptr);
    ASSERT_TRUE(group->SetProperty<String>("Label", String("Low\nShelf")));
    ASSERT_NE(group->GetSecondLabel(), nullptr);
    EXPECT_EQ(Str(group->GetLabelWindow()->GetText()), "Low");
    EXPECT_EQ(Str(group->GetSecondLabel()->GetText()), "Shelf");
    ASSERT_TRUE(group->SetProperty<String>("Label", String("Low\n")));
    EXPECT_TRUE(group->GetSecondLabel()->GetText().IsNull());
    ASSERT_TRUE(group->SetProperty<String>("Label", String("Gain")));
    EXPECT_EQ(group->GetSecondLabel(), nullptr);
    EXPECT_EQ(group->GetLabel(), String("Gain"));

    const int32_t lh = group->GetLabelWindow()->Height();
    // The default offset lifts the label by its own height and 2 pixels more.
    EXPECT_EQ(group->GetProperty<int>("Label Y Offset").value_or(0), -(lh + 2));
    ASSERT_TRUE(group->SetProperty<Colour>("Label Color", 0xFF00FF00u));
    EXPECT_EQ(group->GetLabelWindow()->GetColor(), 0xFF00FF00u);
    // A palette change takes the colour from the palette again and so overrides the green set by
    // hand; both labels return to black.
    group->NotifyPaletteChanged();
    EXPECT_EQ(group->GetLabelWindow()->GetColor(), 0xFF000000u);
    EXPECT_EQ(group->GetUnitLabel()->GetColor(), 0xFF000000u);

    // A press on the label counts as a press on its control: the focus goes to the slider inside.
    Press(group->GetLabelWindow()->GetFrameOrigin() + Point{1, 1});
    EXPECT_EQ(frame->GetFocusWindow(), &SliderOf());
}

// A vertical group 41 wide has its middle column at 100 + 20, and label and unit label are centred
// on it. The height of 100 less the 15-pixel handle leaves a track of 85. The fixture's own group
// listens to the same parameter, which does no harm here since only this group is looked at.
TEST_F(GroupTest, VerticalGroupCentresItsLabelsAndReadout) {
    SimpleSliderGroup vertical(frame, &root, "V", String("Level"), 1, &param);
    vertical.SetUnitLabelText(String("dB"));
    vertical.SetGeometry(100, 20, 41, 100);
    param.SetValue(0.5f);
    const Text& label = *vertical.GetLabelWindow();
    const Text& unit = *vertical.GetUnitLabel();
    const Text& readout = vertical.GetSlider()->GetReadout();
    EXPECT_EQ(vertical.GetSlider()->GetTrackLength(), 85);
    EXPECT_EQ(label.GetRect().left, 100 + 20 - label.Width() / 2);
    EXPECT_EQ(label.GetRect().top, 20);
    EXPECT_EQ(unit.GetRect().left, 100 + 20 - unit.Width() / 2);
    EXPECT_EQ(unit.GetRect().top, 120);  // one pixel below the group
    // The readout box is 30 wide, centred 5 pixels right of the middle, just below the slider.
    EXPECT_EQ(readout.GetRect().left, 100 + 10 + (30 - readout.Width()) / 2 - 2);
    EXPECT_EQ(readout.GetRect().top, 120);
    EXPECT_EQ(Str(readout.GetText()), "0.5");
}

// The group answers in the parameter's units and not in positions. Its name is the label; without
// one, the window's name serves, less its trailing "SliderGroup". The value is read as the readout
// shows it, while the ends of the range come with six decimals. A text that is no number is
// refused and changes nothing.
TEST_F(GroupTest, AnswersAsASliderOfTheControllersValueAndRangeUnderItsLabel) {
    using Native::AccessibilityServer;
    using Native::Testing::Answer;
    Make(-60.0f, 12.0f, -6.0f);
    SimpleSliderGroup unlabelled(frame, &root, "Mix SliderGroup", String(""), 0, &param);
    unlabelled.SetGeometry(100, 100, 115, 21);
    Native::Testing::AccessibleTree tree(*frame);
    const auto server = tree.Of(group.get());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetName), "Gain");
    EXPECT_EQ(Answer(*tree.Of(&unlabelled), &AccessibilityServer::GetName), "Mix");
    EXPECT_EQ(Native::Testing::Number(*server, &AccessibilityServer::GetRole), Native::kRoleSlider);
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue), "-6.0");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue, Native::Variant::Id(-14)), "-60.000000");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetValue, Native::Variant::Id(-15)), "12.000000");
    EXPECT_EQ(Answer(*server, &AccessibilityServer::GetDefaultAction), "Edit");
    // The slider inside is the group's own: it gets no server.
    EXPECT_EQ(tree.Of(group->GetSlider()), nullptr);

    EXPECT_EQ(server->PutValue(Native::Variant::Self(), String("3.5")), Native::kOk);
    EXPECT_FLOAT_EQ(param.GetValue(), 3.5f);
    EXPECT_EQ(server->PutValue(Native::Variant::Self(), String("loud")), Native::kInvalidArg);
    EXPECT_FLOAT_EQ(param.GetValue(), 3.5f);

    // Focus on the group's slider counts as focus on the group.
    frame->SetFocus(group->GetSlider());
    EXPECT_EQ(Native::Testing::Number(*server, &AccessibilityServer::GetState),
              Native::kStateFocusable | Native::kStateFocused);
}

TEST_F(GroupTest, FactorySlotMakesASimpleSliderGroup) {
    // Filled before the canvas is constructed, because the new canvas is expected to have taken
    // over the slot.
    Canvas::StaticWidgetFactories().sliderGroup = &CreateSimpleSliderGroup;  // as the standard factories fill it
    Canvas canvas(String("Other"));
    ASSERT_TRUE(canvas.GetWidgetFactories().sliderGroup);
    // The factory returns a bare pointer, and the caller becomes its owner. The orientation
    // argument 1 asks for a vertical group, whose starting size is 41 x 100.
    std::unique_ptr<SliderGroupBase> made(
        canvas.GetWidgetFactories().sliderGroup(frame, &root, String("Made"), String("Level"), 1, &param));
    ASSERT_NE(dynamic_cast<SimpleSliderGroup*>(made.get()), nullptr);
    EXPECT_EQ(made->GetLabel(), String("Level"));
    EXPECT_EQ(made->Width(), 41);
    EXPECT_EQ(made->Height(), 100);
    // The slots are static and shared by the whole process, so the change is undone for the tests
    // that run later.
    Canvas::StaticWidgetFactories().sliderGroup = nullptr;
}

// ==== scrub text ==================================================================================================

struct ScrubTest : ::testing::Test, NumericFixture {
    FloatParamMemory param{0.0f, {0.0f, 100.0f}, String("")};
    std::unique_ptr<ScrubText> scrub;
    std::vector<std::string> undo;

    ScrubTest() { Make(0, 100, 42); }
    void Make(float lo, float hi, float value) {
        // As in the group fixture, the old widget goes before the parameter changes, so it cannot
        // react to the new range. The default is set to the lower end, which makes a reset easy to
        // tell from other changes.
        scrub.reset();
        param.SetRange({lo, hi});
        param.SetDefault(lo);
        param.SetValue(value);
        scrub = std::make_unique<ScrubText>(frame, &root, "Freq", &param);
        scrub->SetGeometry(20, 20, 60, 14);
        (void)scrub->SetProperty<String>("UndoPrefix", String("Freq"));
        scrub->undoTextSignal.Connect(*scrub, [this](const String& t) { undo.push_back(t.Utf8()); });
        undo.clear();
    }
    std::string Text() { return Str(scrub->GetDisplayText()); }
};

// For the spans 100, 10 and 1 a pixel is worth a hundredth of the span. The wide range from 20 to
// 20000 gets 10 per pixel, well below a hundredth of it. The decimals follow from that: none at
// 10, one at 1, and two at 0.1 and 0.01.
TEST_F(ScrubTest, SensitivityAndDecimalsComeFromTheSpan) {
    struct Case { float lo, hi, value; float sensitivity; const char* text; };
    const Case cases[] = {
        {0, 100, 42, 1, "42.0"},
        {20, 20000, 440, 10, "440"},
        {0, 1, 0.5f, 0.01f, "0.50"},
        {0, 10, 5, 0.1f, "5.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Make(c.lo, c.hi, c.value);
        EXPECT_FLOAT_EQ(scrub->GetSensitivity(), c.sensitivity);
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(ScrubTest, DragUpOrRightRaisesTheValue) {
    Press({30, 25});
    EXPECT_EQ(frame->GetCaptureWindow(), scrub.get());
    Move({33, 24});
    // 3 pixels right and 1 up add up to 4, each worth 1: 42 + 4 = 46. The next move covers the
    // same distance from there, and Shift makes it ten times as much: 46 + 40 = 86. Distances are
    // counted from move to move, so changing modifiers in mid-drag does not rescale what has
    // already been dragged.
    EXPECT_FLOAT_EQ(param.GetValue(), 46.0f);
    Move({36, 23}, kShift);
    EXPECT_FLOAT_EQ(param.GetValue(), 86.0f);
    // No distance is covered, so letting go of Shift leaves the value at 86.
    Move({36, 23});
    Release({36, 23});
    EXPECT_EQ(undo, (std::vector<std::string>{"Freq: 86.0"}));
    // Two Shift+clicks go back to where the drag started and forth again.
    EXPECT_TRUE(Press({30, 25}, kShift));
    EXPECT_FLOAT_EQ(param.GetValue(), 42.0f);
    EXPECT_TRUE(Press({30, 25}, kShift));
    EXPECT_FLOAT_EQ(param.GetValue(), 86.0f);
    platform.alt = true;
    Press({30, 25});
    EXPECT_FLOAT_EQ(param.GetValue(), 0.0f);  // the default
    platform.alt = false;
}

// Below 1 the reciprocal is shown in parentheses, and the suffix follows the closing one. Leading
// zeros are a separate option: 0.25 becomes ".25" and -0.25 becomes "-.25", but a text that is
// nothing except zero keeps its digit and loses a minus sign.
TEST_F(ScrubTest, RatioSuffixAndLeadingZeros) {
    Make(0.25f, 4, 0.5f);
    ASSERT_TRUE(scrub->SetProperty<checked_value<int>>("Decimal Precision", 1));
    ASSERT_TRUE(scrub->SetProperty<bool>("Ratio Control", true));
    ASSERT_TRUE(scrub->SetProperty<String>("Ratio Suffix", String(":1")));
    scrub->UpdateText();
    EXPECT_EQ(Text(), "(2.0):1");
    param.SetValue(4);
    EXPECT_EQ(Text(), "4.0:1");

    Make(-1, 1, 0.25f);
    ASSERT_TRUE(scrub->SetProperty<bool>("Show Leading Zeros", false));
    EXPECT_EQ(Text(), ".25");
    param.SetValue(-0.25f);
    EXPECT_EQ(Text(), "-.25");
    for (const char* zero : {"0", "-0"}) EXPECT_EQ(Str(scrub->StripLeadingZero(String(zero))), "0");
    ASSERT_TRUE(scrub->SetProperty<checked_value<int>>("Decimal Precision", 0));
    param.SetValue(0.0f);
    EXPECT_EQ(Text(), "0");  // a lone zero keeps its digit
}

TEST_F(ScrubTest, TypedNumbersTakeSuffixesAndNothingElse) {
    struct Case { const char* text; float expected; };
    // The suffix "k" or "khz" multiplies by 1000, and "hz" is merely dropped. Blanks around the
    // number and a comma for the decimal point are accepted. A suffix without a number, such as
    // "k", is refused. Refused rows expect the starting value of 100, and the undo count below
    // uses that value as its mark.
    const Case cases[] = {
        {"1.5k", 1500}, {"2khz", 2000}, {"440hz", 440}, {" 12  ", 12}, {"1e3", 1000}, {"+7", 7}, {"3,5", 3.5f},
        // Refused: wrong case, letters, nothing, and what strtod alone would take.
        {"2 kHz", 100}, {"abc", 100}, {"", 100}, {"k", 100}, {"nan", 100}, {"inf", 100}, {"0x10", 100}, {"1.5.2", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Make(0, 20000, 100);
        scrub->CommitEditText(String(c.text));
        EXPECT_FLOAT_EQ(param.GetValue(), c.expected);
        EXPECT_EQ(undo.size(), c.expected == 100 ? 0u : 1u);
    }
    Make(0, 20000, 100);
    ScriptEditor(*scrub);
    typed = String("250");
    DoubleClick({25, 25});
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(Str(edits[0].text), "100");
    // The editor is asked for 70 pixels, 10 more than the widget's own width of 60.
    EXPECT_EQ(edits[0].width, 70);
    EXPECT_EQ(edits[0].alignment, 1);
    EXPECT_FLOAT_EQ(param.GetValue(), 250);

    // The editor starts from what is shown until a precision of its own is given.
    Make(0, 1, 0.5f);
    EXPECT_EQ(Str(scrub->GetEditText()), "0.50");
    ASSERT_TRUE(scrub->SetProperty<unsigned>("Inline Edit Decimal Precision", 3u));
    EXPECT_EQ(Str(scrub->GetEditText()), "0.500");
}

// From 42 a plain arrow is worth 1, Ctrl makes it 0.1, and a page key is worth 10. With Shift the
// page key goes beyond the range and is limited to 100. The undo text waits for the key's release.
TEST_F(ScrubTest, KeysAndWheelStep) {
    struct Case { const char* name; unsigned key, mods; float expected; };
    const Case cases[] = {
        {"shift page up", Keys::kPageUp, kShift, 100}, {"ctrl up", Keys::kUp, kCtrl, 42.1f},
        {"down", Keys::kDown, 0, 41}, {"page down", Keys::kPageDown, 0, 32}, {"home", Keys::kHome, 0, 0},
        {"end", Keys::kEnd, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, 100, 42);
        frame->SetFocus(scrub.get());
        EXPECT_TRUE(Key(c.key, c.mods));
        EXPECT_NEAR(param.GetValue(), c.expected, 1e-4f);
        EXPECT_TRUE(undo.empty());
        KeyRelease(c.key);
        EXPECT_EQ(undo.size(), 1u);
    }
    Make(0, 100, 42);
    ASSERT_TRUE(scrub->SetProperty<float>("Wheel Delta Multiplier", 2.0f));
    // One notch is worth 1 and the multiplier doubles it: 42 + 2 = 44. The wheel has no release to
    // wait for, so the undo text comes at once.
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kWheel, {25, 25}, 0, 0, 120.0f));
    EXPECT_FLOAT_EQ(param.GetValue(), 44.0f);
    EXPECT_EQ(undo.size(), 1u);
    platform.alt = true;
    // With Alt down the arrow key is left unhandled, so the event stays free for others.
    EXPECT_FALSE(Key(Keys::kUp));
    platform.alt = false;
}

// Command 0 copies and command 1 pastes. Copying gives five decimals although the widget itself
// shows two for this range. The refused texts must leave the 0.5 in place; the accepted one
// replaces it and stores it as the value to go back to.
TEST_F(ScrubTest, ClipboardCopiesFiveDecimalsAndPastesOnlyNumbers) {
    Make(0, 1, 0.5f);
    scrub->RunMenuCommand(0);
    EXPECT_EQ(Str(Util::Clipboard::GetText(nullptr, 1000)), "0.50000");
    EXPECT_EQ(Util::Clipboard::GetData(nullptr, scrub->GetClipboardFormat(), 100).size(), 4u);
    // "+-5": one optional "+" and no second sign (it once read as -5).
    for (const char* refused : {"nan", "0x1p-2", "abc", "1 2", "+-5", "++5", "-+5"}) {
        SCOPED_TRACE(refused);
        Util::Clipboard::SetData(nullptr, std::nullopt, {}, String(refused));
        scrub->RunMenuCommand(1);
        EXPECT_FLOAT_EQ(param.GetValue(), 0.5f);
    }
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("0.125"));
    scrub->RunMenuCommand(1);
    EXPECT_FLOAT_EQ(param.GetValue(), 0.125f);
    EXPECT_EQ(scrub->GetRememberedValue(), 0.5f);
    EXPECT_FALSE(RightPress({25, 25}));  // no menu in the frame
}

// ==== text popup menu =============================================================================================

TEST(TextPopupMenu, ClearedMenuIsEmptyAndAShownOneTakesNoItems) {
    // A plain TEST, so the fixture is an ordinary local. It is declared ahead of the menus because
    // they point to its frame and must be destroyed first.
    NumericFixture f;
    TextPopupMenu menu(f.frame, nullptr, "menu");
    menu.AddTextItem(String("a"));
    menu.AddTextItem(String("b"));
    menu.AddTextItem(String("c"));
    // Items are numbered from 0, so the third is "Text Item 2". The height is one pixel plus a row
    // per item, each row with its margin above and below.
    EXPECT_EQ(menu.GetItems()[2].window->GetName(), String("Text Item 2"));
    EXPECT_EQ(menu.Height(), 1 + 3 * (menu.rowHeight + 2 * menu.verticalMargin));
    menu.Show();
    int spareFired = 0;
    // A shown menu takes no more items, yet the caller still needs something to connect to. The
    // signal returned belongs to no item: the count stays at 3, and the handler has not fired by
    // the end of the test.
    Signal<>& spare = menu.AddTextItem(String("d"));
    spare.Connect(menu, [&] { ++spareFired; });
    EXPECT_EQ(menu.GetItems().size(), 3u);
    int picked = 0;
    // Clearing also ends the shown state, since the next item is accepted again. With no rows
    // left, the height falls back to the single pixel.
    menu.Clear();
    EXPECT_EQ(menu.Width(), 0);
    EXPECT_EQ(menu.Height(), 1);
    menu.AddTextItem(String("x")).Connect(menu, [&] { ++picked; });
    menu.Show();
    // The point lies within the first row. Picking an item fires its signal and closes the menu.
    f.Press(menu.GetFrameOrigin() + Point{2, 3});
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(spareFired, 0);
    // This menu has been shown but not installed, so the frame does not know it. The one in the
    // block below is found while it lives, and its destruction has to take it out of the frame
    // again, or the lookup would return a dead pointer.
    EXPECT_EQ(TextPopupMenu::ForFrame(f.frame), nullptr);
    {
        TextPopupMenu installed(f.frame, nullptr, "installed");
        installed.InstallInFrame();
        EXPECT_EQ(TextPopupMenu::ForFrame(f.frame), &installed);
    }
    EXPECT_EQ(TextPopupMenu::ForFrame(f.frame), nullptr);
}

}  // namespace
}  // namespace UI
