/*
 * Exercises the list box, its rows and the legend through a test frame, by mouse events sent to
 * the frame or by direct calls to the hooks. Signals are appended to a string as short codes, so
 * one comparison checks which were emitted, with what value and in what order. Picture tests draw
 * a widget and compare it with the same spans and text painted by hand. The picture and legend
 * fixtures build on the list fixture and share its frame and pinned font, on which the expected
 * widths depend.
 */
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/legend.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/image.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/factories/widget_factories.h"
#include "ui/widgets/numeric/scrub_text.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {
namespace {

using Testing::Span;

constexpr unsigned kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kDown = 0x28;

// Fills font slot 0, the one a list uses until its font property changes. The returned reference
// is the canvas's own font, so use it only while the fixture's canvas lives.
Font& UseRoboto(Canvas& canvas) {
    FillStandardWidgetFactories(canvas.GetWidgetFactories());  // scroll bars
    FontDescription roboto(String("Roboto"), 10.0f);
    roboto.fontFile = FilePath(VN_ROBOTO_TTF);  // pinned, so widths and tooltips are the same everywhere
    canvas.SetFont(0, std::make_shared<Font>(canvas, roboto));
    return *canvas.GetFont(0u);
}

// One character per row in list order, so rows 1 and 3 marked out of six read ".x.x..". It reads
// the rows' own flags, not the list's selection, because the two can differ after a Ctrl click.
std::string Marks(const ListBox& list) {
    std::string marks;
    for (const auto& row : list.items) marks += row->selected ? 'x' : '.';
    return marks;
}

// A list box at the frame's top-left with rows "Row 0" ... and a log of its signals as letters.
struct ListBoxTest : ::testing::Test {
    // Members are built in this order, and it matters: the fixture makes the frame and canvas, the
    // font goes into the canvas, and only then is the list made on that frame. The rect gives
    // inclusive edges, so the frame is 400 x 300.
    Testing::FrameFixture fixture{{0, 399, 0, 299}};
    Frame* frame = fixture.frame.get();
    Font& font = UseRoboto(*fixture.canvas);
    std::unique_ptr<ListBox> list = std::make_unique<ListBox>(frame, nullptr, "List");
    std::string log;

