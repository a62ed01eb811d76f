#include "ui/widgets/buttons/button.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_rules.h"
#include "ui/native/text/font.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/buttons/resize_button.h"
#include "controller/memory_params.h"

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


// A 6 x 5 handle image; any other name does not load.
std::shared_ptr<DIBits> HandleImages(const String& name) {
    if (name != String("handle.png")) return nullptr;
    return DIBits::Create({6, 5}, {0xFF406080u, true});
}

TEST_F(ButtonTest, ResizeButtonReportsItsDrag) {
    Window parent(frame, nullptr, "parent");
    parent.SetGeometry(0, 0, 100, 100);
    LoggingButton before(frame, log);
    before.SetParent(&parent);
    ResizeButton handle(frame, &parent, "handle", "handle.png", "handle_hover.png", HandleImages);
    LoggingButton after(frame, log);
    after.SetParent(&parent);
    handle.SetPosition(50, 50);
    EXPECT_EQ(handle.GetRect(), (Rect{50, 55, 50, 54}));
    std::vector<Point> offsets;
    handle.draggedSignal.Connect(handle, [&](Point p) { offsets.push_back(p); });
    int clicks = 0;
    handle.clickedSignal.Connect(handle, [&] { ++clicks; });

    EXPECT_FALSE(handle.MouseDown({7, 2}, 0));  // outside
    EXPECT_FALSE(handle.MouseMove({3, 3}, 0));  // no press
    EXPECT_FALSE(handle.resizing.GetValue());
    EXPECT_TRUE(handle.MouseDown({2, 2}, 0));
    EXPECT_TRUE(handle.resizing.GetValue());
    EXPECT_TRUE(handle.MouseMove({12, -3}, 0));
    EXPECT_FALSE(handle.IsPressed());  // moved off
    EXPECT_TRUE(handle.MouseUp({12, -3}, 0));
    EXPECT_FALSE(handle.resizing.GetValue());
    EXPECT_FALSE(handle.IsDragging());
    EXPECT_EQ(clicks, 0);  // released outside
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0], (Point{10, -5}));

    // An Alt press starts no drag: there is no release to end it.
    fixture.platform.alt = true;
    EXPECT_TRUE(handle.MouseDown({2, 2}, 0));
    fixture.platform.alt = false;
    EXPECT_FALSE(handle.resizing.GetValue());

    // Traversal passes over it both ways.
    EXPECT_EQ(handle.GetFocusRedirect(0), static_cast<Tamsel::CanFocus*>(&after));
    EXPECT_EQ(handle.GetFocusRedirect(1), static_cast<Tamsel::CanFocus*>(&before));

    // Without its image it has no area and cannot be pressed.
    ResizeButton missing(frame, &parent, "missing", "absent.png", "absent_hover.png", HandleImages);
    EXPECT_EQ(missing.Width(), 0);
    EXPECT_FALSE(missing.MouseDown({0, 0}, 0));
    EXPECT_FALSE(missing.resizing.GetValue());
}

struct CheckBoxTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 199, 0, 99}};
    Frame* frame = fixture.frame.get();
    Window parent{frame, nullptr, "parent"};
    int32_t labelWidth = 0;

    CheckBoxTest() {
        FontDescription roboto(String("Roboto"), 12.0f);
        fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
        labelWidth = fixture.canvas->GetFont(0u)->GetStringWidth("Label", 1.0f);
        parent.SetGeometry(0, 0, 200, 100);
    }
};

