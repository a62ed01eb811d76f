/*
 * Checks a combo box and its popup list, from selection rules down to drawn pixels, window
 * placement and accessibility answers. One fixture has no host windows, so its boxes handle keys,
 * presses, labels and in-place entry without a popup; the other opens a main window in a headless
 * window system and lets the popup open in its own. Many tests act on the box or popup and then
 * compare the selection and a string of letters that records the emitted signals in order. Closing
 * a popup window is only requested, so tests that open the same popup again dispatch the pending
 * events first.
 */
#include "ui/widgets/combo/combo_box.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_tree_test_support.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/native/menus/scripted_menu_presenter.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/factories/widget_factories.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {
namespace {

constexpr unsigned kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kEnter = 13, kEscape = 27;

// Registers the font under id 0, the id the drawing tests fetch again. Its 14 pixel height fixes
// the expected text position: in a 20 pixel row the text starts (20 - 14) / 2 = 3 pixels down.
void UseFourteenPixelFont(Canvas& canvas) {
    FontDescription roboto(String("Roboto"), 10.0f);  // 14 pixels high
    canvas.SetFont(0, std::make_shared<Font>(canvas, roboto));
}

// Logs the box's choice signals as letters: U user change, S<index> item selected, C committed, and undo
// texts.
struct SignalLog {
    std::string letters;
    std::vector<std::string> undo;
    // The connections capture this log's address, so the log must stay in place while the box can
    // emit. Assigning an empty log clears the records and keeps the connections.
    void Watch(ComboBox& box) {
        box.userChangeSignal.Connect(box, [this] { letters += 'U'; });
        box.itemSelectedSignal.Connect(box, [this](unsigned i) { letters += 'S' + std::to_string(i); });
        box.committedSignal.Connect(box, [this] { letters += 'C'; });
        box.undoTextSignal.Connect(box, [this](String text) { undo.push_back(text.Utf8()); });
    }
};

// A box on the scripted window system, which makes no host windows: no popup, everything else.
struct ComboBoxTest : ::testing::Test {
    // A Rect lists left, right, top and bottom with both edges included, so this one is 400 by 300
    // pixels.
    Testing::FrameFixture fixture{{0, 399, 0, 299}};
    Frame* frame = fixture.frame.get();
    SignalLog log;

