#include "ui/widgets/buttons/button.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

// A button that logs its signals and the commands it runs.
class LoggingButton : public Button {
public:
    LoggingButton(Frame* frame, std::string& log) : Button(frame, nullptr, "button"), log(log) {
        SetGeometry(0, 0, 20, 10);
        clickedSignal.Connect(*this, [this] { this->log += 'C'; });
        rightClickedSignal.Connect(*this, [this] { this->log += 'R'; });
        altClickedSignal.Connect(*this, [this] { this->log += 'A'; });
        pressedSignal.Connect(*this, [this] { this->log += 'P'; });
        releasedSignal.Connect(*this, [this] { this->log += 'L'; });
        doubleClickedSignal.Connect(*this, [this] { this->log += '2'; });
    }
    void Draw(DrawContext&) override {}
    bool ExecuteCommand(const String& id, Window* source) override {
        EXPECT_EQ(source, this);
        commands.push_back(id.Utf8());
        return true;
    }
    std::string& log;
    std::vector<std::string> commands;
};

struct ButtonTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 99, 0, 99}};
    Frame* frame = fixture.frame.get();
    std::string log;
};

constexpr Point kInside{5, 5}, kOutside{40, 5};

// Steps: D/d press inside/outside, U/u release inside/outside, M/m move inside/off, A press with Alt held,
// E Enter, K keypad Enter, S Shift+keypad Enter, k key up, 2 double click inside.
void Play(LoggingButton& b, Testing::FrameFixture& fixture, const std::string& steps,
         std::vector<bool>* handled = nullptr) {
    for (const char step : steps) {
        bool h = false;
        switch (step) {
        case 'D': h = b.MouseDown(kInside, 0); break;
        case 'd': h = b.MouseDown(kOutside, 0); break;
        case 'U': h = b.MouseUp(kInside, 0); break;
        case 'u': h = b.MouseUp(kOutside, 0); break;
        case 'M': h = b.MouseMove(kInside, 0); break;
        case 'm': h = b.MouseMove(kOutside, 0); break;
        case 'A':
            fixture.platform.alt = true;
            h = b.MouseDown(kInside, 0);
            fixture.platform.alt = false;
            break;
        case 'E': h = b.KeyDown(Button::kEnter, 0, false); break;
        case 'K': h = b.KeyDown(Button::kKeypadEnter, 0, false); break;
        case 'S': h = b.KeyDown(Button::kKeypadEnter, Button::kShiftModifier, false); break;
        case 'k': h = b.KeyUp(Button::kKeypadEnter, 0); break;
        case '2': h = b.MouseDoubleClick(kInside, 0); break;
        default: ADD_FAILURE() << step;
        }
        if (handled != nullptr) handled->push_back(h);
    }
}

struct GestureCase {
    int32_t mode;
    const char* steps;
    const char* signals;
    bool pressed;
    bool captured;
    const char* handled;  ///< one character per step: 1 handled, 0 not
};

TEST_F(ButtonTest, ModesAndGestures) {
    using B = Button;
    const GestureCase cases[] = {
        {B::MODE_DEFAULT, "D", "P", true, true, "1"},
        {B::MODE_DEFAULT, "DU", "PLC", false, false, "11"},
        {B::MODE_DEFAULT, "Du", "PL", false, false, "11"},
        {B::MODE_DEFAULT, "Dm", "P", false, true, "11"},
        {B::MODE_DEFAULT, "DmM", "P", true, true, "111"},
        {B::MODE_DEFAULT, "DD", "P", true, true, "11"},  // a second press while captured changes nothing
        {B::MODE_DEFAULT, "dUm", "", false, false, "000"},
        {B::MODE_DEFAULT, "A", "A", false, false, "1"},
        {B::MODE_DEFAULT, "E", "", false, false, "0"},  // Enter is off by default
        {B::MODE_DEFAULT, "K", "C", false, false, "1"},
        {B::MODE_DEFAULT, "S", "R", false, false, "1"},
        {B::MODE_STICKY, "DU", "PLC", true, false, "11"},
        {B::MODE_STICKY, "DUD", "PLC", true, false, "111"},  // a second press on a latched button
        {B::MODE_STICKY, "DmU", "PLC", false, false, "111"},
        {B::MODE_STICKY, "DUK", "PLC", true, false, "111"},  // keypad Enter on a latched button emits nothing
        {B::MODE_STICKY, "K", "C", true, false, "1"},
        {B::MODE_STICKY, "S", "C", true, false, "1"},
        {B::MODE_EMITONMOUSEPRESS, "DU", "C", false, false, "10"},
        {B::MODE_EMITONMOUSEPRESS, "Dm", "C", false, false, "10"},
        {B::MODE_EMITONMOUSEPRESS, "S", "R", false, false, "1"},
        {B::MODE_TOGGLEONMOUSEPRESS, "DU", "C", true, false, "10"},
        {B::MODE_TOGGLEONMOUSEPRESS, "DUDU", "CC", false, false, "1010"},
        {B::MODE_TOGGLEONMOUSEPRESS, "S", "C", true, false, "1"},
        {B::MODE_TOGGLEONMOUSERELEASE, "D", "P", false, true, "1"},
        {B::MODE_TOGGLEONMOUSERELEASE, "DU", "PLC", true, false, "11"},
        {B::MODE_TOGGLEONMOUSERELEASE, "Du", "PL", true, false, "11"},  // toggles even outside
        {B::MODE_TOGGLEONMOUSERELEASE, "DMU", "PLC", false, false, "111"},  // the move set it, release inverts
        {B::MODE_TOGGLEONMOUSERELEASE, "KK", "CC", false, false, "11"},
        {7, "DU", "", false, false, "00"},
        {7, "K", "", false, false, "0"},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " steps " << c.steps);
        log.clear();
        LoggingButton b(frame, log);
        b.mode = c.mode;
        b.pressReleaseSignals = true;
        std::vector<bool> handled;
        Play(b, fixture, c.steps, &handled);
        std::string handledText;
        for (const bool h : handled) handledText += h ? '1' : '0';
        EXPECT_EQ(log, c.signals);
        EXPECT_EQ(b.IsPressed(), c.pressed);
        EXPECT_EQ(frame->GetCaptureWindow() == &b, c.captured);
        EXPECT_EQ(fixture.platform.captured != nullptr, c.captured);
        EXPECT_EQ(handledText, c.handled);
        if (frame->GetCaptureWindow() == &b) frame->ReleaseMouse();
    }
}