TEST_F(CheckBoxTest, FitsItselfToItsLabel) {
    CheckBox right(frame, &parent, "right", "Label");
    EXPECT_EQ(right.GetRect(), (Rect{0, 99, 0, 9}));  // no fit before the first change of "Label"
    EXPECT_EQ(right.GetLabel().GetParent(), &parent);
    EXPECT_EQ(right.GetLabel().GetName(), String("CheckBox right Label Text"));

    right.SetGeometry(10, 20, 100, 10);
    ASSERT_TRUE(right.SetProperty<String>("Label", String("Label")));
    ASSERT_GT(labelWidth, 10);
    EXPECT_EQ(right.GetRect(), (Rect::FromXYWH(10, 20, 10 + 4 + labelWidth, 10)));
    const MultiText& label = right.GetLabel();
    EXPECT_EQ(label.Width(), labelWidth);
    EXPECT_EQ(label.GetRect().left, 10 + 10 + 4);
    EXPECT_EQ(label.GetRect().top, 20 + 1 + (5 - label.Height() / 2));
    right.SetSize(300, 40);  // locked
    EXPECT_EQ(right.Width(), 10 + 4 + labelWidth);
    EXPECT_EQ(right.Height(), 10);
    // The box sits just above its label in the parent's order.
    const auto& order = parent.GetChildren();
    EXPECT_EQ(std::find(order.begin(), order.end(), &right) - std::find(order.begin(), order.end(), &label), 1);

    ASSERT_TRUE(right.SetProperty<String>("Label", String("")));
    EXPECT_EQ(right.Width(), right.Height());
    // A text after the empty one still reads on one line (a zero-width label broke after every letter).
    ASSERT_TRUE(right.SetProperty<String>("Label", String("Label")));
    EXPECT_EQ(label.GetLines().size(), 1u);
    EXPECT_EQ(right.Width(), 10 + 4 + labelWidth);

    CheckBox above(frame, &parent, "above", "Label", nullptr, {.labelPosition = 1});
    above.SetGeometry(50, 60, 12, 12);
    ASSERT_TRUE(above.SetProperty<String>("Label", String("Label")));
    const int32_t lh = above.GetLabel().Height();
    EXPECT_EQ(above.GetRect(), (Rect{50, 61, 71 - (12 + 4 + lh) + 1, 71}));  // bottom edge kept
    EXPECT_EQ(above.GetLabel().GetRect().bottom, 71 - 12 - 4 + 1 - 1);
    EXPECT_EQ(above.GetLabel().GetRect().left, 50 + 1 + (6 - labelWidth / 2));
}

std::vector<std::string> LineTexts(const MultiText& label) {
    std::vector<std::string> texts;
    for (const auto& line : label.GetLines()) texts.push_back(line->GetText().Utf8());
    return texts;
}

// The label is broken for the width it may take, again whenever that width changes: a box that sizes itself
// keeps a text wider than the label's start width of 100 on one line; a fixed-size box wraps inside itself.
TEST_F(CheckBoxTest, BreaksItsLabelForTheWidthItMayTake) {
    Font& font = *fixture.canvas->GetFont(0u);
    const char* const kLong = "Show lineage of selected windows only";
    const int32_t longWidth = font.GetStringWidth(kLong, 1.0f);
    ASSERT_GT(longWidth, 100);  // wider than the label is made

    CheckBox fitted(frame, &parent, "fitted", kLong);
    fitted.SetGeometry(0, 0, 14, 14);
    fitted.FitToLabel();
    EXPECT_EQ(LineTexts(fitted.GetLabel()), std::vector<std::string>{kLong});
    EXPECT_EQ(fitted.Width(), 14 + 4 + longWidth);
    EXPECT_EQ(fitted.GetLabel().Height(), font.GetLineHeight());
    // A later text is not broken at the width the first one was fitted to.
    ASSERT_TRUE(fitted.SetProperty<String>("Label", String("Show")));
    ASSERT_TRUE(fitted.SetProperty<String>("Label", String(kLong)));
    EXPECT_EQ(LineTexts(fitted.GetLabel()), std::vector<std::string>{kLong});
    ASSERT_TRUE(fitted.SetProperty<String>("Label", String("two\nlines")));  // a line feed still ends a line
    EXPECT_EQ(LineTexts(fitted.GetLabel()), (std::vector<std::string>{"two", "lines"}));

    const int32_t both = font.GetStringWidth("ab cd", 1.0f);
    struct WidthCase {
        const char* name;
        int32_t width;
        std::vector<std::string> lines;
    };
    const WidthCase cases[] = {
        {"room for both words", both, {"ab cd"}},
        {"one pixel short", both - 1, {"ab", "cd"}},
        {"wide again", both + 20, {"ab cd"}},  // a label once wrapped stayed wrapped
    };
    CheckBox fixed(frame, &parent, "fixed", "ab cd");
    fixed.fixedSize = true;
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixed.SetGeometry(10, 50, c.width, 20);
        const MultiText& label = fixed.GetLabel();
        EXPECT_EQ(LineTexts(label), c.lines);
        const auto n = static_cast<int32_t>(c.lines.size());
        EXPECT_EQ(label.Height(), n * font.GetLineHeight() - (n - 1) * 3);
        EXPECT_EQ(label.GetRect().left, 10 + (c.width - label.Width()) / 2);  // centred in the box
        EXPECT_EQ(label.GetRect().top, 50 + 1 + (10 - label.Height() / 2));
        EXPECT_EQ(fixed.Width(), c.width);
    }
}