    ComboBoxTest() { UseFourteenPixelFont(*fixture.canvas); }
    // The log is attached last, so filling and selecting during set-up leave no letters. Empty
    // items skip SetItems, which keeps the entries that a controller supplied.
    std::unique_ptr<ComboBox> Make(std::vector<String> items, std::optional<unsigned> selection,
                                   Controller::EnumParam* controller = nullptr) {
        auto box = std::make_unique<ComboBox>(frame, nullptr, "Mode", String(), controller);
        if (!items.empty()) box->SetItems(items);
        if (selection) box->SetSelection(selection);
        log.Watch(*box);
        return box;
    }
};

// Each expected string gives the order of the signals as well as their number: US0C is the user
// change, item 0 selected, then the commit. Down from 2 in three items wraps to 0. Without a
// selection both directions land on 0, so Up does not go to the last item there.
TEST_F(ComboBoxTest, ArrowKeysStepAndWrapAsTheUsersChoice) {
    struct Case { const char* name; std::vector<String> items; std::optional<unsigned> from; unsigned key;
                  bool handled; std::optional<unsigned> to; const char* signals; };
    const std::vector<String> three{"Alpha", "Beta", "Gamma"};
    const Case cases[] = {
        {"Down from the last wraps to 0", three, 2u, kDown, true, 0u, "US0C"},
        {"Up from 0 wraps to the last", three, 0u, kUp, true, 2u, "US2C"},
        {"Right steps forward", three, 1u, kRight, true, 2u, "US2C"},
        {"Left steps back", three, 1u, kLeft, true, 0u, "US0C"},
        {"one item: Down changes nothing and emits nothing", {"Only"}, 0u, kDown, true, 0u, ""},
        {"no selection: Down selects 0", three, std::nullopt, kDown, true, 0u, "US0C"},
        {"no selection: Up selects 0 too", three, std::nullopt, kUp, true, 0u, "US0C"},
        {"no items: handled, nothing", {}, std::nullopt, kDown, true, std::nullopt, ""},
        {"another key is not handled", three, 1u, 65, false, 1u, ""},
        {"keypad Enter without a popup: handled", three, 1u, Key::kKeypadEnter, true, 1u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        auto box = Make(c.items, c.from);
        EXPECT_EQ(box->KeyDown(c.key, 0, false), c.handled);
        EXPECT_EQ(box->GetSelection(), c.to);
        EXPECT_EQ(log.letters, c.signals);
    }
}

// Prefix and item text must both be put in by a single substitution. In two passes the %1 inside
// the item, or the %2 inside the prefix, would itself be taken for a placeholder and replaced.
TEST_F(ComboBoxTest, UndoTextNamesTheChosenItemInOnePass) {
    struct Case { const char* name; const char* prefix; std::vector<std::string> expected; };
    const Case cases[] = {
        {"prefix, colon, blank, item", "Mode", {"Mode: Beta %1"}},
        {"empty prefix: none", "", {}},
        {"a placeholder in the prefix stays as it is", "Mode %2", {"Mode %2: Beta %1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        auto box = Make({"Alpha", "Beta %1"}, std::nullopt);
        ASSERT_TRUE(box->SetProperty<String>("UndoPrefix", c.prefix));
        box->SelectItemByUser(1);
        EXPECT_EQ(log.undo, c.expected);
    }
}

TEST_F(ComboBoxTest, ControllerGivesTheItemsAndTakesTheChoice) {
    // The value is 3 in the range 2 to 4, so an item's index is its value minus 2. The parameter
    // is declared before the boxes and so outlives them.
    Controller::EnumParamMemory mode(3, {2, 4}, {"two", "three", "four"});
    int writes = 0;
    mode.GetChangedSignal().Connect(mode, [&](const uint32_t&) { ++writes; });
    auto box = Make({}, std::nullopt, &mode);
    EXPECT_EQ(box->GetItems(), (std::vector<String>{"two", "three", "four"}));
    EXPECT_EQ(box->GetSelection(), 1u);  // value 3
    box->SelectItemByUser(2);
    EXPECT_EQ(mode.GetValue(), 4u);
    EXPECT_EQ(writes, 1);
    box->SelectItemByUser(2);  // the same item writes nothing
    EXPECT_EQ(writes, 1);
    mode.SetValue(2);
    EXPECT_EQ(box->GetSelection(), 0u);
    // Alt with a click selects the default item (3) as the user's choice.
    log = {};
    // The key state stays set to the end of the test, so the later presses count as Alt clicks
    // too.
    fixture.platform.alt = true;
    box->MouseDown({5, 5}, 0);
    EXPECT_EQ(box->GetSelection(), 1u);
    EXPECT_EQ(mode.GetValue(), 3u);
    EXPECT_EQ(log.letters, "US1C");
    // A new default follows.
    mode.SetDefault(4);
    // The default is read at the click, not kept from construction: 4 - 2 = 2.
    box->MouseDown({5, 5}, 0);
    EXPECT_EQ(box->GetSelection(), 2u);
    // Without a controller there is no default: nothing.
    log = {};
    auto plain = Make({"a", "b"}, 1u);
    plain->MouseDown({5, 5}, 0);
    EXPECT_EQ(plain->GetSelection(), 1u);
    EXPECT_EQ(log.letters, "");
}

// Unusable input is dropped rather than moved to something near: index 3 in three items leaves 1
// selected, and a colour list of another length than the items leaves no colours at all.
TEST_F(ComboBoxTest, OutOfRangeInputChangesNothing) {
    auto box = Make({"Alpha", "Beta", "Gamma"}, 1u);
    box->SetSelection(3u);
    EXPECT_EQ(box->GetSelection(), 1u);
    box->SetItemColors({0xFF0000FFu});  // one colour for three items
    EXPECT_TRUE(box->GetItemColors().empty());
    box->SetItemColors({1, 2, 3});
    EXPECT_TRUE(box->HasItemColors());
    EXPECT_EQ(box->GetDisplayText(), String("Beta"));
    box->SetSelection(std::nullopt);
    box->SetText("free");
    EXPECT_EQ(box->GetDisplayText(), String("free"));
    // Numbers: an item's value or numeric text matches; no match becomes the free text.
    box->SetItems({"0.5", "1", "x"});
    // Compared as numbers: 1.0 is not the text of an item here but equals the value of the item 1.
    box->SelectByText("1.0");
    EXPECT_EQ(box->GetSelection(), 1u);
    box->SelectByText("seven");  // no number: nothing
    EXPECT_EQ(box->GetSelection(), 1u);
    box->SelectByNumber(2.34f);
    EXPECT_EQ(box->GetSelection(), std::nullopt);
    EXPECT_EQ(box->GetDisplayText(), String("2.3"));  // one decimal
    // The fourth item, index 3. Its text is no number, so the match below can come only from the
    // value given here.
    box->AddItem("about two", 2.34f);
    box->SelectByNumber(2.34f);
    EXPECT_EQ(box->GetSelection(), 3u);
    EXPECT_FALSE(box->MouseDown({5, 5}, 0) == false);  // no popup: a press only takes the focus
    EXPECT_EQ(frame->GetFocusWindow(), box.get());
}

// An editable box whose edit rectangle is its left half.
class EditableBox : public ComboBox {
public:
    using ComboBox::ComboBox;
    // For the 100 x 20 boxes used here this covers x 0 to 49; a point in the right half lies
    // outside the entry area.
    Rect GetEditRect() override { return Rect::FromXYWH(0, 0, Width() / 2, Height()); }
};

// Each box starts with Gamma selected, so a refused entry shows as selection 2 unchanged. Text
// entry picks an equal item or becomes free text and commits nothing. Numeric entry compares
// values: 0.5 is Alpha's, 0.75 belongs to no item and stays as typed, 7 is limited to 2 and shown
// as 2.0, and only accepted numbers commit.
TEST_F(ComboBoxTest, InPlaceEntryMatchesItemsOrNumbersOrBecomesTheFreeText) {
    struct Case { const char* name; bool numeric; const char* entry; bool commit; std::optional<unsigned> selection;
                  const char* display; int committed; };
    const Case cases[] = {
        {"an item's text selects it", false, "Beta", true, 1u, "Beta", 0},
        {"another text becomes the free text", false, "Delta", true, std::nullopt, "Delta", 0},
        {"cancelled: nothing", false, "Beta", false, 2u, "Gamma", 0},
        {"numeric: an item's value", true, "0.5", true, 0u, "Alpha", 1},
        {"numeric, no match in range: the text", true, "0.75", true, std::nullopt, "0.75", 1},
        {"numeric, above the range: clamped, one decimal", true, "7", true, std::nullopt, "2.0", 1},
        {"numeric, no number: nothing", true, "lots", true, 2u, "Gamma", 0},
        {"numeric, empty: nothing", true, "", true, 2u, "Gamma", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableBox box(frame, nullptr, "Mode");
        box.SetGeometry(10, 20, 100, 20);
        box.AddItem("Alpha", 0.5f);
        box.AddItem("Beta", 1.0f);
        box.AddItem("Gamma", 1.5f);
        box.SetSelection(2u);
        box.editable = true;
        if (c.numeric) {
            box.numericMinimum = 0;
            box.numericMaximum = 2;
        }
        int committed = 0;
        std::vector<std::string> entered;
        box.committedSignal.Connect(box, [&] { ++committed; });
        box.textEnteredSignal.Connect(box, [&](const String& t) { entered.push_back(t.Utf8()); });
        Point centre;
        String started;
        // Takes the place of a real editor and answers within the call: it keeps the position and
        // starting text it was given, writes the case's entry into text and returns whether the
        // user confirmed. The width is 50 because the edit rectangle is half of 100.
        box.inPlaceEditor = [&](Frame&, const Point& at, String& text, int32_t width, const String&, int32_t) {
            centre = at;
            started = text;
            EXPECT_EQ(width, 50);
            text = c.entry;
            return c.commit;
        };
        EXPECT_TRUE(box.MouseDown({10, 5}, 0));
        EXPECT_EQ(centre, (Point{10 + 25, 20 + 10}));  // the edit rectangle's centre in the frame
        EXPECT_EQ(started, String("Gamma"));
        EXPECT_EQ(box.GetSelection(), c.selection);
        EXPECT_EQ(box.GetDisplayText(), String(c.display));
        EXPECT_EQ(committed, c.committed);
        // The entered text is reported for each confirmed entry, even one like lots that changes
        // nothing, but not for a cancelled one.
        EXPECT_EQ(entered.size(), c.commit ? 1u : 0u);
    }
}

TEST_F(ComboBoxTest, HoverTimerShowsTheTextCursorOverTheEditRectangle) {
    EditableBox box(frame, nullptr, "Mode");
    box.SetGeometry(10, 20, 100, 20);
    box.editable = true;
    box.hoverTimerId = fixture.canvas->AddTimer(&box, 33, false);
    fixture.platform.cursorInFrame = {15, 25};  // inside the left half
    // The pointer is already over the edit rectangle, so only the id comparison can keep the
    // cursor unset here.
    box.TimerFired(*box.hoverTimerId + 1);   // another timer: nothing
    EXPECT_EQ(box.cursor, nullptr);
    box.TimerFired(*box.hoverTimerId);
    ASSERT_NE(box.cursor, nullptr);
    EXPECT_EQ(box.cursor->GetShape(), Cursor::CursorShape::IBeam);
    // In the box this is x 90 - 10 = 80, beyond the edit rectangle's 50 pixels, so the next tick
    // has to take the text cursor away.
    fixture.platform.cursorInFrame = {90, 25};  // the right half
    box.TimerFired(*box.hoverTimerId);
    EXPECT_EQ(box.cursor, nullptr);
}

// With a 40 x 14 label the expected corners follow from the box at (200, 50): to the left 200 - 3
// - 40 = 157 and 50 + (20 - 14) / 2 = 53; above 50 - 14 - 3 = 33; below 50 + 20 = 70, without a
// gap; centred 200 + (100 - 40) / 2 = 230.
TEST_F(ComboBoxTest, LabelSitsBesideAboveOrBelowAndGoesWithTheBox) {
    struct Case { const char* name; bool above, below, centre; Point expected; };
    const Case cases[] = {
        {"left of a 100 x 20 box at (200, 50), gap 3", false, false, false, {157, 53}},
        {"above", true, false, false, {200, 33}},
        {"below", false, true, false, {200, 70}},
        {"above, centred", true, false, true, {230, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window parent(frame, nullptr, "parent");
        auto* box = new ComboBox(frame, &parent, "Mode", "Mode:");
        Text* label = box->GetLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetName(), String("Mode Label Text"));
        EXPECT_EQ(label->GetParent(), &parent);
        EXPECT_EQ(label->toolTipSource, box);
        box->labelAbove = c.above;
        box->labelBelow = c.below;
        box->centreLabel = c.centre;
        box->SetGeometry(200, 50, 100, 20);
        // The label gets its size after the box was placed, so a size change of the label has to
        // place it anew.
        label->SetFixedSize(40, 14);
        EXPECT_EQ((Point{label->GetRect().left, label->GetRect().top}), c.expected);
        // The label is a sibling of the box, not its child, so the box has to pass its visibility
        // on itself.
        box->Hide();
        EXPECT_FALSE(label->IsVisible());
        box->Show();
        EXPECT_TRUE(label->IsVisible());
        // The label's properties go through the box's.
        ASSERT_TRUE(box->SetProperty<Colour>("Label Color", 0xFFFF0000u));
        EXPECT_EQ(label->GetColor(), 0xFFFF0000u);
        ASSERT_TRUE(box->SetProperty<String>("Label Text", "Other:"));
        EXPECT_EQ(label->GetText(), String("Other:"));
        // The box goes first: its label goes with it, so nothing points at the dead box.
        delete box;
        EXPECT_EQ(parent.GetChildren().size(), 0u);
    }
}

// The box is 60 x 20, so its outline runs on 0 to 59 and 0 to 19, and uncentred text starts at the
// inset of 4. Centred text starts at 60 / 2 = 30 less half its width.
TEST_F(ComboBoxTest, DrawsTheOutlineAndTheTextAtTheInset) {
    auto box = Make({"Beta"}, 0u);
    box->SetGeometry(0, 0, 60, 20);
    Font* font = fixture.canvas->GetFont(0u);
    Testing::ExpectDrawn(*box, Testing::kBlack, [&](Testing::Picture& p) {
        for (const Testing::Span& s : Testing::Outline({0, 59, 0, 19}, ComboBox::kDefaultBorder)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        p.DrawText(*font, {4, 3}, "Beta", Testing::kWhite, 255);  // (20 - 14) / 2
    }, "combo-box");
    // A border colour's own alpha; centred text.
    box->SetBorderColor(0x80FF0000u);
    box->centreText = true;
    Testing::ExpectDrawn(*box, Testing::kBlack, [&](Testing::Picture& p) {
        for (const Testing::Span& s : Testing::Outline({0, 59, 0, 19}, 0x80FF0000u, 0x80)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        p.DrawText(*font, {30 - font->GetStringWidth("Beta", p.GetScale()) / 2, 3}, "Beta", Testing::kWhite, 255);
    }, "combo-box-centred");
}

// ---- the popup, in real host windows of the headless back end --------------------------------------------

struct ComboPopupTest : ::testing::Test {
    // Members are built in this order, so the scratch registry is in use before the session and
    // its windows are made.
    bool scratchRegistry = Testing::FrameFixture::UseScratchRegistry();
    Native::Testing::HeadlessHostSession session;
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("Test");
    std::unique_ptr<Native::HostWindow> mainHost;
    Frame* frame = nullptr;
    ComboBox* box = nullptr;
    ComboBoxPopup* popup = nullptr;
    SignalLog log;

    ComboPopupTest() {
        FillStandardWidgetFactories(canvas->GetWidgetFactories());
        UseFourteenPixelFont(*canvas);
        OpenMain({100, 599, 100, 499});
    }
    ~ComboPopupTest() override {
        // Members are destroyed in reverse order, which would end the log before the main window.
        // Resetting the window here takes it down while the log its box is connected to is still
        // alive.
        mainHost.reset();
    }
    // Builds the main window with a fresh box and points frame, box and popup at the new objects.
    // A repeated call replaces the window, so pointers saved from before must not be used again.
    void OpenMain(Rect rect) {
        mainHost = factory.CreateHostWindow(canvas.get(), "Main Host Window", nullptr, nullptr);
        mainHost->Open(nullptr, nullptr, "Main", rect, true, Native::DefaultHostWindowOptions(), false);
        frame = mainHost->GetFrame();
        frame->paintEnabled = true;
        box = new ComboBox(frame, nullptr, "Mode");
        box->SetGeometry(20, 30, 100, 20);
        box->SetItems({"Alpha", "Beta", "Gamma"});
        popup = box->GetPopup();
        log.Watch(*box);
    }
    void Dispatch() { session.Dispatch(); }
    // The cast to a reference throws if the host is of another class, so a wrong back end fails
    // here and not at a later use.
    Native::LayerHostWindow& PopupHost() const { return dynamic_cast<Native::LayerHostWindow&>(*box->GetPopupHost()); }
    Point BoxOnScreen() const {
        const Point origin = Native::Platform().GetFrameScreenOrigin(*frame);
        return {origin.x + 20, origin.y + 30};
    }
    // A press and release on the box without moving: the popup opens and keeps the mouse.
    void ClickBox() {
        // Opening by a press leaves the mouse with the box, so the release is needed before the
        // popup holds it.
        box->MouseDown({5, 5}, 0);
        box->MouseUp({5, 5}, 0);
    }
};

TEST_F(ComboPopupTest, OpensInItsOwnTopLevelWindowJustBelowTheBox) {
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), String("Mode Popup"));
    EXPECT_EQ(PopupHost().GetName(), String(ComboBox::kPopupHostName));
    box->MouseDown({5, 5}, 0);
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(frame->GetCaptureWindow(), box);  // opened by mouse: the box keeps the mouse until the release
    const Point at = BoxOnScreen();
    // Owner 100 x 20 with three items: 60 high, 100 wide (the texts are narrower), one pixel below the box.
    EXPECT_EQ(popup->GetRect(), (Rect{0, 99, 0, 59}));
    // The top is the box's 20 pixels plus one free row, so 21, and the 60 rows end on 21 + 59 =
    // 80.
    EXPECT_EQ(PopupHost().GetGeometry(), (Rect{at.x, at.x + 99, at.y + 21, at.y + 80}));
    EXPECT_EQ(system.GetTitle(PopupHost().WindowId()), "Mode Popup");
    EXPECT_TRUE(system.IsVisible(PopupHost().WindowId()));
    // Box and popup live in different frames, each with its own capture, so the hand-over shows as
    // no capture in one and the popup in the other.
    box->MouseUp({5, 5}, 0);
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
    EXPECT_EQ(popup->GetFrame()->GetCaptureWindow(), popup);
    EXPECT_TRUE(popup->IsOpen());
}

// A tool window's popup stays out of live design as the tool window does; any other popup follows it.
TEST_F(ComboPopupTest, PopupOfAToolWindowIsKeptOutOfDesign) {
    for (const bool tool : {false, true}) {
        SCOPED_TRACE(tool ? "tool window" : "plain window");
        OpenMain({100, 599, 100, 499});
        // Set after the box and its popup exist, so the flag has to reach the popup's frame by the
        // time it is open, not when the popup was created.
        frame->toolFrame = tool;
        ClickBox();
        ASSERT_TRUE(popup->IsOpen());
        EXPECT_EQ(popup->GetFrame()->toolFrame, tool);
        EXPECT_EQ(popup->GetFrame()->GetDesign().suppressed, tool);
        popup->Dismiss();
    }
}

// The popup itself keeps its full height, 20 x 20 = 400, and only the scroll view and the host
// window stop at 150. Three items need 60 and stay below the limit, so all three heights agree.
TEST_F(ComboPopupTest, ScrollViewShowsAtMostOneHundredAndFiftyPixels) {
    struct Case { const char* name; std::size_t items; int32_t popupHeight, shownHeight; };
    const Case cases[] = {{"preferred 400: shown 150 high", 20, 400, 150}, {"preferred 60: all of it", 3, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetItems(std::vector<String>(c.items, String("item")));
        box->KeyDown(Key::kKeypadEnter, 0, false);
        ASSERT_TRUE(popup->IsOpen());
        EXPECT_EQ(popup->Height(), c.popupHeight);
        EXPECT_EQ(box->GetPopupScrollView()->Height(), c.shownHeight);
        EXPECT_EQ(UI::Height(PopupHost().GetGeometry()), c.shownHeight);
        popup->KeyDown(kEscape, 0, false);
        // Escape only requests the host's close; dispatching finishes it, so the next case can
        // open again.
        Dispatch();
    }
}

TEST_F(ComboPopupTest, WheelOverALongPopupScrollsItsList) {
    box->SetItems(std::vector<String>(20, String("item")));
    box->KeyDown(Key::kKeypadEnter, 0, false);
    Frame* popupFrame = popup->GetFrame();
    ASSERT_EQ(popupFrame->GetCaptureWindow(), popup);
    ScrollBar* bar = box->GetPopupScrollView()->GetVerticalBar();
    ASSERT_TRUE(bar != nullptr && bar->IsVisible());
    // The capture window gets the wheel first, so this passes through the popup's own handler,
    // which has to hand it to the scroll view.
    EXPECT_TRUE(popupFrame->HandleMouse(MouseEvent::kWheel, {10, 50}, 0, 0, -120));
    EXPECT_EQ(box->GetPopupScrollView()->GetScrollPosition().y, 40);
    EXPECT_EQ(popup->GetRect().top, -40);
    // Rows keep their places in the popup: a press at its y 50 is the third row.
    EXPECT_EQ(popup->ItemAt({10, 50}), 2u);
}

TEST_F(ComboPopupTest, NearTheWorkAreasBottomItOpensAboveTheBox) {
    mainHost.reset();
    OpenMain({100, 599, 860, 1059});
    const Point at = BoxOnScreen();
    ASSERT_GT(at.y + 80, 983 - 1);  // below, its last row would pass the work area's last row
    box->KeyDown(Key::kKeypadEnter, 0, false);
    // The popup's last row is at.y, the box's own first row, and its 60 rows end there: at.y - 59
    // to at.y.
    EXPECT_EQ(PopupHost().GetGeometry(), (Rect{at.x, at.x + 99, at.y - 59, at.y}));
}

// The box holds the mouse during the drag, so moves and the release are sent to it in its own
// coordinates. From the press at y 19, y 21 is 2 pixels away and y 22 is 3. In the popup y 22 is
// 22 - 21 = 1, just below the border, and y 66 is 45, so row 45 / 20 = 2.
TEST_F(ComboPopupTest, DraggingIntoThePopupChoosesOnlyFromThreePixels) {
    struct Case { const char* name; Point release; std::optional<unsigned> chosen; bool stillOpen; };
    // Pressed on the box's last row (y 19); the popup starts at box y 21.
    const Case cases[] = {
        {"2 pixels: no choice, the popup stays", {5, 21}, std::nullopt, true},
        {"3 pixels over the first row: chooses it", {5, 22}, 0u, false},
        {"over the third row: chooses it", {5, 21 + 45}, 2u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetSelection(std::nullopt);
        box->MouseDown({5, 19}, 0);
        ASSERT_TRUE(popup->IsOpen());
        EXPECT_TRUE(box->MouseMove(c.release, Modifier::kLeftButton));
        box->MouseUp(c.release, 0);
        EXPECT_EQ(box->GetSelection(), c.chosen);
        EXPECT_EQ(popup->IsOpen(), c.stillOpen);
        if (popup->IsOpen()) popup->Dismiss();
        Dispatch();
    }
}

// Rows come from y / 20: 25 gives 1 and 59 gives 2. A press at y 0 is inside the popup but on no
// row, and x 500 is outside it; both close the popup without choosing.
TEST_F(ComboPopupTest, PressInThePopupChoosesTheRowUnderIt) {
    struct Case { const char* name; Point press; std::optional<unsigned> chosen; };
    const Case cases[] = {
        {"y 25: the second row", {10, 25}, 1u},
        {"right of the popup: a click away, nothing", {500, 45}, std::nullopt},
        {"y 0, the top border: nothing", {10, 0}, std::nullopt},
        {"the last row's bottom pixel: the third row", {10, 59}, 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetSelection(std::nullopt);
        log = {};
        log.Watch(*box);
        ClickBox();
        ASSERT_TRUE(popup->IsOpen());
        popup->MouseDown(c.press, 0);
        EXPECT_EQ(box->GetSelection(), c.chosen);
        EXPECT_FALSE(popup->IsOpen());
        EXPECT_EQ(frame->GetFocusWindow(), box);  // the box has the keyboard again
        Dispatch();
        EXPECT_EQ(box->GetPopupHost()->GetNativeWindow(), nullptr);  // the close went through
    }
}

TEST_F(ComboPopupTest, PressOnTheBoxWhileOpenClosesWithoutReopening) {
    ClickBox();
    ASSERT_TRUE(popup->IsOpen());
    // Closes by way of the box. The host window's close then stays pending until Dispatch, and
    // that is the state the next press is made in.
    box->MouseDown({5, 5}, 0);
    EXPECT_FALSE(popup->IsOpen());
    // While the popup host's close is pending (the press that closed it), a press does not reopen it.
    ASSERT_TRUE(PopupHost().IsCloseRequestPending());
    box->MouseDown({5, 5}, 0);
    EXPECT_FALSE(popup->IsOpen());
    box->MouseUp({5, 5}, 0);
    Dispatch();
    box->MouseDown({5, 5}, 0);
    EXPECT_TRUE(popup->IsOpen());
    box->MouseUp({5, 5}, 0);
    // The main host window losing the activation dismisses it too.
    dynamic_cast<Native::HostWindowBase&>(*mainHost).deactivatedSignal.Emit();
    EXPECT_FALSE(popup->IsOpen());
    // Opening and closing by press or deactivation chooses nothing, so no signal was logged in the
    // whole test.
    EXPECT_EQ(log.letters, "");
}

// The two passes differ in how the popup closes. A press outside goes through Dismiss, which
// selects the remembered item again; Escape calls Close directly and the preview stays.
TEST_F(ComboPopupTest, SelectOnHoverPreviewsAndADismissRestores) {
    ASSERT_TRUE(box->SetProperty<bool>("Select On Hover", true));
    box->SetSelection(0u);
    for (const bool dismiss : {true, false}) {
        SCOPED_TRACE(dismiss ? "dismissed: the selection before" : "Escape: the hovered item stays");
        ClickBox();
        // The pointer left the press point: hovering moves the highlight and selects at once.
        system.SetPointer({0, 0});
        popup->MouseMove({10, 45}, 0);
        EXPECT_EQ(popup->GetHoverIndex(), 2u);
        EXPECT_EQ(box->GetSelection(), 2u);
        EXPECT_TRUE(popup->IsOpen());
        if (dismiss) popup->MouseDown({-3, 45}, 0);
        else popup->KeyDown(kEscape, 0, false);
        EXPECT_FALSE(popup->IsOpen());
        EXPECT_EQ(box->GetSelection(), dismiss ? 0u : 2u);
        Dispatch();
        box->SetSelection(0u);
    }
}

// The hover starts on the selection, 2, and the three keys take it to 0, 2 and 1. Moving it
// changes no selection until Enter, which then emits one full choice. The unhandled key 65 leaves
// the count of changes at 3.
TEST_F(ComboPopupTest, KeysMoveTheHoverWithWrapAndEnterChoosesIt) {
    box->SetSelection(2u);
    box->KeyDown(Key::kKeypadEnter, 0, false);
    EXPECT_EQ(popup->GetFrame()->GetFocusWindow(), popup);
    EXPECT_EQ(popup->GetHoverIndex(), 2u);
    int hoverChanges = 0;
    popup->hoverChangedSignal.Connect(*popup, [&] { ++hoverChanges; });
    EXPECT_TRUE(popup->KeyDown(kDown, 0, false));
    EXPECT_EQ(popup->GetHoverIndex(), 0u);
    EXPECT_TRUE(popup->KeyDown(kUp, 0, false));
    EXPECT_EQ(popup->GetHoverIndex(), 2u);
    EXPECT_TRUE(popup->KeyDown(kLeft, 0, false));
    EXPECT_EQ(popup->GetHoverIndex(), 1u);
    EXPECT_FALSE(popup->KeyDown(65, 0, false));
    EXPECT_EQ(hoverChanges, 3);
    EXPECT_EQ(box->GetSelection(), 2u);  // keys only move the highlight
    EXPECT_TRUE(popup->KeyDown(kEnter, 0, false));
    EXPECT_EQ(box->GetSelection(), 1u);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(log.letters, "US1C");
    // Keys the box gets while its popup is open are the popup's.
    Dispatch();
    // The popup opens on the new selection, 1, so Down sent to the box moves the hover to 2 and
    // brings the count to 4.
    box->KeyDown(Key::kKeypadEnter, 0, false);
    EXPECT_TRUE(box->KeyDown(kDown, 0, false));
    EXPECT_EQ(popup->GetHoverIndex(), 2u);
    EXPECT_EQ(box->GetSelection(), 1u);
    box->KeyDown(kEscape, 0, false);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(hoverChanges, 4);
    // One row: Down changes nothing and emits nothing.
    Dispatch();
    box->SetItems({"Only"});
    box->SetSelection(0u);
    box->KeyDown(Key::kKeypadEnter, 0, false);
    popup->KeyDown(kDown, 0, false);
    EXPECT_EQ(popup->GetHoverIndex(), 0u);
    EXPECT_EQ(hoverChanges, 4);
}

TEST_F(ComboPopupTest, BoxDeletedWhileItsPopupIsOpenTakesThePopupAlong) {
    ClickBox();
    ASSERT_TRUE(popup->IsOpen());
    // The box pointer dangles from here on and the popup goes with the box, so the rest of the
    // test uses neither.
    delete box;
    dynamic_cast<Native::HostWindowBase&>(*mainHost).deactivatedSignal.Emit();  // nothing left to dismiss
    Dispatch();
    EXPECT_EQ(frame->GetFocusWindow(), nullptr);  // the box had it
}

TEST_F(ComboPopupTest, SwatchesSitInFrontOfTheTexts) {
    box->SetItemColors({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    box->KeyDown(Key::kKeypadEnter, 0, false);
    // Without a hover no highlight is drawn, so the picture needs only border, background,
    // swatches and texts.
    popup->SetHoverIndex(std::nullopt);
    Font* font = canvas->GetFont(0u);
    const int32_t width = popup->Width();
    // 8 is two text insets of 4 and 20 the swatch column, as wide as a row is high; the owner's
    // 100 is the lower bound.
    EXPECT_EQ(popup->GetPreferredSize().width, std::max(100, font->GetStringWidth("Gamma", 1.0f) + 8 + 20));
    Testing::ExpectDrawn(*popup, Testing::kBlack, [&](Testing::Picture& p) {
        for (const Testing::Span& s : Testing::Outline(Rect::FromXYWH(0, 0, width, 60), ComboBoxPopup::kBorder)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        p.FillRect({1, width - 2, 1, 58}, 1, ComboBoxPopup::kBackground, 255);
        const char* texts[] = {"Alpha", "Beta", "Gamma"};
        const Colour colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        for (int i = 0; i < 3; ++i) {
            const int32_t top = i * 20;
            p.FillRect({3, 16, top + 3, top + 16}, 1, colours[i], 255);
            for (const Testing::Span& s : Testing::Outline({2, 17, top + 2, top + 17}, Testing::kBlack)) p.FillRect(s.rect, 1, s.colour, s.alpha);
            p.DrawText(*font, {4 + 20, top + 3}, texts[i], ComboBoxPopup::kTextColour, 255);
        }
    }, "combo-popup-swatches");
}

TEST_F(ComboPopupTest, NativeMenuShowsTheItemsJustBelowTheBoxWithTheSelectionChecked) {
    Native::ScriptedMenuPresenter presenter;
    Native::PresentedPopupMenu menu(&presenter);
    box->useNativeMenu = true;
    box->nativeMenu = &menu;
    box->SetItems({});
    for (const char* text : {"Alpha", "Beta", "Gamma"}) box->AddItem(text);
    box->SetSelection(2u);
    // The answer is set up before the press, since the menu is shown and answered inside
    // MouseDown.
    presenter.Choose("Beta");
    box->MouseDown({5, 5}, 0);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].texts, (std::vector<String>{"Alpha", "Beta", "Gamma"}));
    const Point at = BoxOnScreen();
    // Directly on the row below the 20 pixel box; the popup list would leave one pixel free and
    // start at 21.
    EXPECT_EQ(presenter.shown[0].screenPoint, (Point{at.x, at.y + 20}));
    // The checks were set when the menu was shown, so they still mark the old selection although
    // Beta is chosen by now.
    EXPECT_TRUE(menu.GetItems()[2].checked);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(box->GetSelection(), 1u);
    EXPECT_EQ(log.letters, "US1C");
    // Dismissed: nothing chosen.
    presenter.Dismiss();
    // Showing the menu again has to move the check to the new selection and clear the old one.
    box->KeyDown(Key::kKeypadEnter, 0, false);
    EXPECT_EQ(box->GetSelection(), 1u);
    EXPECT_TRUE(menu.GetItems()[1].checked);
    EXPECT_FALSE(menu.GetItems()[2].checked);
}

// With 24 pixel rows the rectangle of row 2 runs from 2 x 24 + 1 = 49 to 49 + 24 - 1 = 72, and
// from x 1 to 99 without a scroll bar. ItemAt divides: 48 / 24 = 2, while 72 / 24 = 3 is past the
// last index.
TEST_F(ComboPopupTest, RowsAreOwnerHighForAccessibility) {
    box->SetGeometry(20, 30, 100, 24);
    box->KeyDown(Key::kKeypadEnter, 0, false);
    EXPECT_EQ(popup->GetRowHeight(), 24);
    EXPECT_EQ(popup->GetItemRect(2), (Rect{1, 99, 49, 72}));
    EXPECT_EQ(popup->ItemAt({0, 48}), 2u);
    EXPECT_EQ(popup->ItemAt({0, 72}), std::nullopt);
}

// 200 + 100 is capped at 255 and 100 + 100 gives 200. The highlight has no inset by default, so
// for row 1 it covers y 20 to 39 over the whole width, border columns included.
TEST_F(ComboPopupTest, HoverHighlightAddsOneHundredToTheWindowAlpha) {
    box->KeyDown(Key::kKeypadEnter, 0, false);
    popup->SetHoverIndex(1u);
    Font* font = canvas->GetFont(0u);
    struct Case { uint8_t alpha, highlight; };
    for (const Case c : {Case{200, 255}, Case{100, 200}}) {
        popup->SetAlpha(c.alpha);
        Testing::ExpectDrawn(*popup, Testing::kBlack, [&](Testing::Picture& p) {
            for (const Testing::Span& s : Testing::Outline({0, 99, 0, 59}, ComboBoxPopup::kBorder, c.alpha)) p.FillRect(s.rect, 1, s.colour, s.alpha);
            p.FillRect({1, 98, 1, 58}, 1, ComboBoxPopup::kBackground, c.alpha);
            p.FillRect({0, 99, 20, 39}, 1, ComboBoxPopup::kHighlight, c.highlight);
            const char* texts[] = {"Alpha", "Beta", "Gamma"};
            for (int i = 0; i < 3; ++i) p.DrawText(*font, {4, i * 20 + 3}, texts[i], ComboBoxPopup::kTextColour, c.alpha);
        }, "combo-popup-alpha-" + std::to_string(c.alpha));
    }
}


// ---- accessibility through the real box and popup -----------------------------------------------------------

TEST_F(ComboPopupTest, BoxAnswersAsAComboBoxAndTakesAValueAsTheUsersChoice) {
    auto* filter = new ComboBox(frame, nullptr, "Filter ComboBox");
    filter->SetGeometry(20, 80, 100, 20);
    filter->SetItems({"Low Pass", "High Pass"});
    SignalLog filterLog;
    filterLog.Watch(*filter);
    Native::Testing::AccessibleTree tree(*frame);
    const auto server = tree.Of(filter);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetRole), Native::kRoleComboBox);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetState), Native::kStateFocusable);
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetName), "Filter");
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetValue), "No selection");
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetKeyboardShortcut), "Enter");
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetDefaultAction), "Expand");
    // The box names a default action but does not carry it out through this call.
    EXPECT_EQ(server->DoDefaultAction(Native::Variant::Self()), Native::kMemberNotFound);

    // A value matches part of an item's text without regard to case, and the first match wins:
    // pass is in both items and selects 0, HIGH selects 1. The value band matches nothing, so item
    // 0 stays from the case before.
    struct Case { const char* value; Native::ResultCode result; std::optional<unsigned> selection; const char* letters; };
    for (const Case c : {Case{"pass", Native::kOk, 0u, "US0C"}, Case{"band", Native::kInvalidArg, 0u, ""},
                         Case{"HIGH", Native::kOk, 1u, "US1C"}}) {
        SCOPED_TRACE(c.value);
        filterLog.letters.clear();
        tree.events.clear();
        EXPECT_EQ(server->PutValue(Native::Variant::Self(), String(c.value)), c.result);
        EXPECT_EQ(filter->GetSelection(), c.selection);
        EXPECT_EQ(filterLog.letters, c.letters);
        // A user's choice is announced as a value change of the box; a refused value announces nothing.
        const size_t announced = c.result == Native::kOk ? 1 : 0;
        ASSERT_EQ(tree.events.size(), announced);
        if (announced != 0) {
            EXPECT_EQ(tree.events[0], std::make_pair(Native::kEventObjectValueChange, tree.Id(filter)));
        }
    }
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetValue), "High Pass");

    // While the box delivers a choice, a value from the accessibility side is refused.
    Native::ResultCode nested = Native::kOk;
    // The text low would match an item, so the refusal comes from the choice in progress. The
    // result starts as kOk, so a handler that did not run would fail the check too.
    filter->userChangeSignal.Connect(*filter, [&] { nested = server->PutValue(Native::Variant::Self(), String("low")); });
    filter->SelectItemByUser(0u);
    EXPECT_EQ(nested, Native::kInvalidArg);
    EXPECT_EQ(filter->GetSelection(), 0u);
}

