/*
 * Checks the palette editor from its parts up to the whole window: the exported text, the entry
 * list and its edits, the colour search, the announcements, then the editor driven through its
 * controls. SamplePalette supplies the data for the entry and editor tests, and their expected
 * values repeat its names, colours and sorted positions. The editor tests swap the outside world
 * for members of PaletteEditorTest: a map of screen pixels, a scripted platform for cursor and
 * keys, and a scratch folder for the registry. PaletteReader counts the announcements that reach a
 * window.
 */
#include <string>

#include <gtest/gtest.h>

#include "controller/config_file.h"
#include "design/palette/palette_announcer.h"
#include "design/palette/palette_editor.h"
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/list_box_item.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "design/palette/palette_entries.h"
#include "design/palette/palette_export.h"
#include "ui/core/window/window_test_support.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "vnbase/util/clipboard.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

// ---- export text ---------------------------------------------------------------------------------------

const std::string kRule = "\t//- " + std::string(73, '-') + ";\r\n";
// The banners are spelled out here with CR LF instead of being taken from the exporter, so a
// change of its layout fails the test.
const std::string kBegin = kRule + "\t//\tBegin pasted code from palette editor\r\n" + kRule;
const std::string kEnd = kRule + "\t//\tEnd pasted code from palette editor\r\n" + kRule;

// A palette and the lines expected in each section. An empty string means the section has only its
// header and its closing tab line, which the loop adds.
struct ExportCase {
    const char* name;
    Palette palette;
    std::string colours, alphas, bools, ints;  // the lines of each section
};

TEST(PaletteExportText, WritesEverySectionWithCrLf) {
    // Builds a palette inside the case table: the generic lambda passes a fresh palette to the
    // filler and returns it.
    const auto palette = [](auto fill) {
        Palette p;
        fill(p);
        return p;
    };
    const ExportCase cases[] = {
        {"empty palette: banners and four headers", Palette{}, "", "", "", ""},
        {"opaque colour",
         palette([](Palette& p) { p.colours["SliderColor"] = 0xFFBBBBBBu; }),
         "\tSetColor( \"SliderColor\", MakePixel(0xBB,0xBB,0xBB,255) );\r\n", "", "", ""},
        // Two upper-case digits per channel, never "0xa"; the alpha in decimal without leading zeros.
        {"small channels", palette([](Palette& p) { p.colours["Red"] = 0x050A0B0Cu; }),
         "\tSetColor( \"Red\", MakePixel(0x0A,0x0B,0x0C,5) );\r\n", "", "", ""},
        {"every kind in name order", palette([](Palette& p) {
             // Inserted as b, then A, but expected as A, then b: names sort by byte, and
             // upper-case letters come before lower-case ones.
             p.alphas["b"] = 0;
             p.alphas["A"] = 255;
             p.bools["Off"] = false;
             p.bools["On"] = true;
             p.integers["Minus"] = -1;
             // The largest int32_t lies beyond the ±8388607 of an integer's controller. The export
             // reads the palette itself, so the number comes out exact.
             p.integers["Max"] = 2147483647;
             p.colours["Fill"] = 0x00000000u;
         }),
         "\tSetColor( \"Fill\", MakePixel(0x00,0x00,0x00,0) );\r\n",
         "\tSetAlpha( \"A\", 255 );\r\n\tSetAlpha( \"b\", 0 );\r\n",
         "\tSetBool( \"Off\", false );\r\n\tSetBool( \"On\", true );\r\n",
         "\tSetInt( \"Max\", 2147483647 );\r\n\tSetInt( \"Minus\", -1 );\r\n"},
        // The text goes only to the clipboard: names are written as they are.
        {"unescaped name", palette([](Palette& p) { p.integers["a\"b\\c"] = 3; }), "", "", "",
         "\tSetInt( \"a\"b\\c\", 3 );\r\n"},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The section order is fixed as colours, alphas, bools, integers, and each section closes
        // with a line holding only a tab, even when it has no entries.
        const std::string expected = kBegin + "\t// Colors\r\n" + c.colours + "\t\r\n" + "\t// Alphas\r\n" + c.alphas +
                                     "\t\r\n" + "\t// Bools\r\n" + c.bools + "\t\r\n" + "\t// Ints\r\n" + c.ints +
                                     "\t\r\n" + kEnd;
        EXPECT_EQ(PaletteExportText(c.palette).Utf8(), expected);
    }
    // One tab, four characters of "//- ", 73 dashes and the semicolon make 79; CR and LF add two.
    EXPECT_EQ(kRule.size(), 79u + 2u);
}

TEST(PaletteExportText, GoesToTheClipboardOnlyWithCtrlShiftAndAlt) {
    // Supplies the key states that CopyPaletteAsCode asks the platform for, so it has to exist
    // before the first call.
    Native::ScriptedPlatform platform;
    Palette palette;
    palette.bools["Flat"] = false;
    struct Case { const char* name; bool ctrl, shift, alt, copied; };
    const Case cases[] = {
        {"ctrl and shift only", true, true, false, false},
        {"shift and alt only", false, true, true, false},
        {"no key", false, false, false, false},
        {"all three", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a known text, so a refused copy is seen as "before" still being
        // there and not as a leftover of an earlier case.
        Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("before"));
        platform.ctrl = c.ctrl, platform.shift = c.shift, platform.alt = c.alt;
        EXPECT_EQ(CopyPaletteAsCode(palette, nullptr), c.copied);
        EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000),
                  c.copied ? PaletteExportText(palette) : String("before"));
    }
}

// ---- entries -------------------------------------------------------------------------------------------