TEST_F(CheckBoxTest, TogglesResetsAndPostsUndoTexts) {
    CheckBox box(frame, &parent, "box", "Label");
    ASSERT_TRUE(box.SetProperty<String>("UndoPrefix", String("P")));
    std::vector<std::string> undo;
    int toggled = 0, changed = 0;
    box.undoTextSignal.Connect(box, [&](String t) { undo.push_back(t.Utf8()); });
    box.userToggledSignal.Connect(box, [&] { ++toggled; });
    box.checkedChangedSignal.Connect(box, [&] { ++changed; });

    EXPECT_TRUE(box.Click());
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(box.GetController()->GetValue());
    EXPECT_TRUE(box.Click());
    EXPECT_EQ(undo, (std::vector<std::string>{"P: On", "P: Off"}));

    box.SetChecked(true);
    EXPECT_EQ(changed, 3);
    fixture.platform.alt = true;
    EXPECT_TRUE(box.MouseDown({1, 1}, 0));  // Alt resets to the default
    EXPECT_FALSE(box.IsChecked());
    EXPECT_TRUE(box.MouseDown({1, 1}, 0));  // already at the default: nothing
    fixture.platform.alt = false;
    EXPECT_EQ(toggled, 3);
    EXPECT_EQ(undo.size(), 3u);

    // A click on the label toggles and focuses; a double click toggles twice; disabled, nothing.
    box.GetLabel().mouseDownSignal.Emit();
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(frame->GetFocusWindow(), &box);
    box.GetLabel().mouseDownSignal.Emit();
    box.GetLabel().doubleClickSignal.Emit();
    EXPECT_TRUE(box.IsChecked());
    box.SetEnabled(false);
    box.GetLabel().mouseDownSignal.Emit();
    EXPECT_TRUE(box.IsChecked());
    EXPECT_FALSE(box.GetLabel().IsEnabled());

    // Without reset on Alt-click the box only takes the focus; the label still resets.
    CheckBox noReset(frame, &parent, "noReset", "Label", nullptr, {.noResetOnAltClick = true});
    noReset.SetChecked(true);
    fixture.platform.alt = true;
    EXPECT_TRUE(noReset.MouseDown({1, 1}, 0));
    EXPECT_TRUE(noReset.IsChecked());
    EXPECT_EQ(frame->GetFocusWindow(), &noReset);
    noReset.GetLabel().mouseDownSignal.Emit();
    EXPECT_FALSE(noReset.IsChecked());
    fixture.platform.alt = false;

    // The simple check box leaves the keys alone; the check box takes them as a button does.
    SimpleCheckBox simple(frame, &parent, "simple", "Label");
    EXPECT_FALSE(simple.KeyDown(Button::kKeypadEnter, 0, false));
    EXPECT_EQ(simple.GetFocusRect(), (Rect{0, -1, 0, -1}));
    EXPECT_TRUE(noReset.KeyDown(Button::kKeypadEnter, 0, false));
    EXPECT_TRUE(noReset.IsChecked());
}

TEST_F(CheckBoxTest, PulsesAndSurvivesItsTimer) {
    Controller::BoolParam* controller = nullptr;
    for (const bool timerFirst : {true, false}) {
        SCOPED_TRACE(timerFirst);
        auto timer = std::make_unique<PulseOverlayTimer>(frame, "pulse");
        auto box = std::make_unique<CheckBox>(frame, &parent, "box", "Label", controller);
        box->checkedLabelColor = 0xFFFF0000u;
        box->SetPulseTimer(timer.get());
        box->SetChecked(true);
        EXPECT_TRUE(box->IsPulsing());
        EXPECT_EQ(box->GetPulseTimer(), timer.get());
        EXPECT_TRUE(box->GetCurrentPulseColor().has_value());
        if (timerFirst) {
            timer.reset();
            box->SetChecked(false);
            box->SetChecked(true);
            EXPECT_FALSE(box->IsPulsing());
        } else {
            box.reset();
        }
    }
}