    ListBoxTest() {
        // These slots hang on this one list's signals. A test that puts a new list in its place
        // has to connect again, or its log stays empty.
        list->SelectionChanged.Connect(*list, [this](const checked_value<unsigned>& s) {
            log += s.IsValid() ? "S" + std::to_string(s.Value()) : std::string("S-");
        });
        list->KeyStep.Connect(*list, [this](int a) { log += "K" + std::to_string(a); });
        list->ItemWheel.Connect(*list, [this](unsigned i, float n) { log += "W" + std::to_string(i) + ":" + std::to_string(n); });
        list->ItemDoubleClicked.Connect(*list, [this](unsigned i) { log += "D" + std::to_string(i); });
        list->LeftRightKey.Connect(*list, [this](bool left) { log += left ? "L" : "R"; });
    }
    void Fill(int count) {
        for (int i = 0; i < count; ++i) list->AddItem(String("Row ") + String::FromInt(i));
    }
    // Frame point at the centre of row i (rows are 18 high from the top, as wide as the list).
    static Point RowCentre(unsigned i) { return {100, int32_t(i) * 18 + 9}; }
    // Ctrl and Shift are set on the test platform, while the event's own modifier mask stays 0.
    // They are cleared at the end so that the next click starts plain.
    void Click(unsigned row, bool ctrl = false, bool shift = false) {
        fixture.platform.ctrl = ctrl;
        fixture.platform.shift = shift;
        (void)frame->HandleMouse(MouseEvent::kLeftDown, RowCentre(row), 0);
        (void)frame->HandleMouse(MouseEvent::kLeftUp, RowCentre(row), 0);
        fixture.platform.ctrl = fixture.platform.shift = false;
    }
};

TEST_F(ListBoxTest, InsertingAboveTheSelectionKeepsTheSameRowSelected) {
    Fill(5);
    list->SelectIndex(3);
    // Kept as a pointer so the test can tell that the selection still names the same row object,
    // not merely that the index grew from 3 to 4.
    const ListBoxItem* selected = list->items[3].get();
    list->AddItem("New", {}, 0u);
    EXPECT_EQ(list->selection, checked_value<unsigned>(4u));
    EXPECT_EQ(list->items[4].get(), selected);
    EXPECT_EQ(list->items[0]->text.Utf8(), "New");
    // The number in the name follows the order of adding: this is the sixth row made, so it gets 5
    // although it sits at position 0.
    EXPECT_EQ(list->items[0]->GetName().Utf8(), "ListBoxItem 5");
    EXPECT_EQ(Marks(*list), "....x.");
    // The scroll view stacks the rows in the same order.
    EXPECT_EQ(list->ItemAt({5, 5}), checked_value<unsigned>(0u));
    // Row 4 covers y 72 to 89, so this is its last pixel. The six rows end at 107, and 109 below
    // lies clear of the edge that ItemAt counts as inside.
    EXPECT_EQ(list->ItemAt({5, 18 * 4 + 17}), checked_value<unsigned>(4u));
    EXPECT_FALSE(list->ItemAt({5, 18 * 6 + 1}).IsValid());
    EXPECT_EQ(log, "");  // SelectIndex and inserting emit nothing
}

TEST_F(ListBoxTest, ClicksSelectAsTheirModifiersSay) {
    struct Press { unsigned row; bool ctrl, shift; };
    struct Case { const char* name; bool multiple, reselect; std::vector<Press> clicks; const char* marks;
                  // Marks, selection and anchor are checked apart because they move differently. A
                  // plain or Ctrl click moves both selection and anchor to the row, while a Shift
                  // click moves the selection and leaves the anchor where it was.
                  unsigned selection, anchor; const char* signals; };
    const Case cases[] = {
        {"plain click selects", false, false, {{2, false, false}}, "..x...", 2, 2, "S2"},
        {"a click on the selected row emits nothing", false, false, {{2, false, false}, {2, false, false}}, "..x...", 2, 2, "S2"},
        {"reselect emits again", false, true, {{2, false, false}, {2, false, false}}, "..x...", 2, 2, "S2S2"},
        {"single selection ignores Ctrl", false, false, {{1, false, false}, {3, true, false}}, "...x..", 3, 3, "S1S3"},
        {"Ctrl toggles on", true, false, {{1, false, false}, {3, true, false}}, ".x.x..", 3, 3, "S1S3"},
        // Unmarking still makes the row the selection and the anchor.
        {"Ctrl toggles off", true, false, {{1, false, false}, {3, true, false}, {1, true, false}}, "...x..", 1, 1, "S1S3S1"},
        {"Shift marks from the anchor down", true, false, {{1, false, false}, {4, false, true}}, ".xxxx.", 4, 1, "S1S4"},
        {"Shift marks from the anchor up", true, false, {{4, false, false}, {2, false, true}}, "..xxx.", 2, 4, "S4S2"},
        {"Shift from the Ctrl anchor", true, false, {{0, false, false}, {2, true, false}, {4, false, true}}, "..xxx.", 4, 2, "S0S2S4"},
        {"Shift range replaces the old range", true, false, {{2, false, false}, {5, false, true}, {0, false, true}}, "xxx...", 0, 2, "S2S5S0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh list, as marks and anchor would otherwise carry over. The
        // new list has no slots yet, and the log is cleared after the swap so that nothing of the
        // former list counts.
        list = std::make_unique<ListBox>(frame, nullptr, "List");
        log.clear();
        list->SelectionChanged.Connect(*list, [this](const checked_value<unsigned>& s) { log += "S" + std::to_string(s.Value()); });
        list->multipleSelection = c.multiple;
        list->reselectEmits = c.reselect;
        Fill(6);
        for (const Press& k : c.clicks) Click(k.row, k.ctrl, k.shift);
        EXPECT_EQ(Marks(*list), c.marks);
        EXPECT_EQ(list->selection, checked_value<unsigned>(c.selection));
        EXPECT_EQ(list->anchor, c.anchor);
        EXPECT_EQ(log, c.signals);
    }
}

TEST_F(ListBoxTest, ClicksOutsideTheRowsAndOnStaleIndicesChangeNothing) {
    Fill(3);
    list->SelectIndex(1);
    // The three rows end at y 53 and this press is at 59. The list takes it, since it has rows,
    // but neither selects nor emits.
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kLeftDown, {100, 18 * 3 + 5}, 0));  // below the last row
    EXPECT_EQ(list->selection, checked_value<unsigned>(1u));
    EXPECT_EQ(log, "");
    EXPECT_FALSE(list->ClickItem(3));  // an accessibility action on a row that has gone
    EXPECT_TRUE(list->ClickItem(2));
    EXPECT_EQ(list->selection, checked_value<unsigned>(2u));
    EXPECT_EQ(log, "S2");
    // What the accessibility server reads.
    EXPECT_EQ(list->GetAccessibleKind(), Native::AccessibleKind::ListBox);
    EXPECT_EQ(list->GetAccessibleItems().size(), 3u);
    EXPECT_EQ(list->GetAccessibleSelection(), std::optional<size_t>(2));
    EXPECT_TRUE(list->IsItemSelected(2));
    EXPECT_FALSE(list->IsItemSelected(7));
    // The order is left, right, top, bottom with inclusive edges: row 1 spans the list's 200
    // pixels and y 18 to 35.
    EXPECT_EQ(list->GetItemFrameRect(1), (Rect{0, 199, 18, 35}));
    EXPECT_EQ(list->items[0]->GetClassName().Utf8(), "ListBox");
    auto empty = std::make_unique<ListBox>(frame, nullptr, "Empty");
    empty->SetPosition(210, 0);
    // A list without rows refuses both the press and the key, unlike the filled list above, which
    // took a press that hit no row.
    EXPECT_FALSE(empty->MouseDown({5, 5}, 0));
    EXPECT_FALSE(empty->KeyDown(kDown, 0, false));
}