Palette SamplePalette() {
    // Sorted, the names are Both, Fade, Flat, KnobColor, Radius, SliderColor, SliderHandleColor
    // and TextColor, at indices 0 to 7. Tests below use those positions directly, as in entries[5]
    // or items[6], so a name added or removed here shifts them.
    Palette p;
    p.colours["SliderColor"] = 0xFFBBBBBBu;
    // The same 32 bits as SliderColor, which makes the two a pair for the identical-colour and
    // swatch-count tests.
    p.colours["SliderHandleColor"] = 0xFFBBBBBBu;
    p.colours["KnobColor"] = 0x80BBBBBBu;  // the same red, green and blue, another alpha
    p.colours["TextColor"] = 0xFF102030u;
    p.colours["Both"] = 0xFF000001u;
    p.integers["Both"] = 4;  // a name that is a colour too: only the colour is listed
    p.alphas["Fade"] = 200;
    p.bools["Flat"] = true;
    p.integers["Radius"] = -3;
    return p;
}

std::vector<String> Names(const std::vector<PaletteEntry>& entries) {
    std::vector<String> names;
    for (const PaletteEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(PaletteEntries, OneEntryPerNameSortedWithTheControllerOfItsKind) {
    // Indices 0, 1, 2 and 4 below are Both, Fade, Flat and Radius, one entry for each kind.
    const auto entries = BuildPaletteEntries(SamplePalette());
    EXPECT_EQ(Names(entries), (std::vector<String>{"Both", "Fade", "Flat", "KnobColor", "Radius", "SliderColor",
                                                   "SliderHandleColor", "TextColor"}));
    EXPECT_EQ(entries[0].kind, PaletteEntryKind::Color);
    EXPECT_TRUE(entries[0].hasColor);
    // The integer 4 stored under the same name left no trace in the entry, because the colour was
    // listed first.
    EXPECT_FALSE(entries[0].hasInt);
    EXPECT_EQ(entries[0].valueController, nullptr);
    ASSERT_NE(entries[1].valueController, nullptr);  // Fade
    EXPECT_EQ(entries[1].valueController->GetValue(), 200.0f);
    // The default equals the value the palette held when the entry was built.
    EXPECT_EQ(entries[1].valueController->GetDefault(), 200.0f);
    ASSERT_NE(entries[2].boolController, nullptr);  // Flat
    // The bool controller's default comes from the palette as well, where Flat is true.
    EXPECT_TRUE(entries[2].boolController->GetDefault());
    ASSERT_NE(entries[4].valueController, nullptr);  // Radius
    EXPECT_EQ(entries[4].valueController->GetValue(), -3.0f);
    EXPECT_EQ(entries[4].valueController->GetRange().min, -8388607.0f);
    EXPECT_TRUE(BuildPaletteEntries(Palette{}).empty());
}

TEST(PaletteEntries, SearchIsAsciiCaseBlindContainment) {
    struct Case { const char* search; std::vector<String> names; };
    const Case cases[] = {
        {"slider", {"SliderColor", "SliderHandleColor"}},
        {"", {"Both", "Fade", "Flat", "KnobColor", "Radius", "SliderColor", "SliderHandleColor", "TextColor"}},
        {"HANDLE", {"SliderHandleColor"}},
        {"zz", {}},
    };
    const auto entries = BuildPaletteEntries(SamplePalette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // Matches are collected in entry order, so the expected lists must be in sort order too.
        std::vector<String> found;
        for (const PaletteEntry& e : entries)
            if (MatchesPaletteSearch(e.name, String(c.search))) found.push_back(e.name);
        EXPECT_EQ(found, c.names);
    }
}

TEST(PaletteEntries, ControllerValuesRoundHalfAwayFromZeroIntoThePalette) {
    struct Case { const char* name; PaletteEntryKind kind; float value; int32_t stored; };
    // Halves show the direction of rounding: 2.5 goes to 3 and -2.5 to -3, away from zero on both
    // sides, while 2.4 falls back to 2. The alpha values outside 0 to 255 must end at the nearer
    // limit.
    const Case cases[] = {
        {"alpha above the range", PaletteEntryKind::Alpha, 255.6f, 255},
        {"alpha below the range", PaletteEntryKind::Alpha, -0.6f, 0},
        {"alpha half", PaletteEntryKind::Alpha, 127.5f, 128},
        {"int half up", PaletteEntryKind::Int, 2.5f, 3},
        {"int half down", PaletteEntryKind::Int, -2.5f, -3},
        {"int below half", PaletteEntryKind::Int, 2.4f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette palette;
        // The entry starts at 0 without its has flag; CreateControllers must run before SetValue,
        // since it creates valueController.
        PaletteEntry entry{.kind = c.kind, .name = "N"};
        entry.CreateControllers();
        entry.valueController->SetValue(c.value);
        EXPECT_TRUE(StoreControllerValue(entry, palette));
        // The kind decides which map of the palette receives the value, so each branch looks in
        // its own.
        if (c.kind == PaletteEntryKind::Alpha) {
            EXPECT_EQ(entry.alpha, c.stored);
            EXPECT_EQ(palette.alphas.at("N"), c.stored);
        } else {
            EXPECT_EQ(entry.intValue, c.stored);
            EXPECT_EQ(palette.integers.at("N"), c.stored);
        }
    }
    Palette palette;
    // The flag starts as true, so the false found in the palette can only have come from the
    // controller.
    PaletteEntry flag{.kind = PaletteEntryKind::Bool, .name = "B", .boolValue = true, .hasBool = true};
    flag.CreateControllers();
    flag.boolController->SetValue(false);
    EXPECT_TRUE(StoreControllerValue(flag, palette));
    EXPECT_EQ(palette.bools.at("B"), false);
    // This entry gets no controllers at all. StoreControllerValue must return before it touches
    // one, and must leave the palette without a colour named C.
    PaletteEntry colour{.kind = PaletteEntryKind::Color, .name = "C", .color = 1, .hasColor = true};
    EXPECT_FALSE(StoreControllerValue(colour, palette));
    EXPECT_TRUE(palette.colours.empty());
}

// Selection flags by name over the sample entries.
std::vector<bool> Flags(const std::vector<PaletteEntry>& entries, std::initializer_list<const char*> names) {
    // A name that is not in the entries sets no flag and raises no error, so a misspelt name
    // simply reads as unselected.
    std::vector<bool> flags(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i)
        for (const char* name : names)
            if (entries[i].name == name) flags[i] = true;
    return flags;
}

TEST(PaletteEntries, IdenticalColoursJoinTheSelectionAndAreCounted) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    const std::vector<bool> all(entries.size(), true);
    const auto selected = SelectIdenticalColours(entries, Flags(entries, {"SliderColor"}), all);
    // Every exact 0xFFBBBBBB, not the 0x80BBBBBB knob.
    EXPECT_EQ(selected, Flags(entries, {"SliderColor", "SliderHandleColor"}));
    // A matching entry without a row stays unselected.
    EXPECT_EQ(SelectIdenticalColours(entries, Flags(entries, {"SliderColor"}), Flags(entries, {"SliderColor"})),
              Flags(entries, {"SliderColor"}));

    // Fade is selected but is an alpha, so it adds to the three selected entries and not to the
    // two colours.
    const auto two = SummariseSelection(entries, Flags(entries, {"SliderColor", "TextColor", "Fade"}));
    EXPECT_EQ(two.selectedCount, 3u);
    EXPECT_EQ(two.colourCount, 2u);
    EXPECT_EQ(SelectedColoursText(two.colourCount), "2 colors selected");
    // One colour gets no text, just like none: the label appears from two upwards.
    EXPECT_EQ(SelectedColoursText(1), "");
    EXPECT_EQ(SelectedColoursText(0), "");
    EXPECT_EQ(EyedropperColourText(0x000A0B0Cu), "0x0A0B0C");
}

TEST(PaletteEntries, PickerEditsApplyToTheSelectionAndCancelRestoresIt) {
    Palette palette = SamplePalette();
    // Copied before any edit, this serves both as the expected state after a cancel and as the
    // defaults of the reset.
    const Palette defaults = palette;
    auto entries = BuildPaletteEntries(palette);
    const auto selected = Flags(entries, {"SliderColor", "TextColor", "Fade"});
    // The old colours are taken before the first step; taken later they would hold an edited
    // colour. They are keyed by index, 5 for SliderColor and 7 for TextColor.
    const auto taken = SummariseSelection(entries, selected);

    // A drag in the picker: every step lands in entries and palette; the alpha entry has no colour.
    for (const Colour step : {0xFF111111u, 0x40222222u}) {
        const auto changed = ApplyColourToSelection(entries, selected, step, palette);
        // Three entries are selected, but Fade has no colour, so two indices come back at each
        // step.
        EXPECT_EQ(changed.size(), 2u);
    }
    // The last step wins with all its 32 bits, including the alpha of 0x40.
    EXPECT_EQ(palette.colours.at("SliderColor"), 0x40222222u);
    EXPECT_EQ(palette.colours.at("TextColor"), 0x40222222u);
    // The flags are used as given here: ApplyColourToSelection does not look for identical
    // colours, so the twin of SliderColor keeps its own.
    EXPECT_EQ(palette.colours.at("SliderHandleColor"), 0xFFBBBBBBu);
    // Writing through the map's operator[] would create the key, so this proves that Fade was
    // skipped before the write.
    EXPECT_FALSE(palette.colours.contains("Fade"));

    RestoreColours(entries, taken.colours, palette);
    // Comparing whole maps also catches a name added by the edits, not just a wrong colour.
    EXPECT_EQ(palette.colours, defaults.colours);
    EXPECT_EQ(entries[Names(entries).size() - 1].color, 0xFF102030u);  // TextColor

    // A reset returns a colour to the defaults; a name the defaults lack gets 0 and no colour.
    palette.colours["SliderColor"] = 0xFF000000u;
    // This entry stands outside the list, and its name is missing from the defaults, which takes
    // the reset down its second path.
    PaletteEntry added{.kind = PaletteEntryKind::Color, .name = "New", .color = 5, .hasColor = true};
    // entries[5] is SliderColor. The black was put straight into the palette above, so the reset
    // must write the palette and not only the entry.
    for (PaletteEntry* entry : {&entries[5], &added}) ResetColourEntry(*entry, defaults, palette);
    EXPECT_EQ(palette.colours.at("SliderColor"), 0xFFBBBBBBu);
    EXPECT_EQ(added.color, 0u);
    EXPECT_FALSE(added.hasColor);
    // The name stays in the palette with colour 0; it is not erased.
    EXPECT_EQ(palette.colours.at("New"), 0u);
}

TEST(PaletteEntries, SwatchColoursComeMostUsedFirst) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    // 0xFFBBBBBB is used twice. The other three are used once each and follow in ascending numeric
    // order, 0x80BBBBBB first because its top byte is the smallest.
    EXPECT_EQ(SwatchColoursByUse(entries),
              (std::vector<Colour>{0xFFBBBBBBu, 0x80BBBBBBu, 0xFF000001u, 0xFF102030u}));
}

// ---- find --------------------------------------------------------------------------------------------------

TEST(PaletteEntries, FindSelectsTheFirstSampleWithAShownMatch) {
    const auto entries = BuildPaletteEntries(SamplePalette());
    const std::vector<bool> all(entries.size(), true);
    struct Case {
        const char* name;
        std::map<std::pair<int, int>, Colour> screen;  // pixels at offsets from (10, 20); the rest 0x777777
        std::vector<bool> shown;
        std::vector<bool> selected;
        const char* shownEntry;  // null: none
        Colour colour;
    };
    // In the second case (-1, 0) is the third sample and (1, 1) the ninth, so Both wins over
    // TextColor. In the third, TextColor lies under the cursor but has no row, so the search goes
    // on to the last neighbour. KnobColor is the shown entry of the first case because its index 3
    // comes before the sliders' 5 and 6.
    const Case cases[] = {
        {"under the cursor, alpha ignored", {{{0, 0}, 0x00BBBBBBu}}, all,
         Flags(entries, {"SliderColor", "SliderHandleColor", "KnobColor"}), "KnobColor", 0xFFBBBBBBu},
        {"first neighbour in column order wins", {{{1, 1}, 0x00102030u}, {{-1, 0}, 0x00000001u}}, all,
         Flags(entries, {"Both"}), "Both", 0xFF000001u},
        {"a match without a row is passed over", {{{0, 0}, 0x00102030u}, {{1, 1}, 0x00000001u}},
         Flags(entries, {"Both"}), Flags(entries, {"Both"}), "Both", 0xFF000001u},
        {"nothing matches", {}, all, std::vector<bool>(entries.size(), false), nullptr, 0xFF777777u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixel = [&](int32_t x, int32_t y) {
            // Turns the absolute position back into an offset from (10, 20). Pixels that are not
            // listed come back as 0x777777, which no sample entry has.
            const auto found = c.screen.find({x - 10, y - 20});
            return found == c.screen.end() ? 0x00777777u : found->second;
        };
        const FindResult found = FindEntriesByColour(entries, c.shown, 10, 20, pixel);
        EXPECT_EQ(found.selected, c.selected);
        // Presence is compared first, so the name is looked up only when both sides have an entry.
        EXPECT_EQ(found.shownEntry.has_value(), c.shownEntry != nullptr);
        if (found.shownEntry && c.shownEntry) {
            EXPECT_EQ(entries[*found.shownEntry].name, c.shownEntry);
        }
        // The result is opaque whatever the screen gave: a pixel of 0x00777777 is reported as
        // 0xFF777777.
        EXPECT_EQ(found.colour, c.colour);
    }
}

// ---- announcement ----------------------------------------------------------------------------------------

// Counts the palette announcements it gets and re-reads its named colour, as a window does.
class PaletteReader : public Window {
public:
    PaletteReader(Frame* frame, Window* parent) : Window(frame, parent, "Reader") {}
    void PaletteChanged() override {
        ++announcements;
        // Reads the colour at the moment of the announcement, so a test can tell that the palette
        // already held the new value when the window was told.
        seen = GetFrame()->GetCanvas()->GetPalette().GetEntry("SliderColor").value_or(0);
    }
    int announcements = 0;
    Colour seen = 0;
};

TEST(PaletteAnnouncer, OneAnnouncementPerTickReachesEveryFrame) {
    Testing::FrameFixture fixture;
    // A second frame on the same canvas: the announcement has to go beyond the frame of the first
    // two readers.
    Frame second(fixture.canvas.get(), Point{0, 0}, Rect{0, 9, 0, 9});
    auto* top = new PaletteReader(fixture.frame.get(), nullptr);
    // A child of the first reader, so the announcement must also go down the window tree and not
    // stop at the root.
    auto* child = new PaletteReader(fixture.frame.get(), top);
    auto* other = new PaletteReader(&second, nullptr);
    const std::vector<PaletteReader*> readers{top, child, other};
    PaletteAnnouncer announcer(*fixture.canvas);

    // A tick without a mark must do nothing; the zero counts checked below cover this call too.
    announcer.Tick();  // nothing marked
    // Three marked edits before one tick must merge into a single announcement, which then shows
    // the last colour, 0xFF030303.
    for (const Colour edit : {0xFF010101u, 0xFF020202u, 0xFF030303u}) {
        fixture.canvas->GetPalette().colours["SliderColor"] = edit;
        announcer.MarkChanged();
    }
    for (const PaletteReader* r : readers) EXPECT_EQ(r->announcements, 0);  // the edit itself announces nothing
    announcer.Tick();
    // The first tick used up the mark, so this one must add nothing: the count stays at 1.
    announcer.Tick();
    for (const PaletteReader* r : readers) {
        EXPECT_EQ(r->announcements, 1);
        EXPECT_EQ(r->seen, 0xFF030303u);
    }
    announcer.AnnounceNow();  // a load announces at once, marked or not
    for (const PaletteReader* r : readers) EXPECT_EQ(r->announcements, 2);
    EXPECT_FALSE(announcer.HasPendingChange());
}

// ---- the editor window ---------------------------------------------------------------------------------

// An editor of 410 x 400 over the sample palette, its settings in a registry of its own, its screen a map
// of pixels (the rest mid grey) and a window of the canvas's other frame that counts announcements.
class PaletteEditorTest : public ::testing::Test {
protected:
    PaletteEditorTest() {
        setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
        // The palette is filled before the editor is made, because the editor reads its entries
        // when it is built.
        fixture.canvas->GetPalette() = SamplePalette();
        editor = new PaletteEditor(fixture.frame.get(), settings);
        editor->SetGeometry(0, 0, 410, 400);
        // Replaces the editor's reading of the real screen. A test puts a colour into the map at a
        // screen position, and the eyedropper sees it there.
        editor->screenPixel = [this](Point at) {
            const auto found = screen.find({at.x, at.y});
            return found == screen.end() ? 0xFF777777u : found->second;
        };
        // This reader sits in the other frame, so a count above zero shows that an announcement
        // left the editor's own frame.
        reader = new PaletteReader(&otherFrame, nullptr);
    }
    ~PaletteEditorTest() override { unsetenv("VN_REGISTRY_DIR"); }

    template <class T = Window>
    T* Child(const char* name) {
        // A missing child and a child of another type both give null. The failure is recorded with
        // the name, but the test is not stopped here.
        auto* child = dynamic_cast<T*>(editor->FindChild(String(name)));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // A reference to the canvas's palette, so tests can change it behind the editor's back or
    // replace it whole.
    Palette& palette() { return fixture.canvas->GetPalette(); }
    String CountText() { return Child<Text>("Num Colors Label")->GetText(); }
    bool Enabled(const char* button) { return Child(button)->IsEnabled(); }
    // Sets the flags first and calls UpdateSelection once at the end, so the button and label
    // checks that follow see the complete selection.
    void Select(std::initializer_list<const char*> names) {
        for (const char* name : names) editor->SetEntrySelected(name, true);
        editor->UpdateSelection();
    }
    // Presses any button by name, Grab as well as Find. It sends only the mouse down, because the
    // eyedropper starts at the press and runs until the editor gets the mouse up.
    void PressFind(const char* button) { Child<Button>(button)->MouseDown({5, 5}, 1); }

    ScratchFolder scratch;
    // The bounds are inclusive, so 0 to 409 and 0 to 399 make the 410 x 400 that the editor is
    // given.
    Testing::FrameFixture fixture{{0, 409, 0, 399}};
    // Must stay below fixture: members are initialised in order and this one needs its canvas.
    // Destruction runs in reverse, so this frame goes before the canvas does.
    Frame otherFrame{fixture.canvas.get(), Point{0, 0}, Rect{0, 9, 0, 9}};
    Util::ConfigFile settings{Canvas::kSettingsPath};
    PaletteEditor* editor = nullptr;
    PaletteReader* reader = nullptr;
    std::map<std::pair<int32_t, int32_t>, Colour> screen;
};

TEST_F(PaletteEditorTest, LaysOutItsControlsFromItsSize) {
    // Derived from 410 x 400: list 10..399 x 10..289; buttons 70 x 20 six apart below the search edit; the
    // palette buttons 75 apart from the bottom right; the swatch centred on "Grab color". A right
    // edge is left + width - 1, so "six apart" puts the next left at right + 6.
    const Rect label = Child("Search Label")->GetRect();
    EXPECT_EQ(label.left, 10);
    EXPECT_EQ(label.top, 297);
    struct Case { const char* name; Rect rect; };
    // The four numbers are left, right, top and bottom, edges included: 10 to 79 is 70 pixels wide
    // and the next button starts at 79 + 6 = 85. The lower row ends at 399, ten short of the last
    // column, 409. The search edit is placed from the label's right edge, whose position is not
    // fixed here.
    const Case cases[] = {
        {"Search Edit", {label.right + 5, label.right + 112, 294, 313}},
        {"Color Set PushButton", {10, 79, 319, 338}},
        {"Color Reset PushButton", {85, 154, 319, 338}},
        {"Color Find PushButton", {160, 229, 319, 338}},
        {"Color Grab PushButton", {235, 304, 319, 338}},
        {"Eyedropper Swatch", {310, 334, 317, 341}},
        {"Auto-Select Similar CheckBox", {10, 23, 349, 362}},
        {"Num Colors Label", {10, 23, 378, 391}},
        {"Reset PushButton", {180, 249, 375, 394}},
        {"Save PushButton", {255, 324, 375, 394}},
        {"Load PushButton", {330, 399, 375, 394}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Child(c.name)->GetRect(), c.rect);
    }
    // The text starts six past the swatch: 334 + 6 = 340.
    EXPECT_EQ(Child("Eyedropper Color Text")->GetRect().left, 340);
    // The check box's label reads to the right of its square, not centred over it.
    EXPECT_GT(Child("CheckBox Auto-Select Similar CheckBox Label Text")->GetRect().left, 23);
}

TEST_F(PaletteEditorTest, FillsItsAreaBehindItsControls) {
    Testing::Picture picture({410, 400}, 1.0f);
    editor->Draw(picture);
    Testing::Save(picture, "palette-editor");
    // The pixels are stored row by row, so a point is found at y * 410 + x.
    const auto pixels = picture.Pixels();
    // Outside every control: the editor's grey.
    for (const auto& [x, y] : {std::pair{0, 0}, {409, 399}, {5, 150}, {5, 360}})
        EXPECT_EQ(pixels[size_t(y) * 410 + size_t(x)], 0xFFBBBBBBu) << x << "," << y;
    // Below the last of the eight 18-pixel rows the list fills white inside its black border.
    EXPECT_EQ(pixels[250 * 410 + 200], 0xFFFFFFFFu);
    // Column 10 is the left edge of the list, so this pixel belongs to the border.
    EXPECT_EQ(pixels[250 * 410 + 10], 0xFF000000u);
}

TEST_F(PaletteEditorTest, AnEmptyPaletteDisablesTheEntryButtons) {
    // A second editor is needed, since the first one was built from the sample palette and keeps
    // those entries.
    palette() = Palette{};
    auto* empty = new PaletteEditor(fixture.frame.get(), settings);
    EXPECT_TRUE(empty->GetEntries().empty());
    for (const char* name : {"Color Set PushButton", "Color Grab PushButton", "Color Reset PushButton"})
        EXPECT_FALSE(empty->FindChild(String(name))->IsEnabled()) << name;
    EXPECT_EQ(dynamic_cast<Text*>(empty->FindChild("Num Colors Label"))->GetText(), "");
}

TEST_F(PaletteEditorTest, SelectionPullsInIdenticalColoursAndDrivesTheButtons) {
    // One name is chosen, yet the text below reports two colours, because the identical twin joins
    // the selection while the check box is ticked.
    Select({"SliderColor"});
    EXPECT_TRUE(editor->IsEntrySelected("SliderHandleColor"));
    EXPECT_FALSE(editor->IsEntrySelected("KnobColor"));  // same red, green and blue, alpha 0x80
    EXPECT_EQ(CountText(), "2 colors selected");
    EXPECT_TRUE(Enabled("Color Set PushButton"));
    EXPECT_TRUE(Enabled("Color Reset PushButton"));

    // Unticked, a selection stays as made; an alpha alone enables only "Reset item".
    Child<CheckBox>("Auto-Select Similar CheckBox")->SetChecked(false);
    // The rebuild drops the selection made above. If it stayed, the sliders would keep "Color Grab
    // PushButton" enabled in the next checks.
    editor->RebuildList();
    Select({"Fade"});
    EXPECT_EQ(CountText(), "");
    EXPECT_FALSE(Enabled("Color Grab PushButton"));
    EXPECT_TRUE(Enabled("Color Reset PushButton"));
    Select({"TextColor"});
    // The text is still empty, since a single colour is too few for a count.
    EXPECT_EQ(CountText(), "");
    EXPECT_FALSE(editor->IsEntrySelected("SliderColor"));
}

// Each shown entry is one list row: colours with their swatch, alphas and integers with a scrub text, bools
// with a check box; a click on a row is the user's selection and a double click opens the picker.
TEST_F(PaletteEditorTest, TheListShowsOneRowPerEntryAndItsClicksSelect) {
    auto* list = Child<ListBox>("Color ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRect(), (Rect{10, 399, 10, 289}));
    const struct {
        const char* name;
        std::optional<Colour> swatch;
        bool scrub, check;
    } cases[] = {
        {"Both", 0xFF000001u, false, false}, {"Fade", std::nullopt, true, false},
        {"Flat", std::nullopt, false, true}, {"KnobColor", 0x80BBBBBBu, false, false},
        {"Radius", std::nullopt, true, false}, {"SliderColor", 0xFFBBBBBBu, false, false},
        {"SliderHandleColor", 0xFFBBBBBBu, false, false}, {"TextColor", 0xFF102030u, false, false},
    };
    // Fatal on purpose: the loop below indexes items by case, and a shorter list would be read
    // past its end.
    ASSERT_EQ(list->items.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const ListBoxItem& row = *list->items[k];
        EXPECT_EQ(row.text, cases[k].name);
        // A row without a colour must have no swatch at all, which differs from a swatch of colour
        // 0.
        EXPECT_EQ(row.swatchColour, cases[k].swatch);
        EXPECT_EQ(row.GetScrubText() != nullptr, cases[k].scrub);
        EXPECT_EQ(row.GetCheckBox() != nullptr, cases[k].check);
    }

    // Goes through the list's own click instead of the Select helper, so it also proves that the
    // list reports a click to the editor.
    ASSERT_TRUE(list->ClickItem(5));  // SliderColor pulls in its identical twin
    EXPECT_TRUE(editor->IsEntrySelected("SliderHandleColor"));
    // The twin is marked in its row as well, so the editor's selection and the list's agree.
    EXPECT_TRUE(list->items[6]->selected);
    EXPECT_EQ(CountText(), "2 colors selected");

    // Grab repaints the rows' swatches.
    editor->ApplyColorToSelection(0xFF00FF00u);
    EXPECT_EQ(list->items[5]->swatchColour, 0xFF00FF00u);
    // Both was not selected, so its row keeps its old swatch.
    EXPECT_EQ(list->items[0]->swatchColour, 0xFF000001u);
}

// In a list three rows high, Find brings the found row into view, and the first row when it finds none.
TEST_F(PaletteEditorTest, FindScrollsTheListToTheRowItFound) {
    // At a height of 400 the list is 280 high, so 120 pixels go to everything else. Adding three
    // row heights to 120 leaves a list of exactly three rows.
    editor->SetGeometry(0, 0, 410, 120 + 3 * ListBox::kDefaultCellHeight);
    auto* list = Child<ListBox>("Color ListBox");
    ASSERT_NE(list, nullptr);
    ScrollView* view = list->GetScrollView();
    // The eyedropper takes its position from the platform's cursor, which is why MouseMove can be
    // given {0, 0} and still read the pixel at (50, 60).
    fixture.platform.cursorScreen = Point{50, 60};
    PressFind("Color Find PushButton");
    screen[{50, 60}] = 0xFF102030u;  // TextColor, the eighth row
    editor->MouseMove({0, 0}, 0);
    // Seven rows lie above TextColor, so this is where its row starts in the list's content.
    const int32_t top = 7 * ListBox::kDefaultCellHeight;
    EXPECT_GT(view->GetScrollPosition().y, 0);
    EXPECT_LE(view->GetScrollPosition().y, top);
    // The row's lower end must be in view too, give or take two pixels. With rows of 18 pixels the
    // row covers 126 to 143, and scroll positions from 88 to 126 pass.
    EXPECT_GE(view->GetScrollPosition().y + 3 * ListBox::kDefaultCellHeight, top + ListBox::kDefaultCellHeight - 2);
    // With the map empty every pixel is the default grey, which matches nothing, so the list must
    // return to its top.
    screen.clear();
    editor->MouseMove({0, 0}, 0);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    editor->MouseUp({0, 0}, 0);
}

TEST_F(PaletteEditorTest, ASearchListsMatchingNamesUnselected) {
    // Something is selected before the search; otherwise the check that the matches come up
    // unselected would prove nothing.
    Select({"SliderColor"});
    Child<Edit>("Search Edit")->SetTextByUser("slider");
    for (const char* name : {"SliderColor", "SliderHandleColor"}) {
        EXPECT_TRUE(editor->IsEntryShown(name)) << name;
        EXPECT_FALSE(editor->IsEntrySelected(name)) << name;
    }
    EXPECT_FALSE(editor->IsEntryShown("TextColor"));
    // The old rows are gone from the picture: two grey swatches, then the list's white.
    Testing::Picture picture({410, 400}, 1.0f);
    editor->Draw(picture);
    Testing::Save(picture, "palette-editor-search");
    const auto pixels = picture.Pixels();
    // The list starts at 10 and its rows are 18 high, so 19, 37, 55 and 73 fall in the middle of
    // the first four rows. Column 20 runs through the swatches; rows three and four are now empty
    // and show white.
    for (const auto& [y, colour] : {std::pair{19, 0xFFBBBBBBu}, {37, 0xFFBBBBBBu}, {55, 0xFFFFFFFFu}, {73, 0xFFFFFFFFu}})
        EXPECT_EQ(pixels[size_t(y) * 410 + 20], colour) << y;
    // Clearing the text brings back the names that the search had hidden.
    Child<Edit>("Search Edit")->SetTextByUser("");
    EXPECT_TRUE(editor->IsEntryShown("TextColor"));
}

TEST_F(PaletteEditorTest, FindSelectsByTheColourUnderThePointerUntilTheMouseIsReleased) {
    fixture.platform.cursorScreen = Point{50, 60};
    // This is offset (-1, -1) from the cursor, the second sample. The pixel under the cursor is
    // the default grey and matches nothing, so the search gets this far.
    screen[{49, 59}] = 0xFF102030u;  // a neighbour, alpha ignored on the entry's side too
    PressFind("Color Find PushButton");
    EXPECT_EQ(editor->GetEyedropperMode(), PaletteEditor::EyedropperMode::Find);
    // With the capture, moves reach the editor wherever the pointer goes.
    EXPECT_EQ(fixture.frame->GetCaptureWindow(), editor);
    EXPECT_EQ(fixture.platform.cursorsSet.back(), CursorSpec(Cursor::CursorShape::Cross).GetNativeCursor());
    EXPECT_TRUE(Child<Button>("Color Find PushButton")->IsPressed());
    PressFind("Color Grab PushButton");  // ignored while Find runs
    EXPECT_EQ(editor->GetEyedropperMode(), PaletteEditor::EyedropperMode::Find);

    // A handled move answers true; the same call answers false once Find has ended.
    EXPECT_TRUE(editor->MouseMove({0, 0}, 0));
    EXPECT_TRUE(editor->IsEntrySelected("TextColor"));
    EXPECT_TRUE(Child("Eyedropper Swatch")->IsVisible());
    EXPECT_EQ(Child("Eyedropper Swatch")->GetColor(), 0xFF102030u);
    EXPECT_EQ(Child<Text>("Eyedropper Color Text")->GetText(), "0x102030");

    // The neighbour from before is still in the map, but the pixel under the cursor is sampled
    // first and now matches. TextColor must therefore lose its selection, since each Find result
    // replaces the last.
    screen[{50, 60}] = 0xFFBBBBBBu;  // under the pointer: every entry of that red, green and blue
    editor->MouseMove({0, 0}, 0);
    EXPECT_FALSE(editor->IsEntrySelected("TextColor"));
    for (const char* name : {"SliderColor", "SliderHandleColor", "KnobColor"})
        EXPECT_TRUE(editor->IsEntrySelected(name)) << name;

    EXPECT_TRUE(editor->MouseUp({0, 0}, 0));
    EXPECT_EQ(editor->GetEyedropperMode(), PaletteEditor::EyedropperMode::None);
    EXPECT_EQ(fixture.frame->GetCaptureWindow(), nullptr);
    // The button looked pressed for the whole search, not just during the press, so releasing it
    // is part of ending the mode.
    EXPECT_FALSE(Child<Button>("Color Find PushButton")->IsPressed());
    EXPECT_FALSE(Child("Eyedropper Swatch")->IsVisible());
    EXPECT_EQ(Child<Text>("Eyedropper Color Text")->GetText(), "");
    // No mode is active any more, so the release and the move are both left unhandled.
    EXPECT_FALSE(editor->MouseUp({0, 0}, 0));
    EXPECT_FALSE(editor->MouseMove({0, 0}, 0));
    EXPECT_FALSE(editor->HasPendingChange());  // finding changes no entry
}

TEST_F(PaletteEditorTest, GrabPaintsTheSelectedColoursAndTheTickAnnouncesOnce) {
    fixture.platform.cursorScreen = Point{5, 5};
    screen[{5, 5}] = 0x00445566u;  // the screen's colour counts as opaque

    // Nothing selected: the swatch follows, no entry changes. (The button is disabled; the handler alone.)
    editor->OnGrabColor();
    editor->MouseMove({0, 0}, 0);
    EXPECT_EQ(Child<Text>("Eyedropper Color Text")->GetText(), "0x445566");
    // The colours are compared as a whole: grabbing without a selection may change none of them.
    EXPECT_EQ(palette().colours, SamplePalette().colours);
    editor->MouseUp({0, 0}, 0);
    // Flushes whatever is pending, so the count taken next is a clean starting point for the grab
    // below.
    editor->AnnounceChanges();
    const int before = reader->announcements;

    Select({"TextColor"});
    PressFind("Color Grab PushButton");
    // Each move applies the colour again, so one grab makes several edits that must still lead to
    // a single announcement.
    for (int move = 0; move < 3; ++move) editor->MouseMove({0, 0}, 0);
    editor->MouseUp({0, 0}, 0);
    // The pixel had alpha 0 but is stored as 0xFF445566, since the screen's colour is taken as
    // opaque.
    EXPECT_EQ(palette().colours.at("TextColor"), 0xFF445566u);
    EXPECT_EQ(reader->announcements, before);  // the edits wait for the tick
    editor->AnnounceChanges();
    // A second call without a new edit must stay silent, so the count rises by one in total.
    editor->AnnounceChanges();
    EXPECT_EQ(reader->announcements, before + 1);
    EXPECT_EQ(fixture.platform.cursorsSet.back(), CursorSpec().GetNativeCursor());
}

TEST_F(PaletteEditorTest, ResetsReturnToTheValuesWhenTheEditorOpened) {
    // Finds an entry by name, and answers 0, the index of Both, for an unknown one. Both returns
    // are size_t because a lambda without a declared result needs them to agree.
    const auto index = [&](const char* name) {
        for (size_t i = 0; i < editor->GetEntries().size(); ++i)
            if (editor->GetEntries()[i].name == name) return i;
        return size_t(0);
    };
    // Setting the controller is enough: the editor passes the change on to the palette, as the
    // next checks show, without the test calling StoreControllerValue.
    editor->GetEntries()[index("Fade")].valueController->SetValue(10.0f);
    editor->GetEntries()[index("Flat")].boolController->SetValue(false);
    EXPECT_EQ(palette().alphas.at("Fade"), 10);
    EXPECT_EQ(palette().bools.at("Flat"), false);
    Select({"TextColor"});
    editor->ApplyColorToSelection(0xFF000000u);

    // Unticked so that identical colours cannot join, and rebuilt so that TextColor is no longer
    // selected. Only Fade is left for the reset.
    Child<CheckBox>("Auto-Select Similar CheckBox")->SetChecked(false);
    editor->RebuildList();
    Select({"Fade"});
    Child<Button>("Color Reset PushButton")->Click();
    EXPECT_EQ(palette().alphas.at("Fade"), 200);
    EXPECT_EQ(palette().bools.at("Flat"), false);  // not selected
    // The black stays, because the button resets the selected entries and TextColor is no longer
    // one of them.
    EXPECT_EQ(palette().colours.at("TextColor"), 0xFF000000u);

    palette().colours["TextColor"] = 0xFF000000u;
    // Saves first, so that the full reset has stored entries to clear.
    editor->OnSave();
    Child<Button>("Reset PushButton")->Click();
    EXPECT_EQ(palette().colours, SamplePalette().colours);
    EXPECT_EQ(palette().bools.at("Flat"), true);
    // The fallback is true, so the false must have been read from the settings and cannot be the
    // answer for a missing value.
    EXPECT_FALSE(settings.GetBool(PaletteEditor::kDefaultEnableName, true));  // saved entries cleared
    EXPECT_EQ(settings.GetString("Palette/Color.TextColor", ""), "");
}

TEST_F(PaletteEditorTest, CancelRestoresTheColoursOfTheLastSelection) {
    Select({"TextColor"});
    // Two steps in a row: the cancel has to go back to the colour at selection, 0xFF102030, and
    // not just one step to 0xFF010101.
    for (const Colour step : {0xFF010101u, 0xFF020202u}) editor->ApplyColorToSelection(step);
    editor->RestorePreviousColors();
    EXPECT_EQ(palette().colours.at("TextColor"), 0xFF102030u);
    editor->ApplyColorToSelection(0xFF030303u);
    editor->ForgetPreviousColors();  // accepted: a later cancel keeps the new colour
    // With nothing remembered this must change nothing, so 0xFF030303 stays.
    editor->RestorePreviousColors();
    EXPECT_EQ(palette().colours.at("TextColor"), 0xFF030303u);
}

TEST_F(PaletteEditorTest, SaveSavesOnAClickAndExportsOnlyOnTheRightClickChord) {
    auto* save = Child<Button>("Save PushButton");
    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String("before"));
    // Only two of the three keys are held, so the right click must leave the clipboard text as it
    // was.
    fixture.platform.ctrl = fixture.platform.shift = true;
    EXPECT_TRUE(save->RightMouseDown({5, 5}, 0));
    save->RightMouseUp({5, 5}, 0);
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000), "before");
    // The fallback is false, so a true here would mean that the right click had saved.
    EXPECT_FALSE(settings.GetBool(PaletteEditor::kDefaultEnableName, false));

    // Ctrl and Shift are still held from before; Alt completes the chord.
    fixture.platform.alt = true;
    save->RightMouseDown({5, 5}, 0);
    save->RightMouseUp({5, 5}, 0);
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000), PaletteExportText(palette()));
    EXPECT_FALSE(settings.GetBool(PaletteEditor::kDefaultEnableName, false));  // a right click never saves

    // The keys are let go, so the click below is tested as a plain one.
    fixture.platform.ctrl = fixture.platform.shift = fixture.platform.alt = false;
    save->Click();
    EXPECT_TRUE(settings.GetBool(PaletteEditor::kDefaultEnableName, false));
    // The opaque 0xFFBBBBBB is saved as "#BBBBBB", without its alpha.
    EXPECT_EQ(settings.GetString("Palette/Color.SliderColor", ""), "#BBBBBB");
}