// Child ids count from 1: id 2 is Beta at index 1 and id 3 is Gamma at index 2. The hover plays
// the part of the list's selection, which is why the value is Alpha before a key is pressed.
TEST_F(ComboPopupTest, OpenPopupListsTheItemsWithTheHoverAsSelectionAndChoosesByDefaultAction) {
    box->SetSelection(0u);
    box->KeyDown(Key::kKeypadEnter, 0, false);
    ASSERT_TRUE(popup->IsOpen());
    Native::Testing::AccessibleTree tree(*popup->GetFrame());
    const auto server = tree.Of(popup);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(dynamic_cast<Native::AccessibilityServerComboBoxPopup*>(server.get()), nullptr);
    int32_t count = 0;
    ASSERT_EQ(server->GetChildCount(&count), Native::kOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetRole), Native::kRoleList);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetRole, Native::Variant::Id(2)),
              Native::kRoleListItem);
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetName, Native::Variant::Id(2)), "Beta");
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetValue), "Alpha");  // the hover starts on the selection
    EXPECT_EQ(Native::Testing::Answer(*server, &Native::AccessibilityServer::GetDefaultAction, Native::Variant::Id(3)), "Select");

    // A key moves the hover: announced, and the hovered row is the selection.
    tree.events.clear();
    // Down moves the hover from index 0 to 1, which is child id 2 in the answers below. One event
    // goes out, for the popup as a whole and not for the row.
    ASSERT_TRUE(popup->KeyDown(kDown, 0, false));
    EXPECT_EQ(tree.events, (std::vector<std::pair<uint32_t, int32_t>>{{Native::kEventObjectValueChange, tree.Id(popup)}}));
    Native::Variant selection;
    ASSERT_EQ(server->GetSelection(&selection), Native::kOk);
    EXPECT_EQ(selection.type, Native::Variant::Type::I4);
    EXPECT_EQ(selection.i4, 2);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetState, Native::Variant::Id(2)),
              Native::kStateSelectable | Native::kStateSelected);
    EXPECT_EQ(Native::Testing::Number(*server, &Native::AccessibilityServer::GetState, Native::Variant::Id(1)),
              Native::kStateSelectable);

    // Rows are where the popup draws them, on the screen.
    const Point popupOrigin = Native::Platform().GetFrameScreenOrigin(*popup->GetFrame()) + popup->GetFrameOrigin();
    Native::ScreenLocation where;
    ASSERT_EQ(server->Location(&where, Native::Variant::Id(3)), Native::kOk);
    EXPECT_EQ(where.left, popupOrigin.x + 1);
    EXPECT_EQ(where.top, popupOrigin.y + 41);
    EXPECT_EQ(where.width, popup->Width() - 1 - popup->ScrollBarWidth());
    EXPECT_EQ(where.height, 20);
    Native::Variant hit;
    // 5 pixels into the row is popup y 46, and 46 / 20 = 2 is the index of child 3.
    ASSERT_EQ(server->HitTest(where.left + 5, where.top + 5, &hit), Native::kOk);
    EXPECT_EQ(hit.i4, 3);

    // The default action of a row chooses it as the user would and closes the popup.
    log.letters.clear();
    EXPECT_EQ(server->DoDefaultAction(Native::Variant::Id(3)), Native::kOk);
    EXPECT_EQ(box->GetSelection(), 2u);
    EXPECT_EQ(log.letters, "US2C");
    EXPECT_FALSE(popup->IsOpen());
    // Three items allow the ids 1 to 3, so 4 is refused.
    EXPECT_EQ(server->DoDefaultAction(Native::Variant::Id(4)), Native::kInvalidArg);
}

TEST_F(ComboPopupTest, ChoosingAHoverPreviewByDefaultActionKeepsIt) {
    ASSERT_TRUE(box->SetProperty<bool>("Select On Hover", true));
    box->SetSelection(0u);
    ClickBox();
    system.SetPointer({0, 0});
    popup->MouseMove({10, 45}, 0);
    ASSERT_EQ(box->GetSelection(), 2u);
    Native::Testing::AccessibleTree tree(*popup->GetFrame());
    // Self stands for the popup, whose action chooses the hovered row. ChooseItem forgets the
    // remembered index before it calls Dismiss, which otherwise would select 0 again.
    EXPECT_EQ(tree.Of(popup)->DoDefaultAction(Native::Variant::Self()), Native::kOk);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(box->GetSelection(), 2u);  // not the selection from before the preview
}

}  // namespace
}  // namespace UI