TEST_F(ListBoxTest, ModifierSignalsAndIconsTakeTheClickFirst) {
    // A 10-pixel icon on the left makes an 18-pixel icon area (icon plus twice the left margin).
    auto icon = std::make_shared<Image>(DIBits::Create({10, 10}));
    list->AddItem("Plain");
    list->AddItem("With icon", icon);
    ASSERT_TRUE(list->SetProperty<bool>("Icon On Left", true));
    std::string signals;
    list->IconClicked.Connect(*list, [&](unsigned i) { signals += "I" + std::to_string(i); });
    list->ShiftClicked.Connect(*list, [&] { signals += "Shift"; });
    list->AltClicked.Connect(*list, [&] { signals += "Alt"; });
    // x = 17 is the last pixel of the 18-pixel icon area and y = 27 the centre of row 1. The press
    // emits IconClicked and leaves the selection alone.
    EXPECT_TRUE(list->MouseDown({17, 27}, 0));
    EXPECT_TRUE(list->MouseDown({3, 9}, 0));  // row 0 has no icon: a plain click
    EXPECT_EQ(list->items[1]->GetTextX(), 2 * 4 + 10);
    // With these flags on, a Shift or Alt press on a row emits its own signal in place of
    // selecting. Both are off by default, which leaves Shift free for marking ranges.
    list->shiftClickSignal = list->altClickSignal = true;
    fixture.platform.shift = true;
    EXPECT_TRUE(list->MouseDown({100, 27}, 0));
    fixture.platform.shift = false;
    fixture.platform.alt = true;
    EXPECT_TRUE(list->MouseDown({100, 27}, 0));
    fixture.platform.alt = false;
    EXPECT_EQ(signals, "I1ShiftAlt");
    // Of the four presses only the plain one on row 0 reached the selection; the icon, Shift and
    // Alt presses ended in their own signals.
    EXPECT_EQ(log, "S0");
}

TEST_F(ListBoxTest, DoubleClickReportsTheRowUnlessPartOfAGesture) {
    Fill(3);
    list->multipleSelection = true;
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kLeftDoubleClick, RowCentre(1), 0));
    EXPECT_EQ(log, "D1");
    log.clear();
    // Ctrl is in the event's mask here, not on the platform. With multiple selection on, that
    // turns the double click into an ordinary press, so row 2 is selected and no D is logged.
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kLeftDoubleClick, RowCentre(2), Modifier::kCtrl));
    EXPECT_EQ(log, "S2");  // handled as a press
}