// A box bound to a parameter joins the timer when the parameter turns true from outside. Its label shows the
// checked colour while the level is below 128 (the fade out's second half, the dark hold, the fade in's
// first half) and the window colour otherwise; the hook runs once per phase change, not once per tick.
TEST_F(CheckBoxTest, BoundBoxPulsesItsLabelInTheTimersPhases) {
    struct CountingBox : CheckBox {
        using CheckBox::CheckBox;
        void PulseStateChanged() override { ++changes; }
        int changes = 0;
    };
    constexpr Colour kInk = 0xFF30C060u, kChecked = 0xFFFF0000u;
    Controller::BoolParamMemory param(false);
    PulseOverlayTimer timer(frame, "pulse");
    CountingBox box(frame, &parent, "box", "Label", &param);
    box.SetColor(kInk);
    box.checkedLabelColor = kChecked;
    box.SetPulseTimer(&timer);
    EXPECT_FALSE(box.IsPulsing());  // attaching only stores the timer

    const auto runTo = [&](uint32_t ms) {
        while (fixture.platform.now < ms) {
            fixture.platform.Advance(10);
            frame->GetAnimator().Tick();
        }
    };
    param.SetValue(true);
    ASSERT_TRUE(box.IsPulsing());
    EXPECT_EQ(timer.GetState(), PulseOverlayTimer::BrightHold);  // joined bright: the off phase
    EXPECT_EQ(box.GetLabel().GetColor(), kInk);
    EXPECT_EQ(box.GetCurrentPulseColor(), kInk);
    const int joined = box.changes;

    struct Sample {
        uint32_t ms;
        int32_t state;
        Colour label;
        int changes;  ///< phase changes since joining
    };
    const uint32_t start = fixture.platform.now;
    const Sample samples[] = {
        {250, PulseOverlayTimer::BrightHold, kInk, 0},  {600, PulseOverlayTimer::FadeOut, kInk, 0},
        {900, PulseOverlayTimer::FadeOut, kChecked, 1}, {1250, PulseOverlayTimer::DarkHold, kChecked, 1},
        {1600, PulseOverlayTimer::FadeIn, kChecked, 1}, {1900, PulseOverlayTimer::FadeIn, kInk, 2},
        {2250, PulseOverlayTimer::BrightHold, kInk, 2}, {2900, PulseOverlayTimer::FadeOut, kChecked, 3},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.ms);
        runTo(start + s.ms);
        EXPECT_EQ(timer.GetState(), s.state);
        EXPECT_EQ(box.GetLabel().GetColor(), s.label);
        EXPECT_EQ(box.GetCurrentPulseColor(), s.label);
        EXPECT_EQ(box.changes - joined, s.changes);
    }

    // Disabled, the label takes the window colour in either phase; enabled again, the phase's colour.
    box.SetEnabled(false);
    EXPECT_EQ(box.GetLabel().GetColor(), kInk);
    box.SetEnabled(true);
    EXPECT_EQ(box.GetLabel().GetColor(), kChecked);

    // The parameter turning false leaves the timer, which stops with its last client.
    param.SetValue(false);
    EXPECT_FALSE(box.IsPulsing());
    EXPECT_EQ(timer.GetState(), PulseOverlayTimer::Stopped);
    EXPECT_EQ(box.GetCurrentPulseColor(), std::nullopt);
    EXPECT_EQ(box.GetLabel().GetColor(), kInk);

    // A hidden ancestor keeps the box from pulsing.
    parent.Hide();
    param.SetValue(true);
    EXPECT_FALSE(box.IsPulsing());
    EXPECT_EQ(timer.GetState(), PulseOverlayTimer::Stopped);
    EXPECT_EQ(box.GetLabel().GetColor(), kChecked);
}

TEST_F(CheckBoxTest, RadioButtonsShareOneController) {
    Controller::EnumParamMemory mode({String("Low"), String("High")});
    RadioButton first(frame, &parent, "first", "");
    RadioButton second(frame, &parent, "second", "");
    first.SetGeometry(0, 0, 14, 14);
    second.SetGeometry(0, 20, 14, 14);
    EXPECT_TRUE(first.IsChecked());  // fresh: number 0 on its default controller at 0
    fixture.platform.alt = true;
    EXPECT_TRUE(first.MouseDown({1, 1}, 0));  // Alt does nothing until a controller is bound
    fixture.platform.alt = false;
    ASSERT_TRUE(second.SetProperty<unsigned>("ButtonNumber", 1u));
    first.SetController(&mode);
    second.SetController(&mode);
    EXPECT_TRUE(first.HasController());
    ASSERT_TRUE(second.SetProperty<String>("UndoPrefix", String("Mode %2")));
    std::vector<std::string> undo;
    second.undoTextSignal.Connect(second, [&](String t) { undo.push_back(t.Utf8()); });
    int selected = 0;
    second.selectedSignal.Connect(second, [&] { ++selected; });

    EXPECT_TRUE(second.Click());
    EXPECT_EQ(mode.GetValue(), 1u);
    EXPECT_TRUE(second.IsChecked());
    EXPECT_FALSE(first.IsChecked());
    EXPECT_TRUE(second.Click());  // the checked one: nothing
    EXPECT_EQ(undo, (std::vector<std::string>{"Mode %2: High"}));
    EXPECT_EQ(selected, 1);

    fixture.platform.alt = true;  // Alt resets the bound controller
    EXPECT_TRUE(second.MouseDown({1, 1}, 0));
    fixture.platform.alt = false;
    EXPECT_EQ(mode.GetValue(), 0u);
    EXPECT_TRUE(first.IsChecked());

    // Shift ignored on request; a number outside the range checks nothing.
    ASSERT_TRUE(second.SetProperty<bool>("Ignore Shift Click", true));
    fixture.platform.shift = true;
    EXPECT_FALSE(second.MouseDown({1, 1}, 0));
    fixture.platform.shift = false;
    ASSERT_TRUE(second.SetProperty<unsigned>("ButtonNumber", 7u));
    EXPECT_FALSE(second.IsChecked());
}