TEST_F(ButtonTest, FocusKeysAndHighlight) {
    LoggingButton b(frame, log);
    // Alt: the focus moves, nothing else happens.
    Play(b, fixture, "A");
    EXPECT_EQ(frame->GetFocusWindow(), &b);
    EXPECT_EQ(log, "A");

    b.SetProperty<bool>("Execute on Enter/Return Keypress", true);
    EXPECT_TRUE(b.executeOnEnter);
    Play(b, fixture, "E");
    EXPECT_EQ(log, "AC");
    EXPECT_TRUE(b.HasKeyHighlight());
    Play(b, fixture, "k");
    EXPECT_FALSE(b.HasKeyHighlight());
    EXPECT_TRUE(b.KeyUp('X', 0));  // every key release is handled
    EXPECT_FALSE(b.KeyDown('X', 0, false));

    Play(b, fixture, "K");
    b.SetEnabled(false);  // disabling clears the highlight
    EXPECT_FALSE(b.HasKeyHighlight());
    EXPECT_EQ(b.GetOwnAlpha(), 135);
    b.SetEnabled(true);
    EXPECT_EQ(b.GetOwnAlpha(), 255);
    frame->SetFocus(&b);
    Play(b, fixture, "K");
    ASSERT_TRUE(b.HasKeyHighlight());
    frame->KillFocus();
    EXPECT_FALSE(b.HasKeyHighlight());

    // A wrong-typed value keeps the member.
    b.SetPropertyValue("Execute on Enter/Return Keypress", std::any(1));
    EXPECT_TRUE(b.executeOnEnter);
}

TEST_F(ButtonTest, HitRectRightClicksAndDoubleClicks) {
    LoggingButton b(frame, log);
    b.hitRect = {10, 19, 0, 9};
    EXPECT_FALSE(b.MouseDown({9, 5}, 0));
    EXPECT_TRUE(b.MouseDown({10, 9}, 0));  // edges included
    EXPECT_TRUE(b.MouseUp({19, 0}, 0));
    EXPECT_EQ(log, "C");
    b.hitRect = {0, -1, 0, -1};

    log.clear();
    EXPECT_FALSE(b.RightMouseDown(kInside, 0));  // right clicks are off by default
    b.rightClicksEnabled = true;
    EXPECT_TRUE(b.RightMouseDown(kInside, 0));
    EXPECT_EQ(frame->GetCaptureWindow(), &b);
    EXPECT_TRUE(b.RightMouseUp(kInside, 0));
    EXPECT_TRUE(b.RightMouseDown(kInside, 0));
    EXPECT_TRUE(b.RightMouseUp(kOutside, 0));
    EXPECT_FALSE(b.RightMouseUp(kInside, 0));
    EXPECT_EQ(log, "R");
    // A right release clears a latched state.
    b.mode = Button::MODE_STICKY;
    Play(b, fixture, "DU");
    EXPECT_TRUE(b.RightMouseDown(kInside, 0));
    EXPECT_TRUE(b.RightMouseUp(kOutside, 0));
    EXPECT_FALSE(b.IsPressed());

    log.clear();
    b.mode = Button::MODE_DEFAULT;
    Play(b, fixture, "DU2U");  // the double click is a second press
    EXPECT_EQ(log, "CC");
    log.clear();
    b.separateDoubleClick = true;
    Play(b, fixture, "DU2");
    EXPECT_EQ(log, "C2");
    EXPECT_TRUE(b.IsPressed());
    Play(b, fixture, "U");
    EXPECT_EQ(log, "C2C");
}

TEST_F(ButtonTest, ClicksRunTheCommand) {
    LoggingButton b(frame, log);
    EXPECT_TRUE(b.Click());
    EXPECT_TRUE(b.commands.empty());  // no command id
    b.SetProperty<String>("CommandID", String("Undo"));
    EXPECT_TRUE(b.Click());
    b.SetProperty<String>("CommandID", String(""));
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(b.commands, (std::vector<std::string>{"Undo"}));
    EXPECT_EQ(log, "CCC");
    b.SetGeometry(0, 0, 1, 1);  // the centre of a one-pixel button is (0, 0)
    EXPECT_TRUE(b.Click());
}

}  // namespace
}  // namespace UI