TEST_F(ListBoxTest, KeysStepTheSelection) {
    struct Case { const char* name; std::optional<unsigned> from; unsigned key; bool multiple, shift;
                  std::optional<unsigned> to; const char* marks; const char* signals; };
    // SelectionChanged comes before KeyStep, and K carries the step asked for, not the distance
    // moved. Page Down asks for 250 / 18 = 13 rows and stops at row 9 of ten, hence "S9K13", while
    // End from row 2 asks for exactly 9 - 2 = 7. A key that leaves the selection where it was
    // emits neither.
    const Case cases[] = {
        {"Down without a selection selects row 0", std::nullopt, kDown, false, false, 0u, "x.........", "S0K1"},
        {"Up on row 0 keeps it and emits nothing", 0u, kUp, false, false, 0u, "x.........", ""},
        {"End selects the last row", 2u, kEnd, false, false, 9u, ".........x", "S9K7"},
        {"Home selects row 0", 6u, kHome, false, false, 0u, "x.........", "S0K-6"},
        {"Page Down steps by the rows in the list's height", 0u, kPageDown, false, false, 9u, ".........x", "S9K13"},
        {"Left without its signal is Up", 3u, kLeft, false, false, 2u, "..x.......", "S2K-1"},
        {"Shift+Down marks a range", 3u, kDown, true, true, 4u, "...xx.....", "S4K1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = std::make_unique<ListBox>(frame, nullptr, "List");
        list->SelectionChanged.Connect(*list, [this](const checked_value<unsigned>& s) { log += "S" + std::to_string(s.Value()); });
        list->KeyStep.Connect(*list, [this](int a) { log += "K" + std::to_string(a); });
        list->multipleSelection = c.multiple;
        Fill(10);
        if (c.from) {
            list->SelectIndex(*c.from);
            // The anchor is set by hand to where a click would have left it. Shift+Down from row 3
            // then marks from anchor 3 to the new selection 4.
            list->anchor = *c.from;
        }
        log.clear();
        fixture.platform.shift = c.shift;
        EXPECT_TRUE(list->KeyDown(c.key, 0, false));
        fixture.platform.shift = false;
        EXPECT_EQ(list->selection, c.to ? checked_value<unsigned>(*c.to) : checked_value<unsigned>());
        EXPECT_EQ(Marks(*list), c.marks);
        EXPECT_EQ(log, c.signals);
    }
    // A key the list has no use for is refused. The list used from here on is the one left by the
    // last case, which has no LeftRightKey slot yet.
    EXPECT_FALSE(list->KeyDown('A', 0, false));
    list->LeftRightKey.Connect(*list, [this](bool left) { log += left ? "L" : "R"; });
    list->leftRightSignal = true;
    log.clear();
    // With the signal switched on, Left reports itself and no longer steps: no S or K appears in
    // the log.
    EXPECT_TRUE(list->KeyDown(kLeft, 0, false));
    EXPECT_EQ(log, "L");
}

TEST_F(ListBoxTest, WithSelectionDisabledKeysScrollByWholeCells) {
    Fill(40);  // 720 pixels of rows in a 250-pixel list
    list->selectionDisabled = true;
    // 25 is deliberately not a multiple of 18: Home scrolls by whole cells only, so the view stops
    // at 7 and not at 0.
    list->GetScrollView()->SetScrollPosition(0, 25);
    EXPECT_TRUE(list->KeyDown(kHome, 0, false));
    EXPECT_EQ(list->GetScrollView()->GetScrollPosition().y, 7);  // 25 / 18 = one cell up
    EXPECT_FALSE(list->selection.IsValid());
    EXPECT_EQ(log, "");
    EXPECT_TRUE(list->KeyDown(kPageDown, 0, false));
    // A page is 250 / 18 = 13 cells, or 234 pixels, which gives 241. The furthest scroll is 720 -
    // 250 = 470, so the end of the rows does not cut the step short.
    EXPECT_EQ(list->GetScrollView()->GetScrollPosition().y, 7 + 13 * 18);
    // A layout file's zero cell height: the steps divide by one and the rows stay a pixel high.
    ASSERT_TRUE(list->SetProperty<int32_t>("Cell Height", 0));
    EXPECT_EQ(list->items[0]->Height(), 1);
    EXPECT_TRUE(list->KeyDown(kPageDown, 0, false));
    list->selectionDisabled = false;
    // The view's scrolling left no selection behind, so the first Down after selection is allowed
    // again picks row 0.
    EXPECT_TRUE(list->KeyDown(kDown, 0, false));
    EXPECT_EQ(list->selection, checked_value<unsigned>(0u));
}

TEST_F(ListBoxTest, WheelReportsTheRowOnlyWithCtrlAndShift) {
    Fill(20);
    list->wheelSignal = true;
    (void)frame->HandleMouse(MouseEvent::kWheel, RowCentre(0), 0, 0, -120);
    EXPECT_EQ(log, "");
    // Read before the position is set back to 0 and checked at the end of the test, to show that a
    // plain wheel turn did move the view.
    const int32_t scrolled = list->GetScrollView()->GetScrollPosition().y;
    list->GetScrollView()->SetScrollPosition(0, 0);
    const unsigned both = Modifier::kCtrl | Modifier::kShift;
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kWheel, RowCentre(0), both, 0, 120));
    // A notch is 120, so -30 is a quarter notch down and has to arrive as -0.25. Rounding to whole
    // notches would lose it. std::to_string writes six decimals, which explains the digits in the
    // expected log.
    EXPECT_TRUE(frame->HandleMouse(MouseEvent::kWheel, RowCentre(1), both, 0, -30));  // a fine wheel
    EXPECT_EQ(log, "W0:1.000000W1:-0.250000");
    EXPECT_EQ(list->GetScrollView()->GetScrollPosition().y, 0);  // the rows' gesture does not scroll
    EXPECT_GT(scrolled, 0);  // without both, the view scrolled
    list->wheelSignal = false;
    // With the signal off the list does not take the wheel even with both modifiers held.
    EXPECT_FALSE(list->MouseWheel(RowCentre(0), 120, both));
}

TEST_F(ListBoxTest, RowTextsShowNumberAndColour) {
    struct Case { const char* name; std::optional<int32_t> number; std::optional<Colour> swatch; bool colourText;
                  const char* shown; };
    const Case cases[] = {
        {"plain", std::nullopt, std::nullopt, true, "Red"},
        {"number", 7, std::nullopt, true, "Red: 7"},
        {"opaque swatch", std::nullopt, 0xFF102030u, true, "Red: 0x102030"},
        {"translucent swatch", std::nullopt, 0x80102030u, true, "Red: 0x102030 (alpha: 0x80)"},
        {"swatch without its text", std::nullopt, 0x80102030u, false, "Red"},
        {"number then colour", -2, 0xFFABCDEFu, true, "Red: -2: 0xABCDEF"},
    };
    Fill(0);
    auto row = list->AddItem("Red");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One row serves all the cases, so every field is written each time; an empty optional
        // clears what the case before had set.
        row->number = c.number;
        row->swatchColour = c.swatch;
        row->showColourText = c.colourText;
        EXPECT_EQ(row->GetDisplayText().Utf8(), c.shown);
    }
    // The row still carries the number and swatch of the last case, yet reading and finding by
    // text use the bare "Red". The search also tells capitals from small letters.
    EXPECT_EQ(list->GetItemText(0).Utf8(), "Red");
    EXPECT_EQ(list->GetItemText(5).Utf8(), "");
    EXPECT_EQ(list->FindItemByText("Red"), checked_value<unsigned>(0u));
    EXPECT_FALSE(list->FindItemByText("red").IsValid());
}