TEST_F(CheckBoxTest, RadioClicksAreUserEditsThatRunTheFilters) {
    // A parameter that reports its edits and moves 1 to 2 on every write.
    struct Edited : Controller::EnumParamMemory {
        Edited() : EnumParamMemory({String("Low"), String("Mid"), String("High")}) {
            AddFilter([](uint32_t& v) {
                if (v == 1) v = 2;
                return true;
            });
        }
        void BeginEdit() override { log.push_back("begin"); }
        void EndEdit() override { log.push_back("end"); }
        std::vector<std::string> log;
    } mode;
    RadioButton radio(frame, &parent, "radio", "");
    radio.SetGeometry(0, 0, 14, 14);
    ASSERT_TRUE(radio.SetProperty<unsigned>("ButtonNumber", 1u));
    radio.SetController(&mode);
    EXPECT_TRUE(radio.Click());
    EXPECT_EQ(mode.GetValue(), 2u);
    fixture.platform.alt = true;
    EXPECT_TRUE(radio.MouseDown({1, 1}, 0));
    fixture.platform.alt = false;
    EXPECT_EQ(mode.GetValue(), 0u);
    EXPECT_EQ(mode.log, (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

TEST_F(CheckBoxTest, RadioButtonPlacesItsLabelAndSizesItself) {
    RadioButton radio(frame, &parent, "radio", "");
    radio.SetGeometry(10, 20, 24, 24);
    ASSERT_TRUE(radio.SetProperty<String>("ButtonText", String("Label")));
    const Text& label = radio.GetLabel();
    EXPECT_EQ(label.GetName(), String("RadioButton radio Label Text"));
    EXPECT_EQ(label.GetParent(), &parent);
    const int32_t lw = label.Width(), lh = label.Height();
    ASSERT_EQ(lw, labelWidth);
    ASSERT_LT(lh, 24);
    EXPECT_EQ(radio.GetRect(), (Rect::FromXYWH(10, 20, 24 + 4 + lw, lh)));
    EXPECT_EQ(label.GetRect().left, 10 + lh + 4);
    EXPECT_EQ(label.GetRect().top, 20 + 1 + lh / 2 - lh / 2);
    radio.UpdateLabelLayout();  // now H is the label's height
    EXPECT_EQ(radio.Width(), lh + 4 + lw);

    radio.SetEnabled(false);
    EXPECT_EQ(label.GetGroupAlpha(), 135);
    radio.SetEnabled(true);
    EXPECT_EQ(label.GetGroupAlpha(), 255);
}


TEST_F(CheckBoxTest, ButtonsAnswerTheAccessibilityLayer) {
    SimplePushButton latching(frame, &parent, "latching", String("Bypass"));
    latching.mode = Button::MODE_STICKY;
    latching.Hide();
    latching.SetEnabled(false);
    EXPECT_EQ(Native::AccessibleState(&latching, frame), 0x8048);  // pressed, invisible, read-only
    EXPECT_EQ(Native::KindOf(&latching), Native::AccessibleKind::PushButton);
    EXPECT_EQ(latching.GetAccessibleText(), String("Bypass"));

    CheckBox box(frame, &parent, "box", "Label");
    EXPECT_EQ(Native::KindOf(&box), Native::AccessibleKind::CheckBox);
    static_cast<Native::AccessibleWidget&>(box).SetChecked(true);
    EXPECT_TRUE(box.GetController()->GetValue());
    RadioButton radio(frame, &parent, "radio", "Wide");
    EXPECT_EQ(Native::KindOf(&radio), Native::AccessibleKind::RadioButton);
    EXPECT_EQ(radio.GetAccessibleLabel(), String("Wide"));
}

}  // namespace
}  // namespace UI