TEST_F(PaletteEditorTest, LoadMergesTheSavedPaletteAndAnnouncesAtOnce) {
    editor->OnSave();
    // Changed directly in the palette after the save, so getting the old colour back proves that
    // it was read from the settings.
    palette().colours["SliderColor"] = 0xFF000000u;
    const int before = reader->announcements;
    Child<Button>("Load PushButton")->Click();
    EXPECT_EQ(palette().colours.at("SliderColor"), 0xFFBBBBBBu);
    // No tick has run in between: a load does not wait for AnnounceChanges as an edit does.
    EXPECT_EQ(reader->announcements, before + 1);
    // The reader saw the loaded colour, so the palette was merged before the windows were told.
    EXPECT_EQ(reader->seen, 0xFFBBBBBBu);

    // With the enable value off nothing loads, and the windows hear of it all the same.
    Canvas::ClearSavedPalette(settings, PaletteEditor::kDefaultEnableName, PaletteEditor::kDefaultKeyPath);
    palette().colours["SliderColor"] = 0xFF000000u;
    editor->OnLoad();
    // The black stays, which shows that the load was skipped, while the next line still expects
    // one more announcement.
    EXPECT_EQ(palette().colours.at("SliderColor"), 0xFF000000u);
    EXPECT_EQ(reader->announcements, before + 2);
}

}  // namespace
}  // namespace UI