TEST_F(ListBoxTest, OnlyTextWiderThanTheListGetsATooltip) {
    const String narrow("Short");
    // Grows one letter at a time until it is just wider than the list's 200 pixels, measured at
    // scale 1 in the pinned font. AddItem decides on the tooltip, so it can be checked right after
    // adding.
    String wide("W");
    while (font.GetStringWidth(wide, 1.0f) <= 200) wide += "W";
    EXPECT_FALSE(list->AddItem(narrow)->HasToolTip());
    const auto row = list->AddItem(wide);
    EXPECT_EQ(row->GetToolTip().Utf8(), wide.Utf8());
}

TEST_F(ListBoxTest, RowsKeepTheEnabledStateTheyWereAddedWith) {
    const auto first = list->AddItem("On");
    // Disabling the list affects the rows added from now on, not those already there, and enabling
    // it again does not revive them.
    list->SetEnabled(false);
    const auto second = list->AddItem("Off");
    list->SetEnabled(true);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_EQ(first->GetOwnAlpha(), 255);
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_EQ(second->GetOwnAlpha(), 125);
    // The new alpha reaches rows that already exist, but only the disabled one takes it; the
    // enabled row stays at 255.
    ASSERT_TRUE(list->SetProperty<unsigned>("Disabled Item Alpha", 90u));
    EXPECT_EQ(second->GetOwnAlpha(), 90);
    EXPECT_EQ(first->GetOwnAlpha(), 255);
}

TEST_F(ListBoxTest, ItsFontReadsFromTextWithoutAnySliderGroupMadeBefore) {
    // The canvas's own "Font": a layout reads the same whichever widgets registered types before it.
    Util::PropertySerializer& serializer = list->GetCanvas()->GetSerializer();
    // The text can be a font's name or its number: the name here resolves to font 2, while "5" is
    // taken as the index itself.
    ASSERT_TRUE(serializer.DeserializeProperty(*list, "Font", "Font", "DEFAULTFONT_SMALL").Succeeded());
    EXPECT_EQ(list->GetProperty<unsigned>("Font").Value(), 2u);
    ASSERT_TRUE(serializer.DeserializeProperty(*list, "Font", "Font", "5").Succeeded());
    EXPECT_EQ(list->GetProperty<unsigned>("Font").Value(), 5u);
}

TEST_F(ListBoxTest, PropertiesReachEveryRow) {
    // The rows exist before any property is set, so the checks below show that each change is
    // passed on to rows already in the list.
    Fill(2);
    ASSERT_TRUE(list->SetProperty<bool>("Icon On Left", true));
    ASSERT_TRUE(list->SetProperty<bool>("Highlight Icon", false));
    ASSERT_TRUE(list->SetProperty<unsigned>("Font", 3u));
    ASSERT_TRUE(list->SetProperty<int32_t>("Cell Margin", 2));
    ASSERT_TRUE(list->SetProperty<int32_t>("Cell Left Margin", 7));
    ASSERT_TRUE(list->SetProperty<unsigned>("Cell Round Rect Raidus", 3u));
    ASSERT_TRUE(list->SetProperty<Colour>("Divider Color", 0xFF00FF00u));
    ASSERT_TRUE(list->SetProperty<int32_t>("Cell Height", 24));
    for (const auto& row : list->items) {
        EXPECT_TRUE(row->iconOnLeft);
        EXPECT_FALSE(row->highlightIcon);
        EXPECT_EQ(row->fontId, 3u);
        EXPECT_EQ(row->cellMargin, 2);
        EXPECT_EQ(row->leftMargin, 7);
        EXPECT_EQ(row->cornerRadius, 3u);
        EXPECT_EQ(row->dividerColour, std::optional<Colour>(0xFF00FF00u));
        EXPECT_EQ(row->Height(), 24);
    }
    // Row 0 now covers y 0 to 23. A height passed to the rows without stacking them again would
    // leave this one at 18.
    EXPECT_EQ(list->items[1]->GetRect().top, 24);  // stacked again at the new height
    // A row added later takes them too; the divider starts unset until the property changes.
    const auto later = list->AddItem("Later");
    EXPECT_EQ(later->leftMargin, 7);
    EXPECT_EQ(later->cornerRadius, 3u);
    EXPECT_EQ(later->Height(), 24);
    EXPECT_FALSE(ListBox(frame, nullptr, "Fresh").dividerColour.has_value());
}

TEST_F(ListBoxTest, RowsDimAfterTheSelection) {
    Fill(4);
    // A plain field that triggers nothing by itself, so it is set before the SelectIndex call that
    // dims the rows. Rows up to and including the selection keep full alpha; those after it get
    // the disabled alpha, 125.
    list->dimAfterSelection = true;
    list->SelectIndex(1);
    std::vector<int> alphas;
    for (const auto& row : list->items) alphas.push_back(row->GetOwnAlpha());
    EXPECT_EQ(alphas, (std::vector<int>{255, 255, 125, 125}));
}

TEST_F(ListBoxTest, EditorsAttachOnce) {
    const auto row = list->AddItem("Gain");
    auto gain = std::make_shared<Controller::FloatParamMemory>(12.0f, Controller::value_range<float>{0.0f, 100.0f}, String(""));
    row->AttachScrubText(gain);
    ScrubText* first = row->GetScrubText();
    ASSERT_NE(first, nullptr);
    // A second controller with another value and range must change nothing: the same widget stays,
    // and further down it still shows 12 from the first one.
    row->AttachScrubText(std::make_shared<Controller::FloatParamMemory>(0.1f, Controller::value_range<float>{0.0f, 1.0f}, String("")));
    EXPECT_EQ(row->GetScrubText(), first);
    EXPECT_EQ(first->GetName().Utf8(), "Scrub Text");
    // A 25 x 14 editor at x = 4, y = 2 ends at 28 and 15, both inclusive.
    EXPECT_EQ(first->GetRect(), (Rect{4, 28, 2, 15}));  // (18 - 14) / 2
    EXPECT_TRUE(first->underline);
    EXPECT_EQ(first->GetDisplayText().Utf8(), "12");  // whole numbers
    EXPECT_EQ(row->GetTextX(), ListBoxItem::kTextAfterAccessory);
    // The check box has a guard of its own, so a row that already holds a scrub text still accepts
    // it.
    row->AttachCheckBox(std::make_shared<Controller::BoolParamMemory>(true));
    ASSERT_NE(row->GetCheckBox(), nullptr);
    EXPECT_EQ(row->GetCheckBox()->GetName().Utf8(), "Checkbox");
}

// ---- pictures ---------------------------------------------------------------------------------------------

// One 120 x 18 row drawn alone over grey paper, against the same spans and text drawn by hand.
struct ListRowPictureTest : ListBoxTest {
    static constexpr Colour kPaper = 0xFF404040u;
    // Resizes the row before drawing, so the spans passed in must fit 120 x 18. The expected text
    // comes from the row's own GetDisplayText, so these pictures check position and colour, while
    // the wording is covered by RowTextsShowNumberAndColour.
    void Expect(ListBoxItem& row, std::vector<Span> spans, Colour textColour, int32_t textX, const std::string& name) {
        row.SetSize(120, 18);
        const String shown = row.GetDisplayText();
        Testing::ExpectDrawn(row, kPaper, [&](Testing::Picture& p) {
            for (const Span& s : spans) p.FillRect(s.rect, 1, s.colour, s.alpha);
            p.DrawText(font, {textX, (18 - font.GetLineHeight()) / 2}, shown, textColour, 255);
        }, name);
    }
};

TEST_F(ListRowPictureTest, RowsDrawTheirStates) {
    auto row = list->AddItem("Alpha");
    Expect(*row, {}, ListBoxItem::kText, 4, "list-row-plain");
    row->selected = true;
    // No colours were given to the list, so the built-in fill is used at the default alpha of 148.
    // Each flag is cleared again before the next picture, since one row goes through all the
    // states.
    Expect(*row, {{{0, 119, 0, 17}, 0xFFFFFFFFu, 148}}, ListBoxItem::kSelectedText, 4, "list-row-selected");
    row->selected = false;
    row->highlighted = true;
    Expect(*row, {{{0, 119, 0, 17}, 0xFFAFAFAFu, 148}}, ListBoxItem::kText, 4, "list-row-hover");
    row->highlighted = false;
    row->swatchColour = 0x80102030u;  // the swatch is opaque whatever its alpha
    row->dividerColour = 0xFF00FF00u;
    // The swatch runs from the margin at 4 to 4 + 18 - 5 = 17 across and from 2 to 15 down. The
    // black edge is one pixel wide, which leaves {5, 16, 3, 14} for the colour.
    auto spans = Testing::Outline({4, 17, 2, 15}, Testing::kBlack);
    spans.push_back({{5, 16, 3, 14}, 0xFF102030u, 255});
    // The divider takes the bottom pixel line of the row, y = 17, over the full width.
    spans.push_back({{0, 119, 17, 17}, 0xFF00FF00u, 255});
    Expect(*row, spans, ListBoxItem::kText, ListBoxItem::kTextAfterAccessory, "list-row-swatch");
}

TEST_F(ListBoxTest, ListDrawsRowsInsideItsBorder) {
    list->SetSize(60, 40);
    list->SetColor(0xFF202020u);
    list->AddItem("");
    // Only the row's flag is set, not the list's selection, as drawing looks at the row. Empty
    // texts keep letters out of the picture.
    list->AddItem("")->selected = true;
    std::vector<Span> spans{{{0, 59, 0, 39}, 0xFF202020u, 255}, {{0, 59, 18, 35}, 0xFFFFFFFFu, 148}};
    // The border goes last, since it has to cover the ends of the selected row, which fills the
    // list's whole width.
    for (const Span& s : Testing::Outline({0, 59, 0, 39}, Testing::kBlack)) spans.push_back(s);
    Testing::ExpectDrawn(*list, Testing::kWhite, [&](Testing::Picture& p) {
        for (const Span& s : spans) p.FillRect(s.rect, 1, s.colour, s.alpha);
    }, "list-box");
}

// A list as a person sees it: plain, selected, hovered, number, swatches, editors and a divider.
TEST_F(ListBoxTest, GalleryOfAList) {
    // Eight rows of 18 need 144 pixels, so all of them fit into 150 without scrolling.
    list->SetSize(220, 150);
    list->SetColor(0xFF303030u);
    list->AddItem("Plain");
    list->AddItem("Selected");
    list->AddItem("Hovered")->highlighted = true;
    list->AddItem("Voices")->number = 8;
    list->AddItem("Accent")->swatchColour = 0xFFE08020u;
    list->AddItem("Glass")->swatchColour = 0x8040A0E0u;
    list->AddItem("Level")->AttachScrubText(
        std::make_shared<Controller::FloatParamMemory>(40.0f, Controller::value_range<float>{0.0f, 100.0f}, String("")));
    list->AddItem("Enabled")->AttachCheckBox(std::make_shared<Controller::BoolParamMemory>(true));
    list->SelectIndex(1);
    for (float scale : Testing::kScales) {
        Testing::Picture picture({220, 150}, scale);
        DrawWindow(picture, list.get());
        Testing::Save(picture, "list-gallery" + Testing::ScaleName(scale), 4);
        const auto px = picture.Pixels();
        const auto at = [&](int32_t x, int32_t y) {
            return px[std::size_t(int32_t(y * scale) * int32_t(220 * scale) + int32_t(x * scale))];
        };
        EXPECT_EQ(at(0, 0), Testing::kBlack);               // the border
        // Compares row 1 with the plain row 0 at the same x. That x lies well right of the short
        // texts, so only the fill can make the difference.
        EXPECT_NE(at(150, 18 + 1), at(150, 1));             // the selection shades its row
        EXPECT_NE(at(150, 36 + 1), at(150, 1));             // so does the hover
        // Row 4 starts at y 72, and x = 10 with y = 72 + 8 falls inside the swatch's coloured
        // part, 5 to 16 across and 3 to 14 down.
        EXPECT_EQ(at(10, 72 + 8), 0xFFE08020u);             // the accent swatch, opaque
        EXPECT_EQ(at(10, 90 + 8), 0xFF40A0E0u);             // the glass swatch drawn opaque too
    }
}

// ---- legend -----------------------------------------------------------------------------------------------

struct LegendTest : ListBoxTest {
    std::unique_ptr<Legend> legend = std::make_unique<Legend>(frame, nullptr, "Legend");
    std::vector<unsigned> clicks;
    LegendTest() {
        legend->ItemClicked.Connect(*legend, [this](unsigned i) { clicks.push_back(i); });
    }
    // The height a legend should have: the taller of the text line and 12, plus 6. It never falls
    // below 18.
    int32_t Height() const { return std::max(font.GetLineHeight(), 12) + 6; }
};

TEST_F(LegendTest, SizesItselfToItsItems) {
    legend->Layout();
    EXPECT_EQ(legend->Width(), 14);
    EXPECT_EQ(legend->Height(), Height());
    EXPECT_FALSE(legend->IsEnabled());
    legend->AddItem(0xFFFF0000u, "Red");
    legend->AddItem(0xFF00FF00u, "Green", 0xFF123456u);
    const int32_t red = font.GetStringWidth("Red", 1.0f), green = font.GetStringWidth("Green", 1.0f);
    const auto& items = legend->GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text->Width(), red);
    // 23 is the gap of 8 plus the 15-pixel swatch. The first item needs red + 23 and the second 12
    // more for the space between them, green + 35. With texts 20 and 30 wide that is 14 + 43 + 65
    // + 1 = 123.
    EXPECT_EQ(legend->GetNaturalWidth(), 14 + (1 + red - 1 + 23) + (13 + green - 1 + 23) + 1);
    EXPECT_EQ(legend->Width(), legend->GetNaturalWidth());
    // Right-aligned at its own width, the first item sits at 0; text, gap 8, swatch, then 12 to the next.
    EXPECT_EQ(items[0].text->GetRect().left, 0);
    const int32_t top = (Height() - 4) / 2;
    EXPECT_EQ(items[0].swatch, (Rect{red + 8, red + 22, top, top + 3}));
    EXPECT_EQ(items[1].text->GetRect().left, red + 23 + 12);
    EXPECT_EQ(items[1].text->GetName().Utf8(), "Legend Item 1");
    EXPECT_EQ(items[0].text->GetColor(), Legend::kDefaultTextColour);
    EXPECT_EQ(items[1].text->GetColor(), 0xFF123456u);
    ASSERT_TRUE(legend->SetProperty<bool>("Place Text on Left", false));
    // With the text on the right the order turns round: the swatch covers 0 to 14 and the text
    // follows at 15 plus the gap of 8.
    EXPECT_EQ(items[0].swatch.left, 0);
    EXPECT_EQ(items[0].text->GetRect().left, 15 + 8);
}

TEST_F(LegendTest, ClicksFindTheItemByItsRightEdge) {
    legend->AddItem(0xFFFF0000u, "Red");
    legend->AddItem(0xFF00FF00u, "Green");
    // One past the swatch's inclusive right edge. An item answers up to 6 pixels beyond this, half
    // the space of 12 to its neighbour: if the first swatch ends at 42, x = 49 still means item 0
    // and x = 50 means item 1. After the last item nothing answers, and the press is refused.
    const int32_t firstRight = legend->GetItems()[0].swatch.right + 1;
    const int32_t lastRight = legend->GetItems()[1].swatch.right + 1;
    struct Case { const char* name; int32_t x; std::optional<unsigned> item; };
    const Case cases[] = {
        {"left of the first item", 0, 0u},
        {"within the slack of the first", firstRight + 6, 0u},
        {"past the slack", firstRight + 7, 1u},
        {"past the last item", lastRight + 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        EXPECT_EQ(legend->MouseDown({c.x, 99}, 0), c.item.has_value());  // y is not looked at
        EXPECT_EQ(clicks, c.item ? std::vector<unsigned>{*c.item} : std::vector<unsigned>{});
    }
}

TEST_F(LegendTest, SwatchesShowTheirSwitchAndVanishWhenSqueezed) {
    // Empty labels leave only the swatches: a label (the window core keeps an empty one a pixel wide), gap 8,
    // a 15 x 4 bar, 12 to the next label.
    legend->AddItem(0xFFFF0000u, "");
    legend->AddItem(0xFF0000FFu, "");
    const int32_t top = (Height() - 4) / 2;
    const int32_t t = legend->GetItems()[0].text->Width();
    ASSERT_EQ(legend->Width(), 14 + (t + 23) + (12 + t + 23) + 1);
    // With labels one pixel wide the bars start at 1 + 8 = 9 and 9 + 15 + 12 + 1 + 8 = 45, in a
    // legend 14 + 24 + 36 + 1 = 75 wide.
    const int32_t first = t + 8, second = first + 15 + 12 + t + 8;
    // The bar itself is 15 x 4, and its black outline lies one pixel outside it on every side.
    const auto bar = [top](int32_t left, Colour c) {
        std::vector<Span> spans = Testing::Outline({left - 1, left + 15, top - 1, top + 4}, Testing::kBlack);
        spans.push_back({{left, left + 14, top, top + 3}, c, 255});
        return spans;
    };
    // The copy is taken while the list holds just the first bar. The second bar is then added
    // filled to one and, for the switched-off state, as a bare white outline to the other.
    std::vector<Span> on = bar(first, 0xFFFF0000u), mixed = on;
    for (const Span& s : bar(second, 0xFF0000FFu)) on.push_back(s);
    for (const Span& s : Testing::Outline({second, second + 14, top, top + 3}, Testing::kWhite)) mixed.push_back(s);
    // The spans are captured by value, so the returned painter does not depend on the argument it
    // was made from.
    const auto paint = [](const std::vector<Span>& spans) {
        return [spans](Testing::Picture& p) { for (const Span& s : spans) p.FillRect(s.rect, 1, s.colour, s.alpha); };
    };
    Testing::ExpectDrawn(*legend, 0xFF303030u, paint(on), "legend-on");
    // Settling first makes sure that the dirty rects checked below come from the switch alone.
    fixture.Settle();
    legend->parameters[1]->SetValue(false);
    EXPECT_FALSE(fixture.frame->GetDirtyRects().empty());  // switching redraws at once
    Testing::ExpectDrawn(*legend, 0xFF303030u, paint(mixed), "legend-off");
    // Squeezed below its natural width: no swatches, clicks ignored but taken.
    legend->SetFixedWidth(60);
    // No spans at all: the legend must leave the background untouched.
    Testing::ExpectDrawn(*legend, 0xFF303030u, paint({}), "legend-squeezed");
    EXPECT_TRUE(legend->MouseDown({1, 1}, 0));
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace UI
